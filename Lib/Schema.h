#pragma once

#include <QStringList>

// The scripts that build a new embedded database: the schema and the rows every
// database needs, and with demo set the demo reference data too.
QStringList SqliteSchemaScripts(bool demo = false);

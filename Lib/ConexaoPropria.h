#pragma once

#include "Lib/Db/Connection.h"

#include <memory>

// A connection of its own to the database another one (the session's) is connected to:
// the same connection string, read from the same folder, reading uncommitted rows as it
// does. Opened; raises when it cannot connect. Work that holds a transaction for long, or
// that must not wait for the session's, runs on one.
std::unique_ptr<TConnection> ConexaoPropria(const TConnection& origem, const QString& nome);

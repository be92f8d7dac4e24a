/*
 * Lists the embedded SQL scripts in running order, tables before the rows that fill them.
 */
#include "Lib/Schema.h"

#include <QtCore/qglobal.h>

static void initSchemaResource() {
    Q_INIT_RESOURCE(schema);
}

QStringList SqliteSchemaScripts(bool demo) {
    // The static initialiser registers the resource once, on the first call.
    static const bool loaded = (initSchemaResource(), true);
    Q_UNUSED(loaded);
    QStringList scripts = {QStringLiteral(":/schema/sqlite/schema.sql"),
                           QStringLiteral(":/schema/sqlite/seed.sql")};
    if (demo) scripts << QStringLiteral(":/schema/sqlite/demo.sql");
    return scripts;
}

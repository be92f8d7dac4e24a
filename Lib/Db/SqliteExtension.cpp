// Entry point of the loadable SQLite extension with the T-SQL compatibility functions.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "Lib/Db/SqliteCompat.h"

extern "C" __attribute__((visibility("default"))) int
sqlite3_quirelsqlite_init(sqlite3* db, char** /*error*/, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return RegisterSqliteCompat(db);
}

extern "C" __attribute__((visibility("default"))) int
sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    return sqlite3_quirelsqlite_init(db, error, api);
}

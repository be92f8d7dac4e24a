#pragma once

#include <QString>

// Dialect codes of a connection.
enum TDialectCode : int {
    dlNone = 0,      // no connection
    dlAccess = 1,    // Microsoft Access (Jet)
    dlSqlServer = 2, // Microsoft SQL Server
    dlSqlite = 3,    // the embedded SQLite database
    dlOther = 255,   // any other provider: server-only steps are skipped
};

// The dialect of a provider name or of a connection string (its "Provider" value).
int DialectOf(const QString& text);

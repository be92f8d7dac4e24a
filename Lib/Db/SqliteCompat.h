#pragma once

struct sqlite3;

// The T-SQL functions that the system's statements use, registered on an SQLite handle:
//   GETDATE()                  local time of Clock::Now() as 'yyyy-MM-dd HH:mm:ss.zzz'
//   ROUND(x, n, f)             f <> 0 truncates to n decimals (as SQL Server does), else rounds
//   CONVERT('TYPE', x[, style]) INT/BIGINT/SMALLINT/TINYINT, REAL/FLOAT/MONEY/DECIMAL/NUMERIC,
//                              BIT, VARCHAR/CHAR/NVARCHAR (style 121 for date-times),
//                              DATETIME (texts and day numbers to 'yyyy-MM-dd HH:mm:ss.zzz')
//   LEN(s)                     length without trailing blanks
//   CEILING(x), FLOOR(x)
//   ISNUMERIC(x)               1 when x reads as a number
//   HOST_NAME()                the computer's host name
//   SYSTEM_USER()              the login user's name
//   DB_ID(), DB_NAME()         1, "main"
//   SPID()                     this process's id
//   VERSION()                  "SQLite " + the library's version
//   TRANCOUNT()                1 inside a transaction, else 0
//   NEWID()                    a random GUID text
//   OBJECT_ID(name)            the rowid of the name in sqlite_master, or NULL
// Returns the SQLite result code of the last registration (SQLITE_OK on success).
int RegisterSqliteCompat(sqlite3* db);

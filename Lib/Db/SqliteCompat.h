#pragma once

struct sqlite3;

// The T-SQL functions that the system's statements use, registered on an SQLite handle:
//   GETDATE()                  local time of Clock::Now() as 'yyyy-MM-dd HH:mm:ss.zzz'
//   ROUND(x, n, f)             f <> 0 truncates toward zero to n decimals (as SQL Server does),
//                              else rounds half away from zero; n < 0 works on tens, hundreds.
//                              Works on the value's decimal text of 15 significant digits, so
//                              2.675 truncates to 2.67 and 0.29 * 100 truncates to 29. Integers
//                              stay integers; any NULL argument gives NULL. SQLite's own
//                              ROUND(x) and ROUND(x, n) are left in place.
//   CONVERT('TYPE', x[, style]) INT/BIGINT/SMALLINT/TINYINT (truncating; out of range is an
//                              error), REAL/FLOAT, MONEY (4 decimals), DECIMAL/NUMERIC[(p, s)]
//                              (s decimals, 0 unless given), BIT, VARCHAR/NVARCHAR/CHAR/NCHAR[(n)]
//                              (n characters, 30 unless given, all with MAX; CHAR pads; a
//                              date-time text with a style is written in it: 20/120, 21/121,
//                              23, 101-105, 108, 110-112, 114, 126), DATETIME/SMALLDATETIME/DATE
//                              to 'yyyy-MM-dd HH:mm:ss.zzz' from texts (year first, or day
//                              first: month first with the styles 101 and 110; a time alone is
//                              on 1900-01-01) and from SQL Server's day numbers (since
//                              1900-01-01). A value that does not convert gives NULL, where
//                              SQL Server would raise an error.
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
//   OBJECT_ID(name)            the rowid of the name in sqlite_master, or NULL ("dbo." and
//                              brackets are ignored, case too)
// ROUND, CONVERT, LEN, CEILING, FLOOR, ISNUMERIC, DB_ID and DB_NAME are deterministic (they may
// serve in indexes); the others read the clock, the process or the schema.
// Returns SQLITE_OK, or the result code of the first registration that failed.
int RegisterSqliteCompat(sqlite3* db);

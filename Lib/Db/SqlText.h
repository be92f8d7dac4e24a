#pragma once

#include <QString>
#include <QStringList>

// Token-aware handling of statement texts. Nothing here rewrites inside quoted texts
// ('...'), quoted names ("..."), bracketed names ([...]) or comments (-- and /* */).
namespace SqlText {

// A statement whose ":name" parameter markers were replaced by "?".
struct Placeholders {
    QString text;        // the statement with every marker replaced by "?"
    QStringList markers; // the name of each marker, in order of appearance (repeats kept)
    QStringList names;   // the distinct names, in order of first appearance; names that
                         // differ only in case are one (its first spelling is kept)
};

// Finds the ":name" markers of a statement. A name is a letter or "_" followed by letters
// (any script: ":Preço", ":KLançamento"), digits or "_". "::" and a ":" that follows a
// letter, digit, "]" or ")" are not markers (time texts, T-SQL scopes).
Placeholders ExtractPlaceholders(const QString& statement);

// Splits a batch at the ";" that end its statements (top level only: not inside parentheses,
// BEGIN ... END blocks such as trigger bodies, or CASE ... END). Blank statements (only blanks
// and comments) and the trailing ";" are dropped; each statement is trimmed of surrounding
// blanks and keeps its text otherwise unchanged.
QStringList SplitStatements(const QString& batch);

// True when the first keyword of the statement (after blanks and comments) is one of
// the batch-only forms that are not translated: DECLARE, IF, WHILE, RETURN, RAISERROR,
// BEGIN (other than BEGIN TRAN/TRANSACTION and SQLite's BEGIN [IMMEDIATE|DEFERRED|EXCLUSIVE]),
// SET (of a variable), OPEN, FETCH, CLOSE, DEALLOCATE.
bool IsControlFlow(const QString& statement);

// True when the statement returns rows: its first keyword is SELECT, VALUES, WITH,
// PRAGMA or EXPLAIN (the "INSERT ...; SELECT ..." shapes are split first).
bool ReturnsRows(const QString& statement);

// Rewrites one T-SQL statement into the SQLite form that the compatibility functions
// registered on the connection answer:
//   SELECT TOP n ...           -> SELECT ... LIMIT n   (per SELECT, subqueries included;
//   SELECT TOP (n) ...                                   LIMIT goes after the select's last
//                                                        token, before its closing ")". A TOP
//                                                        on one member of a UNION/EXCEPT/
//                                                        INTERSECT wraps that member in
//                                                        "SELECT * FROM (... LIMIT n)".
//                                                        TOP ... PERCENT and WITH TIES stay.)
//   @@IDENTITY                 -> last_insert_rowid()
//   SCOPE_IDENTITY()           -> last_insert_rowid()
//   @@ROWCOUNT                 -> changes()
//   @@SPID                     -> SPID()
//   @@VERSION                  -> VERSION()
//   @@TRANCOUNT                -> TRANCOUNT()
//   ISNULL(a, b)               -> IFNULL(a, b)        (ISNULL is an SQLite keyword)
//   CONVERT(TYPE[(n)], x[, s]) -> CONVERT('TYPE[(n)]', x[, s])
//   SYSTEM_USER, CURRENT_USER  -> SYSTEM_USER()
//   N'text'                    -> 'text'
//   dbo.Name, [dbo].Name       -> Name
//   $12.50 (a money literal)   -> 12.50               (SQLite reads "$12" as a parameter)
//   t WITH (UPDLOCK, ...)      -> t                    (locking hints; one writer at a time)
// Everything else is left as it stands.
QString TranslateForSqlite(const QString& statement);

} // namespace SqlText

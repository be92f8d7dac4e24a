#pragma once

#include <QString>
#include <QStringList>

// Token-aware handling of statement texts. Nothing here rewrites inside quoted texts
// ('...'), quoted names ("..."), bracketed names ([...]) or comments (-- and /* */).
namespace SqlText {

// A statement whose ":name" parameter markers were replaced by "?".
struct Placeholders {
    QString text;          // the statement with every marker replaced by "?"
    QStringList markers;   // the name of each marker, in order of appearance (repeats kept)
    QStringList names;     // the distinct names, in order of first appearance
};

// Finds the ":name" markers of a statement. A name is a letter or "_" followed by letters
// (any script: ":Preço", ":KLançamento"), digits or "_". "::" and a ":" that follows a
// letter, digit, "]" or ")" are not markers (time texts, T-SQL scopes).
Placeholders ExtractPlaceholders(const QString& statement);

// Splits a batch at the ";" that end its statements (top level only). Blank statements
// and the trailing ";" are dropped; each statement keeps its text otherwise unchanged.
QStringList SplitStatements(const QString& batch);

// True when the first keyword of the statement (after blanks and comments) is one of
// the batch-only forms that are not translated: DECLARE, IF, WHILE, RETURN, RAISERROR,
// BEGIN (other than BEGIN TRAN/TRANSACTION), SET (of a variable), OPEN, FETCH, CLOSE,
// DEALLOCATE.
bool IsControlFlow(const QString& statement);

// True when the statement returns rows: its first keyword is SELECT, VALUES, WITH,
// PRAGMA or EXPLAIN (the "INSERT ...; SELECT ..." shapes are split first).
bool ReturnsRows(const QString& statement);

// Rewrites one T-SQL statement into the SQLite form that the compatibility functions
// registered on the connection answer:
//   SELECT TOP n ...           -> SELECT ... LIMIT n   (per SELECT, subqueries included)
//   @@IDENTITY                 -> last_insert_rowid()
//   @@ROWCOUNT                 -> changes()
//   @@SPID                     -> SPID()
//   @@VERSION                  -> VERSION()
//   @@TRANCOUNT                -> TRANCOUNT()
//   ISNULL(a, b)               -> IFNULL(a, b)        (ISNULL is an SQLite keyword)
//   CONVERT(TYPE[(n)], x[, s]) -> CONVERT('TYPE[(n)]', x[, s])
//   SYSTEM_USER, CURRENT_USER  -> SYSTEM_USER()
//   N'text'                    -> 'text'
//   dbo.Name                   -> Name
// Everything else is left as it stands.
QString TranslateForSqlite(const QString& statement);

} // namespace SqlText

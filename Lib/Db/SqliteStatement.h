#pragma once

#include "Lib/Db/DataSet.h"
#include "platform/Errors.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The engine's last error on a handle, explained in Portuguese when it is about the
// database file rather than the statement (busy, full disk, read-only, damaged, unreadable).
QString SqliteErrorText(sqlite3* handle);
// The same as an error that says what the failure was about.
EDatabaseError SqliteError(sqlite3* handle);

// One statement prepared on an SQLite handle and run many times, without the Qt driver
// in between. Values and column types are read as the Qt SQLite driver reads them, so
// results do not depend on which of the two ran a statement: integers as 64-bit,
// reals as double, text as text, NULL as a null text; a column's type comes from its
// declared type, or for an expression from the value of the first row.
class TSqliteStatement {
public:
    // Raises EDatabaseError with the engine's text when the statement does not compile.
    TSqliteStatement(sqlite3* handle, const QString& sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Binds one value per "?" in order (values already converted for SQLite), runs to the
    // end and leaves the statement reset. A statement with columns fills result; the
    // others give the rows they changed in changes (-1 for a statement with columns).
    void run(const QVariantList& values, TDataSet& result, int& changes);
    // Releases the engine's statement before its connection closes.
    void finalize();

private:
    void describe();
    std::shared_ptr<const TFieldLayout> typedLayout();
    void bind(const QVariantList& values);
    [[noreturn]] void fail();

    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr;
    // The columns, typed by their declarations (Unknown for expressions, whose columns
    // are listed in m_typedByValue); the last layout typed by a first row.
    std::shared_ptr<const TFieldLayout> m_layout;
    std::shared_ptr<const TFieldLayout> m_typedLayout;
    std::vector<int> m_typedByValue;
    int m_compilations = 0; // the engine's count of recompilations when m_layout was read
};

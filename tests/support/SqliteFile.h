#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// A thin handle on an SQLite file driven through the C interface only: nothing of the
// program's own connection (its registered functions, its statement layer) is present, as
// for another program on the same file. It waits for other writers as a program would.
class SqliteFile {
public:
    explicit SqliteFile(const QString& path);
    // A handle opened elsewhere, used but not closed.
    explicit SqliteFile(sqlite3* borrowed);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Runs statements; returns the engine's message, empty on success.
    QString exec(const QString& sql);
    // Every row of a query, each row's values joined by "|" (NULL written as NULL).
    QStringList rows(const QString& sql);
    QString row(const QString& sql);
    // The first value of the first row as a number (-1 without a row).
    qint64 value(const QString& sql);
    qint64 lastId() const;

private:
    sqlite3* m_h = nullptr;
    bool m_owned = true;
};

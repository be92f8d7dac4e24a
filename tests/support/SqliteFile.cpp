/*
 * Wraps the SQLite C interface for tests that look at or change a database file directly. Queries
 * go through rows, which turns each record into one text line; row and value only pick from its
 * result. A file that does not open or a query that does not compile is reported as a test
 * failure, while exec hands its error text back to the caller.
 */
#include "tests/support/SqliteFile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

SqliteFile::SqliteFile(const QString& path) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_h,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        ADD_FAILURE() << "não abriu " << path.toStdString();
    // A locked file is retried for up to 30 seconds before a statement gives up as busy.
    sqlite3_busy_timeout(m_h, 30000);
}

SqliteFile::SqliteFile(sqlite3* borrowed) : m_h(borrowed), m_owned(false) {}

SqliteFile::~SqliteFile() {
    if (m_owned) sqlite3_close_v2(m_h);
}

QString SqliteFile::exec(const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_h, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return {};
    const QString text = QString::fromUtf8(error ? error : "erro");
    // The engine allocated the message, so it is released here once text holds a copy.
    sqlite3_free(error);
    return text;
}

QStringList SqliteFile::rows(const QString& sql) {
    QStringList result;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(m_h) << "\n" << sql.toStdString();
        return result;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // The engine's text lasts only until the next step, so it is copied; a null pointer
            // stands for SQL NULL.
            values << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
        }
        result << values.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return result;
}

QString SqliteFile::row(const QString& sql) {
    const QStringList all = rows(sql);
    return all.isEmpty() ? QStringLiteral("(nenhuma linha)") : all.first();
}

qint64 SqliteFile::value(const QString& sql) {
    const QStringList all = rows(sql);
    // A first row of "12|ANA" gives 12. A NULL or other non-numeric text gives 0, and -1 also
    // follows a query that did not compile.
    return all.isEmpty() ? -1 : all.first().section(QLatin1Char('|'), 0, 0).toLongLong();
}

qint64 SqliteFile::lastId() const {
    return sqlite3_last_insert_rowid(m_h);
}

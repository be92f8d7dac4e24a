#pragma once

#include "Lib/Db/Connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A fresh SQLite database built from the project's schema, in a folder of its own,
// registered as the session connection for the length of one test.
class TestDatabase {
public:
    explicit TestDatabase(bool demo = false);
    ~TestDatabase();

    TConnection& connection() { return *m_connection; }
    QString path() const { return m_dir.filePath(QStringLiteral("quirel.db")); }
    QString folder() const { return m_dir.path(); }
    QString connectionString() const;
    // The same file through the SQLite ODBC driver.
    QString odbcConnectionString() const;
    // Another connection to the same file (as another station would have).
    std::unique_ptr<TConnection> openSecond(const QString& name = QStringLiteral("cnOutra")) const;
    // Another connection to the same file through ODBC: the SQLite ODBC driver with the
    // program's functions loaded. Null when Qt has no ODBC driver.
    std::unique_ptr<TConnection> openOdbc(const QString& name = QStringLiteral("cnOdbc")) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TConnection> m_connection;
};

// A fixture with a fresh database per test.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { db = std::make_unique<TestDatabase>(); }
    void TearDown() override { db.reset(); }
    std::unique_ptr<TestDatabase> db;
};

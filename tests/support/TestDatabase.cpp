/*
 * Gives each test its own database file by copying a template that is built once per process, with
 * and without demo data apart. The copy is opened as the session connection, directly or through
 * ODBC as QUIREL_TEST_ODBC says, and further connections to the same file can be opened beside it.
 * The destructor ends the query layer and the session before the connection they use.
 */
#include "tests/support/TestDatabase.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Schema.h"

#include <QFile>
#include <QSqlDatabase>

namespace {
// Building the schema costs more than copying its file: build it once per process.
QString templateFile(bool demo) {
    // Static, so the templates last until the process ends and later tests find them already
    // built.
    static QTemporaryDir dir;
    const QString path =
        dir.filePath(demo ? QStringLiteral("demo.db") : QStringLiteral("plain.db"));
    if (!QFile::exists(path)) {
        TConnection builder(QStringLiteral("cnModelo"));
        builder.setCreateScripts(SqliteSchemaScripts(demo));
        builder.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
        builder.open();
        // Closed before anyone copies the file, so that no connection holds the template open
        // during the copy.
        builder.close();
    }
    return path;
}
} // namespace

TestDatabase::TestDatabase(bool demo) {
    QFile::copy(templateFile(demo), path());
    m_connection = std::make_unique<TConnection>(QStringLiteral("cnDefault"));
    m_connection->setCreateScripts(SqliteSchemaScripts(demo));
    m_connection->setConnectionString(connectionString());
    m_connection->open();
    // Fails the test when ODBC was asked for but the connection came up without an ODBC handle,
    // which would otherwise pass without testing that path.
    if (qEnvironmentVariableIntValue("QUIREL_TEST_ODBC") == 1 && !m_connection->odbcHandle())
        ADD_FAILURE() << "QUIREL_TEST_ODBC=1 sem conexão ODBC";
    SetSessionConnection(m_connection.get());
}

TestDatabase::~TestDatabase() {
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
    m_connection.reset();
}

QString TestDatabase::connectionString() const {
    // QUIREL_TEST_ODBC=1: the database is reached through the SQLite ODBC driver, the path
    // a server connection takes.
    if (qEnvironmentVariableIntValue("QUIREL_TEST_ODBC") == 1) return odbcConnectionString();
    return QStringLiteral("Provider=SQLite;Data Source=") + path();
}

QString TestDatabase::odbcConnectionString() const {
    // The compatibility functions come with it as an extension of the driver's engine.
    return QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=") + path() +
           QStringLiteral(";Timeout=30000;LoadExt=" QUIREL_BINARY_DIR "/libquirel_sqlite.so");
}

std::unique_ptr<TConnection> TestDatabase::openSecond(const QString& name) const {
    auto c = std::make_unique<TConnection>(name);
    // No creation scripts are given, since the file already holds the schema by the time a second
    // connection opens.
    c->setConnectionString(connectionString());
    c->open();
    return c;
}

std::unique_ptr<TConnection> TestDatabase::openOdbc(const QString& name) const {
    // A caller has to check for null and skip its ODBC part; a driver that is present but cannot
    // connect is a different case.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) return nullptr;
    auto c = std::make_unique<TConnection>(name);
    c->setConnectionString(odbcConnectionString());
    c->open();
    return c;
}

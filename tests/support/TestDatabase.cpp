#include "TestDatabase.h"

#include "Funcoes.h"
#include "Schema.h"

TestDatabase::TestDatabase(bool demo) {
    m_connection = std::make_unique<TConnection>(QStringLiteral("cnDefault"));
    m_connection->setCreateScripts(SqliteSchemaScripts(demo));
    m_connection->setConnectionString(connectionString());
    m_connection->open();
    SetSessionConnection(m_connection.get());
}

TestDatabase::~TestDatabase() {
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
    m_connection.reset();
}

QString TestDatabase::connectionString() const {
    return QStringLiteral("Provider=SQLite;Data Source=") + path();
}

std::unique_ptr<TConnection> TestDatabase::openSecond(const QString& name) const {
    auto c = std::make_unique<TConnection>(name);
    c->setConnectionString(connectionString());
    c->open();
    return c;
}

/*
 * Runs a statement on a connection and loads its result into the dataset. The TStatement is built
 * on first need and kept, so requery() can run it again with new params; changing the text or the
 * connection closes the dataset first.
 */
#include "Lib/Db/Query.h"

#include "platform/Errors.h"

TQuery::TQuery(TConnection* connection) : m_connection(connection) {}
TQuery::~TQuery() = default;

void TQuery::setConnection(TConnection* connection) {
    if (connection == m_connection) return;
    close();
    m_connection = connection;
    // The statement is bound to the old connection; statement() builds another for the new one.
    m_statement.reset();
}

void TQuery::setSQL(const QString& statement) {
    if (statement == m_sql) return;
    close();
    m_sql = statement;
    if (m_statement) m_statement->setText(statement);
}

TStatement& TQuery::statement() {
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Desculpe, a consulta não tem conexão."));
    if (!m_statement) m_statement = std::make_unique<TStatement>(*m_connection, m_sql);
    return *m_statement;
}

QStringList TQuery::paramNames() {
    return statement().paramNames();
}

void TQuery::open() {
    if (active()) return;
    requery();
}

void TQuery::requery() {
    TStatement& s = statement();
    s.execute(params);
    m_rowsAffected = s.rowsAffected();
    takeResult(s.result());
}

void TQuery::close() {
    setActive(false);
}

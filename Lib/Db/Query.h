#pragma once

#include "Lib/Db/Connection.h"
#include "Lib/Db/DataSet.h"

#include <memory>

// A dataset filled by a statement: the query components of the windows and the pool.
class TQuery : public TDataSet {
public:
    explicit TQuery(TConnection* connection = nullptr);
    ~TQuery() override;

    // How the dataset finds its connection when it is opened unbound: "Default" and
    // "Segurança" mean the session connection, "Temporary" the scratch connection.
    QString connectionString;

    TConnection* connection() const { return m_connection; }
    void setConnection(TConnection* connection);
    void setSQL(const QString& statement);
    const QString& sql() const { return m_sql; }
    // The statement's distinct parameter names, in order.
    QStringList paramNames();
    // Values of the parameters, one per distinct name in order.
    QVariantList params;

    // The editable datasets take part in opening and closing (fields, states, events).
    virtual void open();
    virtual void close();
    // Runs the statement again with the current parameters, keeping it prepared.
    virtual void requery();
    int rowsAffected() const { return m_rowsAffected; }

private:
    TStatement& statement();

    TConnection* m_connection = nullptr;
    QString m_sql;
    std::unique_ptr<TStatement> m_statement;
    int m_rowsAffected = 0;
};

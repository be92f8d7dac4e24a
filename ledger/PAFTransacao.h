#pragma once

class TConnection;

// The transaction of one ledger operation. An exclusive operation refuses a transaction
// that is already active ("já existe uma transação ativa."); a joining one runs inside the
// caller's transaction when there is one. Only a transaction begun here is committed here,
// and one begun here that is left without Commit (an error, or nothing to write) is rolled
// back when the guard goes away; the caller's transaction is always left to the caller.
class TPAFTransacao {
public:
    enum TModo { Exclusiva, Participante };

    TPAFTransacao(TConnection& connection, TModo modo);
    ~TPAFTransacao();
    TPAFTransacao(const TPAFTransacao&) = delete;
    TPAFTransacao& operator=(const TPAFTransacao&) = delete;

    void Commit();
    bool Propria() const { return m_propria; }

    // Fails with "transação requerida." when the connection is outside a transaction.
    static void Requerida(const TConnection& connection);

private:
    void reset();

    TConnection& m_connection;
    bool m_propria = false;
};

#include "ledger/PAFTransacao.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/dm.h"
#include "platform/Errors.h"

TPAFTransacao::TPAFTransacao(TConnection& connection, TModo modo) : m_connection(connection) {
    if (m_connection.inTransaction()) {
        if (modo == Exclusiva) RaiseSorry(QStringLiteral("já existe uma transação ativa."));
        return;
    }
    reset();
    m_connection.beginTrans();
    m_propria = true;
}

TPAFTransacao::~TPAFTransacao() {
    if (!m_propria || !m_connection.inTransaction()) return;
    try {
        m_connection.rollbackTrans();
    } catch (const EError& e) {
        // The error that brought us here is the one the caller must see.
        UserInterface::Log(QStringLiteral("Falha ao desfazer a transação: ") + e.message());
    }
}

void TPAFTransacao::Commit() {
    if (!m_propria) return;
    m_connection.commitTrans();
    m_propria = false;
    reset();
}

void TPAFTransacao::Requerida(const TConnection& connection) {
    if (!connection.inTransaction()) RaiseSorry(QStringLiteral("transação requerida."));
}

// A self-contained write on the session connection starts and ends on a clean session.
void TPAFTransacao::reset() {
    if (T_dm* module = SessionModule(); module && &module->cnDefault == &m_connection)
        module->SessionReset();
}

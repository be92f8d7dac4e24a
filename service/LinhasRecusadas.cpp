/*
 * Lists the refused rows still pending and closes them one at a time, by discarding or by copying
 * them back into Remoto_Pedidos. Both actions run inside emTransacao and follow the same path:
 * tratar moves the row out of Situacao 0, the action does its own work, and WriteAudit records it.
 * An exception at any step rolls the whole action back, so the state, the copy and the audit entry
 * stand or fall together.
 */
#include "service/LinhasRecusadas.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Seguranca.h"
#include "platform/Errors.h"

namespace {

constexpr int Pendente = 0;
constexpr int Descartada = 1;
constexpr int Reenviada = 2;

// Runs the work in a transaction of its own on the connection.
template <class Work> void emTransacao(TConnection& c, Work&& work) {
    // A transaction already open belongs to the caller, and the commit or rollback below would end
    // it along with the caller's work.
    if (c.inTransaction()) RaiseAssertion(QStringLiteral("já existe uma transação ativa."));
    c.beginTrans();
    try {
        work();
        c.commitTrans();
    } catch (...) {
        // A failing commit comes here too, since it is inside the try; the error then goes on to
        // the caller.
        c.rollbackTrans();
        throw;
    }
}

// The description is read for the audit text, inside the action's transaction.
QString descricaoDe(TConnection& c, qint64 id) {
    return LookupValue(c, QStringLiteral("vwLinhasRecusadas"), QStringLiteral("LinhaRecusadaID"),
                       QString(), QString(), QStringLiteral("Descricao"), id)
        .toString();
}

} // namespace

std::vector<TLinhaRecusada> TLinhasRecusadas::Pendentes() {
    TOneOffQuery q(m_connection,
                   QStringLiteral("SELECT LinhaRecusadaID, Inclusao, Atendimento, Produto, Qde, "
                                  "Observacoes, Descricao, Motivo, PedidoID\n"
                                  "FROM vwLinhasRecusadas\n"
                                  "WHERE Situacao = 0\n"
                                  "ORDER BY LinhaRecusadaID"));
    std::vector<TLinhaRecusada> linhas;
    if (q.empty()) return linhas;
    TDataSet& d = *q;
    for (d.first(); !d.eof(); d.next()) {
        TLinhaRecusada l;
        l.LinhaRecusadaID = d.field(0).asInt64();
        l.Inclusao = d.field(1).asDateTime();
        l.Atendimento = d.field(2).value();
        l.Produto = d.field(3).value();
        l.Qde = d.field(4).value();
        l.Observacoes = d.field(5).asString();
        l.Descricao = d.field(6).asString();
        l.Motivo = d.field(7).asString();
        l.PedidoID = d.field(8).asInt64();
        linhas.push_back(l);
    }
    return linhas;
}

void TLinhasRecusadas::tratar(qint64 id, int situacao, const QString& justificativa) {
    // Without a user, or without a justification, the column gets NULL rather than an empty text;
    // the justification is cut to 255 characters here, while the audit receives it whole.
    const QString usuario = SessionInfo().CurrentUser.ID;
    ExecuteWithParams(
        m_connection,
        QStringLiteral("UPDATE vwLinhasRecusadas SET\n"
                       "  Edicao = GETDATE(),\n"
                       "  Situacao = :Situacao,\n"
                       "  UsuarioID = :UsuarioID,\n"
                       "  Justificativa = :Justificativa\n"
                       "WHERE\n"
                       "  (LinhaRecusadaID = :LinhaRecusadaID) AND (Situacao = 0);"),
        QVariantList{situacao, usuario.isEmpty() ? QVariant() : QVariant(usuario),
                     justificativa.isEmpty() ? QVariant() : QVariant(justificativa.left(255)), id});
    // The condition Situacao = 0 in the UPDATE is the check itself, with no separate read before
    // it. If two stations treat row 12, the second UPDATE matches no row, the count is 0, and the
    // raise rolls its action back.
    if (RowsAffected() != 1)
        RaiseSorry(QStringLiteral("a linha recusada %1 não existe ou já foi tratada.").arg(id));
}

void TLinhasRecusadas::Descartar(qint64 id, const QString& justificativa) {
    emTransacao(m_connection, [&] {
        tratar(id, Descartada, justificativa);
        WriteAudit(QStringLiteral("Linhas recusadas"), QStringLiteral("Descartar"),
                   QStringLiteral("Linha recusada %1 descartada: %2")
                       .arg(id)
                       .arg(descricaoDe(m_connection, id)),
                   QString(), justificativa);
    });
}

void TLinhasRecusadas::Reenviar(qint64 id) {
    emTransacao(m_connection, [&] {
        // Goes before the INSERT: for a row already treated it raises, so the row is not copied
        // into the inbox a second time.
        tratar(id, Reenviada, QString());
        // The row as it was written, under a new Código: the import reads it afresh.
        ExecuteWithParams(
            m_connection,
            QStringLiteral("INSERT INTO Remoto_Pedidos (DataDaInclusão, Status, Atendimento, "
                           "Localização, Tipo, Produto, Qde, Vendedor, Cliente, Observacoes, "
                           "Opcionais, QdeHomens, QdeMulheres, QdeCriancas)\n"
                           "SELECT DataDaInclusão, Status, Atendimento, Localização, Tipo, "
                           "Produto, Qde, Vendedor, Cliente, Observacoes, Opcionais, QdeHomens, "
                           "QdeMulheres, QdeCriancas\n"
                           "FROM vwLinhasRecusadas\n"
                           "WHERE LinhaRecusadaID = :LinhaRecusadaID"),
            id, 1);
        WriteAudit(QStringLiteral("Linhas recusadas"), QStringLiteral("Reenviar"),
                   QStringLiteral("Linha recusada %1 reenviada para importação: %2")
                       .arg(id)
                       .arg(descricaoDe(m_connection, id)));
    });
}

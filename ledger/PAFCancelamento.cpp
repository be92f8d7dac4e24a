/*
 * Voids or reopens closed sales, deletes the content of open ones, moves orders between sales and
 * closes sales that add up to zero. The methods ending in SQL only build text; the others run it
 * and hold the checks, the transaction and the expected row counts. No row is physically deleted:
 * status bits and zeros in Natureza, Fator or Valor take it out of the sums. Cancela and DeletePAF
 * work in a transaction of their own, while TransfiraPara requires one to be open already and
 * finishes by trying to close the emptied sale.
 */
#include "ledger/PAFCancelamento.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Seguranca.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFConferencia.h"
#include "ledger/PAFRecalculo.h"
#include "ledger/PAFTransacao.h"
#include "platform/Formatos.h"
#include "platform/UserInterface.h"
#include "reference/DataDeRequisicao.h"

namespace {

// Set on every row a cancellation voids.
const QString kAnulado = QStringLiteral("Status = Status | 1 | %1,").arg(PAFStatus::Anulado);

// Gives "3, 7, 9" for an IN list. An empty vector would leave "IN ()", which is not valid SQL on
// every engine, so Cancela tests for empty before building these statements.
QString lista(const std::vector<qint64>& ids) {
    QStringList s;
    for (qint64 id : ids)
        s << QString::number(id);
    return s.join(QStringLiteral(", "));
}

// status must end with a comma and condicao with AND, since more text follows each. A payment with
// SP of 200 or more is left alone, and so is one whose SP is null, because the comparison is then
// not true.
QString pagamentosSQL(const QString& status, const QString& condicao) {
    return Linhas({QStringLiteral("UPDATE vwLancamentosFormasDePagamento SET"),
                   QStringLiteral("Edicao = GETDATE(),"), status, QStringLiteral("Valor = 0"),
                   QStringLiteral("WHERE"), condicao, QStringLiteral("(SP < 200);")});
}

// The sale has no live line of a counting order left.
QString semLinhaViva(qint64 lancamentoID) {
    // Ends with the semicolon, so it can only be the last condition of a statement. A line counts
    // as live when its Fator and its order's Natureza are both nonzero.
    return QStringLiteral("(NOT EXISTS (SELECT * FROM vwPedidos P JOIN vwPedidosProdutos R ON "
                          "P.PedidoID = R.PedidoID WHERE (P.LancamentoID = %1) AND (P.Natureza "
                          "<> 0) AND (R.Fator <> 0)));")
        .arg(lancamentoID);
}

} // namespace

TPAFCancelamento::TPAFCancelamento(TConnection& connection, TPAFRecalculo& recalculo,
                                   TPAFConferencia& conferencia)
    : m_connection(connection), m_recalculo(recalculo), m_conferencia(conferencia) {}

// Reads the first column of every row into memory and closes the query on return, so the caller
// can update the same tables afterwards.
std::vector<qint64> TPAFCancelamento::ids(const QString& statement) {
    std::vector<qint64> result;
    TOneOffQuery d(m_connection, statement);
    for (d->first(); !d->eof(); d->next())
        result.push_back(d->field(0).asInt64());
    return result;
}

// ---- Cancelling a closed sale -------------------------------------------------------------

QStringList TPAFCancelamento::AnulaSQL(int dialect, qint64 lancamentoID, TDateTime emissao,
                                       TDateTime movimento, qint64 conexaoID) {
    // Voids a closed sale without reopening it: Emissao and Movimento get the dates given and the
    // payments and orders go to zero. The order's lines keep their Fator; the order's Natureza = 0
    // is enough to take them out of the sums here. The sale's statement must stay first, because
    // Cancela checks the row count of that one alone.
    const SqlDialect& d = DialectFor(dialect);
    const QString id = QStringLiteral("(LancamentoID = %1)").arg(lancamentoID);
    return {
        Linhas({QStringLiteral("UPDATE vwLancamentos SET"), QStringLiteral("Edicao = GETDATE(),"),
                kAnulado, QStringLiteral("Emissao = %1,").arg(d.DateLiteral(false, emissao)),
                QStringLiteral("Movimento = %1,").arg(d.DateLiteral(false, movimento)),
                QStringLiteral("EmissaoConexaoID = %1").arg(conexaoID), QStringLiteral("WHERE"),
                id + QStringLiteral(" AND"), QStringLiteral("(Emissao IS NOT NULL);")}),
        pagamentosSQL(kAnulado, id + QStringLiteral(" AND")),
        Linhas({QStringLiteral("UPDATE vwPedidos SET"), QStringLiteral("Edicao = GETDATE(),"),
                kAnulado, QStringLiteral("Natureza = 0"), QStringLiteral("WHERE"),
                id + QLatin1Char(';')})};
}

// Turns a closed sale back into an open one. Clearing Emissao is what opens it, and its payments
// are voided. Only orders and lines carrying the Estornado bit are zeroed; the rest stay live.
// Cancela expects one row from each of the first two statements, so their positions matter.
QStringList TPAFCancelamento::ReabreSQL(qint64 lancamentoID) {
    const QString id = QString::number(lancamentoID);
    const QString estornado = QString::number(PAFStatus::Estornado);
    // Lines have no sale id of their own in these statements, so they are reached through the
    // orders of the sale.
    const QString pedidos =
        QStringLiteral("(PedidoID IN (SELECT PedidoID FROM vwPedidos WHERE (LancamentoID = %1)))")
            .arg(id);
    return {Linhas({QStringLiteral("UPDATE vwLancamentos SET"),
                    QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("Emissao = NULL,"),
                    QStringLiteral("EmissaoConexaoID = NULL,"), QStringLiteral("Movimento = NULL,"),
                    QStringLiteral("DocumentoFiscalID = NULL,"), QStringLiteral("NF = NULL,"),
                    QStringLiteral("NFSerie = NULL,"), QStringLiteral("NFSubSerie = NULL"),
                    QStringLiteral("WHERE"), QStringLiteral("(LancamentoID = %1) AND").arg(id),
                    QStringLiteral("(Emissao IS NOT NULL);")}),
            Linhas({QStringLiteral("UPDATE vwLancamentosVendas SET"),
                    QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("TaxaDeServicoID = NULL"),
                    QStringLiteral("WHERE"), QStringLiteral("(LancamentoID = %1);").arg(id)}),
            pagamentosSQL(kAnulado, QStringLiteral("(LancamentoID = %1) AND").arg(id)),
            Linhas({QStringLiteral("UPDATE vwPedidos SET"), QStringLiteral("Edicao = GETDATE(),"),
                    QStringLiteral("Natureza = 0"), QStringLiteral("WHERE"),
                    QStringLiteral("(LancamentoID = %1) AND").arg(id),
                    QStringLiteral("((Status & %1) > 0);").arg(estornado)}),
            Linhas({QStringLiteral("UPDATE vwPedidosProdutos SET"),
                    QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("Fator = 0"),
                    QStringLiteral("WHERE"), pedidos + QStringLiteral(" AND"),
                    QStringLiteral("((Status & %1) > 0);").arg(estornado)}),
            Linhas({QStringLiteral("UPDATE vwPedidosProdutos SET"),
                    QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("ECFItem = NULL"),
                    QStringLiteral("WHERE"), pedidos + QLatin1Char(';')})};
}

// Lists only the grouped sales that are closed. ReabreAgrupadasSQL repeats the same condition,
// which is why Cancela can expect as many updated rows as there are ids.
QString TPAFCancelamento::AgrupadasSQL(qint64 lancamentoID) {
    return Linhas(
        {QStringLiteral("SELECT LancamentoID"), QStringLiteral("FROM vwLancamentos"),
         QStringLiteral("WHERE"), QStringLiteral("(LancamentoOrigemID = %1) AND").arg(lancamentoID),
         QStringLiteral("(Emissao IS NOT NULL)"), QStringLiteral("ORDER BY LancamentoID;")});
}

// agrupadas must not be empty. The sales come back open and detached from the group; their
// payments get bit 1 but not the Anulado bit that the group's own payments receive.
QStringList TPAFCancelamento::ReabreAgrupadasSQL(const std::vector<qint64>& agrupadas) {
    const QString ids = QStringLiteral("(LancamentoID IN (%1))").arg(lista(agrupadas));
    // Their payments first, by id: once reopened they no longer point at the group.
    return {
        pagamentosSQL(QStringLiteral("Status = Status | 1,"), ids + QStringLiteral(" AND")),
        Linhas({QStringLiteral("UPDATE vwLancamentos SET"), QStringLiteral("Edicao = GETDATE(),"),
                QStringLiteral("LancamentoOrigemID = NULL,"), QStringLiteral("Emissao = NULL,"),
                QStringLiteral("EmissaoConexaoID = NULL,"), QStringLiteral("Movimento = NULL"),
                QStringLiteral("WHERE"), ids + QStringLiteral(" AND"),
                QStringLiteral("(Emissao IS NOT NULL);")})};
}

// A null SP is read as 0 here, so such accounts are voided too, unlike payments in pagamentosSQL.
// Accounts already at Natureza 0 are skipped and keep their edit date and status.
QString TPAFCancelamento::ContasSQL(int dialect, qint64 lancamentoID) {
    return Linhas({QStringLiteral("UPDATE vwContas SET"), QStringLiteral("Edicao = GETDATE(),"),
                   kAnulado, QStringLiteral("Natureza = 0"), QStringLiteral("WHERE"),
                   QStringLiteral("(LancamentoID = %1) AND").arg(lancamentoID),
                   QStringLiteral("(Natureza <> 0) AND"),
                   QLatin1Char('(') +
                       DialectFor(dialect).IsNullExpr(QStringLiteral("SP"), QStringLiteral("0")) +
                       QStringLiteral(" < 200);")});
}

// Memorando is fetched with the id because the choice by its number is made in code, by
// MemorandoCancelavel, and not in the query.
QString TPAFCancelamento::DependentesSQL(qint64 lancamentoID) {
    return Linhas({QStringLiteral("SELECT LancamentoID, Memorando"),
                   QStringLiteral("FROM vwLancamentos"), QStringLiteral("WHERE"),
                   QStringLiteral("(LancamentoOrigemID = %1) AND").arg(lancamentoID),
                   QStringLiteral("(Tipo = %1)").arg(PAFTipo::Dependente),
                   QStringLiteral("ORDER BY LancamentoID;")});
}

// Has no condition on Emissao, so open dependents are closed and voided along with closed ones.
// Their accounts are zeroed whatever their SP, which ContasSQL does not do. ids carries the final
// semicolon and must come last.
QStringList TPAFCancelamento::AnulaDependentesSQL(const std::vector<qint64>& dependentes,
                                                  qint64 conexaoID) {
    const QString ids = QStringLiteral("(LancamentoID IN (%1));").arg(lista(dependentes));
    return {
        Linhas({QStringLiteral("UPDATE vwLancamentos SET"), QStringLiteral("Edicao = GETDATE(),"),
                kAnulado, QStringLiteral("Emissao = GETDATE(),"),
                QStringLiteral("EmissaoConexaoID = %1").arg(conexaoID), QStringLiteral("WHERE"),
                ids}),
        Linhas({QStringLiteral("UPDATE vwContas SET"), QStringLiteral("Edicao = GETDATE(),"),
                QStringLiteral("Status = Status | 1,"), QStringLiteral("Natureza = 0"),
                QStringLiteral("WHERE"), ids})};
}

// Accepts plain numbers below 200: " 150 " and "0150" pass, while "200", "-5", "12a" and an empty
// text do not. The limit of nine digits keeps toInt within range, since 999999999 still fits an
// int.
bool TPAFCancelamento::MemorandoCancelavel(const QString& memorando) {
    const QString m = memorando.trimmed();
    if (m.isEmpty() || m.size() > 9) return false;
    for (QChar c : m)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return m.toInt() < 200;
}

// excluir is both input and output: false asks for a reopening, and it comes back true when the
// status forces the sale to be voided instead. status is the caller's reading of the sale; it is
// not read again here.
void TPAFCancelamento::Cancela(qint64 lancamentoID, qint16 status, TDateTime emissao,
                               TDateTime movimento, bool& excluir, const QString& motivo) {
    // The cancellation must be a unit of its own, so it is refused before anything is written when
    // another transaction is open.
    if (m_connection.inTransaction())
        RaiseSorry(QStringLiteral("há uma gravação de dados pendente."));
    TPAFTransacao transacao(m_connection, TPAFTransacao::Exclusiva);
    const QString numero = FormatFloat(QStringLiteral("00,000"), double(lancamentoID));
    WriteAudit(QStringLiteral("Lançamentos"), QStringLiteral("Cancelamento"),
               QStringLiteral("Exclusão no Atendimento: ") + numero + QLatin1Char('.'), QString(),
               motivo);
    // A cancelled, held or grouping sale is voided, never reopened.
    if (!excluir)
        excluir = (status & (PAFStatus::Cancelado | PAFStatus::Agrupador | PAFStatus::Retido |
                             PAFStatus::Retido1024)) != 0;
    const int dialect = m_connection.dialect();
    const qint64 conexao = SessionInfo().ConnectionID;
    if (excluir) {
        // The first statement must touch exactly one row. The others may match none or many, such
        // as a sale without payments, so they run without an expected count.
        const QStringList s = AnulaSQL(dialect, lancamentoID, emissao, movimento, conexao);
        // Only a closed sale is voided.
        ExecuteSQL(m_connection, s[0], 1);
        for (qsizetype i = 1; i < s.size(); ++i)
            ExecuteSQL(m_connection, s[i]);
        // Voiding a group gives its sales back. This sits only in the voiding branch because the
        // Agrupador bit has already forced excluir to true.
        if (PAFStatus::Tem(status, PAFStatus::Agrupador)) {
            const std::vector<qint64> agrupadas = ids(AgrupadasSQL(lancamentoID));
            if (!agrupadas.empty()) {
                const QStringList r = ReabreAgrupadasSQL(agrupadas);
                ExecuteSQL(m_connection, r[0]);
                // Each id was listed as closed in this same transaction, so a different count
                // means that a sale was not reopened. The payments statement before it has no
                // fixed count.
                ExecuteSQL(m_connection, r[1], int(agrupadas.size()));
            }
        }
    } else {
        // The sale and its vwLancamentosVendas row must each be there exactly once; payments,
        // orders and lines may be any number.
        const QStringList s = ReabreSQL(lancamentoID);
        ExecuteSQL(m_connection, s[0], 1);
        ExecuteSQL(m_connection, s[1], 1);
        for (qsizetype i = 2; i < s.size(); ++i)
            ExecuteSQL(m_connection, s[i]);
    }
    // From here on both branches do the same: the sale's accounts and its dependents are voided
    // even when the sale itself is only reopened.
    ExecuteSQL(m_connection, ContasSQL(dialect, lancamentoID));
    std::vector<qint64> dependentes;
    {
        // The block ends the query before the updates below touch the rows that it was reading.
        TOneOffQuery d(m_connection, DependentesSQL(lancamentoID));
        for (d->first(); !d->eof(); d->next())
            if (MemorandoCancelavel(d->field(1).asString()))
                dependentes.push_back(d->field(0).asInt64());
    }
    if (!dependentes.empty())
        for (const QString& s : AnulaDependentesSQL(dependentes, conexao))
            ExecuteSQL(m_connection, s);
    transacao.Commit();
}

// ISNULL keeps the closing date of a sale that already has one and closes an open one now. Orders,
// lines and payments are not touched.
QString TPAFCancelamento::DeleteSQL(qint64 lancamentoID) {
    return Linhas({QStringLiteral("UPDATE vwLancamentos SET"),
                   QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("Status = Status | 1,"),
                   QStringLiteral("Emissao = ISNULL(Emissao, GETDATE())"), QStringLiteral("WHERE"),
                   QStringLiteral("(LancamentoID = %1)").arg(lancamentoID)});
}

// Opens no transaction; it is a single statement that expects to mark one row.
void TPAFCancelamento::Delete(qint64 lancamentoID) {
    ExecuteSQL(m_connection, DeleteSQL(lancamentoID), 1);
}

// ---- Deleting the content of an open sale -------------------------------------------------

QString TPAFCancelamento::ExclusaoSQL(qint64 lancamentoID, qint64 pedidoID, qint16 item) {
    // Builds one batch in one of three shapes: the whole sale when pedidoID is 0 or less, one item
    // when item is above 0, and otherwise the whole order. All of them clear the sale's discounts,
    // in value and in percent.
    const QString id = QString::number(lancamentoID);
    const QString edicao = QStringLiteral("Edicao = GETDATE(),");
    QStringList s;
    // With every order and line zeroed nothing live can remain, so the freight is cleared without
    // a condition and the batch ends here.
    if (pedidoID <= 0) {
        s << QStringLiteral("UPDATE vwLancamentos SET") << edicao
          << QStringLiteral("Abatimento = NULL,") << QStringLiteral("AbatimentoPercentual = NULL,")
          << QStringLiteral("Frete = NULL") << QStringLiteral("WHERE")
          << QStringLiteral("(LancamentoID = %1);").arg(id)
          << QStringLiteral("UPDATE vwPedidos SET") << edicao
          << QStringLiteral("Status = Status | 1,") << QStringLiteral("Natureza = 0,")
          << QStringLiteral("VendedorComissao = 0") << QStringLiteral("WHERE")
          << QStringLiteral("(LancamentoID = %1);").arg(id)
          << QStringLiteral("UPDATE vwPedidosProdutos SET") << edicao
          << QStringLiteral("Status = Status | 1,") << QStringLiteral("Fator = 0")
          << QStringLiteral("WHERE")
          << QStringLiteral(
                 "(PedidoID IN (SELECT PedidoID FROM vwPedidos WHERE LancamentoID = %1));")
                 .arg(id)
          << QStringLiteral("UPDATE vwLancamentosVendas SET") << edicao
          << QStringLiteral("Status = Status | 1,") << QStringLiteral("FreteID = NULL")
          << QStringLiteral("WHERE") << QStringLiteral("LancamentoID = %1;").arg(id);
        return Linhas(s);
    }
    const QString pedido = QStringLiteral("(PedidoID = %1)").arg(pedidoID);
    s << QStringLiteral("UPDATE vwLancamentos SET") << edicao
      << QStringLiteral("Abatimento = NULL,") << QStringLiteral("AbatimentoPercentual = NULL")
      << QStringLiteral("WHERE") << QStringLiteral("(LancamentoID = %1);").arg(id);
    // Only the lines of this item are zeroed, sub-items included since they share the item number.
    // The order itself gets a new edit date but keeps its Status and Natureza, so its other items
    // go on counting.
    if (item > 0) {
        s << QStringLiteral("UPDATE vwPedidos SET") << QStringLiteral("Edicao = GETDATE()")
          << QStringLiteral("WHERE") << pedido + QLatin1Char(';')
          << QStringLiteral("UPDATE vwPedidosProdutos SET") << edicao
          << QStringLiteral("Status = Status | 1,") << QStringLiteral("Fator = 0")
          << QStringLiteral("WHERE") << pedido + QStringLiteral(" AND")
          << QStringLiteral("(Item = %1);").arg(item);
    } else {
        // The whole order goes: its Natureza takes it out of the sums, its commission is cleared
        // and all its lines are marked too.
        s << QStringLiteral("UPDATE vwPedidos SET") << edicao
          << QStringLiteral("Status = Status | 1,") << QStringLiteral("Natureza = 0,")
          << QStringLiteral("VendedorComissao = 0") << QStringLiteral("WHERE")
          << pedido + QLatin1Char(';') << QStringLiteral("UPDATE vwPedidosProdutos SET") << edicao
          << QStringLiteral("Status = Status | 1,") << QStringLiteral("Fator = 0")
          << QStringLiteral("WHERE") << pedido + QLatin1Char(';');
    }
    // The freight goes only when no live line is left.
    s << QStringLiteral("UPDATE vwLancamentos SET") << edicao << QStringLiteral("Frete = NULL")
      << QStringLiteral("WHERE") << QStringLiteral("(LancamentoID = %1) AND").arg(id)
      << semLinhaViva(lancamentoID) << QStringLiteral("UPDATE vwLancamentosVendas SET") << edicao
      << QStringLiteral("Status = Status | 1,") << QStringLiteral("FreteID = NULL")
      << QStringLiteral("WHERE") << QStringLiteral("(LancamentoID = %1) AND").arg(id)
      << semLinhaViva(lancamentoID);
    // The order of the statements matters: both freight conditions look for live lines after the
    // updates above have zeroed theirs, so deleting the sale's last line clears the freight in the
    // same batch.
    return Linhas(s);
}

// pedidoID 0 means the whole sale and item 0 the whole order. pedidoProdutoID only confirms that
// the line exists in the order; what is deleted is chosen by order and item. The checks come
// before any change, and printing comes after the commit.
void TPAFCancelamento::DeletePAF(qint64 lancamento, qint64 pedidoID, qint64 pedidoProdutoID,
                                 qint16 item, bool imprime) {
    // Every use depends on RaiseSorry not returning, since the code after it goes on as if the
    // arguments were good.
    const auto recusa = [] {
        RaiseSorry(QStringLiteral("informe o lançamento, o pedido dele e o item do pedido a "
                                  "excluir."));
    };
    // An item or a line makes sense only within an order, so pedidoID 0 with item 2 is refused,
    // while pedidoID 0 with both at 0 asks for the whole sale.
    if (lancamento <= 0 || pedidoID < 0 || item < 0 || pedidoProdutoID < 0 ||
        (pedidoID == 0 && (item > 0 || pedidoProdutoID > 0)))
        recusa();
    // Tested before the transaction, so a request that could not be printed fails with nothing
    // deleted.
    if (imprime && pedidoID > 0 && !m_impressao)
        RaiseSorry(QStringLiteral("a impressão dos cancelamentos não está disponível."));
    TPAFTransacao transacao(m_connection, TPAFTransacao::Exclusiva);
    // The id returned by Grant replaces lancamento in everything that follows, including the test
    // that the order belongs to the sale.
    const qint64 id = m_recalculo.Grant(lancamento);
    m_conferencia.CancelaConferencia(id);

    // The item to delete, or 0 for the whole order. It stays 0 unless another item of the order is
    // still live: with items 1 and 2 live, deleting 2 sets it to 2, and deleting 1 afterwards
    // leaves 0 and voids the order.
    qint16 modoItem = 0;
    if (pedidoID > 0) {
        TOneOffQuery pedido(
            m_connection,
            Linhas({QStringLiteral("SELECT LancamentoID"), QStringLiteral("FROM vwPedidos"),
                    QStringLiteral("WHERE"), QStringLiteral("(PedidoID = %1);").arg(pedidoID)}));
        // An order that does not exist and one that belongs to another sale are refused alike, so
        // a wrong pair of ids cannot change someone else's sale.
        if (pedido.empty() || pedido->field(0).asInt64() != id) recusa();
        // The conditions add up to the most exact line asked for, for example "(PedidoID = 7) AND
        // (Item = 2)". Already deleted lines also match, because Fator is not tested here.
        QStringList linha{QStringLiteral("(PedidoID = %1)").arg(pedidoID)};
        if (item > 0) linha << QStringLiteral("(Item = %1)").arg(item);
        if (pedidoProdutoID > 0)
            linha << QStringLiteral("(PedidoProdutoID = %1)").arg(pedidoProdutoID);
        if ((item > 0 || pedidoProdutoID > 0) &&
            TOneOffQuery(m_connection, QStringLiteral("SELECT 1 FROM vwPedidosProdutos WHERE ") +
                                           linha.join(QStringLiteral(" AND ")))
                .empty())
            recusa();
        // The order's last live item takes the order with it.
        if (item > 0 &&
            !TOneOffQuery(m_connection,
                          QStringLiteral("SELECT 1 FROM vwPedidosProdutos WHERE (PedidoID = %1) "
                                         "AND (Item <> %2) AND (Fator <> 0)")
                              .arg(pedidoID)
                              .arg(item))
                 .empty())
            modoItem = item;
    }
    // The deletion is handed over as text instead of being run here, so that it and the adjustment
    // of the sale's values belong to one operation.
    m_recalculo.AjustaValores(prExcluir, id, pedidoID, modoItem,
                              ExclusaoSQL(id, pedidoID, modoItem));
    // The query finds the order only while its Impresso bit is clear, so an empty result means
    // that it was printed and a cancellation ticket is due. An order that never reached the
    // printer needs none.
    const bool bilhete =
        imprime && pedidoID > 0 &&
        TOneOffQuery(
            m_connection,
            Linhas({QStringLiteral("SELECT PedidoID"), QStringLiteral("FROM vwPedidos"),
                    QStringLiteral("WHERE"), QStringLiteral("(PedidoID = %1) AND").arg(pedidoID),
                    QStringLiteral("((Status & %1) = 0);").arg(PAFStatus::Impresso)}))
            .empty();
    transacao.Commit();
    // Only what is committed is printed; the deletion stands whatever the printer does.
    if (!bilhete) return;
    // A std::exception from the printing ends in the log, so the caller sees a successful deletion
    // and has no reason to repeat it.
    try {
        m_impressao(pedidoID, modoItem);
    } catch (const std::exception& e) {
        UserInterface::Log(QStringLiteral("Cancelamento do pedido %1 não impresso: %2")
                               .arg(pedidoID)
                               .arg(QString::fromUtf8(e.what())));
    }
}

// ---- Transfer and closing -----------------------------------------------------------------

QString TPAFCancelamento::TransfereSQL(qint64 destinoID, qint64 origemID) {
    // Moves all orders of the source, voided ones included, and records on each the sale it came
    // from. The subquery lets them move only while the source is open; otherwise no row matches
    // and nothing is raised.
    return Linhas({QStringLiteral("UPDATE vwPedidos SET"), QStringLiteral("Edicao = GETDATE(),"),
                   QStringLiteral("LancamentoID = %1,").arg(destinoID),
                   QStringLiteral("LancamentoOrigemID = %1").arg(origemID), QStringLiteral("WHERE"),
                   QStringLiteral("(LancamentoID = %1) AND").arg(origemID),
                   QStringLiteral("(LancamentoID IN (SELECT LancamentoID FROM vwLancamentos "
                                  "WHERE Emissao IS NULL));")});
}

// The caller must have a transaction open, because the move and the closing of the source are
// separate statements that have to stand or fall together.
void TPAFCancelamento::TransfiraPara(qint64 destinoID, qint64 origemID) {
    TPAFTransacao::Requerida(m_connection);
    if (destinoID == origemID)
        RaiseSorry(QStringLiteral("o lançamento de destino é o próprio lançamento de origem."));
    const QString destino = FormatFloat(QStringLiteral("00,000"), double(destinoID));
    // -1 means that the sale was not found. A missing destination also leaves destinoAberto false,
    // so it is refused as not open.
    qint64 unidadeDoDestino = -1;
    qint64 unidadeDaOrigem = -1;
    bool destinoAberto = false;
    {
        TOneOffQuery d(
            m_connection,
            Linhas({QStringLiteral("SELECT LancamentoID, UnidadeID, Emissao"),
                    QStringLiteral("FROM vwLancamentos"), QStringLiteral("WHERE"),
                    QStringLiteral("(LancamentoID IN (%1, %2));").arg(destinoID).arg(origemID)}));
        // One query reads both sales; the rows may come in either sequence, so each is recognised
        // by its id.
        for (d->first(); !d->eof(); d->next()) {
            if (d->field(0).asInt64() == destinoID) {
                unidadeDoDestino = d->field(1).asInt64();
                destinoAberto = d->field(2).isNull();
            } else {
                unidadeDaOrigem = d->field(1).asInt64();
            }
        }
    }
    if (!destinoAberto)
        RaiseSorry(QStringLiteral("o lançamento de destino %1 não está aberto.").arg(destino));
    // A source that was not found skips this comparison, and the update below then matches no
    // order.
    if (unidadeDaOrigem >= 0 && unidadeDaOrigem != unidadeDoDestino)
        RaiseSorry(QStringLiteral("o lançamento de destino %1 é de outra unidade.").arg(destino));
    ExecuteSQL(m_connection, TransfereSQL(destinoID, origemID));
    // With its orders gone the source adds up to zero and is closed. The result is ignored, since
    // a source that was already closed is simply left as it is.
    EncerraLancamentoZero(origemID);
}

namespace {

// The live lines of the counting orders of the open sale.
QStringList linhasVivasDaVenda(qint64 lancamentoID) {
    // The tail of a SELECT, shared by the server batch and the local sum so that both add the same
    // lines. Only orders with Natureza -1 count, and a closed sale gives no lines at all.
    return {QStringLiteral("FROM"),
            QStringLiteral("vwLancamentos L JOIN"),
            QStringLiteral("vwPedidos P ON L.LancamentoID = P.LancamentoID JOIN"),
            QStringLiteral("vwPedidosProdutos R ON P.PedidoID = R.PedidoID"),
            QStringLiteral("WHERE"),
            QStringLiteral("(L.LancamentoID = %1) AND").arg(lancamentoID),
            QStringLiteral("(L.Emissao IS NULL) AND"),
            QStringLiteral("(P.Natureza = -1) AND"),
            QStringLiteral("(R.Fator <> 0);")};
}

// The condition on Emissao makes closing happen once: a second attempt updates no row, and the
// callers read that count as the answer.
QString encerramento(qint64 lancamentoID) {
    return Linhas({QStringLiteral("UPDATE vwLancamentos SET"),
                   QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("Emissao = :Emissao,"),
                   QStringLiteral("EmissaoConexaoID = :EmissaoConexaoID"), QStringLiteral("WHERE"),
                   QStringLiteral("(LancamentoID = %1) AND").arg(lancamentoID),
                   QStringLiteral("(Emissao IS NULL);")});
}

} // namespace

// One batch for the server that answers 1 if it closed the sale and 0 if not. SUM over no lines is
// null, so ISNULL makes an empty sale count as zero. @@ROWCOUNT must be read right after the
// update, because the next statement would replace it.
QString TPAFCancelamento::EncerraSQL(qint64 lancamentoID) {
    QStringList s{QStringLiteral("DECLARE @SubTotal MONEY;"),
                  QStringLiteral("SELECT @SubTotal = SUM(R.PrecoTotal)")};
    s += linhasVivasDaVenda(lancamentoID);
    s << QStringLiteral("IF (ISNULL(@SubTotal, 0) <> 0)") << QStringLiteral("BEGIN")
      << QStringLiteral("SELECT 0;") << QStringLiteral("RETURN;") << QStringLiteral("END;")
      << encerramento(lancamentoID)
      << QStringLiteral("SELECT CASE WHEN @@ROWCOUNT = 1 THEN 1 ELSE 0 END;");
    return Linhas(s);
}

// Returns true only when this call closed the sale; a total other than zero, a closed sale and an
// unknown id all give false. On the server one batch does the sum and the closing, and elsewhere
// the same two steps run here within a transaction.
bool TPAFCancelamento::EncerraLancamentoZero(qint64 lancamentoID) {
    const TNamedValues valores{
        {QStringLiteral("Emissao"), QVariant::fromValue(GetDataDeRequisicao(true))},
        {QStringLiteral("EmissaoConexaoID"), SessionInfo().ConnectionID}};
    if (NoServidor(m_connection)) {
        TStatement lote(m_connection, EncerraSQL(lancamentoID));
        Executa(lote, valores);
        return PrimeiroValor(lote).toInt() == 1;
    }
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    Currency subTotal;
    {
        // Summed here, in fixed point: the engine's sum of decimals is a floating one.
        TOneOffQuery linhas(m_connection,
                            Linhas(QStringList{QStringLiteral("SELECT R.PrecoTotal")} +
                                   linhasVivasDaVenda(lancamentoID)));
        for (linhas->first(); !linhas->eof(); linhas->next())
            subTotal += linhas->field(0).asCurrency();
    }
    // Compared in whole units, so there is no tolerance: lines of 5.00 and -5.00 add up to zero
    // and the sale closes, while 0.0001 keeps it open. Nothing has been written at this point.
    if (subTotal.units() != 0) return false;
    TStatement encerra(m_connection, encerramento(lancamentoID));
    Executa(encerra, valores);
    // An empty sum also comes from a sale that is closed or does not exist, so the updated row
    // count decides the answer, not the sum.
    const bool encerrou = encerra.rowsAffected() == 1;
    transacao.Commit();
    return encerrou;
}

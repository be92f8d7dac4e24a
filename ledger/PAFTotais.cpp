/*
 * Reads the totals, people, freight and checks of one sale, and writes its people and its
 * deliverer. A sale is named by one number, either its id or the attendance it is open on;
 * IsLancamento tells them apart and condicao turns the number into WHERE lines for the queries.
 * Money flows from order lines through ComissaoSQL into one row per sale, which comComissao joins
 * to the sale for the subtotal, the commission and the credit check. Where NoServidor holds, some
 * work runs as one batch, otherwise as separate statements that must keep the same rules.
 * SetPessoas ends in the recalculation, because stored commissions depend on the percents it
 * writes.
 */
#include "ledger/PAFTotais.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFRecalculo.h"
#include "ledger/PAFTransacao.h"
#include "platform/Clock.h"
#include "platform/Formatos.h"
#include "reference/Referencias.h"

#include <cmath>

using namespace PAFValor;

namespace {

// A percent as a DECIMAL(5, 2) keeps it: at 2 decimals; NULL when 0.
QVariant percentual(double valor) {
    // Only an exact 0 becomes NULL. A tiny percent such as 0.004 rounds to 0 units and is stored
    // as 0.00. The factor 100 inside llround keeps two decimals and the one outside scales to
    // Currency's four: 7.5 gives 750, then 75000 units, which is 7.5000.
    if (valor == 0) return QVariant();
    return QVariant::fromValue(Currency::fromUnits(std::llround(valor * 100) * 100));
}

// Text for messages only, with a thousands separator and two decimals; the checks compare the
// Currency values themselves, never this text.
QString moeda(Currency valor) {
    return FormatFloat(QStringLiteral(",0.00"), valor.toDouble());
}

} // namespace

TPAFTotais::TPAFTotais(TConnection& connection, TPAFRecalculo& recalculo)
    : m_connection(connection), m_recalculo(recalculo) {}

// Builds the lines that pick the sale, for queries that alias vwLancamentos as L. The flag aberto
// matters only for an id: without it a closed sale matches too. An attendance is matched to open
// sales of the current unit whatever the flag says. The last line ends with neither AND nor a
// semicolon, so a caller adding conditions or closing the statement must append that itself.
QStringList TPAFTotais::condicao(qint64 lancamento, bool aberto) {
    if (IsLancamento(lancamento)) {
        if (!aberto) return {QStringLiteral("(L.LancamentoID = %1)").arg(lancamento)};
        return {QStringLiteral("(L.LancamentoID = %1) AND").arg(lancamento),
                QStringLiteral("(L.Emissao IS NULL)")};
    }
    // The unit is part of the condition because an attendance number alone does not tell which
    // unit's attendance is meant.
    return {QStringLiteral("(L.Emissao IS NULL) AND"),
            QStringLiteral("(L.UnidadeID = %1) AND").arg(GetUnidadeID()),
            QStringLiteral("(L.Atendimento = %1)").arg(lancamento)};
}

// ---- The commission query -----------------------------------------------------------------

QString TPAFTotais::ComissaoSQL(int dialect, int modo, qint64 vendedorID,
                                const QStringList& venda) {
    const SqlDialect& d = DialectFor(dialect);
    const bool porVendedor = modo != 1;
    // The order's stored commission counts only while Status bit 64 of its sale is set; otherwise
    // the order adds zero. Truncation happens inside the SUM, order by order: two orders of 1.239
    // add 1.23 + 1.23 = 2.46, whereas truncating their sum of 2.478 would give 2.47.
    QString termo =
        d.IIfExpr(QStringLiteral("(L.Status & 64) > 0"), QStringLiteral("P.VendedorComissaoValor"),
                  dialect == dlAccess ? QStringLiteral("0.00") : QStringLiteral("$0.00"));
    // Each order's amount is truncated to cents (the Access dialect has no truncating round).
    if (dialect != dlAccess) termo = QStringLiteral("ROUND(") + termo + QStringLiteral(", 2, 1)");
    QStringList s{QStringLiteral("SELECT P.LancamentoID,")};
    if (porVendedor) s << QStringLiteral("P.VendedorID,");
    s << QStringLiteral("MAX(P.VendedorComissao) VendedorComissao,")
      << QStringLiteral("COUNT(*) Pedidos,")
      << QStringLiteral("SUM(R.TaxaDeEntrega) TaxaDeEntrega,")
      << QStringLiteral("SUM(R.PrecoTotal) PrecoTotal,") << QStringLiteral("SUM(R.Itens) Itens,")
      << QStringLiteral("SUM(") + termo + QStringLiteral(") ComissaoValor")
      << QStringLiteral("FROM") << QStringLiteral("vwLancamentos L JOIN")
      << QStringLiteral("vwPedidos P ON L.LancamentoID = P.LancamentoID");
    // The sums over an order's main lines that count.
    const QString produtos =
        QStringLiteral("CASE WHEN ISNULL(R.Taxa, 0) = 0 THEN R.PrecoTotal ELSE 0.00 END");
    // A line's Taxa decides which sum it enters: null or 0 goes to PrecoTotal and Itens, 20 goes
    // to TaxaDeEntrega, and another value goes to none of the three.
    const QString taxas =
        QStringLiteral("CASE WHEN R.Taxa = %1 THEN R.PrecoTotal ELSE 0.00 END").arg(20);
    // Quantities are rounded up line by line before they are added, so a line of 0.350 counts as
    // one item and lines of 1.5 and 2 count as 2 + 2 = 4.
    const QString itens =
        QStringLiteral("CASE WHEN ISNULL(R.Taxa, 0) = 0 THEN CEILING(R.Qde) ELSE 0.0 END");
    // The filter for an order's main lines, shared by both dialect branches so that they add up
    // the same rows. Sub-items are left out, as are lines whose Qde or Fator is 0. The argument is
    // the outer column that the subquery is correlated with.
    const auto linhas = [](const QString& pedido) {
        return QStringLiteral(
                   "(R.PedidoID = %1) AND (R.SubItem = 0) AND (R.Qde <> 0) AND (R.Fator <> 0)")
            .arg(pedido);
    };
    // An aggregate without GROUP BY returns one row even when no line matches, so CROSS APPLY
    // drops no order. An order without counting lines has NULL sums, which the outer SUM skips,
    // but it still adds one to Pedidos.
    if (dialect == dlSqlServer) {
        s << QStringLiteral("CROSS APPLY") << QStringLiteral("(")
          << QStringLiteral("SELECT SUM(%1) PrecoTotal, SUM(%2) TaxaDeEntrega, SUM(%3) Itens")
                 .arg(produtos, taxas, itens)
          << QStringLiteral("FROM vwPedidosProdutos R") << QStringLiteral("WHERE")
          << linhas(QStringLiteral("P.PedidoID")) << QStringLiteral(") R");
    } else {
        // The same sums, one row per order, each read through the order's index: a grouped
        // join would add up every line of the database first.
        const auto soma = [&](const QString& termo, const QString& nome) {
            // Each sum is its own scalar subquery tied to O.PedidoID. The derived table therefore
            // has one row per order, and joining it back on PedidoID cannot multiply the orders of
            // P.
            return QStringLiteral("(SELECT SUM(%1) FROM vwPedidosProdutos R WHERE %2) %3")
                .arg(termo, linhas(QStringLiteral("O.PedidoID")), nome);
        };
        s << QStringLiteral("JOIN") << QStringLiteral("(") << QStringLiteral("SELECT O.PedidoID,")
          << soma(produtos, QStringLiteral("PrecoTotal")) + QLatin1Char(',')
          << soma(taxas, QStringLiteral("TaxaDeEntrega")) + QLatin1Char(',')
          << soma(itens, QStringLiteral("Itens")) << QStringLiteral("FROM vwPedidos O")
          << QStringLiteral(") R ON R.PedidoID = P.PedidoID");
    }
    s << QStringLiteral("WHERE");
    s += venda;
    // The conditions below follow directly, so the caller's last line needs the AND. With an empty
    // venda the last line would be WHERE itself, and adding AND to it would break the statement.
    if (!venda.isEmpty()) s.last() += QStringLiteral(" AND");
    if (vendedorID > 0) s << QStringLiteral("(P.VendedorID = %1) AND").arg(vendedorID);
    // Only orders with Natureza -1 are added up, both in the sums and in the count of orders.
    s << QStringLiteral("(P.Natureza = -1)") << QStringLiteral("GROUP BY P.LancamentoID");
    if (porVendedor) s << QStringLiteral(", P.VendedorID");
    // A sale, or a seller's share of it, whose product lines do not add up to more than 0 gives no
    // row at all, even if it has delivery fees or a commission. Readers must expect the missing
    // row, as comComissao does with its LEFT JOIN.
    s << QStringLiteral("HAVING SUM(R.PrecoTotal) > 0");
    return Linhas(s);
}

// Selects colunas from the sale (alias L) and its totals (alias LV). Modo 1 gives at most one LV
// row per sale, so the join never repeats a sale. The LEFT JOIN keeps a sale that has no totals,
// with its LV columns NULL. The condition appears twice on purpose: inside, it limits what is
// added up; outside, it picks the sales returned.
QString TPAFTotais::comComissao(const QString& colunas, qint64 lancamento) const {
    QStringList s{QStringLiteral("SELECT ") + colunas, QStringLiteral("FROM"),
                  QStringLiteral("vwLancamentos L LEFT JOIN"),
                  QStringLiteral("(") +
                      ComissaoSQL(m_connection.dialect(), 1, 0, condicao(lancamento, false)) +
                      QStringLiteral(") LV ON L.LancamentoID = LV.LancamentoID"),
                  QStringLiteral("WHERE")};
    s += condicao(lancamento, false);
    s.last() += QLatin1Char(';');
    return Linhas(s);
}

// Reads one column of the totals. The name goes into the SQL text as it is, so it must be a column
// ComissaoSQL produces. Zero comes back in two cases: no sale matches, or the sale has no totals
// row and ISNULL supplies the 0. If an attendance matches several open sales, only the first row
// is read.
Currency TPAFTotais::valor(qint64 lancamento, const QString& coluna) {
    TOneOffQuery d(m_connection,
                   comComissao(QStringLiteral("ISNULL(LV.%1, 0) Valor").arg(coluna), lancamento));
    return d.empty() ? Currency() : d->field(0).asCurrency();
}

// The subtotal covers main lines whose Taxa is null or 0, so fee lines are not part of it. An id
// also works for a closed sale.
Currency TPAFTotais::GetLancamentoSubTotal(qint64 lancamento) {
    return valor(lancamento, QStringLiteral("PrecoTotal"));
}

// Adds the commissions stored on the orders, it does not work them out from percents; after a
// change of lines or percents the recalculation has to run first. It is 0 while Status bit 64 is
// clear or the product lines add up to nothing.
Currency TPAFTotais::GetLancamentoComissao(qint64 lancamento) {
    return valor(lancamento, QStringLiteral("ComissaoValor"));
}

// The seller of the order with the highest PedidoID, or 0 when the sale has no order. Orders of
// any Natureza take part here, while GetPessoas looks only at those with -1.
qint64 TPAFTotais::GetVendedorPadraoID(qint64 lancamento) {
    QStringList s{QStringLiteral("SELECT TOP 1 P.VendedorID"), QStringLiteral("FROM"),
                  QStringLiteral("vwLancamentos L JOIN"),
                  QStringLiteral("vwPedidos P ON L.LancamentoID = P.LancamentoID"),
                  QStringLiteral("WHERE")};
    s += condicao(lancamento, false);
    s << QStringLiteral("ORDER BY P.PedidoID DESC;");
    TOneOffQuery d(m_connection, Linhas(s));
    return d.empty() ? 0 : d->field(0).asInt64();
}

// The broker recorded on the sale wins, and the latest order's broker is used only when the sale's
// is NULL. For example, with 12 on the sale and 30 on its last order the answer is 12. The joins
// are inner, so a sale lacking a vwLancamentosVendas row or an order gives 0.
qint64 TPAFTotais::GetCorretorPadraoID(qint64 lancamento) {
    QStringList s{QStringLiteral("SELECT TOP 1 ISNULL(V.CorretorID, P.CorretorID)"),
                  QStringLiteral("FROM"),
                  QStringLiteral("vwLancamentos L JOIN"),
                  QStringLiteral("vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID JOIN"),
                  QStringLiteral("vwPedidos P ON L.LancamentoID = P.LancamentoID"),
                  QStringLiteral("WHERE")};
    s += condicao(lancamento, false);
    s << QStringLiteral("ORDER BY P.PedidoID DESC;");
    TOneOffQuery d(m_connection, Linhas(s));
    return d.empty() ? 0 : d->field(0).asInt64();
}

// ---- People -------------------------------------------------------------------------------

bool TPAFTotais::GetPessoas(qint64 lancamento, QString& clienteID, qint64& corretorID,
                            qint64& vendedorID) {
    // The outputs are reset before anything is read, so a number with no open sale leaves them
    // empty instead of keeping the caller's old values. The result is true in that case as well,
    // so only the outputs tell it apart.
    clienteID.clear();
    corretorID = vendedorID = 0;
    QStringList s{QStringLiteral("SELECT TOP 1 L.LancamentoID, L.ClienteID"),
                  QStringLiteral("FROM"), QStringLiteral("vwLancamentos L"),
                  QStringLiteral("WHERE")};
    // Passing true leaves closed sales out even when the number is an id. If an attendance has
    // several open sales, the lowest LancamentoID is taken, the same choice SetPessoas makes.
    s += condicao(lancamento, true);
    s << QStringLiteral("ORDER BY L.LancamentoID;");
    TOneOffQuery venda(m_connection, Linhas(s));
    if (venda.empty()) return true;
    clienteID = venda->field(1).asString();
    // The latest order that counts: a voided one names nobody.
    TOneOffQuery pedido(
        m_connection,
        Linhas({QStringLiteral("SELECT TOP 1 CorretorID, VendedorID"),
                QStringLiteral("FROM vwPedidos"), QStringLiteral("WHERE"),
                QStringLiteral("(LancamentoID = %1) AND").arg(venda->field(0).asInt64()),
                QStringLiteral("(Natureza = -1)"), QStringLiteral("ORDER BY PedidoID DESC;")}));
    if (!pedido.empty()) {
        corretorID = pedido->field(0).asInt64();
        vendedorID = pedido->field(1).asInt64();
    }
    return true;
}

// The server batch behind SetPessoas. It finds the open sale, writes its client, broker and
// seller, and returns the sale's id, or 0 when there is none. The parameters are copied into
// variables first because some values serve more than one UPDATE, such as the broker, which goes
// to both the sale and its orders.
QString TPAFTotais::SetPessoasSQL(qint16 unidadeID, qint64 lancamento) {
    QStringList s{
        QStringLiteral("DECLARE @LancamentoID BIGINT, @ClienteID VARCHAR(20), @CorretorID "
                       "BIGINT, @VendedorID BIGINT, @CorretorComissao DECIMAL(5, 2), "
                       "@VendedorComissao DECIMAL(5, 2);"),
        QStringLiteral("SET @ClienteID = :ClienteID;"),
        QStringLiteral("SET @CorretorID = :CorretorID;"),
        QStringLiteral("SET @VendedorID = :VendedorID;"),
        QStringLiteral("SET @CorretorComissao = :CorretorComissao;"),
        QStringLiteral("SET @VendedorComissao = :VendedorComissao;"),
        QStringLiteral("SELECT TOP 1 @LancamentoID = LancamentoID"),
        QStringLiteral("FROM vwLancamentos"),
        QStringLiteral("WHERE")};
    if (IsLancamento(lancamento))
        s << QStringLiteral("(LancamentoID = %1) AND").arg(lancamento)
          << QStringLiteral("(Emissao IS NULL)");
    else
        s << QStringLiteral("(Emissao IS NULL) AND")
          << QStringLiteral("(UnidadeID = %1) AND").arg(unidadeID)
          << QStringLiteral("(Atendimento = %1)").arg(lancamento);
    // An assigning SELECT that finds no row leaves the variable NULL, which is how a missing sale
    // is noticed. The batch then answers 0 and returns before any UPDATE. Otherwise every order of
    // the sale gets the same broker, seller and percents, replacing what each order had.
    s << QStringLiteral("ORDER BY LancamentoID;") << QStringLiteral("IF (@LancamentoID IS NULL)")
      << QStringLiteral("BEGIN") << QStringLiteral("SELECT CAST(0 AS BIGINT) LancamentoID;")
      << QStringLiteral("RETURN;") << QStringLiteral("END;")
      << QStringLiteral("UPDATE vwLancamentos SET") << QStringLiteral("Edicao = GETDATE(),")
      << QStringLiteral("ClienteID = @ClienteID") << QStringLiteral("WHERE")
      << QStringLiteral("LancamentoID = @LancamentoID;")
      << QStringLiteral("UPDATE vwLancamentosVendas SET") << QStringLiteral("Edicao = GETDATE(),")
      << QStringLiteral("CorretorID = @CorretorID") << QStringLiteral("WHERE")
      << QStringLiteral("LancamentoID = @LancamentoID;") << QStringLiteral("UPDATE vwPedidos SET")
      << QStringLiteral("Edicao = GETDATE(),") << QStringLiteral("CorretorID = @CorretorID,")
      << QStringLiteral("CorretorComissao = @CorretorComissao,")
      << QStringLiteral("VendedorID = @VendedorID,")
      << QStringLiteral("VendedorComissao = @VendedorComissao") << QStringLiteral("WHERE")
      << QStringLiteral("LancamentoID = @LancamentoID;")
      << QStringLiteral("SELECT @LancamentoID LancamentoID;");
    return Linhas(s);
}

// Sets the people of an open sale and brings its commissions in line. If no open sale matches,
// nothing is written and no error is raised. A percent of 0 is stored as NULL.
void TPAFTotais::SetPessoas(qint64 lancamento, const QString& clienteID, qint64 corretorID,
                            double corretorComissao, qint64 vendedorID, double vendedorComissao) {
    const TNamedValues valores{{QStringLiteral("ClienteID"), Texto(clienteID)},
                               {QStringLiteral("CorretorID"), NuloSeZero(corretorID)},
                               {QStringLiteral("VendedorID"), NuloSeZero(vendedorID)},
                               {QStringLiteral("CorretorComissao"), percentual(corretorComissao)},
                               {QStringLiteral("VendedorComissao"), percentual(vendedorComissao)}};
    // Opened before the first write and committed after the recalculation, so that the new
    // percents and the commissions derived from them belong to the same transaction.
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    qint64 id = 0;
    if (NoServidor(m_connection)) {
        TStatement lote(m_connection, SetPessoasSQL(GetUnidadeID(), lancamento));
        Executa(lote, valores);
        id = PrimeiroValor(lote).toLongLong();
    } else {
        QStringList s{QStringLiteral("SELECT TOP 1 L.LancamentoID"), QStringLiteral("FROM"),
                      QStringLiteral("vwLancamentos L"), QStringLiteral("WHERE")};
        // The same choice of sale as in the batch: open only, lowest id first. The two have to
        // stay in step, or the result would depend on the kind of connection.
        s += condicao(lancamento, true);
        s << QStringLiteral("ORDER BY L.LancamentoID;");
        TOneOffQuery venda(m_connection, Linhas(s));
        id = venda.empty() ? 0 : venda->field(0).asInt64();
        if (id > 0) {
            // One list of values serves the three updates, though each names only some of them.
            // The id found above is added, so an attendance number is never used to write.
            TNamedValues v = valores;
            v.emplace_back(QStringLiteral("LancamentoID"), id);
            const QString w = QStringLiteral("(LancamentoID = :LancamentoID);");
            for (const QString& update :
                 {Linhas({QStringLiteral("UPDATE vwLancamentos SET"),
                          QStringLiteral("Edicao = GETDATE(),"),
                          QStringLiteral("ClienteID = :ClienteID"), QStringLiteral("WHERE"), w}),
                  Linhas({QStringLiteral("UPDATE vwLancamentosVendas SET"),
                          QStringLiteral("Edicao = GETDATE(),"),
                          QStringLiteral("CorretorID = :CorretorID"), QStringLiteral("WHERE"), w}),
                  Linhas({QStringLiteral("UPDATE vwPedidos SET"),
                          QStringLiteral("Edicao = GETDATE(),"),
                          QStringLiteral("CorretorID = :CorretorID,"),
                          QStringLiteral("CorretorComissao = :CorretorComissao,"),
                          QStringLiteral("VendedorID = :VendedorID,"),
                          QStringLiteral("VendedorComissao = :VendedorComissao"),
                          QStringLiteral("WHERE"), w})}) {
                TStatement statement(m_connection, update);
                Executa(statement, v);
            }
        }
    }
    // The commissions follow the new percents; an attendance's sale is the one written.
    if (id > 0) m_recalculo.AjustaValores(prEditar, id, 0, 0);
    transacao.Commit();
}

// The batch behind SetEntregador. @@ROWCOUNT is reset by the next statement, so it is saved in
// @Linhas at once. The second table is touched only when exactly one open sale was changed, and
// the count is returned for the caller to judge.
QString TPAFTotais::SetEntregadorSQL() {
    return Linhas(
        {QStringLiteral("DECLARE @Linhas INT;"), QStringLiteral("UPDATE vwLancamentos SET"),
         QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("Envio = :Envio,"),
         QStringLiteral("Transportador = :Transportador"), QStringLiteral("WHERE"),
         QStringLiteral("(LancamentoID = :LancamentoID) AND"), QStringLiteral("(Emissao IS NULL);"),
         QStringLiteral("SET @Linhas = @@ROWCOUNT;"), QStringLiteral("IF (@Linhas = 1)"),
         QStringLiteral("BEGIN"), QStringLiteral("UPDATE vwLancamentosVendas SET"),
         QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("EntregadorID = :EntregadorID,"),
         QStringLiteral("Envio = :Envio"), QStringLiteral("WHERE"),
         QStringLiteral("(LancamentoID = :LancamentoID);"), QStringLiteral("END;"),
         QStringLiteral("SELECT @Linhas Linhas;")});
}

void TPAFTotais::SetEntregador(qint64 lancamentoID, qint64 entregadorID) {
    // An entregadorID of 0 or less clears the dispatch time; a positive one stamps it with the
    // current time. The value is computed once, so both tables receive the same Envio.
    const TNamedValues valores{
        {QStringLiteral("Envio"), entregadorID > 0 ? Data(Clock::Now()) : QVariant()},
        {QStringLiteral("Transportador"), NuloSeZero(entregadorID)},
        {QStringLiteral("EntregadorID"), NuloSeZero(entregadorID)},
        {QStringLiteral("LancamentoID"), lancamentoID}};
    if (NoServidor(m_connection)) {
        TStatement lote(m_connection, SetEntregadorSQL());
        Executa(lote, valores);
        // The count is 0 when the sale does not exist or already has an Emissao, and either case
        // is reported as a write conflict.
        if (PrimeiroValor(lote).toInt() != 1)
            RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
        return;
    }
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    TStatement venda(
        m_connection,
        Linhas({QStringLiteral("UPDATE vwLancamentos SET"), QStringLiteral("Edicao = GETDATE(),"),
                QStringLiteral("Envio = :Envio,"), QStringLiteral("Transportador = :Transportador"),
                QStringLiteral("WHERE"), QStringLiteral("(LancamentoID = :LancamentoID) AND"),
                QStringLiteral("(Emissao IS NULL);")}));
    Executa(venda, valores);
    // This check has to come before the second update, whose condition does not test Emissao: it
    // is what keeps the vwLancamentosVendas row of a closed sale from being changed.
    if (venda.rowsAffected() != 1) RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
    TStatement linha(
        m_connection,
        Linhas({QStringLiteral("UPDATE vwLancamentosVendas SET"),
                QStringLiteral("Edicao = GETDATE(),"),
                QStringLiteral("EntregadorID = :EntregadorID,"), QStringLiteral("Envio = :Envio"),
                QStringLiteral("WHERE"), QStringLiteral("(LancamentoID = :LancamentoID);")}));
    Executa(linha, valores);
    transacao.Commit();
}

// Where the freight lives depends on TaxaDeEntregaEServico. When it holds, the freight is an order
// line whose product has Tipo2 'G', and false means the sale has no such line. Otherwise it is
// read from the sale itself, so true only means that the sale exists. One row is read, and on
// false both outputs are set to zero.
bool TPAFTotais::GetFrete(qint64 lancamentoID, qint64& freteID, Currency& freteValor) {
    const QString s =
        TaxaDeEntregaEServico()
            ? Linhas({QStringLiteral("SELECT R.ProdutoID FreteID, R.PrecoTotal FreteValor"),
                      QStringLiteral("FROM"), QStringLiteral("vwPedidos P JOIN"),
                      QStringLiteral("vwPedidosProdutos R ON P.PedidoID = R.PedidoID JOIN"),
                      QStringLiteral("vwProdutos O ON R.ProdutoID = O.ProdutoID"),
                      QStringLiteral("WHERE"),
                      QStringLiteral("(P.LancamentoID = %1) AND").arg(lancamentoID),
                      QStringLiteral("(O.Tipo2 = 'G');")})
            : Linhas({QStringLiteral("SELECT V.FreteID, L.Frete FreteValor"),
                      QStringLiteral("FROM"), QStringLiteral("vwLancamentos L LEFT JOIN"),
                      QStringLiteral("vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID"),
                      QStringLiteral("WHERE"),
                      QStringLiteral("(L.LancamentoID = %1);").arg(lancamentoID)});
    TOneOffQuery d(m_connection, s);
    if (d.empty()) {
        freteID = 0;
        freteValor = Currency();
        return false;
    }
    freteID = d->field(0).asInt64();
    freteValor = d->field(1).asCurrency();
    return true;
}

// Finds an open sale of the client with the given Tipo, or 0. The id is bound as text because
// ClienteID is a character column, as its VARCHAR(20) variable in SetPessoasSQL shows. There is no
// condition on the unit, so open sales of other units are found too.
qint64 TPAFTotais::clienteLancamento(qint64 clienteID, int tipo) {
    TOneOffQuery d(
        m_connection,
        Linhas({QStringLiteral("SELECT LancamentoID"), QStringLiteral("FROM vwLancamentos"),
                QStringLiteral("WHERE"), QStringLiteral("(ClienteID = :ClienteID) AND"),
                QStringLiteral("(Tipo = %1) AND").arg(tipo), QStringLiteral("(Emissao IS NULL);")}),
        QVariantList{QString::number(clienteID)});
    return d.empty() ? 0 : d->field(0).asInt64();
}

qint64 TPAFTotais::GetClienteLancamentoDelivery(qint64 clienteID) {
    return clienteLancamento(clienteID, PAFTipo::Delivery);
}

qint64 TPAFTotais::GetClienteLancamentoEncomenda(qint64 clienteID) {
    return clienteLancamento(clienteID, PAFTipo::Encomenda);
}

// ---- Checks -------------------------------------------------------------------------------

void TPAFTotais::ValidaVendaPendente(qint64 lancamento) {
    QStringList s{QStringLiteral("SELECT L.LancamentoID, V.Bloqueado"), QStringLiteral("FROM"),
                  QStringLiteral("vwLancamentos L LEFT JOIN"),
                  QStringLiteral("vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID"),
                  QStringLiteral("WHERE")};
    // Kept in a variable because it chooses both the condition and the wording of the error. Only
    // the attendance form filters by unit; an id already identifies one sale.
    const bool porID = IsLancamento(lancamento);
    if (porID)
        s << QStringLiteral("(L.LancamentoID = %1) AND").arg(lancamento)
          << QStringLiteral("(L.Tipo BETWEEN 16 AND 64) AND")
          << QStringLiteral("(L.Emissao IS NULL);");
    else
        s << QStringLiteral("(L.Emissao IS NULL) AND")
          << QStringLiteral("(L.Atendimento = %1) AND").arg(lancamento)
          << QStringLiteral("(L.UnidadeID = %1) AND").arg(GetUnidadeID())
          << QStringLiteral("(L.Tipo BETWEEN 16 AND 64);");
    TOneOffQuery d(m_connection, Linhas(s));
    if (d.empty())
        RaiseSorry(porID
                       ? QStringLiteral("não existe venda pendente para o lançamento informado.")
                       : QStringLiteral("não existe venda pendente para o atendimento informado."));
    // Reading the field relies on RaiseSorry having left the method when the query was empty.
    if (d->field(1).asBoolean()) RaiseSorry(QStringLiteral("lançamento bloqueado."));
}

// Answers in one batch what ValidaVenda otherwise asks in two queries. @@ROWCOUNT is tested
// straight after the first SELECT, before another statement can reset it. With no open sale, the
// attendance's own number stands in @LancamentoID as a sign that something was found. The last
// SELECT returns a row in every case, with NULLs when neither a sale nor an attendance exists.
QString TPAFTotais::ValidaVendaSQL(qint16 unidadeID, qint64 atendimento) {
    return Linhas(
        {QStringLiteral("DECLARE @LancamentoID BIGINT, @Ativo BIT, @Bloqueado BIT;"),
         QStringLiteral(
             "SELECT @LancamentoID = L.LancamentoID, @Ativo = 1, @Bloqueado = V.Bloqueado"),
         QStringLiteral("FROM"), QStringLiteral("vwLancamentos L LEFT JOIN"),
         QStringLiteral("vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID"),
         QStringLiteral("WHERE"), QStringLiteral("(L.Emissao IS NULL) AND"),
         QStringLiteral("(L.UnidadeID = %1) AND").arg(unidadeID),
         QStringLiteral("(L.Atendimento = %1) AND").arg(atendimento),
         QStringLiteral("(L.Tipo BETWEEN 16 AND 64);"), QStringLiteral("IF (@@ROWCOUNT = 0)"),
         QStringLiteral("BEGIN"),
         QStringLiteral("SELECT @LancamentoID = Atendimento, @Ativo = Ativo, @Bloqueado = 0"),
         QStringLiteral("FROM vwAtendimentos"), QStringLiteral("WHERE"),
         QStringLiteral("(UnidadeID = %1) AND").arg(unidadeID),
         QStringLiteral("(Atendimento = %1);").arg(atendimento), QStringLiteral("END;"),
         QStringLiteral("SELECT @LancamentoID LancamentoID, @Ativo Ativo, @Bloqueado Bloqueado;")});
}

// Checks that something may be sold to the number given. An id needs an open sale of this unit; an
// attendance may have an open sale or none, provided that it exists and is active when it has
// none. Each path fills numero, ativo and bloqueado, and the tests at the end are shared.
void TPAFTotais::ValidaVenda(qint64 lancamento) {
    const bool porID = IsLancamento(lancamento);
    const qint16 unidade = GetUnidadeID();
    qint64 numero = 0;
    bool ativo = false;
    bool bloqueado = false;
    // Reads by position, so each query must return the number, the active flag and the blocked
    // flag in this order.
    const auto le = [&](const TDataSet& r) {
        numero = r.field(0).asInt64();
        ativo = r.field(1).asBoolean();
        bloqueado = r.field(2).asBoolean();
    };
    // The text ends with WHERE and a line break, ready for either set of conditions. Ativo is the
    // constant 1: an open sale counts as active whatever vwAtendimentos says.
    const QString venda =
        Linhas({QStringLiteral("SELECT L.LancamentoID, CONVERT(BIT, 1) Ativo, V.Bloqueado"),
                QStringLiteral("FROM"), QStringLiteral("vwLancamentos L LEFT JOIN"),
                QStringLiteral("vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID"),
                QStringLiteral("WHERE")}) +
        QLatin1Char('\n');
    if (porID) {
        TOneOffQuery d(m_connection,
                       venda + Linhas({QStringLiteral("(L.LancamentoID = %1) AND").arg(lancamento),
                                       QStringLiteral("(L.Tipo BETWEEN 16 AND 64) AND"),
                                       QStringLiteral("(L.Emissao IS NULL) AND"),
                                       QStringLiteral("(L.UnidadeID = %1);").arg(unidade)}));
        if (!d.empty()) le(*d);
    } else if (NoServidor(m_connection)) {
        TOneOffQuery d(m_connection, ValidaVendaSQL(unidade, lancamento));
        if (!d.empty()) le(*d);
    } else {
        TOneOffQuery d(m_connection,
                       venda + Linhas({QStringLiteral("(L.Emissao IS NULL) AND"),
                                       QStringLiteral("(L.UnidadeID = %1) AND").arg(unidade),
                                       QStringLiteral("(L.Atendimento = %1) AND").arg(lancamento),
                                       QStringLiteral("(L.Tipo BETWEEN 16 AND 64);")}));
        if (!d.empty()) {
            le(*d);
        } else {
            // A free table may be sold to while its attendance exists and is active.
            TOneOffQuery a(m_connection,
                           Linhas({QStringLiteral("SELECT Atendimento, Ativo, 0 Bloqueado"),
                                   QStringLiteral("FROM vwAtendimentos"), QStringLiteral("WHERE"),
                                   QStringLiteral("(UnidadeID = %1) AND").arg(unidade),
                                   QStringLiteral("(Atendimento = %1);").arg(lancamento)}));
            if (!a.empty()) le(*a);
        }
    }
    // numero is still 0 when no query found a row. This test must come first, because ativo is
    // then false too and the user would be told that a nonexistent attendance is inactive. For
    // example, attendance 7 without a sale passes with Ativo 1, and with Ativo 0 is reported as
    // inactive.
    if (numero == 0)
        RaiseSorry(
            porID ? QStringLiteral("não é possível realizar venda para o lançamento informado.")
                  : QStringLiteral("não é possível realizar venda para o atendimento informado."));
    if (!ativo)
        RaiseSorry(QStringLiteral("o atendimento %1 está inativo.")
                       .arg(FormatFloat(QStringLiteral("#00"), double(lancamento))));
    if (bloqueado) RaiseSorry(QStringLiteral("lançamento bloqueado."));
}

// Raises an error when the sale's consumption plus valorAdicional exceeds its prepaid credit. The
// two unnamed parameters play no part in the result.
void TPAFTotais::ValidaCredito2(qint64 lancamento, qint32, const QString&,
                                Currency valorAdicional) {
    // An attendance's credit is its open sale's.
    const qint64 id = LancamentoAberto(m_connection, lancamento);
    Currency credito;
    {
        TOneOffQuery d(m_connection, Linhas({QStringLiteral("SELECT Credito"),
                                             QStringLiteral("FROM vwLancamentosVendas"),
                                             QStringLiteral("WHERE LancamentoID = %1;").arg(id)}));
        if (!d.empty()) credito = std::max(d->field(0).asCurrency(), Currency());
    }
    // A credit that is zero, negative or missing means that no limit applies, not that nothing may
    // be consumed.
    if (credito <= Currency()) return;

    // Consumption is the price of the main lines less their bonuses, plus commission, less the
    // discount. Lines of any Taxa count here, unlike in the subtotal. The discount and commission
    // come from a separate query, since joined to the lines they would be repeated for each one.
    Currency consumo;
    {
        QStringList s{QStringLiteral("SELECT R.PrecoTotal, R.Bonificacao"),
                      QStringLiteral("FROM"),
                      QStringLiteral("vwLancamentos L JOIN"),
                      QStringLiteral("vwPedidos P ON L.LancamentoID = P.LancamentoID JOIN"),
                      QStringLiteral("vwPedidosProdutos R ON P.PedidoID = R.PedidoID"),
                      QStringLiteral("WHERE")};
        s += condicao(lancamento, false);
        s.last() += QStringLiteral(" AND");
        s << QStringLiteral("(P.Natureza = -1) AND") << QStringLiteral("(R.Fator <> 0) AND")
          << QStringLiteral("(R.SubItem = 0);");
        TOneOffQuery d(m_connection, Linhas(s));
        for (d->first(); !d->eof(); d->next())
            consumo += d->field(0).asCurrency() - d->field(1).asCurrency();
    }
    {
        // The discount and the waiters' commission, once per sale.
        TOneOffQuery d(m_connection,
                       comComissao(QStringLiteral("L.Abatimento, LV.ComissaoValor"), lancamento));
        for (d->first(); !d->eof(); d->next())
            consumo += d->field(1).asCurrency() - d->field(0).asCurrency();
    }
    const Currency total = consumo + valorAdicional;
    // Spending the credit exactly is allowed. With credit 100.00, lines of 90.00, bonuses of 5.00,
    // commission 8.50 and discount 3.50, the consumption is 90.00: an extra 10.00 passes and 10.01
    // is refused.
    if (credito < total)
        RaiseSorry(QStringLiteral("o valor informado ") + moeda(total) +
                   QStringLiteral(" ultrapassa o crédito do atendimento ") + moeda(credito) +
                   QLatin1Char('.'));
}

// Raises an error if the broker still has unpaid accounts from card reservations or open sales of
// their own. Both queries count joined rows, so the numbers are only good for telling none from
// some.
void TPAFTotais::ValidaEncerramentoDoCorretor(qint64 corretorID) {
    // A function, not a value, so that the person is looked up only when an error message needs
    // the name.
    const auto nome = [&] { return GetPAFInfoPessoa(corretorID).PessoaNome; };
    // The broker's own reservations: through the broker of their sales.
    TOneOffQuery pendencias(
        m_connection,
        Linhas({QStringLiteral("SELECT COUNT(*)"), QStringLiteral("FROM"),
                QStringLiteral("ReservasDeCartoes R JOIN"),
                QStringLiteral("ReservasDeCartoesLancamentos L ON R.ReservaDeCartaoID = "
                               "L.ReservaDeCartaoID JOIN"),
                QStringLiteral("vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID JOIN"),
                QStringLiteral("vwContas C ON L.LancamentoID = C.LancamentoID"),
                QStringLiteral("WHERE"), QStringLiteral("(V.CorretorID = %1) AND").arg(corretorID),
                QStringLiteral("(R.GuiaPacotePaga = 1) AND"),
                QStringLiteral("(C.Pagamento IS NULL) AND"),
                QStringLiteral("(C.Natureza = +1) AND"), QStringLiteral("((L.Status & 1) = 0);")}));
    if (!pendencias.empty() && pendencias->field(0).asInt64() > 0)
        RaiseSorry(QStringLiteral("corretor \"%1\" responsável por pendência financeira em aberto.")
                       .arg(nome()));
    // Here L is the sale, while in the query above it is the link between reservation and sale, so
    // the two tests of Status bit 1 read different tables. Sales with a nonzero
    // ReservaDeCartaoResponsavel do not hold the broker back; NULL is treated as 0.
    TOneOffQuery abertos(
        m_connection,
        Linhas({QStringLiteral("SELECT COUNT(*)"), QStringLiteral("FROM"),
                QStringLiteral("vwLancamentos L JOIN"),
                QStringLiteral("vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID"),
                QStringLiteral("WHERE"), QStringLiteral("(L.Emissao IS NULL) AND"),
                QStringLiteral("(V.CorretorID = %1) AND").arg(corretorID),
                QStringLiteral("(ISNULL(V.ReservaDeCartaoResponsavel, 0) = 0) AND"),
                QStringLiteral("((L.Status & 1) = 0);")}));
    if (!abertos.empty() && abertos->field(0).asInt64() > 0)
        RaiseSorry(
            QStringLiteral("corretor \"%1\" responsável por atendimentos pendentes.").arg(nome()));
}

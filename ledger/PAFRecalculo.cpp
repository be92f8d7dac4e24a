/*
 * Recomputes the commission amounts of a sale's orders, moves bonuses from lines being excluded to
 * other lines of the same product, and sets a few fields of the sale. AjustaValores and
 * SetTaxaDeServico have two paths: where NoServidor holds, one T-SQL batch does the work;
 * otherwise separate queries and C++ loops do the same steps. A rule changed in one path must be
 * changed in the other, and the condition builders below are shared to help with that. The Grant
 * methods touch open sales first, inside the caller's transaction.
 */
#include "ledger/PAFRecalculo.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFArredondamento.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFTransacao.h"
#include "reference/Referencias.h"

#include <set>

namespace {

// The main product lines of an order that its commission counts, as the condition of a join
// or of a subquery over vwPedidosProdutos R. (ISNULL reads as IFNULL on SQLite.)
QStringList linhasComissionaveis() {
    // The aliases are fixed: a query using this must call the order P and the line R. A NULL Taxa
    // counts as 0, so such a line is included; lines with Fator 0 are not.
    return {QStringLiteral("(R.PedidoID = P.PedidoID) AND"), QStringLiteral("(R.SubItem = 0) AND"),
            QStringLiteral("(R.Qde <> 0) AND"), QStringLiteral("(R.Fator <> 0) AND"),
            QStringLiteral("(ISNULL(R.Taxa, 0) = 0)")};
}

// The sale's lines that carry a bonus: of the order and of the item when given.
QStringList origensDaBonificacao(const QString& lancamento, qint64 pedidoID, qint16 item) {
    QStringList s{QStringLiteral("FROM"), QStringLiteral("vwPedidos P JOIN"),
                  QStringLiteral("vwPedidosProdutos R ON P.PedidoID = R.PedidoID"),
                  QStringLiteral("WHERE"),
                  QStringLiteral("(P.LancamentoID = %1) AND").arg(lancamento)};
    // Without an order, the whole sale is searched and item is ignored; with an order but no item,
    // all the order's lines are searched, sub-lines included. Fator is not tested, because the SQL
    // run beforehand may already have stopped these lines from counting. The text ends without a
    // semicolon so that callers can add an ORDER BY.
    if (pedidoID > 0) {
        s << QStringLiteral("(P.PedidoID = %1) AND").arg(pedidoID);
        if (item > 0) s << QStringLiteral("(R.Item = %1) AND (R.SubItem = 0) AND").arg(item);
    }
    s << QStringLiteral("(R.Bonificacao > 0) AND")
      << QStringLiteral("(R.LancamentoOrigemID IS NULL)");
    return s;
}

// The sale's other live lines of the product with room for more bonus.
QStringList destinosDaBonificacao(const QString& lancamento, const QString& produto,
                                  const QString& origem) {
    // The three values arrive as text so that the same conditions work with T-SQL variables in the
    // batch and with named markers in the C++ path. The strict comparison leaves out lines without
    // room, so a chosen line can take more than zero. The order by id makes the oldest key fill
    // first.
    return {QStringLiteral("FROM"),
            QStringLiteral("vwPedidos P JOIN"),
            QStringLiteral("vwPedidosProdutos R ON P.PedidoID = R.PedidoID"),
            QStringLiteral("WHERE"),
            QStringLiteral("(P.LancamentoID = %1) AND").arg(lancamento),
            QStringLiteral("(R.ProdutoID = %1) AND").arg(produto),
            QStringLiteral("(P.Natureza = -1) AND"),
            QStringLiteral("(R.Fator <> 0) AND"),
            QStringLiteral("(R.PrecoTotal > ISNULL(R.Bonificacao, 0)) AND"),
            QStringLiteral("(R.PedidoProdutoID <> %1) AND").arg(origem),
            QStringLiteral("(R.LancamentoOrigemID IS NULL)"),
            QStringLiteral("ORDER BY R.PedidoProdutoID")};
}

// Both cases first force the bit on. To clear it, the XOR then turns off a bit known to be set,
// whatever the row had: with a bit of 64, both 1 and 65 become 65 and then 1. The sale is passed
// as text because it may be a number or a batch variable. Sales with an Emissao are left alone.
QString taxaDeServicoSQL(int dialect, const QString& lancamento, bool comissionado) {
    const QString bit = QString::number(PAFStatus::TaxaDeServico);
    const QString status = QStringLiteral("(Status | %1)").arg(bit);
    return Linhas(
        {QStringLiteral("UPDATE vwLancamentos SET"), QStringLiteral("Edicao = GETDATE(),"),
         QStringLiteral("Status = ") +
             (comissionado ? status + QStringLiteral(" | ") + bit : BitXor(dialect, status, bit)),
         QStringLiteral("WHERE"), QStringLiteral("(LancamentoID = %1) AND").arg(lancamento),
         QStringLiteral("(Emissao IS NULL);")});
}

} // namespace

TPAFRecalculo::TPAFRecalculo(TConnection& connection) : m_connection(connection) {}

// ---- Locks --------------------------------------------------------------------------------

QString TPAFRecalculo::GrantSQL(const std::vector<qint64>& lancamentos) {
    // An empty list becomes IN (-1), because IN () is not valid T-SQL.
    QStringList ids;
    for (qint64 id : lancamentos)
        ids << QString::number(id);
    return Linhas({QStringLiteral("UPDATE vwLancamentos SET"), QStringLiteral("Edicao = GETDATE()"),
                   QStringLiteral("WHERE"),
                   QStringLiteral("(LancamentoID IN (%1)) AND")
                       .arg(ids.isEmpty() ? QStringLiteral("-1") : ids.join(QLatin1Char(','))),
                   QStringLiteral("(Emissao IS NULL);")});
}

qint64 TPAFRecalculo::Grant(qint64 lancamento) {
    TPAFTransacao::Requerida(m_connection);
    // Only the sale's Edicao changes: an attendance names its open sale, never a new one.
    const qint64 id = LancamentoAberto(m_connection, lancamento);
    // Updating the row makes SQL Server hold a lock on it until the transaction ends, which is why
    // a transaction is demanded above. The 1 is the expected number of rows: a sale issued in the
    // meantime no longer matches.
    ExecuteSQL(m_connection, GrantSQL({id}), 1);
    return id;
}

void TPAFRecalculo::Grant(const std::vector<qint64>& lancamentos) {
    TPAFTransacao::Requerida(m_connection);
    // Duplicates must go because the number of ids is also the expected number of rows: for 7, 3,
    // 7 the UPDATE changes two rows, so the count passed has to be 2 and not 3.
    const std::set<qint64> distintos(lancamentos.begin(), lancamentos.end());
    const std::vector<qint64> ids(distintos.begin(), distintos.end());
    ExecuteSQL(m_connection, GrantSQL(ids), int(ids.size()));
}

// ---- Recalculation ------------------------------------------------------------------------

QString TPAFRecalculo::AjustaValoresSQL(TProcedimento procedimento, qint64 lancamentoID,
                                        qint64 pedidoID, qint16 item, const QString& preSQL) {
    // Builds the batch in the order its parts depend on: the caller's SQL, then the bonus transfer
    // when lines are being excluded, then the commissions. This way the later parts see the lines
    // as the earlier ones left them.
    QStringList s;
    if (!preSQL.isEmpty()) s << preSQL;
    s << QStringLiteral("DECLARE @Status INT, @Tipo SMALLINT, @PedidoID BIGINT, @VendedorID "
                        "BIGINT, @VendedorComissao DECIMAL(5, 2), @PrecoTotal MONEY, "
                        "@PrecoTotalComissionado MONEY;");
    if (procedimento == prExcluir) {
        // These variable lists are used by both the first FETCH and the one in the loop of their
        // cursor. They must follow the columns of the cursor's SELECT in number and order.
        const QString origem =
            QStringLiteral("@LancamentoID, @PedidoProdutoID, @ProdutoID, @Bonificacao;");
        const QString destino = QStringLiteral("@DestinoPedidoID, @DestinoPedidoProdutoID, "
                                               "@DestinoPrecoTotal, @DestinoBonificacao;");
        s << QStringLiteral("DECLARE @LancamentoID BIGINT, @PedidoProdutoID BIGINT, @ProdutoID "
                            "BIGINT, @Bonificacao MONEY, @DestinoPedidoID BIGINT, "
                            "@DestinoPedidoProdutoID BIGINT, @DestinoPrecoTotal MONEY, "
                            "@DestinoBonificacao MONEY, @Bonus SMALLMONEY;")
          << QStringLiteral("DECLARE O CURSOR LOCAL FAST_FORWARD FOR")
          << QStringLiteral("SELECT P.LancamentoID, R.PedidoProdutoID, R.ProdutoID, R.Bonificacao");
        s += origensDaBonificacao(QString::number(lancamentoID), pedidoID, item);
        s.last() += QLatin1Char(';');
        s << QStringLiteral("OPEN O;") << QStringLiteral("FETCH NEXT FROM O INTO ") + origem
          << QStringLiteral("WHILE (@@FETCH_STATUS = 0)") << QStringLiteral("BEGIN")
          << QStringLiteral("DECLARE D CURSOR LOCAL FAST_FORWARD FOR")
          << QStringLiteral("SELECT R.PedidoID, R.PedidoProdutoID, R.PrecoTotal, R.Bonificacao");
        s += destinosDaBonificacao(QStringLiteral("@LancamentoID"), QStringLiteral("@ProdutoID"),
                                   QStringLiteral("@PedidoProdutoID"));
        s.last() += QLatin1Char(';');
        // Each destination takes the smaller of its room and what is left of the bonus. For a
        // bonus of 10 and rooms of 6 and 8, the first line gets 6 and the second 4, and the loop
        // breaks. Cursor D is closed and deallocated on each pass because it is declared again for
        // the next source. @@FETCH_STATUS is shared by both cursors, so the FETCH from O must
        // remain the last statement before the outer WHILE tests it again.
        s << QStringLiteral("OPEN D;") << QStringLiteral("FETCH NEXT FROM D INTO ") + destino
          << QStringLiteral("WHILE (@@FETCH_STATUS = 0)") << QStringLiteral("BEGIN")
          << QStringLiteral("SET @Bonus = @DestinoPrecoTotal - ISNULL(@DestinoBonificacao, 0);")
          << QStringLiteral("IF (@Bonus > @Bonificacao)") << QStringLiteral("BEGIN")
          << QStringLiteral("SET @Bonus = @Bonificacao;") << QStringLiteral("SET @Bonificacao = 0;")
          << QStringLiteral("END") << QStringLiteral("ELSE")
          << QStringLiteral("SET @Bonificacao = @Bonificacao - @Bonus;")
          << QStringLiteral("UPDATE vwPedidosProdutos SET") << QStringLiteral("Edicao = GETDATE(),")
          << QStringLiteral("Bonificacao = ISNULL(Bonificacao, 0) + @Bonus")
          << QStringLiteral("WHERE")
          << QStringLiteral("(PedidoProdutoID = @DestinoPedidoProdutoID);")
          << QStringLiteral("IF NOT (@Bonificacao > 0.0)") << QStringLiteral("BREAK;")
          << QStringLiteral("FETCH NEXT FROM D INTO ") + destino << QStringLiteral("END;")
          << QStringLiteral("CLOSE D;") << QStringLiteral("DEALLOCATE D;")
          << QStringLiteral("FETCH NEXT FROM O INTO ") + origem << QStringLiteral("END;")
          << QStringLiteral("CLOSE O;") << QStringLiteral("DEALLOCATE O;");
    }
    const QString comissao = QStringLiteral("@Status, @Tipo, @PedidoID, @VendedorID, "
                                            "@VendedorComissao, @PrecoTotal, "
                                            "@PrecoTotalComissionado;");
    // The subquery is an aggregate without GROUP BY, so it yields one row even when no line
    // matches. CROSS APPLY therefore keeps orders that have nothing left to count, with NULL sums,
    // and their commission is rewritten as zero instead of keeping an old amount.
    s << QStringLiteral("DECLARE C CURSOR LOCAL FAST_FORWARD FOR")
      << QStringLiteral("SELECT L.Status, L.Tipo, P.PedidoID, P.VendedorID, P.VendedorComissao, "
                        "R.PrecoTotal, R.PrecoTotalComissionado")
      << QStringLiteral("FROM") << QStringLiteral("vwLancamentos L JOIN")
      << QStringLiteral("vwPedidos P ON P.LancamentoID = L.LancamentoID")
      << QStringLiteral("CROSS APPLY") << QStringLiteral("(")
      << QStringLiteral("SELECT SUM(R.PrecoTotal) PrecoTotal, SUM(CASE WHEN (R.Status & 64) > 0 "
                        "THEN R.PrecoTotal ELSE 0.00 END) PrecoTotalComissionado")
      << QStringLiteral("FROM vwPedidosProdutos R") << QStringLiteral("WHERE");
    s += linhasComissionaveis();
    s << QStringLiteral(") R") << QStringLiteral("WHERE");
    if (pedidoID > 0)
        s << QStringLiteral("(L.LancamentoID = %1)").arg(lancamentoID)
          << QStringLiteral("AND (P.PedidoID = %1);").arg(pedidoID);
    else
        s << QStringLiteral("(L.LancamentoID = %1);").arg(lancamentoID);
    // Outside kinds 16 to 64, or when bit 64 of the sale's Status is off, the base is zeroed but
    // the order is still written. The last argument of ROUND makes it cut off instead of rounding:
    // 33.35 at 5.25 percent is 1.750875 and is stored as 1.7508.
    s << QStringLiteral("OPEN C;") << QStringLiteral("FETCH NEXT FROM C INTO ") + comissao
      << QStringLiteral("WHILE (@@FETCH_STATUS = 0)") << QStringLiteral("BEGIN")
      << QStringLiteral("IF ((@Tipo NOT BETWEEN 16 AND 64) OR ((@Status & 64) = 0))")
      << QStringLiteral("SET @PrecoTotalComissionado = 0.00;")
      << QStringLiteral("UPDATE vwPedidos SET") << QStringLiteral("Edicao = GETDATE(),")
      << QStringLiteral("VendedorComissaoValor = ROUND(ISNULL(@PrecoTotalComissionado, 0) * "
                        "(ISNULL(@VendedorComissao, 0) / 100.0), 4, 1)")
      << QStringLiteral("WHERE") << QStringLiteral("(PedidoID = @PedidoID);")
      << QStringLiteral("FETCH NEXT FROM C INTO ") + comissao << QStringLiteral("END;")
      << QStringLiteral("CLOSE C;") << QStringLiteral("DEALLOCATE C;");
    return Linhas(s);
}

void TPAFRecalculo::AjustaValores(TProcedimento procedimento, qint64 lancamentoID, qint64 pedidoID,
                                  qint16 item, const QString& preSQL) {
    // The server receives the whole procedure as one batch, so nothing below runs in that case.
    if (NoServidor(m_connection)) {
        ExecuteSQL(m_connection,
                   AjustaValoresSQL(procedimento, lancamentoID, pedidoID, item, preSQL));
        return;
    }
    // This path needs several statements, so they share a transaction, the caller's when there is
    // one. The order matches the batch: the caller's SQL must run first because the later steps
    // read the lines it changes.
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    if (!preSQL.isEmpty()) ExecuteSQL(m_connection, preSQL);
    if (procedimento == prExcluir) transfereBonificacoes(lancamentoID, pedidoID, item);
    recalculaComissoes(lancamentoID, pedidoID);
    transacao.Commit();
}

// The C++ counterpart of cursors O and D. Bonus that finds no room on another line is not written
// anywhere.
void TPAFRecalculo::transfereBonificacoes(qint64 lancamentoID, qint64 pedidoID, qint16 item) {
    struct Origem {
        qint64 PedidoProdutoID;
        qint64 ProdutoID;
        Currency Bonificacao;
    };
    // The sources are read to the end and the query goes out of scope before the first UPDATE, so
    // that no open result remains on the table being written. Bonificacao then serves as the
    // balance still to be placed.
    std::vector<Origem> origens;
    {
        QStringList s{QStringLiteral("SELECT R.PedidoProdutoID, R.ProdutoID, R.Bonificacao")};
        s += origensDaBonificacao(QString::number(lancamentoID), pedidoID, item);
        s << QStringLiteral("ORDER BY R.PedidoProdutoID;");
        TOneOffQuery d(m_connection, Linhas(s));
        for (d->first(); !d->eof(); d->next())
            origens.push_back(
                {d->field(0).asInt64(), d->field(1).asInt64(), d->field(2).asCurrency()});
    }
    QStringList s{QStringLiteral("SELECT R.PedidoProdutoID, R.PrecoTotal, R.Bonificacao")};
    s += destinosDaBonificacao(QStringLiteral(":LancamentoID"), QStringLiteral(":ProdutoID"),
                               QStringLiteral(":PedidoProdutoID"));
    const QString destinos = Linhas(s);
    const QString soma = Linhas(
        {QStringLiteral("UPDATE vwPedidosProdutos SET"), QStringLiteral("Edicao = GETDATE(),"),
         QStringLiteral("Bonificacao = ISNULL(Bonificacao, 0) + :Bonus"), QStringLiteral("WHERE"),
         QStringLiteral("(PedidoProdutoID = :PedidoProdutoID);")});
    for (Origem& origem : origens) {
        // The room is queried again for each source, because sources of one product share
        // destinations. If a line has room for 10 and the first source puts 6 there, the second
        // must find 4.
        std::vector<std::pair<qint64, Currency>> espacos;
        {
            // The values go by position and must follow the order in which destinosDaBonificacao
            // uses its markers: sale, product, then the source line to leave out.
            TOneOffQuery d(m_connection, destinos,
                           QVariantList{lancamentoID, origem.ProdutoID, origem.PedidoProdutoID});
            for (d->first(); !d->eof(); d->next())
                espacos.emplace_back(d->field(0).asInt64(),
                                     d->field(1).asCurrency() - d->field(2).asCurrency());
        }
        for (const auto& [destino, espaco] : espacos) {
            Currency bonus = espaco;
            // When room and balance are equal the else branch runs: the subtraction brings the
            // balance to zero, and the test after the UPDATE ends the loop.
            if (bonus > origem.Bonificacao) {
                bonus = origem.Bonificacao;
                origem.Bonificacao = Currency();
            } else {
                origem.Bonificacao -= bonus;
            }
            ExecuteWithParams(m_connection, soma,
                              QVariantList{QVariant::fromValue(bonus), destino});
            if (!(origem.Bonificacao > Currency())) break;
        }
    }
}

// The C++ counterpart of cursor C. It reads the orders with their lines, sums the commissionable
// prices in memory and then writes one amount per order.
void TPAFRecalculo::recalculaComissoes(qint64 lancamentoID, qint64 pedidoID) {
    bool cobra = false;
    {
        TOneOffQuery venda(m_connection,
                           Linhas({QStringLiteral("SELECT Status, Tipo"),
                                   QStringLiteral("FROM vwLancamentos"), QStringLiteral("WHERE"),
                                   QStringLiteral("(LancamentoID = %1);").arg(lancamentoID)}));
        // With no such sale there are no amounts to write. When the sale exists but charges no
        // service, cobra stays false, the bases stay zero and the orders are still updated, which
        // removes earlier commissions.
        if (venda.empty()) return;
        cobra = PAFTipo::EVenda(venda->field(1).asInteger()) &&
                PAFStatus::Tem(venda->field(0).asInteger(), PAFStatus::TaxaDeServico);
    }
    struct Pedido {
        qint64 PedidoID;
        Currency Percentual;
        Currency Base;
    };
    std::vector<Pedido> pedidos;
    {
        QStringList s{
            QStringLiteral("SELECT P.PedidoID, P.VendedorComissao, R.Status, R.PrecoTotal"),
            QStringLiteral("FROM"), QStringLiteral("vwPedidos P LEFT JOIN"),
            QStringLiteral("vwPedidosProdutos R ON")};
        // These conditions belong in the ON of the LEFT JOIN. In the WHERE they would drop an
        // order without matching lines, and its old commission would remain.
        s += linhasComissionaveis();
        s << QStringLiteral("WHERE") << QStringLiteral("(P.LancamentoID = %1)").arg(lancamentoID);
        if (pedidoID > 0) s << QStringLiteral("AND (P.PedidoID = %1)").arg(pedidoID);
        s << QStringLiteral("ORDER BY P.PedidoID;");
        TOneOffQuery linhas(m_connection, Linhas(s));
        for (linhas->first(); !linhas->eof(); linhas->next()) {
            const qint64 id = linhas->field(0).asInt64();
            // There is one row per line, so a change of PedidoID starts a new order; this relies
            // on the ORDER BY above. The percentage is the same on all rows of an order and is
            // taken from the first.
            if (pedidos.empty() || pedidos.back().PedidoID != id)
                pedidos.push_back({id, linhas->field(1).asCurrency(), Currency()});
            if (cobra && PAFStatus::Tem(linhas->field(2).asInteger(), PAFStatus::Comissionado))
                pedidos.back().Base += linhas->field(3).asCurrency();
        }
    }
    const QString grava =
        Linhas({QStringLiteral("UPDATE vwPedidos SET"), QStringLiteral("Edicao = GETDATE(),"),
                QStringLiteral("VendedorComissaoValor = :VendedorComissaoValor"),
                QStringLiteral("WHERE"), QStringLiteral("(PedidoID = :PedidoID);")});
    // The writes start after the reading query has gone out of scope. ComissaoTruncada takes the
    // place of the truncating ROUND in the batch, so both paths should be kept to the same result.
    for (const Pedido& p : pedidos)
        ExecuteWithParams(
            m_connection, grava,
            QVariantList{QVariant::fromValue(ComissaoTruncada(p.Percentual, p.Base)), p.PedidoID});
}

// ---- Setters ------------------------------------------------------------------------------

QString TPAFRecalculo::SetTaxaDeServicoSQL(qint16 unidadeID, qint64 lancamento, bool comissionado) {
    // A value that IsLancamento accepts is used directly as the sale's id. Another value is
    // treated as an attendance number and looked up among the unit's open sales of kinds 16 to 64.
    QStringList s{QStringLiteral("DECLARE @LancamentoID BIGINT;")};
    if (IsLancamento(lancamento)) {
        s << QStringLiteral("SET @LancamentoID = %1;").arg(lancamento);
    } else {
        // If no sale or more than one matches, the batch returns without changing anything, since
        // the variable would hold no id or an arbitrary one. The test must stay right after the
        // SELECT because the next statement resets @@ROWCOUNT.
        s << QStringLiteral("SELECT @LancamentoID = LancamentoID")
          << QStringLiteral("FROM vwLancamentos L") << QStringLiteral("WHERE")
          << QStringLiteral("(L.Emissao IS NULL) AND")
          << QStringLiteral("(L.UnidadeID = %1) AND").arg(unidadeID)
          << QStringLiteral("(L.Atendimento = %1) AND").arg(lancamento)
          << QStringLiteral("(L.Tipo BETWEEN 16 AND 64);") << QStringLiteral("IF (@@ROWCOUNT <> 1)")
          << QStringLiteral("RETURN;");
    }
    // The dialect is fixed because the surrounding text, with its variables and RETURN, is T-SQL
    // in any case.
    s << taxaDeServicoSQL(dlSqlServer, QStringLiteral("@LancamentoID"), comissionado);
    return Linhas(s);
}

// Changes just the bit on the sale. The orders' commission amounts depend on that bit but are not
// recomputed here; AjustaValores does that.
void TPAFRecalculo::SetTaxaDeServico(qint64 lancamento, bool comissionado) {
    if (NoServidor(m_connection)) {
        ExecuteSQL(m_connection, SetTaxaDeServicoSQL(GetUnidadeID(), lancamento, comissionado));
        return;
    }
    const qint64 id = UnicaVendaAberta(m_connection, lancamento);
    // Zero means that no single open sale was found, and the call ends quietly, as the RETURN does
    // in the batch.
    if (id == 0) return;
    ExecuteSQL(m_connection,
               taxaDeServicoSQL(m_connection.dialect(), QString::number(id), comissionado));
}

// Emissao is tested through a subquery on vwLancamentos because the credit is written to another
// view. An issued sale matches no row, which differs from the one row expected. The values follow
// the markers: credit first, then the sale.
void TPAFRecalculo::NovoCredito(qint64 lancamentoID, Currency credito) {
    ExecuteWithParams(
        m_connection,
        Linhas({QStringLiteral("UPDATE vwLancamentosVendas SET"),
                QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("Credito = :Credito"),
                QStringLiteral("WHERE"), QStringLiteral("(LancamentoID = :LancamentoID) AND"),
                QStringLiteral("(LancamentoID IN (SELECT LancamentoID FROM vwLancamentos WHERE "
                               "Emissao IS NULL));")}),
        QVariantList{QVariant::fromValue(credito), lancamentoID}, 1);
}

// The key alone selects the line, with no condition on the sale being open, and exactly one row is
// expected to change.
void TPAFRecalculo::SetECFItem(qint64 pedidoProdutoID, qint16 item) {
    ExecuteWithParams(
        m_connection,
        Linhas({QStringLiteral("UPDATE vwPedidosProdutos SET"),
                QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("ECFItem = :ECFItem"),
                QStringLiteral("WHERE"), QStringLiteral("(PedidoProdutoID = :PedidoProdutoID);")}),
        QVariantList{item, pedidoProdutoID}, 1);
}

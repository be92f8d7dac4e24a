// Order posting: preparing a new sale, valuing an order for its sale (commission, taxes,
// package allowance) and writing it with its lines in one transaction.
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFFranquia.h"
#include "reference/Referencias.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

// Shared by the posting tests. The two counters take the whole table, so a zero means that nothing
// at all was left behind by a failed or rolled back posting.
class PostagemTest : public LedgerTest {
protected:
    qint64 pedidos() { return count(QStringLiteral("vwPedidos")); }
    qint64 linhas() { return count(QStringLiteral("vwPedidosProdutos")); }
    // A line insert the server refuses, for the product 202.
    static void recusaProduto202() {
        // In SQLite, RAISE(ABORT) undoes only the failing statement and keeps the transaction open
        // with its earlier writes. An order that disappears after this error was therefore rolled
        // back by the posting code, not by the trigger.
        ExecuteSQL(QStringLiteral("CREATE TRIGGER Recusa BEFORE INSERT ON vwPedidosProdutos "
                                  "WHEN NEW.ProdutoID = 202 BEGIN SELECT RAISE(ABORT, 'linha "
                                  "recusada'); END"));
    }
};

} // namespace

// ---- Preparing a new sale -------------------------------------------------------------------

TEST_F(PostagemTest, FillVendaPreparesANewSaleOfTheModality) {
    struct Case {
        // Each case holds a whole call rather than its arguments, so that plain numbers and the at
        // constants can both be passed to FillVenda.
        std::function<void(TPAFLancamento&)> fill;
        quint8 tipo;
        qint16 status;
    };
    // Several inputs lead to one Tipo: 0 and 16 give 16, while 1, 17 and atMesa give 17. Status is
    // 64 for the resulting Tipos 17 and 21, and 0 for 16 and 22, even when a number such as 90 is
    // passed along with 16.
    const Case cases[] = {
        {[](TPAFLancamento& l) { l.FillVenda(0, 0, QString(), {}, {}, 0, {}, {}); }, 16, 0},
        {[](TPAFLancamento& l) { l.FillVenda(16, 90, QString(), {}, {}, 0, {}, {}); }, 16, 0},
        {[](TPAFLancamento& l) { l.FillVenda(1, 4, QString(), {}, {}, 0, {}, {}); }, 17, 64},
        {[](TPAFLancamento& l) { l.FillVenda(17, 4, QString(), {}, {}, 0, {}, {}); }, 17, 64},
        {[](TPAFLancamento& l) { l.FillVenda(atMesa, 4, QString(), {}, {}, 0, {}, {}); }, 17, 64},
        {[](TPAFLancamento& l) { l.FillVenda(atCartao, 4, QString(), {}, {}, 0, {}, {}); }, 21, 64},
        {[](TPAFLancamento& l) { l.FillVenda(atDelivery, 0, QString(), {}, {}, 0, {}, {}); }, 22,
         0},
    };
    for (const Case& c : cases) {
        // A stored sale is loaded again before every case. FillVenda leaves the object new and
        // reset, so without this only the first case would show that old values are cleared.
        insere(venda(17, 4));
        ASSERT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(4));
        c.fill(*lancamento);
        EXPECT_EQ(lancamento->Tipo, c.tipo);
        EXPECT_EQ(lancamento->Status, c.status) << int(c.tipo);
        EXPECT_TRUE(lancamento->IsNew());
        EXPECT_EQ(lancamento->ConexaoID, Conexao);
        EXPECT_EQ(lancamento->UnidadeID, 1);
        EXPECT_EQ(lancamento->HistoricoID, QStringLiteral("10101"));
        EXPECT_EQ(lancamento->Homens, 0); // nothing of the sale loaded before is left
        // No dates are given in these cases, so the connection of issue stays 0. The call after
        // the loop passes dates and expects Conexao instead.
        EXPECT_EQ(lancamento->EmissaoConexaoID, 0);
    }

    lancamento->FillVenda(atBalcao, 0, QStringLiteral("77"), TDateTime::fromDate(2026, 3, 14),
                          TDateTime::fromDate(2026, 3, 14), 8, money("50"), money("5"));
    EXPECT_EQ(lancamento->ClienteID, QStringLiteral("77"));
    EXPECT_EQ(lancamento->EmissaoConexaoID, Conexao);
    EXPECT_EQ(lancamento->DocumentoFiscalID, 8);
    EXPECT_EQ(lancamento->Valor, money("50"));
    EXPECT_EQ(lancamento->Abatimento, money("5"));
}

TEST_F(PostagemTest, FillVendaNeedsTheSalesHistory) {
    // FillVenda takes HistoricoID from this table. With no row of Tipo 16 left it has nothing to
    // assign and must stop with the message below.
    ExecuteSQL(QStringLiteral("DELETE FROM vwHistoricos WHERE Tipo = 16"));
    // Taken before the call so that the check is about rows added by FillVenda, whatever the table
    // already held.
    const qint64 antes = count(QStringLiteral("vwLancamentos"));
    EXPECT_EQ(
        errorOf([&] { lancamento->FillVenda(0, 0, QString(), {}, {}, 0, {}, {}); }),
        QStringLiteral(
            "Desculpe, informe um histórico analítico do tipo 'Venda' na tabela de históricos."));
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), antes);
}

// ---- Valuing an order -----------------------------------------------------------------------

TEST_F(PostagemTest, TheCommissionCountsTheCommissionableMainLines) {
    // AjustaValores receives the Tipo as an argument and works on the records it is given, so no
    // sale is stored or loaded for these cases.
    struct Case {
        qint64 vendedor;
        double percentual;
        quint8 tipo;
        const char* comissao;
    };
    // The lines that count are 10 and 2.35, and 10% of 12.35 is 1.235, kept without rounding to
    // cents. A missing seller or a zero percentage gives 0. For Tipo 0, 65 and 180 the amount is
    // not touched at all.
    const Case cases[] = {
        {2, 10, 17, "1.235"}, {2, 10, 16, "1.235"}, {2, 10, 64, "1.235"},
        {2, 0, 17, "0"},      {0, 10, 17, "0"},     {2, 10, 0, "9.99"},
        {2, 10, 65, "9.99"},  {2, 10, 180, "9.99"}, // left as given
    };
    for (const Case& c : cases) {
        TPAFInfoPedido p = pedido(10000);
        p.VendedorID = c.vendedor;
        p.VendedorComissao = c.percentual;
        // A value the calculation cannot produce here. It separates a commission set to 0 from one
        // that was never written.
        p.VendedorComissaoValor = money("9.99");
        // Bit 64 of the line's Status makes it commissionable, and SubItem 0 makes it a main line.
        // The sub-line has the bit as well, so only its SubItem can keep its 3 out of the sum.
        TPAFInfoPedidoProdutos itens{
            item(1, 0, 120, 1, "10", 64),                            // commissionable
            item(1, 1, 101, 1, "3", 64),                             // a sub-line: ignored
            item(2, 0, 200, 1, "2.35", 64), item(3, 0, 201, 1, "5"), // not commissionable
        };
        lancamento->AjustaValores(c.tipo, p, itens);
        EXPECT_EQ(p.VendedorComissaoValor, money(c.comissao))
            << c.vendedor << " " << c.percentual << "% Tipo " << int(c.tipo);
    }

    // A cancelled line still counts here.
    TPAFInfoPedido p = pedido(10000);
    p.VendedorID = 1;
    p.VendedorComissao = 10;
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "10", 64), item(2, 0, 200, 1, "5", 64)};
    // Fator is not looked at when the commission is summed: 10% of 10 + 5 is 1.5, where leaving
    // the line out would give 1.
    itens[1].Fator = 0;
    lancamento->AjustaValores(17, p, itens);
    EXPECT_EQ(p.VendedorComissaoValor, money("1.5"));
}

TEST_F(PostagemTest, TheMainLinesTakeTheirTaxesFromTheProduct) {
    // Product 201 gets codes that all differ from the 7 set on the lines below, including a 0, so
    // that a zero code is seen to be copied and not taken for a missing one.
    ExecuteSQL(QStringLiteral("UPDATE vwProdutos SET VendaCSTA = 0, VendaCSTB = 60, "
                              "VendaCFOP = 5405, VendaPISCST = 49, VendaCOFINSCST = 49 "
                              "WHERE ProdutoID = 201"));
    // The product keeps a rate of 7 under a Tributacao2 that is neither C nor S. The rate must
    // then land in neither ICMS nor ISS.
    ExecuteSQL(QStringLiteral("UPDATE vwProdutos SET Tributacao2 = 'F', Aliquota = 7 "
                              "WHERE ProdutoID = 202"));
    // Fills every tax field with a marker, so that after the call a field still showing X, 1 or 7
    // is known to have been left alone.
    const auto given = [](TPAFInfoPedidoProduto i) {
        i.Tributacao2 = QStringLiteral("X");
        i.ICMS = i.ISS = 1;
        i.CSTA = i.CSTB = i.CFOP = i.CSTPIS = i.CSTCOFINS = 7;
        return i;
    };
    TPAFInfoPedido p = pedido(10000);
    TPAFInfoPedidoProdutos itens{given(item(1, 0, 201, 1, "9.9")), given(item(2, 0, 900, 1, "40")),
                                 given(item(3, 0, 202, 1, "8")), given(item(3, 1, 101, 1, "0"))};
    // For these two values of Tipo the lines keep the taxes they came with. Each pass works on a
    // copy, because the call for Tipo 17 below needs the markers intact.
    for (const quint8 tipo : {quint8(0), quint8(210)}) {
        TPAFInfoPedidoProdutos copia = itens;
        lancamento->AjustaValores(tipo, p, copia);
        for (const TPAFInfoPedidoProduto& i : copia) {
            EXPECT_EQ(i.Tributacao2, QStringLiteral("X")) << int(tipo);
            EXPECT_EQ(i.ICMS, 1);
            EXPECT_EQ(i.CFOP, 7);
        }
    }
    lancamento->AjustaValores(17, p, itens);
    EXPECT_EQ(itens[0].Tributacao2, QStringLiteral("C"));
    // The product's single rate goes to one field, chosen by Tributacao2: ICMS for C and ISS for
    // S. The other keeps its marker, which is why ISS is still 1 here and ICMS is still 1 on the
    // service line.
    EXPECT_EQ(itens[0].ICMS, 25);
    EXPECT_EQ(itens[0].ISS, 1);
    EXPECT_EQ(itens[0].CSTA, 0);
    EXPECT_EQ(itens[0].CSTB, 60);
    EXPECT_EQ(itens[0].CFOP, 5405);
    EXPECT_EQ(itens[0].CSTPIS, 49);
    EXPECT_EQ(itens[0].CSTCOFINS, 49);
    EXPECT_EQ(itens[1].Tributacao2, QStringLiteral("S"));
    EXPECT_EQ(itens[1].ICMS, 1);
    EXPECT_EQ(itens[1].ISS, 5);
    EXPECT_EQ(itens[2].Tributacao2, QStringLiteral("F")); // neither rate applies
    EXPECT_EQ(itens[2].ICMS, 1);
    EXPECT_EQ(itens[2].ISS, 1);
    EXPECT_EQ(itens[3].Tributacao2, QStringLiteral("X")); // a sub-line keeps what it was given
    EXPECT_EQ(itens[3].CFOP, 7);
}

// ---- The package allowance ------------------------------------------------------------------

namespace {

// Covers the bonus that Grant puts on lines of a sale with a package. The rows added by pacote say
// how much of each product is granted, the lines added by recebido use part of it up, and posta
// shows what the remainder gives to new lines. The sale is reached by the number 4 in every call
// of posta.
class FranquiaTest : public PostagemTest {
protected:
    void SetUp() override {
        PostagemTest::SetUp();
        // A group of drinks (250) whose components are the beer and the juice; the soda is
        // listed under it too, but that row is cancelled.
        ExecuteSQL(QStringLiteral("INSERT INTO vwProdutos (ProdutoID, ProdutoNome, Tipo2) "
                                  "VALUES (250, 'BEBIDAS', 'Q')"));
        ExecuteSQL(QStringLiteral("INSERT INTO vwPacotes (PacoteID, PacoteNome) VALUES (5, "
                                  "'RODIZIO')"));
        // Bit 1 of Status takes a composition row out, so product 200 is listed but not covered.
        // The group itself counts as one only because its Tipo2 is 'Q'.
        ExecuteSQL(QStringLiteral("INSERT INTO vwProdutosComposicoes (ProdutoID, Produto2ID, "
                                  "Status) VALUES (250, 201, 0), (250, 202, 0), (250, 200, 1)"));
        TPAFInfoLancamento info = venda(17, 4);
        // Set before the sale is stored, because posta reads the sale back from the database and
        // Grant works with what was loaded.
        info.PacoteID = 5;
        sale = insere(info);
    }
    void pacote(const QString& rows) {
        // Each row reads package, product, quantity, status, so (5, 120, 2, 0) grants two of
        // product 120. A quantity of 0 excludes the product, and status 1 makes the row count for
        // nothing.
        ExecuteSQL(QStringLiteral("INSERT INTO PacotesProdutos (PacoteID, ProdutoID, Qde, Status) "
                                  "VALUES ") +
                   rows);
    }
    // Lines the sale already received, through an order of its own.
    void recebido(TPAFInfoPedidoProdutos itens, qint16 natureza = -1) {
        // Only orders with Natureza -1 count as consumption. Passing 0 stores the same lines in an
        // order that uses nothing up.
        TPAFInfoPedido p = pedido(sale);
        p.Natureza = natureza;
        lancamento->IncluirPedidoProduto(sale, p, itens);
    }
    // Posts new lines as the intake does and answers the bonus each got, in line order.
    QStringList posta(TPAFInfoPedidoProdutos itens) {
        // A failed ASSERT returns without a value, which a function that answers a list cannot do,
        // so the preconditions are checked with EXPECT. The sale is reloaded on every call to
        // leave the object in the state the intake would have.
        EXPECT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(4));
        EXPECT_EQ(lancamento->PacoteID, 5);
        TPAFInfoPedido p = pedido(sale);
        lancamento->Grant(p, itens);
        QStringList bonus;
        for (const TPAFInfoPedidoProduto& i : itens) {
            bonus << i.Bonificacao.toText();
            // A zero bonus is stored as NULL on insert, hence the IFNULL. This ties the bonus left
            // in the record to the one written in the row of the same item and sub-item.
            EXPECT_EQ(Currency::fromVariant(
                          scalar(QStringLiteral("SELECT IFNULL(Bonificacao, 0) FROM "
                                                "vwPedidosProdutos WHERE (PedidoID = %1) AND "
                                                "(Item = %2) AND (SubItem = %3)")
                                     .arg(p.PedidoID)
                                     .arg(i.Item)
                                     .arg(i.SubItem))),
                      i.Bonificacao);
        }
        return bonus;
    }
    qint64 sale = 0;
};

} // namespace

TEST_F(FranquiaTest, WhatIsLeftCoversTheNewLinesFromTheLast) {
    // Two are granted and one was received, so one is left. The new line has three for 30, or 10
    // each, and gets 10 for the one unit still covered. That posting brings consumption to four,
    // so the next line gets nothing.
    pacote(QStringLiteral("(5, 120, 2, 0)"));
    recebido({item(1, 0, 120, 1, "10")});
    EXPECT_EQ(posta({item(1, 0, 120, 3, "30")}), QStringList{QStringLiteral("10")});
    // Used up now.
    EXPECT_EQ(posta({item(1, 0, 120, 1, "10")}), QStringList{QStringLiteral("0")});
}

TEST_F(FranquiaTest, TheLastLinesAreCoveredFirstAndSubLinesNever) {
    pacote(QStringLiteral("(5, 120, 2, 0)"));
    // Going from the last line back, item 2 takes both granted units and gets its full 20, which
    // leaves none for item 1. The sub-line has the same product and comes last: if it used up a
    // unit, item 2 would get only 10.
    EXPECT_EQ(posta({item(1, 0, 120, 1, "10"), item(2, 0, 120, 2, "20"), item(2, 1, 120, 1, "0")}),
              (QStringList{QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("0")}));
}

TEST_F(FranquiaTest, OnlyLiveLinesOfCountingOrdersUseTheAllowance) {
    pacote(QStringLiteral("(5, 120, 2, 0)"));
    TPAFInfoPedidoProdutos cancelada{item(1, 0, 120, 1, "10")};
    // Cancelled before posting, so the line is stored with Fator 0 and is left out of the
    // consumption. With the voided order ignored too, both granted units remain and the new line
    // is covered in full.
    cancelada[0].Fator = 0;
    recebido(cancelada);
    recebido({item(1, 0, 120, 1, "10")}, 0); // a voided order
    EXPECT_EQ(posta({item(1, 0, 120, 2, "20")}), QStringList{QStringLiteral("20")});
}

TEST_F(FranquiaTest, ARowWithoutQuantityKeepsTheProductOut) {
    // The group grants the beer, but the beer's own row excludes it; the juice stays covered.
    pacote(QStringLiteral("(5, 201, 0, 0), (5, 250, 5, 0), (5, 120, 3, 1)"));
    EXPECT_EQ(posta({item(1, 0, 201, 1, "9.9"), item(2, 0, 202, 1, "8"), item(3, 0, 120, 1, "15")}),
              (QStringList{QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("0")}));
}

TEST_F(FranquiaTest, AGroupProductCoversItsComponents) {
    pacote(QStringLiteral("(5, 250, 2, 0), (5, 100, 1, 0)"));
    // The juice counts against the group's two, which leaves one for any component. The beer line
    // of two for 19.8 is then covered for one unit, 9.9.
    recebido({item(1, 0, 202, 1, "8")});
    EXPECT_EQ(posta({item(1, 0, 201, 2, "19.8"), item(2, 0, 200, 1, "6.5"), item(3, 0, 101, 1, "2"),
                     item(4, 0, 100, 1, "24.9")}),
              (QStringList{QStringLiteral("9.9"), // half of it: one left of the two
                           QStringLiteral("0"),   // the soda's composition row is cancelled
                           QStringLiteral("0"),   // 100 is composed, not a group
                           QStringLiteral("24.9")}));
}

TEST_F(FranquiaTest, NoPackageNoBonus) {
    pacote(QStringLiteral("(5, 120, 2, 0)"));
    // The package and its rows stay in place and only the sale loses its link. The reload that
    // follows is needed because Grant uses the package held by the loaded object.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentosVendas SET PacoteID = NULL"));
    ASSERT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(4));
    TPAFInfoPedido p = pedido(sale);
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "10")};
    lancamento->Grant(p, itens);
    EXPECT_EQ(itens[0].Bonificacao, Currency());
}

TEST(FranquiaSQL, StatementTexts) {
    // Rows with quantity 0 are not filtered out here. They have to reach the code, since they are
    // what excludes a product its group would grant.
    EXPECT_EQ(
        TPAFFranquia::PacoteSQL(5),
        QStringLiteral("SELECT ProdutoID, Qde\nFROM PacotesProdutos\nWHERE\n(PacoteID = 5) AND\n"
                       "((Status & 1) = 0);"));
    // Consumption is summed over all orders of the sale, one total per product. Besides voided
    // orders and cancelled lines, it leaves out lines that carry an origin sale.
    EXPECT_EQ(TPAFFranquia::ConsumoSQL(10001),
              QStringLiteral("SELECT R.ProdutoID, SUM(R.Qde) Qde\nFROM\nvwPedidos P JOIN\n"
                             "vwPedidosProdutos R ON P.PedidoID = R.PedidoID\nWHERE\n"
                             "(P.LancamentoID = 10001) AND\n(P.Natureza = -1) AND\n"
                             "(R.LancamentoOrigemID IS NULL) AND\n(R.Fator <> 0)\n"
                             "GROUP BY R.ProdutoID;"));
    // A yes or no question asked as a count: above zero, product 201 is a live component of 250
    // and 250 is a group. Without the Tipo2 condition a composed product would also cover its
    // parts.
    EXPECT_EQ(
        TPAFFranquia::ComposicaoSQL(250, 201),
        QStringLiteral("SELECT COUNT(*) Qde\nFROM vwProdutosComposicoes\nWHERE\n"
                       "(ProdutoID = 250) AND\n(Produto2ID = 201) AND\n"
                       "(ProdutoID IN (SELECT ProdutoID FROM vwProdutos WHERE Tipo2 = 'Q')) AND\n"
                       "((Status & 1) = 0);"));
}

// ---- Writing the order ----------------------------------------------------------------------

TEST_F(PostagemTest, GrantWritesTheValuedOrderInItsOwnTransaction) {
    const qint64 id = insere(venda(17, 4));
    ASSERT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(4));
    TPAFInfoPedido p = pedido(id);
    p.VendedorID = 1;
    p.VendedorComissao = 10;
    // Only the first line has bit 64, so the commission is 10% of 30, the 3 looked for below, and
    // the 40 of the second line does not count.
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 2, "30", 64), item(2, 0, 900, 1, "40")};
    lancamento->Grant(p, itens);
    // Grant found no transaction open, so it started one and must have closed it before returning.
    EXPECT_FALSE(connection().inTransaction());
    ASSERT_GT(p.PedidoID, 0);
    EXPECT_EQ(itens[0].PedidoID, p.PedidoID);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("(PedidoID = %1) AND (LancamentoID = %2) AND "
                                   "(VendedorComissaoValor = 3) AND (Status = 512)")
                        .arg(p.PedidoID)
                        .arg(id)),
              1);
    // The taxes must be in the stored rows and not just in the records, which shows that the lines
    // are valued before they are written. One line matches each branch of the condition.
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"),
                    QStringLiteral("(PedidoID = %1) AND (((Tributacao2 = 'C') AND (ICMS = 18)) OR "
                                   "((Tributacao2 = 'S') AND (ISS = 5)))")
                        .arg(p.PedidoID)),
              2);
}

TEST_F(PostagemTest, GrantInsideTheCallersTransactionLeavesTheCommitToTheCaller) {
    const qint64 id = insere(venda(17, 4));
    ASSERT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(4));
    // The sale was stored before this point, so the rollback below takes away the order and the
    // memo but keeps the sale.
    connection().beginTrans();
    TPAFInfoPedido p = pedido(id);
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "15")};
    lancamento->Grant(p, itens);
    // Had Grant committed here, the rollback below would have no order left to undo and the caller
    // would lose control of its own unit of work.
    ASSERT_TRUE(connection().inTransaction());
    // The caller goes on writing in the same transaction, and then changes its mind.
    ExecuteSQL(
        QStringLiteral("UPDATE vwLancamentos SET Memorando = 'depois' WHERE LancamentoID = %1")
            .arg(id));
    connection().rollbackTrans();
    EXPECT_EQ(pedidos(), 0);
    EXPECT_EQ(linhas(), 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Memorando IS NULL")), 1);
}

TEST_F(PostagemTest, AFailedLineLeavesNoOrder) {
    recusaProduto202();
    const qint64 id = insere(venda(17, 4));
    ASSERT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(4));
    TPAFInfoPedido p = pedido(id);
    // The accepted line comes first, so the order and one line can already be written when the
    // second is refused. That gives the rollback something to undo.
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "15"), item(2, 0, 202, 1, "8")};
    const QString error = errorOf([&] { lancamento->Grant(p, itens); });
    // The error starts with the table being written and still carries the server's own text, so a
    // caller can tell which step failed and why.
    EXPECT_TRUE(error.startsWith(QStringLiteral("PedidosProdutos : "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("linha recusada")));
    EXPECT_FALSE(connection().inTransaction());
    EXPECT_EQ(pedidos(), 0);
    EXPECT_EQ(linhas(), 0);

    // Inside the caller's transaction the error reaches the caller with it still open.
    connection().beginTrans();
    EXPECT_FALSE(errorOf([&] { lancamento->Grant(p, itens); }).isEmpty());
    // Grant must not roll back a transaction it did not open. Doing so would discard the caller's
    // earlier writes without its knowledge.
    EXPECT_TRUE(connection().inTransaction());
    connection().rollbackTrans();
    EXPECT_EQ(pedidos(), 0);

    // The same for an order added to a sale, and for a sale inserted with its order.
    EXPECT_FALSE(errorOf([&] { lancamento->IncluirPedidoProduto(id, p, itens); }).isEmpty());
    EXPECT_EQ(pedidos(), 0);
    // A new sale goes through all the tables at once, and the same refused line must take the
    // payments, the accounts and the sale itself with it.
    TPAFInfoLancamento nova = venda(17, 5);
    TPAFInfoLancamentoFormasDePagamento pagamentos{pagamento(1, 1, "23")};
    TPAFInfoContas contas{conta("23")};
    EXPECT_FALSE(
        errorOf([&] { lancamento->Insert(nova, pagamentos, p, itens, contas); }).isEmpty());
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento")), 0);
    EXPECT_EQ(count(QStringLiteral("vwContas")), 0);
    EXPECT_FALSE(connection().inTransaction());
    // The one sale left is the one stored at the start of the test.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 1);
    EXPECT_EQ(pedidos(), 0);
    EXPECT_EQ(linhas(), 0);
}

TEST_F(PostagemTest, ASaleIsInsertedWithItsPaymentsValuedOrderAndAccounts) {
    TPAFInfoLancamento info = venda(17, 6);
    // The sale has no id yet, so the order starts with 0 and Insert fills in the real one once the
    // sale is stored.
    TPAFInfoPedido p = pedido(0);
    p.VendedorID = 2;
    p.VendedorComissao = 10;
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "15", 64), item(2, 0, 201, 1, "9.9", 64)};
    TPAFInfoLancamentoFormasDePagamento pagamentos{pagamento(1, 1, "20"), pagamento(2, 3, "4.9")};
    TPAFInfoContas contas{conta("4.9")};
    lancamento->Insert(info, pagamentos, p, itens, contas);
    EXPECT_FALSE(connection().inTransaction());
    ASSERT_GT(info.LancamentoID, 0);
    EXPECT_EQ(p.LancamentoID, info.LancamentoID);
    // Both lines carry bit 64: 10% of 15 + 9.9 is 2.49.
    EXPECT_EQ(p.VendedorComissaoValor, money("2.49"));
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("LancamentoID = %1").arg(info.LancamentoID)),
              1);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"),
                    QStringLiteral("(PedidoID = %1) AND (Tributacao2 = 'C')").arg(p.PedidoID)),
              2);
    const QString daVenda = QStringLiteral("LancamentoID = %1").arg(info.LancamentoID);
    EXPECT_EQ(pagamentos[1].LancamentoID, info.LancamentoID);
    // Each payment keeps its own position, method and amount. Checking them in pairs means that
    // two rows with mixed-up values would not reach the count of 2.
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento"),
                    daVenda + QStringLiteral(" AND ((SP = 1 AND Valor = 20) OR (SP = 2 AND "
                                             "FormaDePagamentoID = 3 AND Valor = 4.9))")),
              2);
    EXPECT_GT(contas[0].ContaID, 0);
    EXPECT_EQ(count(QStringLiteral("vwContas"), daVenda), 1);

    // Without lines there is no order; a sale with accounts only.
    TPAFInfoLancamento outra = venda(17, 7);
    TPAFInfoContas outras{conta("10"), conta("15")};
    lancamento->Insert(outra, outras);
    EXPECT_GT(outra.LancamentoID, info.LancamentoID);
    // Still the single order of the first sale, so the insert with accounts alone created no empty
    // order.
    EXPECT_EQ(pedidos(), 1);
    EXPECT_EQ(count(QStringLiteral("vwContas"),
                    QStringLiteral("LancamentoID = %1").arg(outra.LancamentoID)),
              2);
}

TEST_F(PostagemTest, FinalizePostsToTheObjectsSaleInsideTheCallersTransaction) {
    const qint64 id = insere(venda(17, 4));
    // Finalize takes the sale from the loaded object, which is why the order can be built with
    // sale 0 and still end up with this id.
    ASSERT_TRUE(lancamento->SelectByLancamentoID(id));
    TPAFInfoPedido p = pedido(0);
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "15")};
    TPAFInfoLancamentoFormasDePagamento pagamentos{pagamento(1, 1, "15")};
    TPAFInfoContas contas{conta("15")};
    // Unlike Grant, Finalize does not open a transaction of its own. The zero counts below show
    // that it refuses before any payment or order is written.
    EXPECT_EQ(errorOf([&] { lancamento->Finalize(pagamentos, p, itens, contas); }),
              QStringLiteral("Desculpe, transação requerida."));
    EXPECT_EQ(pedidos(), 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento")), 0);

    connection().beginTrans();
    lancamento->Finalize(pagamentos, p, itens, contas);
    TPAFInfoPedidoProdutos nenhum;
    TPAFInfoPedido vazio = pedido(0);
    TPAFInfoLancamentoFormasDePagamento semPagamentos;
    TPAFInfoContas semContas;
    // With every list empty the call must write nothing. The order record stays without an id and
    // the counts below still find one payment, one account and one order.
    lancamento->Finalize(semPagamentos, vazio, nenhum, semContas);
    // Finalize can be called more than once in the same transaction because it leaves the commit
    // to the caller.
    EXPECT_TRUE(connection().inTransaction());
    connection().commitTrans();
    EXPECT_EQ(p.LancamentoID, id);
    EXPECT_EQ(vazio.PedidoID, 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento"),
                    QStringLiteral("LancamentoID = %1").arg(id)),
              1);
    EXPECT_EQ(count(QStringLiteral("vwContas"), QStringLiteral("LancamentoID = %1").arg(id)), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("LancamentoID = %1").arg(id)), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"),
                    QStringLiteral("(PedidoID = %1) AND (Tributacao2 = 'C')").arg(p.PedidoID)),
              1);
}

TEST_F(PostagemTest, TheIntakesRoadOfOneOrder) {
    // A table without a sale: it is opened, then the order is posted to it.
    TPAFInfoLancamento info;
    EXPECT_FALSE(lancamento->GetPAFInfoLancamento(8, info));
    info = venda(17, 8);
    insere(info);
    // Read back before the order is built, because the order takes its sale id from info. The
    // select that follows loads the same sale into the object, which Grant depends on.
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(8, info));
    ASSERT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(8));
    TPAFInfoPedido p = pedido(info.LancamentoID);
    TPAFInfoPedidoProdutos itens{item(1, 0, 100, 1, "24.9", 64), item(1, 1, 101, 1, "0"),
                                 item(1, 2, 102, 1, "0")};
    lancamento->Grant(p, itens);
    // The third read goes through the database again, so the order and its lines come from stored
    // rows and not from the records passed to Grant. The main line and its two sub-lines make the
    // three expected.
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(8, info));
    ASSERT_EQ(info.APAFInfoPedido.size(), 1u);
    EXPECT_EQ(info.APAFInfoPedido[0].APAFInfoPedidoProduto.size(), 3u);
}

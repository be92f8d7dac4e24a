// A cashier's day at the restaurant, end to end on the embedded database, and the same day
// through ODBC (the SQLite ODBC driver with the program's functions loaded): a table opened
// by the handheld import, its orders, its totals and bill check, a line taken back, the
// closing with its payments, a reopening, a cancellation, a table moved to another and a
// counter sale paid at once. Figures are worked out by hand from the rules: a waiter's
// commission is its percent of the order's live commissionable product lines, truncated at
// 4 decimals, and the sale's service charge is the orders' commissions truncated to cents.
#include "Lib/Db/Funcoes.h"
#include "platform/Clock.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

class CaixaTest : public LedgerTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        if (!GetParam()) return;
        odbc = db->openOdbc();
        if (!odbc) GTEST_SKIP() << "QODBC ausente";
        SetSessionConnection(odbc.get());
        lancamento = std::make_unique<TPAFLancamento>(*odbc);
    }
    void TearDown() override {
        lancamento.reset();
        if (odbc) {
            ForgetReferenceCaches();
            FinalizeQueryLayer();
            SetSessionConnection(&db->connection());
            odbc.reset();
        }
        LedgerTest::TearDown();
    }

    // What the handheld import does for an order of an attendance: opens its sale when it
    // has none, then posts the order to it.
    qint64 importa(qint32 atendimento, qint64 vendedor, TPAFInfoPedidoProdutos itens) {
        TPAFInfoLancamento info;
        if (!lancamento->GetPAFInfoLancamento(atendimento, info)) {
            info = venda(17, atendimento);
            insere(info);
        }
        EXPECT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(atendimento));
        TPAFInfoPedido p = pedido(lancamento->LancamentoID());
        p.VendedorID = vendedor;
        p.VendedorComissao = 10;
        lancamento->Grant(p, itens);
        return p.PedidoID;
    }
    static Currency valor(const QString& statement) {
        return Currency::fromVariant(scalar(statement));
    }
    // The cashier closes the open sale: its values and emission over it, its payments and
    // its receivables, in one transaction.
    void fechaNoCaixa(qint64 id, TPAFInfoLancamentoFormasDePagamento pagamentos,
                      TPAFInfoContas contas) {
        ASSERT_TRUE(lancamento->SelectByLancamentoID(id));
        lancamento->Valor = lancamento->GetLancamentoSubTotal(id);
        lancamento->Encargos = lancamento->GetLancamentoComissao(id);
        lancamento->Emissao = Clock::Now();
        lancamento->Movimento = TDateTime(Clock::Now().datePart());
        lancamento->EmissaoConexaoID = Conexao;
        TConnection& c = lancamento->Connection();
        c.beginTrans();
        lancamento->Grant();
        TPAFInfoPedido nenhum;
        TPAFInfoPedidoProdutos semItens;
        lancamento->Finalize(pagamentos, nenhum, semItens, contas);
        c.commitTrans();
    }

    std::unique_ptr<TConnection> odbc;
    Clock::Manual clock{TDateTime(TDateTime::fromDate(2026, 3, 14).value + 21.5 / 24)};
};

} // namespace

TEST_P(CaixaTest, ACashiersDay) {
    // ---- Table 5 is opened by the import; two waiters post orders to it.
    const qint64 primeiro =
        importa(5, 1,
                {item(1, 0, 100, 1, "24.9", 64), item(1, 1, 101, 1, "0"), item(1, 2, 102, 1, "0"),
                 item(2, 0, 201, 2, "19.8", 64), item(3, 0, 202, 1, "8", 64)});
    const qint64 segundo =
        importa(5, 2, {item(1, 0, 110, 0.5, "44.95", 64), item(2, 0, 120, 1, "15", 64)});
    const qint64 mesa = lancamento->LancamentoID();
    ASSERT_GT(mesa, 0);
    const QString daMesa = QStringLiteral("LancamentoID = %1").arg(mesa);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 1);
    // 10 % of 24.90 + 19.80 + 8.00 = 5.27; 10 % of 44.95 + 15.00 = 5.995.
    const auto comissao = [](qint64 pedidoID) {
        return valor(
            QStringLiteral("SELECT VendedorComissaoValor FROM vwPedidos WHERE PedidoID = %1")
                .arg(pedidoID));
    };
    EXPECT_EQ(comissao(primeiro), money("5.27"));
    EXPECT_EQ(comissao(segundo), money("5.995"));
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(5), money("112.65"));
    EXPECT_EQ(lancamento->GetLancamentoComissao(5), money("11.26")); // 5.27 + 5.99

    // ---- The juice goes back: the line is voided and the first order's commission follows.
    lancamento->DeletePAF(5, primeiro, 0, 3, false);
    EXPECT_EQ(comissao(primeiro), money("4.47"));
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(mesa), money("104.65"));
    EXPECT_EQ(lancamento->GetLancamentoComissao(mesa), money("10.46"));
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("Fator = 0")), 1);

    // ---- The bill check: locked for more sales until it is closed or unlocked.
    lancamento->ConferenciaNaFila(5, 1, 0);
    EXPECT_EQ(errorOf([&] { lancamento->ValidaVenda(5); }),
              QStringLiteral("Desculpe, lançamento bloqueado."));
    QString conferencia;
    lancamento->Descricao(conferencia, 40, mesa);
    EXPECT_TRUE(conferencia.endsWith(QStringLiteral("Taxa de Serviço:                  10,46+\n"
                                                    "Total Geral:               5     115,11=")))
        << conferencia.toStdString();

    // ---- Closing: 104.65 + 10.46 = 115.11, in cash and on a card to receive.
    fechaNoCaixa(mesa, {pagamento(1, 1, "50"), pagamento(2, 3, "65.11")}, {conta("65.11")});
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    daMesa + QStringLiteral(" AND (Emissao IS NOT NULL) AND (Valor = 104.65) AND "
                                            "(Encargos = 10.46) AND (ValorTotal = 115.11)")),
              1);
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(Valor) FROM vwLancamentosFormasDePagamento WHERE ") +
                    daMesa),
              money("115.11"));
    EXPECT_EQ(
        count(QStringLiteral("vwContas"), daMesa + QStringLiteral(" AND (ValorTotal = 65.11)")), 1);
    EXPECT_FALSE(lancamento->SelectVendaPendenteByLancamentoID(5));

    // ---- Reopened for a dessert: its payments and receivable voided, its orders kept.
    bool excluir = false;
    lancamento->Cancela(mesa, {}, {}, excluir, QStringLiteral("sobremesa"));
    EXPECT_FALSE(excluir);
    EXPECT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(5));
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento"),
                    daMesa + QStringLiteral(" AND (Valor = 0) AND (Status = 16385)")),
              2);
    EXPECT_EQ(count(QStringLiteral("vwContas"), daMesa + QStringLiteral(" AND (Natureza = 0)")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), daMesa + QStringLiteral(" AND (Natureza = -1)")),
              2);
    lancamento->Desbloquear(5);
    EXPECT_EQ(errorOf([&] { lancamento->ValidaVenda(5); }), QString());
    importa(5, 1, {item(1, 0, 120, 1, "15", 64)});
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(5), money("119.65"));
    EXPECT_EQ(lancamento->GetLancamentoComissao(5), money("11.96")); // 4.47 + 5.99 + 1.50
    fechaNoCaixa(mesa, {pagamento(3, 1, "131.61")}, {});
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    daMesa + QStringLiteral(" AND (ValorTotal = 131.61)")),
              1);

    // ---- Cancelled after all: voided with everything it holds, nothing deleted.
    const qint64 linhas = count(QStringLiteral("vwPedidosProdutos"));
    excluir = true;
    lancamento->Cancela(mesa, TDateTime::fromDate(2026, 3, 14), TDateTime::fromDate(2026, 3, 14),
                        excluir, QStringLiteral("estorno"));
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    daMesa + QStringLiteral(" AND (Status = %1) AND (Emissao IS NOT NULL)")
                                 .arg(64 | 1 | 16384)),
              1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), daMesa + QStringLiteral(" AND (Natureza = 0)")),
              3);
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(Valor) FROM vwLancamentosFormasDePagamento WHERE ") +
                    daMesa),
              Currency());
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos")), linhas);
    EXPECT_EQ(
        count(QStringLiteral("vwAuditorias"), QStringLiteral("Procedimento2 = 'Cancelamento'")), 2);

    // ---- Table 7 moves to table 8: every order goes, the emptied table closes.
    importa(7, 1, {item(1, 0, 201, 1, "9.9", 64)});
    importa(7, 2, {item(1, 0, 200, 1, "6.5", 64)});
    const qint64 sete = lancamento->LancamentoID();
    importa(8, 1, {item(1, 0, 120, 1, "15", 64)});
    const qint64 oito = lancamento->LancamentoID();
    TConnection& c = lancamento->Connection();
    c.beginTrans();
    lancamento->TransfiraPara(oito, sete);
    c.commitTrans();
    EXPECT_FALSE(lancamento->SelectVendaPendenteByLancamentoID(7));
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("(LancamentoID = %1) AND (LancamentoOrigemID = %2)")
                        .arg(oito)
                        .arg(sete)),
              2);
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(8), money("31.4"));
    EXPECT_EQ(lancamento->GetLancamentoComissao(8), money("3.14")); // 1.50 + 0.99 + 0.65
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(sete), Currency());

    // ---- A counter sale paid at once, with its order.
    TPAFInfoLancamento balcao = venda(16, 90);
    TPAFInfoPedido p = pedido(0);
    p.VendedorID = 1;
    p.VendedorComissao = 10;
    TPAFInfoPedidoProdutos itens{item(1, 0, 200, 2, "13", 64)};
    TPAFInfoLancamentoFormasDePagamento pagamentos{pagamento(1, 1, "13")};
    TPAFInfoContas contas;
    lancamento->Insert(balcao, pagamentos, p, itens, contas);
    EXPECT_EQ(p.VendedorComissaoValor, money("1.3"));
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentosFormasDePagamento"),
              QStringLiteral("(LancamentoID = %1) AND (Valor = 13)").arg(balcao.LancamentoID)),
        1);
    EXPECT_FALSE(c.inTransaction());
}

INSTANTIATE_TEST_SUITE_P(Conexoes, CaixaTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Odbc") : std::string("Sqlite");
                         });

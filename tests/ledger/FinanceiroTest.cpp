// Payments, accounts and pre-sales: what each stores, what it reads back, and that each
// writes only inside a transaction.
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFConta.h"
#include "ledger/PAFFormaDePagamento.h"
#include "ledger/PAFPreVenda.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

// The writes of payments, accounts and pre-sales, Confirma aside, refuse to run without an open
// transaction, so the tests here wrap them in emTransacao. Where an error is caught decides how
// that transaction ends: errorOf around emTransacao sees a rollback, errorOf inside it lets the
// commit go ahead.
class FinanceiroTest : public LedgerTest {
protected:
    // Runs f inside a transaction of the test's own.
    void emTransacao(const std::function<void()>& f) {
        connection().beginTrans();
        try {
            f();
        } catch (...) {
            // Rolls back before passing the error on, so the connection is free for the next
            // transaction. The bare throw keeps the original exception and its message for
            // errorOf.
            connection().rollbackTrans();
            throw;
        }
        connection().commitTrans();
    }
};

} // namespace

TEST_F(FinanceiroTest, PaymentsAreStoredAndFoundBySaleAndSequence) {
    const qint64 id = insere(venda(17, 4));
    TPAFLancamentoFormaDePagamento pagamentos(connection());
    // The arguments are sequence, form of payment and value: this is payment 2 of the sale, in
    // form 3.
    TPAFInfoLancamentoFormaDePagamento cartao = pagamento(2, 3, "40.5");
    cartao.LancamentoID = id;
    cartao.TEFID = 77;
    TPAFInfoLancamentoFormaDePagamento dinheiro = pagamento(1, 1, "20");
    dinheiro.LancamentoID = id;
    // Both payments go in with one call, and each is then looked up by the sale and its sequence.
    emTransacao([&] { pagamentos.Insert(TPAFInfoLancamentoFormasDePagamento{dinheiro, cartao}); });

    // The row found is loaded into the object's own fields, which the checks below read.
    ASSERT_TRUE(pagamentos.SelectByLancamentoSP(id, 2));
    EXPECT_GT(pagamentos.LancamentoFormaDePagamentoID(), 0);
    EXPECT_EQ(pagamentos.FormaDePagamentoID, 3);
    EXPECT_EQ(pagamentos.Valor, money("40.5"));
    EXPECT_EQ(pagamentos.TEFID, 77);
    EXPECT_EQ(pagamentos.Parcelas, 1);
    // A card transaction of 0 is none.
    ASSERT_TRUE(pagamentos.SelectByLancamentoSP(id, 1));
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentosFormasDePagamento"),
              QStringLiteral("(SP = 1) AND (TEFID IS NULL) AND (LancamentoDevolucao IS NULL)")),
        1);
    // Payment 1 was loaded just before. A failed search must clear the fields, or its values would
    // pass for those of payment 3.
    EXPECT_FALSE(pagamentos.SelectByLancamentoSP(id, 3));
    EXPECT_EQ(pagamentos.LancamentoID, 0);
    EXPECT_EQ(pagamentos.Valor, Currency());
}

TEST_F(FinanceiroTest, AnAccountsTotalIsItsValuePlusChargesLessDiscounts) {
    const qint64 id = insere(venda(17, 4));
    TPAFConta contas(connection());
    TPAFInfoConta c = conta("100");
    c.LancamentoID = id;
    c.Acrescimos = money("2.5");
    c.Descontos = money("10");
    c.ValorTotal = money("999"); // whatever the record held
    c.Documento = QStringLiteral("NF 123");
    // Insert puts the new id into the record, which the searches below rely on.
    emTransacao([&] { contas.Insert(c); });
    ASSERT_GT(c.ContaID, 0);
    // The stored total is 100 + 2.5 - 10 = 92.5, not the 999 in the record. Fields left unset,
    // such as the receipt date and the card transaction, are stored as NULL.
    EXPECT_EQ(count(QStringLiteral("vwContas"),
                    QStringLiteral("(ContaID = %1) AND (ValorTotal = 92.5) AND (Recebimento IS "
                                   "NULL) AND (ContaCorrenteID IS NULL) AND (TEFID IS NULL)")
                        .arg(c.ContaID)),
              1);

    ASSERT_TRUE(contas.SelectByConta(c.ContaID));
    EXPECT_EQ(contas.ValorTotal(), money("92.5"));
    EXPECT_EQ(contas.Documento, QStringLiteral("NF 123"));
    EXPECT_EQ(contas.Vencimento, TDateTime::fromDate(2026, 4, 14));
    // Edits the account that SelectByConta loaded; Update writes these fields back to that same
    // account.
    contas.Recebimento = TDateTime::fromDate(2026, 4, 15);
    contas.RecebimentoConexaoID = Conexao;
    contas.Descontos = Currency();
    emTransacao([&] { contas.Update(); });
    // Without the discount the total is worked out again on update: 100 + 2.5 - 0 = 102.5.
    EXPECT_EQ(count(QStringLiteral("vwContas"),
                    QStringLiteral("(ContaID = %1) AND (ValorTotal = 102.5) AND "
                                   "(RecebimentoConexaoID = %2)")
                        .arg(c.ContaID)
                        .arg(Conexao)),
              1);

    EXPECT_FALSE(contas.SelectByConta(c.ContaID + 100));
    EXPECT_EQ(contas.ContaID(), 0);
    // An account gone meanwhile is not silently skipped.
    ASSERT_TRUE(contas.SelectByConta(c.ContaID));
    ExecuteSQL(QStringLiteral("DELETE FROM vwContas"));
    // The row is deleted after it was loaded, so the update matches nothing. The error passes
    // through emTransacao, which rolls back, and reaches errorOf outside.
    EXPECT_TRUE(errorOf([&] {
                    emTransacao([&] { contas.Update(); });
                }).startsWith(QStringLiteral("não foi possível editar.")));
}

TEST_F(FinanceiroTest, APreSaleKeepsItsCommissionInOneColumnAndIsConfirmedOnce) {
    TPAFPreVenda preVendas(connection());
    TPAFInfoPreVenda p;
    p.PreVendaDestino = 5;
    p.Status = 16384;
    p.Setor = 1;
    p.Cliente = 77;
    p.Vendedor = 2;
    // This and the value on the next line share one column, so both have to be read back, 10 and
    // 12.35, to show that neither spoils the other.
    p.Comissao = 10;
    p.VendedorComissaoValor = 12.35;
    p.Desconto = money("1.5");
    p.PercentualDesconto = 2.5;
    p.ValorTotal = money("123.5");
    emTransacao([&] { preVendas.Insert(p); });
    ASSERT_GT(p.PreVendaID, 0);

    TPAFInfoPreVenda lida;
    // This form fills a record of the caller's; the one with only the id loads the object's own
    // fields.
    ASSERT_TRUE(preVendas.SelectByPreVendaID(p.PreVendaID, lida));
    EXPECT_EQ(lida.VendedorComissaoValor, 12.35);
    EXPECT_EQ(lida.Comissao, 10);
    EXPECT_EQ(lida.Cliente, 77);
    EXPECT_EQ(lida.ValorTotal, money("123.5"));
    EXPECT_GT(lida.DataDaInclusao.value, 0);

    // What is written is what is read: an update of the value reads back changed.
    preVendas.VendedorComissaoValor = 7.5;
    // Update takes its values from the object's own fields, not from the record p, which still
    // holds 12.35.
    emTransacao([&] { preVendas.Update(); });
    ASSERT_TRUE(preVendas.SelectByPreVendaID(p.PreVendaID));
    EXPECT_EQ(preVendas.VendedorComissaoValor, 7.5);

    // Confirming turns Status from 16384 to 0 and sets Natureza to -1.
    const QString confirmada =
        QStringLiteral("(PreVendaID = %1) AND (Status = 0) AND (Natureza = -1)").arg(p.PreVendaID);
    // Called without a transaction of the test's, unlike Insert and Update.
    preVendas.Confirma(p.PreVendaID);
    EXPECT_EQ(count(QStringLiteral("PreVendas"), confirmada), 1);
    // Confirming again raises no error and leaves the pre-sale as it was.
    preVendas.Confirma(p.PreVendaID);
    EXPECT_EQ(count(QStringLiteral("PreVendas"), confirmada), 1);

    EXPECT_FALSE(preVendas.SelectByPreVendaID(p.PreVendaID + 1, lida));
    // The record still held the pre-sale read earlier; a failed search has to empty it.
    EXPECT_EQ(lida.PreVendaID, 0);
    EXPECT_EQ(lida.ValorTotal, Currency());
}

TEST_F(FinanceiroTest, NothingIsWrittenOutsideATransaction) {
    TPAFLancamentoFormaDePagamento pagamentos(connection());
    TPAFConta contas(connection());
    TPAFPreVenda preVendas(connection());
    // The two updates run with nothing loaded, yet they must give the same message: the
    // transaction is checked before the row is looked for.
    for (const auto& f : std::vector<std::function<void()>>{
             [&] { pagamentos.Insert(pagamento(1, 1, "10")); },
             [&] {
                 TPAFInfoConta c = conta("10");
                 contas.Insert(c);
             },
             [&] { contas.Update(); }, [&] { preVendas.Insert(); }, [&] { preVendas.Update(); }})
        EXPECT_EQ(errorOf(f), QStringLiteral("Desculpe, transação requerida."));
    // The message alone does not prove that nothing was stored, so the three tables are counted as
    // well.
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento")), 0);
    EXPECT_EQ(count(QStringLiteral("vwContas")), 0);
    EXPECT_EQ(count(QStringLiteral("PreVendas")), 0);
}

TEST_F(FinanceiroTest, AServerErrorNamesTheTable) {
    // The triggers make the database itself refuse the insert, which gives a genuine server error.
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open.
    ExecuteSQL(
        QStringLiteral("CREATE TRIGGER Recusa BEFORE INSERT ON vwLancamentosFormasDePagamento "
                       "BEGIN SELECT RAISE(ABORT, 'pagamento recusado'); END"));
    ExecuteSQL(QStringLiteral("CREATE TRIGGER RecusaPreVenda BEFORE INSERT ON PreVendas "
                              "BEGIN SELECT RAISE(ABORT, 'pré-venda recusada'); END"));
    TPAFLancamentoFormaDePagamento pagamentos(connection());
    TPAFPreVenda preVendas(connection());
    QString erro;
    // errorOf is inside, so emTransacao sees no exception and commits a transaction in which
    // nothing was written.
    emTransacao([&] { erro = errorOf([&] { pagamentos.Insert(pagamento(1, 1, "10")); }); });
    // The prefix is the table's name without the vw; for pre-sales it is a readable title and not
    // the name PreVendas.
    EXPECT_TRUE(erro.startsWith(QStringLiteral("LancamentosFormasDePagamento : ")))
        << erro.toStdString();
    emTransacao([&] { erro = errorOf([&] { preVendas.Insert(); }); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Pré-Vendas : "))) << erro.toStdString();
}

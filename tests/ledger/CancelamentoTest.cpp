// Taking things away from a sale: cancelling a closed sale, deleting what an open sale
// holds, moving its orders to another sale and closing a sale with nothing to charge.
// Nothing is deleted; every row keeps its trace in Status, Natureza and Fator.
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCancelamento.h"
#include "platform/Clock.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

// Shared ground for the tests that take things away from a sale. The helpers build a closed sale
// in a known state, cancel it, and read rows back through count and scalar, so the assertions look
// at what was stored and not at the object that stored it. ExclusaoTest derives from it and adds
// an open sale with two orders.
class CancelamentoTest : public LedgerTest {
protected:
    static QVariant valor(const QString& statement) { return scalar(statement); }
    // The two-string arg fills %1 and %2 in one pass and leaves %3 for the id. A NULL Status comes
    // out of toInt() as 0, so a 0 here doesn't prove that the column was written.
    static int status(const QString& tabela, const QString& chave, qint64 id) {
        return scalar(
                   QStringLiteral("SELECT Status FROM %1 WHERE %2 = %3").arg(tabela, chave).arg(id))
            .toInt();
    }
    // Open means that Emissao is NULL. An id that doesn't exist counts 0 rows and so also reads as
    // not open, which is why the callers pass ids they have just inserted.
    static bool aberta(qint64 id) {
        return count(QStringLiteral("vwLancamentos"),
                     QStringLiteral("(LancamentoID = %1) AND (Emissao IS NULL)").arg(id)) == 1;
    }
    // A closed sale with a payment of each kind and an account, as the cashier left it.
    qint64 vendaFechada(qint32 atendimento, qint16 status = 64) {
        // The status is set before the insert so that a test can close a sale that already carries
        // a given bit, such as 8 for a grouping sale.
        TPAFInfoLancamento info = venda(17, atendimento);
        info.Status = status;
        // The second payment sits at sequence 200 on purpose: a cancellation voids the one at
        // sequence 1 and must leave this one with its 5.00.
        TPAFInfoLancamentoFormasDePagamento pagamentos{pagamento(1, 1, "20"),
                                                       pagamento(200, 9, "5")};
        TPAFInfoPedido p = pedido(0);
        TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "15", 64), item(2, 0, 200, 1, "6.5", 64)};
        TPAFInfoContas contas{conta("21.5")};
        // Insert fills in info.LancamentoID, which the next two lines use. The order and the
        // account go in with the same call, so the sale has one order of two lines, 15.00 + 6.50,
        // and one account of 21.50.
        lancamento->Insert(info, pagamentos, p, itens, contas);
        fecha(info.LancamentoID);
        return info.LancamentoID;
    }
    // excluir goes in as the request, true to void and false to reopen, and comes back as what was
    // done: it can turn from false to true. One date serves as both emission and movement, and the
    // 15th is the day the manual clock shows.
    void cancela(qint64 id, bool& excluir, TDateTime emissao = TDateTime::fromDate(2026, 3, 15)) {
        lancamento->Cancela(id, emissao, emissao, excluir, QStringLiteral("cliente desistiu"));
    }
    // 15 March 2026 at 18:00, three quarters into the day. The sales closed by fecha are stamped
    // 23:00 on the 14th, so a date taken from this clock can't be confused with the one a sale
    // already had.
    Clock::Manual clock{TDateTime(TDateTime::fromDate(2026, 3, 15).value + 0.75)};
};

} // namespace

// ---- Cancelling a closed sale -------------------------------------------------------------

TEST_F(CancelamentoTest, VoidingASaleVoidsItsPaymentsOrdersAndAccounts) {
    const qint64 id = vendaFechada(4);
    bool excluir = true;
    // The 16th is neither the clock's day nor the day of the closing, so finding it in both date
    // columns proves that the argument was used.
    cancela(id, excluir, TDateTime::fromDate(2026, 3, 16));
    EXPECT_TRUE(excluir);
    // The sale keeps its 64 and gains 1 and 16384, which makes 16449. Emission and movement are
    // overwritten with the date passed in, and the connection id is that of the session that
    // cancelled.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(LancamentoID = %1) AND (Status = %2) AND (Emissao = "
                                   "'2026-03-16 00:00:00.000') AND (Movimento = '2026-03-16 "
                                   "00:00:00.000') AND (EmissaoConexaoID = %3)")
                        .arg(id)
                        .arg(64 | 1 | 16384)
                        .arg(Conexao)),
              1);
    const QString daVenda = QStringLiteral("LancamentoID = %1").arg(id);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento"),
                    daVenda + QStringLiteral(" AND SP = 1 AND Status = 16385 AND Valor = 0")),
              1);
    // A payment at sequence 200 or above is left alone.
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento"),
                    daVenda + QStringLiteral(" AND SP = 200 AND Status = 0 AND Valor = 5")),
              1);
    // The order also keeps the status it had, 512, and gains 16385 (16384 + 1), while Natureza
    // goes to 0. The bits are added to Status and don't replace it.
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    daVenda + QStringLiteral(" AND Natureza = 0 AND Status = %1").arg(512 | 16385)),
              1);
    EXPECT_EQ(count(QStringLiteral("vwContas"),
                    daVenda + QStringLiteral(" AND Natureza = 0 AND Status = 16385")),
              1);
    // Voided, never deleted.
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos")), 2);
    // The message shows the id with a thousands separator, 10.000 for 10000. The literal holds
    // because this is the first sale inserted in the test's database, so inserting another one
    // before it would break the assertion.
    EXPECT_EQ(count(QStringLiteral("vwAuditorias"),
                    QStringLiteral("(Local2 = 'Lançamentos') AND (Procedimento2 = 'Cancelamento') "
                                   "AND (Mensagem = 'Exclusão no Atendimento: %1.') AND (Motivo = "
                                   "'cliente desistiu')")
                        .arg(QStringLiteral("10.000"))),
              1);
}

TEST_F(CancelamentoTest, ReopeningUndoesTheEmissionAndWhatClosingAdded) {
    const qint64 id = vendaFechada(4);
    // Fills the columns that a reopening has to clear, so that finding NULL afterwards means
    // something. The last two updates have no WHERE and rely on this sale being the only one in
    // the database.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET DocumentoFiscalID = 8, NF = 123, NFSerie = "
                              "'1' WHERE LancamentoID = %1; UPDATE vwLancamentosVendas SET "
                              "TaxaDeServicoID = 900; UPDATE vwPedidosProdutos SET ECFItem = 1")
                   .arg(id));
    // What the closing added: an order of its own and a line, both marked 8192.
    TPAFInfoPedidoProdutos taxa{item(1, 0, 900, 1, "2.15", 8192)};
    // The extra order and its line both carry 8192, the mark by which the reopening tells them
    // from what the customer ordered. Without it they would stay live beside the original order.
    TPAFInfoPedido p = pedido(id);
    p.Status = 512 | 8192;
    lancamento->IncluirPedidoProduto(id, p, taxa);
    fecha(id);
    bool excluir = false;
    cancela(id, excluir);
    // False on return confirms a reopening, since the same call would report true had the sale
    // been voided.
    EXPECT_FALSE(excluir);
    // Status is back to exactly 64: a reopened sale keeps neither 1 nor 16384, unlike the payments
    // and the account that are voided along the way.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(LancamentoID = %1) AND (Status = 64) AND (Emissao IS NULL) "
                                   "AND (EmissaoConexaoID IS NULL) AND (Movimento IS NULL) AND "
                                   "(DocumentoFiscalID IS NULL) AND (NF IS NULL) AND (NFSerie IS "
                                   "NULL)")
                        .arg(id)),
              1);
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentosVendas"), QStringLiteral("TaxaDeServicoID IS NULL")), 1);
    // One live order is left, the original. The next check names the added one by the id that
    // IncluirPedidoProduto wrote into p.
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("Natureza = -1")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("(PedidoID = %1) AND (Natureza = 0)").arg(p.PedidoID)),
              1);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("Fator = 0")), 1);
    // All three lines are cleared, the voided one included: the two set to 1 above and the line
    // added after that update.
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("ECFItem IS NULL")), 3);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento"),
                    QStringLiteral("(SP = 1) AND (Valor = 0) AND (Status = 16385)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwContas"), QStringLiteral("Natureza = 0")), 1);
}

TEST_F(CancelamentoTest, AHeldCancelledOrGroupingSaleIsVoidedInsteadOfReopened) {
    // status is what the sale holds when the reopening is asked for; anula says whether it must
    // end up voided instead.
    struct Case {
        qint16 status;
        bool anula;
    };
    // Any one of the bits 1, 4, 8 and 1024 turns the reopening into a voiding, with or without 64
    // beside it. Bit 32 doesn't, nor does a status of 0.
    const Case cases[] = {{64, false}, {0, false},   {64 | 4, true}, {1, true},
                          {8, true},   {1024, true}, {32, false}};
    qint32 mesa = 1;
    for (const Case& c : cases) {
        const qint64 id = vendaFechada(mesa++, c.status);
        bool excluir = false;
        cancela(id, excluir);
        // The answer has to agree with the rows: excluir turned true, the sale still closed and
        // bit 1 set go together, or none of them holds.
        EXPECT_EQ(excluir, c.anula) << c.status;
        EXPECT_EQ(aberta(id), !c.anula) << c.status;
        EXPECT_EQ(
            (status(QStringLiteral("vwLancamentos"), QStringLiteral("LancamentoID"), id) & 1) != 0,
            c.anula)
            << c.status;
    }
}

TEST_F(CancelamentoTest, WhatCannotBeCancelledChangesNothing) {
    // Inserted but not closed, so there is no emission to undo. The refusal must leave the status
    // at 64.
    const qint64 id = insere(venda(17, 4));
    bool excluir = true;
    EXPECT_FALSE(errorOf([&] { cancela(id, excluir); }).isEmpty()); // an open sale
    EXPECT_EQ(status(QStringLiteral("vwLancamentos"), QStringLiteral("LancamentoID"), id), 64);
    EXPECT_EQ(count(QStringLiteral("vwAuditorias")), 0); // the audit went with the rest
    EXPECT_EQ(errorOf([&] { cancela(12345, excluir); }),
              QStringLiteral("Desculpe, lançamento 12.345 não encontrado."));
    // An id of 0 is a silent no-op: it raises nothing and, as the last count shows, writes no
    // audit.
    cancela(0, excluir);
    // The sale is closed first so that the pending transaction is the only reason left to refuse
    // it. Cancela doesn't join a transaction the caller has already begun, unlike TransfiraPara,
    // which requires one.
    fecha(id);
    connection().beginTrans();
    EXPECT_EQ(errorOf([&] { cancela(id, excluir); }),
              QStringLiteral("Desculpe, há uma gravação de dados pendente."));
    connection().rollbackTrans();
    EXPECT_EQ(count(QStringLiteral("vwAuditorias")), 0);
}

TEST_F(CancelamentoTest, VoidingWithoutADateStampsToday) {
    const qint64 id = vendaFechada(4);
    bool excluir = true;
    // An empty date falls back to the clock's day with the time dropped: 18:00 on the 15th is
    // stored as 00:00 on the 15th.
    cancela(id, excluir, TDateTime());
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(Emissao = '2026-03-15 00:00:00.000') AND (Movimento = "
                                   "'2026-03-15 00:00:00.000')")),
              1);
}

TEST_F(CancelamentoTest, AGroupOfThreeSalesIsReopenedWithItsPaymentsVoided) {
    const qint64 grupo = vendaFechada(1, 64 | 8);
    std::vector<qint64> agrupadas;
    for (qint32 mesa : {2, 3, 4}) {
        const qint64 id = vendaFechada(mesa);
        // The link is written straight to the table once each sale is closed. It is what the
        // cancellation follows from the grouping sale to the three under it.
        ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET LancamentoOrigemID = %1 WHERE "
                                  "LancamentoID = %2")
                       .arg(grupo)
                       .arg(id));
        agrupadas.push_back(id);
    }
    bool excluir = false;
    cancela(grupo, excluir);
    // A reopening was asked for, but the grouping sale itself is voided because of its bit 8; the
    // ones that reopen are the three sales under it.
    EXPECT_TRUE(excluir);
    for (qint64 id : agrupadas) {
        EXPECT_TRUE(aberta(id)) << id;
        EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                        QStringLiteral("(LancamentoID = %1) AND (LancamentoOrigemID IS NULL) AND "
                                       "(EmissaoConexaoID IS NULL) AND (Movimento IS NULL)")
                            .arg(id)),
                  1);
        // A payment of a grouped sale gets only Status 1, without the 16384 that a directly
        // cancelled sale puts on its own payments. Its value goes to 0 all the same.
        EXPECT_EQ(count(QStringLiteral("vwLancamentosFormasDePagamento"),
                        QStringLiteral("(LancamentoID = %1) AND (SP = 1) AND (Status = 1) AND "
                                       "(Valor = 0)")
                            .arg(id)),
                  1);
    }
    // A grouping sale with nothing grouped under it is voided too.
    const qint64 vazio = vendaFechada(5, 64 | 8);
    excluir = false;
    cancela(vazio, excluir);
    // 64 + 8 + 1 + 16384 = 16457: the grouping bit survives the voiding.
    EXPECT_EQ(status(QStringLiteral("vwLancamentos"), QStringLiteral("LancamentoID"), vazio),
              64 | 8 | 1 | 16384);
}

TEST_F(CancelamentoTest, DependentsGoAlongOnlyWhenTheirMemoIsASmallNumber) {
    const qint64 id = vendaFechada(4);
    // memorando is the dependent's memo as stored; vai says whether it is voided along with the
    // sale it came from.
    struct Case {
        const char* memorando;
        bool vai;
    };
    // Spaces around the number are ignored, and what remains must be plain digits with a value
    // below 200: 199 goes along and 200 stays. Signs, exponents and symbols such as "." or "$"
    // don't count as numbers, even where a database's own numeric test might let them through.
    const Case cases[] = {
        {"12", true},         {" 7 ", true},         {"199", true},  {"0", true},   {"200", false},
        {".", false},         {"$", false},          {"1e5", false}, {"-5", false}, {"abc", false},
        {"123456789", false}, {"1234567890", false}, {"", false}};
    std::vector<std::pair<qint64, bool>> dependentes;
    for (const Case& c : cases) {
        TPAFInfoLancamento d = venda(180, 0);
        d.LancamentoOrigemID = id;
        d.Memorando = QString::fromLatin1(c.memorando);
        const qint64 dependente = insere(d);
        connection().beginTrans();
        // Each dependent gets an account of its own, so the test can see that voiding reaches what
        // the dependent holds and not just its row.
        TPAFInfoConta k = conta("1");
        k.LancamentoID = dependente;
        lancamento->PAFConta().Insert(k);
        connection().commitTrans();
        dependentes.emplace_back(dependente, c.vai);
    }
    bool excluir = true;
    cancela(id, excluir);
    // dependentes was filled in the order of cases, so the same index gives the memo to print when
    // a check fails.
    for (size_t i = 0; i < dependentes.size(); ++i) {
        const auto [dependente, vai] = dependentes[i];
        EXPECT_EQ(
            status(QStringLiteral("vwLancamentos"), QStringLiteral("LancamentoID"), dependente),
            vai ? 64 | 1 | 16384 : 64)
            << cases[i].memorando;
        EXPECT_EQ(count(QStringLiteral("vwContas"),
                        QStringLiteral("(LancamentoID = %1) AND (Natureza = 0)").arg(dependente)),
                  vai ? 1 : 0)
            << cases[i].memorando;
    }
    // Leading zeros are fine and nine digits aren't too many: the value decides, here 199, and not
    // the length of the text.
    EXPECT_TRUE(TPAFCancelamento::MemorandoCancelavel(QStringLiteral("000000199")));
}

TEST_F(CancelamentoTest, DeleteMarksASaleCancelledAndEmitted) {
    const qint64 aberta = insere(venda(17, 4));
    const qint64 fechada = vendaFechada(5);
    lancamento->Delete(aberta);
    lancamento->Delete(fechada);
    // 65 is 64 + 1. Delete doesn't add the 16384 that Cancela leaves, so the two ways of voiding a
    // sale can be told apart by status.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(Status = 65) AND (Emissao IS NOT NULL)")),
              2);
    // The sale that was already closed keeps its own emission, 23:00 on the 14th, and isn't
    // restamped with the clock's 18:00 on the 15th. Only the open one needed a date.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(LancamentoID = %1) AND (Emissao = '2026-03-14 23:00:00.000')")
                        .arg(fechada)),
              1);
    // An unknown id is an error here, not a silent no-op.
    EXPECT_FALSE(errorOf([&] { lancamento->Delete(12345); }).isEmpty());
}

// ---- Deleting what an open sale holds -----------------------------------------------------

namespace {

// Starts each test from one open sale on table 4, worth 31.40: a first order of 15.00 + 6.50 and a
// second of 9.90, each with a commission of 10 %. The sale also has a discount, freight and bit
// 32, so a deletion has something to undo beyond the lines.
class ExclusaoTest : public CancelamentoTest {
protected:
    void SetUp() override {
        CancelamentoTest::SetUp();
        TPAFInfoLancamento info = venda(17, 4);
        info.Status = 64 | 32;
        info.Abatimento = money("2");
        info.Frete2 = money("7");
        sale = insere(info);
        // The freight is held in two places, the amount on the sale and FreteID on its
        // vwLancamentosVendas row. Both are set because both must go when the last live line does.
        ExecuteSQL(QStringLiteral("UPDATE vwLancamentosVendas SET FreteID = 950"));
        primeiro = pedidoCom(
            sale,
            {item(1, 0, 120, 1, "15", 64), item(1, 1, 101, 1, "0"), item(2, 0, 200, 1, "6.5", 64)},
            1, 10);
        segundo = pedidoCom(sale, {item(1, 0, 201, 1, "9.9", 64)}, 2, 10);
        lancamento->AjustaValores(prEditar, sale, 0, 0);
    }
    // A line is live while Fator isn't 0. Voided lines stay in the table, so a plain count would
    // never go down.
    static int linhasVivas(qint64 pedidoID) {
        return int(count(QStringLiteral("vwPedidosProdutos"),
                         QStringLiteral("(PedidoID = %1) AND (Fator <> 0)").arg(pedidoID)));
    }
    static Currency comissao(qint64 pedidoID) {
        return Currency::fromVariant(
            scalar(QStringLiteral("SELECT VendedorComissaoValor FROM vwPedidos WHERE PedidoID = %1")
                       .arg(pedidoID)));
    }
    qint64 sale = 0, primeiro = 0, segundo = 0;
};

} // namespace

TEST_F(ExclusaoTest, DeletingAnItemVoidsItsLinesAndRecalculates) {
    // 10 % of 15.00 + 6.50, before anything is taken away.
    EXPECT_EQ(comissao(primeiro), money("2.15"));
    // The arguments are the sale, the order, a line id, an item number and whether to print. Zero
    // means not given, so this names item 1 of the first order.
    lancamento->DeletePAF(sale, primeiro, 0, 1, false);
    EXPECT_EQ(linhasVivas(primeiro), 1);
    // Two rows, because item 1 has a main line and a second line under the same number: voiding an
    // item takes its whole group.
    EXPECT_EQ(
        count(QStringLiteral("vwPedidosProdutos"),
              QStringLiteral("(PedidoID = %1) AND (Item = 1) AND (Fator = 0) AND (Status & 1 = 1)")
                  .arg(primeiro)),
        2);
    EXPECT_EQ(comissao(primeiro), money("0.65"));
    // The discount goes, the freight stays while lines are left; the bill check is undone.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(Abatimento IS NULL) AND (Frete = 7) AND (Status = 64)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("Natureza = -1")), 2);

    // The order's last live item takes the order; the sale's last line takes the freight.
    lancamento->DeletePAF(4, primeiro, 0, 2, false);
    // The call above names the sale by its table, 4, and not by its id; DeletePAF takes either.
    // Item 2 was the only live one left, so the order is voided and its commission percent is
    // zeroed with it.
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("(PedidoID = %1) AND (Natureza = 0) AND (VendedorComissao = 0)")
                        .arg(primeiro)),
              1);
    EXPECT_EQ(comissao(primeiro), Currency());
    // The second order still has a live line, so the freight stays although a whole order has
    // gone.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Frete = 7")), 1);
    lancamento->DeletePAF(sale, segundo, 0, 1, false);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Frete IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"),
                    QStringLiteral("(FreteID IS NULL) AND (Status & 1 = 1)")),
              1);
    // A sale emptied line by line stays open; deleting its contents doesn't close it.
    EXPECT_TRUE(aberta(sale));
}

TEST_F(ExclusaoTest, DeletingTheWholeSaleVoidsEverythingItHolds) {
    // With no order, line or item given, the whole sale is the target: two orders and four lines,
    // 3 + 1.
    lancamento->DeletePAF(sale, 0, 0, 0, false);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("(Natureza = 0) AND (VendedorComissao = 0) AND "
                                   "(VendedorComissaoValor = 0) AND (Status & 1 = 1)")),
              2);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("Fator = 0")), 4);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(Abatimento IS NULL) AND (AbatimentoPercentual IS NULL) AND "
                                   "(Frete IS NULL) AND (Emissao IS NULL)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"),
                    QStringLiteral("(FreteID IS NULL) AND (Status = 1)")),
              1);
}

TEST_F(ExclusaoTest, ArgumentsThatNameNoOneTargetAreRefused) {
    const qint64 outra = insere(venda(17, 5));
    const qint64 deOutra = pedidoCom(outra, {item(1, 0, 120, 1, "15")});
    // A line id that exists but belongs to another sale: a check that only asked whether the line
    // exists would accept it.
    const qint64 linhaDeOutra =
        scalar(QStringLiteral("SELECT PedidoProdutoID FROM vwPedidosProdutos WHERE PedidoID = %1")
                   .arg(deOutra))
            .toLongLong();
    // Held as functions so that one loop can demand the same message of each. They run against the
    // same sale, so a refusal that wrote something would show up in the counts after the loop.
    const std::function<void()> recusadas[] = {
        [&] { lancamento->DeletePAF(sale, 0, 0, 1, false); }, // an item of no order
        [&] { lancamento->DeletePAF(sale, 0, linhaDeOutra, 0, false); },
        [&] { lancamento->DeletePAF(sale, deOutra, 0, 0, false); },  // an order of another sale
        [&] { lancamento->DeletePAF(sale, primeiro, 0, 9, false); }, // no such item
        [&] { lancamento->DeletePAF(sale, primeiro, linhaDeOutra, 1, false); },
        [&] { lancamento->DeletePAF(0, 0, 0, 0, false); },
        [&] { lancamento->DeletePAF(sale, -1, 0, 0, false); },
    };
    for (const auto& f : recusadas)
        EXPECT_EQ(errorOf(f),
                  QStringLiteral("Desculpe, informe o lançamento, o pedido dele e o item "
                                 "do pedido a excluir."));
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("Natureza = 0")), 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("Fator = 0")), 0);
    // 96 is 64 + 32, as SetUp left it: a refused deletion doesn't undo the bill check either.
    EXPECT_EQ(status(QStringLiteral("vwLancamentos"), QStringLiteral("LancamentoID"), sale), 96);
    // A closed sale is refused by its lock, before anything else.
    fecha(sale);
    EXPECT_FALSE(errorOf([&] { lancamento->DeletePAF(sale, primeiro, 0, 0, false); }).isEmpty());
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("Natureza = 0")), 0);
}

TEST_F(ExclusaoTest, TheCancellationTicketIsPrintedOnlyOnceTheDeletionIsCommitted) {
    // A second connection sees only committed rows, which is what makes it a fair witness of when
    // the callback runs.
    auto outra = db->openSecond();
    std::vector<std::pair<qint64, qint64>> impressos;
    bool gravado = false;
    lancamento->setImpressaoDeCancelamento([&](qint64 pedidoID, qint64 item) {
        impressos.emplace_back(pedidoID, item);
        // Another station already sees the order voided.
        TOneOffQuery d(*outra, QStringLiteral("SELECT COUNT(*) FROM vwPedidosProdutos WHERE "
                                              "(PedidoID = %1) AND (Item = 2) AND (Fator = 0)")
                                   .arg(pedidoID));
        // Item 2 has a single line, so 1 means that the voiding is already visible from outside.
        // Were the ticket printed before the commit, this would read 0.
        gravado = d->field(0).asInteger() == 1;
    });
    lancamento->DeletePAF(sale, primeiro, 0, 2, true);
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0], std::make_pair(primeiro, qint64(2)));
    EXPECT_TRUE(gravado);

    // Not asked for, or for an order whose ticket never went out: nothing is printed.
    lancamento->DeletePAF(sale, primeiro, 0, 1, false);
    ExecuteSQL(QStringLiteral("UPDATE vwPedidos SET Status = 0 WHERE PedidoID = %1").arg(segundo));
    lancamento->DeletePAF(sale, segundo, 0, 0, true);
    EXPECT_EQ(impressos.size(), 1u);
}

TEST_F(ExclusaoTest, TheCancellationTicketOfAFailedDeletionIsNeverPrinted) {
    int impressos = 0;
    lancamento->setImpressaoDeCancelamento([&](qint64, qint64) { ++impressos; });
    // The deletion fails on its commit: a row it wrote breaks a rule checked only then.
    ExecuteSQL(QStringLiteral("CREATE TABLE Falha (LancamentoID INTEGER REFERENCES "
                              "vwLancamentos (LancamentoID) DEFERRABLE INITIALLY DEFERRED)"));
    // Voiding the order sets Natureza, which fires the trigger and inserts a reference to sale -1.
    // No such sale exists, but the deferred constraint lets the update through and fails only at
    // the commit.
    ExecuteSQL(QStringLiteral("CREATE TRIGGER Falhar AFTER UPDATE OF Natureza ON vwPedidos "
                              "BEGIN INSERT INTO Falha VALUES (-1); END"));
    ExecuteSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
    EXPECT_FALSE(errorOf([&] { lancamento->DeletePAF(sale, segundo, 0, 0, true); }).isEmpty());
    ExecuteSQL(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // In SQLite a commit refused by a deferred constraint leaves the transaction open. Finding
    // none here shows that the failure was rolled back, and the count below that the voiding went
    // with it.
    EXPECT_FALSE(connection().inTransaction());
    EXPECT_EQ(impressos, 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("Natureza = 0")), 0);

    // Asked to print with nobody to print it: refused before anything is written.
    lancamento->setImpressaoDeCancelamento({});
    EXPECT_EQ(errorOf([&] { lancamento->DeletePAF(sale, segundo, 0, 0, true); }),
              QStringLiteral("Desculpe, a impressão dos cancelamentos não está disponível."));
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("Natureza = 0")), 0);
}

// ---- Moving and closing -------------------------------------------------------------------

TEST_F(ExclusaoTest, ATransferMovesEveryOrderAndClosesTheEmptiedSale) {
    const qint64 destino = insere(venda(17, 8));
    const qint64 proprio = pedidoCom(destino, {item(1, 0, 110, 0.5, "44.95")});
    // TransfiraPara works inside the caller's transaction, so the moved orders and the closing of
    // the origin are kept or dropped together.
    connection().beginTrans();
    lancamento->TransfiraPara(destino, sale);
    connection().commitTrans();
    // The moved orders remember the sale they came from, while the destination's own order keeps a
    // NULL origin.
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("(LancamentoID = %1) AND (LancamentoOrigemID = %2)")
                        .arg(destino)
                        .arg(sale)),
              2);
    EXPECT_EQ(
        count(QStringLiteral("vwPedidos"),
              QStringLiteral("(PedidoID = %1) AND (LancamentoOrigemID IS NULL)").arg(proprio)),
        1);
    EXPECT_FALSE(aberta(sale));
    EXPECT_TRUE(aberta(destino));
    // 44.95 already there plus 15.00 + 6.50 + 9.90 moved in.
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(destino), money("76.35"));

    // From a closed origin nothing moves.
    const qint64 terceira = insere(venda(17, 9));
    connection().beginTrans();
    // The origin was closed by the first transfer. This isn't an error: the call returns and moves
    // nothing.
    lancamento->TransfiraPara(terceira, sale);
    connection().commitTrans();
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("LancamentoID = %1").arg(terceira)),
              0);
}

TEST_F(ExclusaoTest, ATransferNeedsAnotherOpenSaleOfTheSameUnit) {
    const qint64 fechada = insere(venda(17, 8));
    fecha(fechada);
    TPAFInfoLancamento info = venda(17, 9);
    info.UnidadeID = 2;
    const qint64 deOutraUnidade = insere(info);
    struct Case {
        qint64 destino;
        const char* mensagem;
    };
    // The ids in the messages follow the order of insertion: SetUp's sale takes 10000, the closed
    // one 10001 and the one of unit 2 takes 10002. A sale that doesn't exist gets the same message
    // as a closed one.
    const Case cases[] = {
        {fechada, "Desculpe, o lançamento de destino 10.001 não está aberto."},
        {54321, "Desculpe, o lançamento de destino 54.321 não está aberto."},
        {sale, "Desculpe, o lançamento de destino é o próprio lançamento de origem."},
        {deOutraUnidade, "Desculpe, o lançamento de destino 10.002 é de outra unidade."},
    };
    connection().beginTrans();
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { lancamento->TransfiraPara(c.destino, sale); }),
                  QString::fromUtf8(c.mensagem));
    // Committed rather than rolled back, so anything a refused transfer had written would be kept
    // and seen by the checks that follow.
    connection().commitTrans();
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("LancamentoID = %1").arg(sale)), 2);
    EXPECT_TRUE(aberta(sale));
    // The destination is closed too, yet the message is about the transaction: that is checked
    // first.
    EXPECT_EQ(errorOf([&] { lancamento->TransfiraPara(fechada, sale); }),
              QStringLiteral("Desculpe, transação requerida."));
}

TEST_F(CancelamentoTest, ASaleClosesAtZeroOnlyOnItsLiveLines) {
    struct Case {
        const char* nome;
        std::vector<std::pair<const char*, bool>> linhas; // total, live
        bool anulado;                                     // the order is voided
        bool fecha;
    };
    // Only live lines of live orders add up. 5 live with -5 voided sums to 0 over all lines but to
    // 5 over the live ones, so the sale stays open; 5 and 7 both voided leave 0, so it closes. In
    // the last case the line is live but its order isn't, which also gives 0.
    const Case cases[] = {
        {"sem linhas", {}, false, true},
        {"uma linha de 0,00", {{"0", true}}, false, true},
        {"+5 e -5", {{"5", true}, {"-5", true}}, false, true},
        {"5 viva e 5 cancelada", {{"5", true}, {"5", false}}, false, false},
        {"todas canceladas", {{"5", false}, {"7", false}}, false, true},
        {"+5 viva e -5 cancelada", {{"5", true}, {"-5", false}}, false, false},
        {"pedido anulado", {{"5", true}}, true, true},
    };
    qint32 mesa = 1;
    for (const Case& c : cases) {
        const qint64 id = insere(venda(17, mesa++));
        TPAFInfoPedidoProdutos itens;
        qint16 n = 1;
        for (const auto& [total, viva] : c.linhas) {
            itens.push_back(item(n++, 0, 120, 1, total));
            if (!viva) itens.back().Fator = 0;
        }
        // The case without lines posts no order at all, so the sum runs over no rows and must
        // still count as zero.
        if (!itens.empty()) {
            const qint64 p = pedidoCom(id, itens);
            if (c.anulado)
                ExecuteSQL(
                    QStringLiteral("UPDATE vwPedidos SET Natureza = 0 WHERE PedidoID = %1").arg(p));
        }
        EXPECT_EQ(lancamento->EncerraLancamentoZero(id), c.fecha) << c.nome;
        EXPECT_EQ(aberta(id), !c.fecha) << c.nome;
    }
}

TEST_F(CancelamentoTest, ASaleClosedAtZeroTakesTheBusinessDate) {
    // At 01:30 the night's work still belongs to the day before, so the emission below becomes
    // 23:59 on the 14th and not a time on the 15th.
    clock.set(TDateTime(TDateTime::fromDate(2026, 3, 15).value + 1.5 / 24)); // 01:30
    const qint64 id = insere(venda(17, 4));
    EXPECT_TRUE(lancamento->EncerraLancamentoZero(id));
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentos"),
              QStringLiteral("(Emissao = '2026-03-14 23:59:00.000') AND (EmissaoConexaoID = %1)")
                  .arg(Conexao)),
        1);
    // Already closed: nothing to do, and it says so.
    EXPECT_FALSE(lancamento->EncerraLancamentoZero(id));
}

// Checks the text of the server's SQL without running it, as it uses T-SQL that SQLite can't
// execute. ISNULL matters because a sum over no rows is NULL there, and NULL <> 0 isn't true or
// false.
TEST(CancelamentoSQL, TheServerClosesOnLiveLinesAndSaysWhetherItClosed) {
    const QString s = TPAFCancelamento::EncerraSQL(10000);
    EXPECT_TRUE(s.contains(QStringLiteral("(L.Emissao IS NULL) AND\n(P.Natureza = -1) AND\n"
                                          "(R.Fator <> 0);\nIF (ISNULL(@SubTotal, 0) <> 0)")));
    EXPECT_TRUE(s.contains(QStringLiteral("Emissao = :Emissao,")));
    // The SELECT must come straight after the UPDATE, since the next statement would overwrite
    // @@ROWCOUNT. It is what tells the caller whether this call closed the sale or found it
    // already closed.
    EXPECT_TRUE(s.endsWith(QStringLiteral("(Emissao IS NULL);\nSELECT CASE WHEN @@ROWCOUNT = 1 "
                                          "THEN 1 ELSE 0 END;")));
    // A deletion's freight goes with the last live line only, without flow control.
    const QString exclusao = TPAFCancelamento::ExclusaoSQL(10000, 7, 0);
    EXPECT_FALSE(exclusao.contains(QStringLiteral("IF ")));
    // The condition is expected twice, in step with the two places that hold freight, Frete and
    // FreteID. With it on only one of them, a deletion could clear half of the freight while lines
    // are still live.
    EXPECT_EQ(exclusao.count(QStringLiteral("(NOT EXISTS (SELECT * FROM vwPedidos P JOIN")), 2);
}

// What a point of sale asks of an open sale: its subtotal and commission, its people, its
// delivery, the checks before selling more or closing a broker, its description, and the
// lists of rows that make it up.
#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFDescricao.h"
#include "ledger/PAFListas.h"
#include "ledger/PAFTotais.h"
#include "platform/Clock.h"
#include "reference/Referencias.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

// Checks the questions a point of sale puts to an open sale, with rows written through the fixture
// and answers compared with amounts worked out in the comments. Most of the calls take one number
// that may be an attendance or a sale's own, so several tests ask both ways. Commissions are
// stored in the orders by AjustaValores and only summed afterwards, which is why that call comes
// before the amounts are read. The clock is held at 19:12 of a fixed day (0.8 of a day), so
// dispatch times can be compared exactly. Tests of SQL text and of the row lists complete the set.
class TotaisTest : public LedgerTest {
protected:
    static QVariant coluna(const QString& tabela, const QString& coluna, qint64 id) {
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE LancamentoID = %3")
                          .arg(coluna, tabela)
                          .arg(id));
    }
    Clock::Manual clock{TDateTime(TDateTime::fromDate(2026, 3, 14).value + 0.8)};
};

} // namespace

// ---- Subtotal and commission --------------------------------------------------------------

TEST_F(TotaisTest, SubtotalAndCommissionOfASale) {
    // The expected subtotal is 15.00 + 13.00 + 10.03 = 38.03. The commission is 2.80 + 1.25 =
    // 4.05; truncating only the sum of 2.80 and 1.2537 would happen to agree here, but the rule is
    // applied order by order.
    const qint64 id = insere(venda(17, 4));
    // Waiter 1 at 10 %: 15.00 + 2 × 6.50 of products, commission 2.80; a delivery fee of 5.00
    // and a cancelled line do not count.
    TPAFInfoPedidoProdutos um{item(1, 0, 120, 1, "15", 64), item(2, 0, 200, 2, "13", 64),
                              item(3, 0, 950, 1, "5", 64), item(4, 0, 201, 1, "9.9", 64)};
    um[2].Taxa = 20;
    um[3].Fator = 0;
    pedidoCom(id, um, 1, 10);
    // Waiter 2 at 12.5 %: 10.03, commission 1.2537, counted as 1.25 (truncated to cents).
    pedidoCom(id, {item(1, 0, 202, 1, "10.03", 64)}, 2, 12.5);
    // A voided order counts for nothing.
    const qint64 p3 = pedidoCom(id, {item(1, 0, 110, 1, "89.9", 64)}, 1, 10);
    ExecuteSQL(QStringLiteral("UPDATE vwPedidos SET Natureza = 0 WHERE PedidoID = %1").arg(p3));
    // pedidoCom gives each order its rate; this call computes and stores the commission amounts
    // that GetLancamentoComissao adds up.
    lancamento->AjustaValores(prEditar, id, 0, 0);

    EXPECT_EQ(lancamento->GetLancamentoSubTotal(id), money("38.03"));
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(4), money("38.03"));
    EXPECT_EQ(lancamento->GetLancamentoComissao(id), money("4.05"));
    EXPECT_EQ(lancamento->GetLancamentoComissao(4), money("4.05"));
    // Without the service fee there is no commission, whatever the orders hold.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Status = 0"));
    EXPECT_EQ(lancamento->GetLancamentoComissao(id), Currency());
    // Clearing the status takes away the commission only; the subtotal does not depend on bit 64.
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(id), money("38.03"));
    // An attendance without an open sale gives 0 and not an error.
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(5), Currency());

    // Per waiter.
    TOneOffQuery v(
        connection(),
        QStringLiteral("SELECT VendedorID, PrecoTotal, Itens, Pedidos, TaxaDeEntrega FROM (") +
            TPAFTotais::ComissaoSQL(connection().dialect(), 2, 0) +
            QStringLiteral(") LV ORDER BY VendedorID"));
    // One row per waiter. The voided order also belongs to waiter 1 but adds nothing to his row:
    // still 28.00, one order, and 3 items, which are quantities (1 + 2) and not lines. The
    // delivery fee is reported in its own column, apart from the total.
    ASSERT_EQ(v->recordCount(), 2);
    EXPECT_EQ(v->field(1).asCurrency(), money("28"));
    EXPECT_EQ(v->field(2).asInteger(), 3);
    EXPECT_EQ(v->field(3).asInteger(), 1);
    EXPECT_EQ(v->field(4).asCurrency(), money("5"));
}

TEST_F(TotaisTest, ASaleOfFeeLinesOnlyHasNoSubtotalAndLargeTotalsDoNotOverflow) {
    // The query keeps only groups whose product total is above 0, so a sale with nothing but a fee
    // gives no row. That must read as 0, by either kind of number.
    const qint64 taxas = insere(venda(17, 4));
    TPAFInfoPedidoProdutos fee{item(1, 0, 950, 1, "5")};
    fee[0].Taxa = 20;
    pedidoCom(taxas, fee);
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(taxas), Currency());
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(4), Currency());

    const qint64 grande = insere(venda(17, 5));
    // 269,709.90 in ten-thousandths is 2,697,099,000, more than a signed 32-bit integer can hold,
    // so the sum has to be carried in a wider type.
    pedidoCom(grande, {item(1, 0, 110, 3000, "269700"), item(2, 0, 201, 1, "9.9")});
    EXPECT_EQ(lancamento->GetLancamentoSubTotal(5), money("269709.9"));
}

TEST(TotaisSQL, TheCommissionQueryOfEachDialect) {
    // The 1 groups by sale alone and the 7 restricts the query to one waiter. The per-waiter form
    // is the 2 used for the other dialect below.
    const QString servidor = TPAFTotais::ComissaoSQL(dlSqlServer, 1, 7);
    EXPECT_TRUE(servidor.contains(QStringLiteral("CROSS APPLY")));
    // The truncation to cents stands inside the SUM, so it is applied to each order before adding.
    // Moving it outside would change the total of sales with several orders.
    EXPECT_TRUE(servidor.contains(
        QStringLiteral("SUM(ROUND(CASE WHEN (L.Status & 64) > 0 THEN P.VendedorComissaoValor ELSE "
                       "$0.00 END , 2, 1)) ComissaoValor")));
    EXPECT_TRUE(servidor.contains(QStringLiteral("(P.VendedorID = 7) AND\n(P.Natureza = -1)")));
    // Extra conditions go in front of the fixed one on Natureza, so a caller can narrow the query
    // but cannot bring voided orders back in.
    EXPECT_TRUE(
        TPAFTotais::ComissaoSQL(dlSqlServer, 1, 0, {QStringLiteral("(L.LancamentoID = 5)")})
            .contains(QStringLiteral("WHERE\n(L.LancamentoID = 5) AND\n(P.Natureza = -1)")));
    EXPECT_FALSE(servidor.contains(QStringLiteral("P.VendedorID,")));
    // SQLite has no CROSS APPLY, so the lines are summed in a joined subquery. Summing per order
    // first keeps an order from being repeated once for each of its lines.
    const QString sqlite = TPAFTotais::ComissaoSQL(dlSqlite, 2, 0);
    EXPECT_FALSE(sqlite.contains(QStringLiteral("APPLY")));
    EXPECT_FALSE(sqlite.contains(QStringLiteral("GROUP BY R.")));
    EXPECT_TRUE(sqlite.contains(QStringLiteral(") R ON R.PedidoID = P.PedidoID")));
    EXPECT_TRUE(sqlite.endsWith(
        QStringLiteral("GROUP BY P.LancamentoID\n, P.VendedorID\nHAVING SUM(R.PrecoTotal) > 0")));
    // Access SQL has no CASE, hence IIf, and the server's money literal $0.00 is written as 0.00.
    EXPECT_TRUE(
        TPAFTotais::ComissaoSQL(dlAccess, 1, 0)
            .contains(QStringLiteral("SUM(IIf((L.Status & 64) > 0, P.VendedorComissaoValor, "
                                     "0.00)) ComissaoValor")));
}

// ---- People -------------------------------------------------------------------------------

TEST_F(TotaisTest, TheSalesPeopleComeFromItsLatestCountingOrder) {
    // The sale has a customer but no broker of its own, so the broker expected below can only come
    // from an order.
    TPAFInfoLancamento info = venda(17, 4);
    info.ClienteID = QStringLiteral("77");
    const qint64 id = insere(info);
    pedidoCom(id, {item(1, 0, 120, 1, "15")}, 1);
    TPAFInfoPedido p = pedido(id);
    p.VendedorID = 2;
    p.CorretorID = 8;
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "15")};
    lancamento->IncluirPedidoProduto(id, p, itens);
    // A later order that was voided names nobody.
    const qint64 anulado = pedidoCom(id, {item(1, 0, 120, 1, "15")}, 3);
    // Natureza 0 voids the order, and broker 9 is put on it so that each reader reveals whether it
    // skips voided orders or not.
    ExecuteSQL(
        QStringLiteral("UPDATE vwPedidos SET Natureza = 0, CorretorID = 9 WHERE PedidoID = %1")
            .arg(anulado));

    QString cliente;
    // Starting from -1 makes an output that is left unset stand out from one set to 0.
    qint64 corretor = -1, vendedor = -1;
    EXPECT_TRUE(lancamento->GetPessoas(4, cliente, corretor, vendedor));
    EXPECT_EQ(cliente, QStringLiteral("77"));
    EXPECT_EQ(corretor, 8);
    EXPECT_EQ(vendedor, 2);
    // The defaults read the latest order, whatever it is; the sale's broker comes first.
    EXPECT_EQ(lancamento->GetVendedorPadraoID(id), 3);
    EXPECT_EQ(lancamento->GetCorretorPadraoID(4), 9);
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentosVendas SET CorretorID = 6"));
    EXPECT_EQ(lancamento->GetCorretorPadraoID(id), 6);
    // A closed sale has nobody.
    fecha(id);
    // True is returned even though nobody is found, and the outputs are cleared of the values from
    // the earlier call. A caller has to look at the outputs, not at the result.
    EXPECT_TRUE(lancamento->GetPessoas(id, cliente, corretor, vendedor));
    EXPECT_EQ(cliente, QString());
    EXPECT_EQ(vendedor, 0);
}

TEST_F(TotaisTest, SettingThePeopleRecalculatesTheCommissions) {
    const qint64 id = insere(venda(17, 4));
    const qint64 p = pedidoCom(id, {item(1, 0, 120, 1, "15", 64)}, 1, 10);
    // Takes the customer, then the broker with his rate and the waiter with his. The waiter's rate
    // goes from 10 to 12.5 %, so the commission has to become 15.00 × 12.5 % = 1.875 within the
    // same call, without a separate AjustaValores.
    lancamento->SetPessoas(4, QStringLiteral("Bar d'Água \"Central\""), 8, 2.5, 2, 12.5);
    EXPECT_EQ(coluna(QStringLiteral("vwLancamentos"), QStringLiteral("ClienteID"), id).toString(),
              QStringLiteral("Bar d'Água \"Central\""));
    EXPECT_EQ(
        coluna(QStringLiteral("vwLancamentosVendas"), QStringLiteral("CorretorID"), id).toInt(), 8);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("(PedidoID = %1) AND (VendedorID = 2) AND (VendedorComissao = "
                                   "12.5) AND (CorretorID = 8) AND (CorretorComissao = 2.5) AND "
                                   "(VendedorComissaoValor = 1.875)")
                        .arg(p)),
              1);
    // Nobody: the columns are emptied.
    lancamento->SetPessoas(id, QStringLiteral("0"), 0, 0, 0, 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    QStringLiteral("(VendedorID IS NULL) AND (VendedorComissao IS NULL) AND "
                                   "(VendedorComissaoValor = 0)")),
              1);
    // A table without an open sale: nothing happens.
    lancamento->SetPessoas(5, QStringLiteral("77"), 8, 0, 2, 10);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("ClienteID = '77'")), 0);
}

TEST_F(TotaisTest, DispatchingADeliveryKeepsItsFreight) {
    TPAFInfoLancamento info = venda(22, 0);
    info.Frete2 = money("8");
    const qint64 id = insere(info);
    // The delivery person and the dispatch time are kept in two tables, and both are checked
    // because the call has to keep them in step. The freight of 8.00 must survive, as it is not an
    // argument.
    lancamento->SetEntregador(id, 3);
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentos"),
              QStringLiteral("(LancamentoID = %1) AND (Frete = 8) AND (Transportador = 3) AND "
                             "(Envio = '%2')")
                  .arg(id)
                  .arg(clock.now().toText())),
        1);
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentosVendas"),
              QStringLiteral("(EntregadorID = 3) AND (Envio = '%1')").arg(clock.now().toText())),
        1);
    // Taken back: no delivery person and no dispatch time, the freight still there.
    lancamento->SetEntregador(id, 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(Frete = 8) AND (Transportador IS NULL) AND (Envio IS NULL)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"),
                    QStringLiteral("(EntregadorID IS NULL) AND (Envio IS NULL)")),
              1);
    fecha(id);
    // On a closed sale the call raises an error instead of leaving the row silently unchanged.
    EXPECT_FALSE(errorOf([&] { lancamento->SetEntregador(id, 3); }).isEmpty());
}

TEST_F(TotaisTest, TheFreightAndTheCustomersOpenSales) {
    TPAFInfoLancamento info = venda(22, 0);
    info.ClienteID = QStringLiteral("77");
    info.Frete2 = money("8");
    info.FreteID = 950;
    const qint64 delivery = insere(info);
    // The same data is inserted again as type 23, so the customer has two open sales at once and
    // each getter must pick its own type.
    info.Tipo = 23;
    const qint64 encomenda = insere(info);
    EXPECT_EQ(lancamento->GetClienteLancamentoDelivery(77), delivery);
    EXPECT_EQ(lancamento->GetClienteLancamentoEncomenda(77), encomenda);
    EXPECT_EQ(lancamento->GetClienteLancamentoDelivery(78), 0);

    qint64 freteID = 0;
    Currency frete;
    // With the setting off, the freight's product and amount are those of the sale's own row.
    EXPECT_TRUE(lancamento->GetFrete(delivery, freteID, frete));
    EXPECT_EQ(freteID, 950);
    EXPECT_EQ(frete, money("8"));
    // When the delivery fee is a service, it is the freight product's line.
    ExecuteSQL(QStringLiteral("INSERT INTO vwProdutos (ProdutoID, ProdutoNome, Tipo2) VALUES (960, "
                              "'TAXA DE ENTREGA', 'G')"));
    WriteComputerConfig(0, QStringLiteral("RESTAURANTE"), QStringLiteral("TaxaDeEntregaÉServiço"),
                        1);
    // The new product and the setting were written after earlier calls may have cached reference
    // data. Without this the next call could still answer by the old rule.
    ForgetReferenceCaches();
    // Now the amount must come from a line of the freight product, and the sale has no line yet.
    // The result is false and freteID is reset to 0, although the sale's row still holds 8.00.
    EXPECT_FALSE(lancamento->GetFrete(delivery, freteID, frete));
    EXPECT_EQ(freteID, 0);
    pedidoCom(delivery, {item(1, 0, 120, 1, "15"), item(2, 0, 960, 1, "6")});
    // The amount is the 6.00 of the line for product 960, not the 8.00 in the sale's row, so the
    // two sources are not mixed or added.
    EXPECT_TRUE(lancamento->GetFrete(delivery, freteID, frete));
    EXPECT_EQ(freteID, 960);
    EXPECT_EQ(frete, money("6"));
}

// ---- Checks -------------------------------------------------------------------------------

TEST_F(TotaisTest, WhatMayBeSoldTo) {
    // Attendances 4, 5 and 6 get an open, a blocked and a closed sale. 3 stays free, 7 is made
    // inactive and 55 stands for a number that cannot be sold to, so each answer has its own row
    // in the table below.
    const qint64 aberta = insere(venda(17, 4));
    const qint64 bloqueada = insere(venda(17, 5));
    ExecuteSQL(
        QStringLiteral("UPDATE vwLancamentosVendas SET Bloqueado = 1 WHERE LancamentoID = %1")
            .arg(bloqueada));
    const qint64 fechada = insere(venda(17, 6));
    fecha(fechada);
    ExecuteSQL(QStringLiteral("UPDATE vwAtendimentos SET Ativo = 0 WHERE Atendimento = 7"));
    // numero is a sale's number or an attendance, and the wording of the message follows which one
    // it was. An empty text means that the check lets it through.
    struct Case {
        qint64 numero;
        const char* venda;    // ValidaVenda
        const char* pendente; // ValidaVendaPendente
    };
    const Case cases[] = {
        {aberta, "", ""},
        {4, "", ""},
        {bloqueada, "Desculpe, lançamento bloqueado.", "Desculpe, lançamento bloqueado."},
        {5, "Desculpe, lançamento bloqueado.", "Desculpe, lançamento bloqueado."},
        {fechada, "Desculpe, não é possível realizar venda para o lançamento informado.",
         "Desculpe, não existe venda pendente para o lançamento informado."},
        {3, "", "Desculpe, não existe venda pendente para o atendimento informado."},
        {7, "Desculpe, o atendimento 07 está inativo.",
         "Desculpe, não existe venda pendente para o atendimento informado."},
        {55, "Desculpe, não é possível realizar venda para o atendimento informado.",
         "Desculpe, não existe venda pendente para o atendimento informado."},
    };
    // The two checks part on a free table: attendance 3 may be sold to, since a sale can be opened
    // for it, but has no pending sale. The number is printed on failure because the cases share
    // these lines.
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { lancamento->ValidaVenda(c.numero); }), QString::fromUtf8(c.venda))
            << c.numero;
        EXPECT_EQ(errorOf([&] { lancamento->ValidaVendaPendente(c.numero); }),
                  QString::fromUtf8(c.pendente))
            << c.numero;
    }
}

TEST_F(TotaisTest, APrepaidCreditLimitsWhatTheSaleConsumes) {
    const qint64 id = insere(venda(17, 4));
    // 95.00 of lines, 5.00 of them covered by a bonus, and 2.50 of discount.
    TPAFInfoPedidoProdutos itens{item(1, 0, 110, 1, "75", 64), item(2, 0, 120, 1, "20")};
    // A bonus lowers what the customer consumes, so it has to be taken off before the total is
    // compared with the credit.
    itens[1].Bonificacao = money("5");
    pedidoCom(id, itens, 1, 10);
    lancamento->AjustaValores(prEditar, id, 0, 0); // 7.50 of commission
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Abatimento = 2.5"));
    // 75 + 20 - 5 - 2.50 + 7.50 = 95.00 consumed.
    ASSERT_TRUE(lancamento->SelectByLancamentoID(id));
    lancamento->NovoCredito(money("100"));
    // 95.00 + 5.00 is exactly the credit of 100.00 and is accepted; the limit is passed only above
    // it, as with the 105.00 below.
    EXPECT_EQ(errorOf([&] { lancamento->ValidaCredito2(id, 4, QString(), money("5")); }),
              QString());
    EXPECT_EQ(errorOf([&] { lancamento->ValidaCredito2(4, 4, QString(), money("10")); }),
              QStringLiteral("Desculpe, o valor informado 105,00 ultrapassa o crédito do "
                             "atendimento 100,00."));
    EXPECT_EQ(errorOf([&] { lancamento->ValidaCredito2(id, 4, QString(), money("10")); }),
              QStringLiteral("Desculpe, o valor informado 105,00 ultrapassa o crédito do "
                             "atendimento 100,00."));
    // No credit is no limit.
    lancamento->NovoCredito(Currency());
    // A credit of 0 switches the check off. Read as a limit of 0.00, it would refuse the first
    // item of every sale without prepayment.
    EXPECT_EQ(errorOf([&] { lancamento->ValidaCredito2(4, 4, QString(), money("1000")); }),
              QString());
}

TEST_F(TotaisTest, ABrokerIsClosedOnlyWithoutPendingsOfHisOwn) {
    ExecuteSQL(QStringLiteral("INSERT INTO vwPessoas (PessoaID, PessoaNome, Corretor) VALUES (8, "
                              "'ANA GUIA', 1), (9, 'BRUNO GUIA', 1)"));
    // A card tab of Ana's reservation, its guide's package paid and an account not paid.
    TPAFInfoLancamento info = venda(21, 4);
    // The tab is closed right after it is inserted, so it cannot count as a pending attendance.
    // What is left to find is its unpaid account.
    info.CorretorID = 8;
    const qint64 tab = insere(info);
    fecha(tab);
    ExecuteSQL(QStringLiteral("INSERT INTO ReservasDeCartoes (ReservaDeCartaoID, GuiaPacotePaga) "
                              "VALUES (3, 1)"));
    ExecuteSQL(QStringLiteral("INSERT INTO ReservasDeCartoesLancamentos (ReservaDeCartaoID, "
                              "LancamentoID) VALUES (3, %1)")
                   .arg(tab));
    // The account is inserted through the object's PAFConta inside an explicit transaction, with
    // the tab's number set by hand to tie it to the sale.
    connection().beginTrans();
    TPAFInfoConta c = conta("50");
    c.LancamentoID = tab;
    lancamento->PAFConta().Insert(c);
    connection().commitTrans();
    // The object happens to hold that reservation: it is Ana who is asked about, not it.
    lancamento->ReservaDeCartaoID = 3;
    // Broker 9 has nothing pending, although the reservation held by the object does have an
    // account open. The answer has to follow the argument.
    EXPECT_EQ(errorOf([&] { lancamento->ValidaEncerramentoDoCorretor(9); }), QString());
    EXPECT_EQ(errorOf([&] { lancamento->ValidaEncerramentoDoCorretor(8); }),
              QStringLiteral("Desculpe, corretor \"ANA GUIA\" responsável por pendência "
                             "financeira em aberto."));
    // With the account paid, and the guide's package already marked as paid, nothing holds broker
    // 8 back.
    ExecuteSQL(QStringLiteral("UPDATE vwContas SET Pagamento = '2026-03-14 10:00:00.000'"));
    EXPECT_EQ(errorOf([&] { lancamento->ValidaEncerramentoDoCorretor(8); }), QString());
    // An open sale he answers for.
    TPAFInfoLancamento mesa = venda(17, 5);
    mesa.CorretorID = 9;
    insere(mesa);
    EXPECT_EQ(errorOf([&] { lancamento->ValidaEncerramentoDoCorretor(9); }),
              QStringLiteral("Desculpe, corretor \"BRUNO GUIA\" responsável por atendimentos "
                             "pendentes."));
    // With ReservaDeCartaoResponsavel set, the still open sale no longer counts against the
    // broker: the check passes without the sale being closed.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentosVendas SET ReservaDeCartaoResponsavel = 1 WHERE "
                              "CorretorID = 9"));
    EXPECT_EQ(errorOf([&] { lancamento->ValidaEncerramentoDoCorretor(9); }), QString());
}

// ---- Description --------------------------------------------------------------------------

TEST_F(TotaisTest, TheDescriptionOfASale) {
    ExecuteSQL(QStringLiteral("INSERT INTO vwClientes (ClienteID, ClienteNome, Telefones) VALUES "
                              "('77', 'MARIA DAS DORES', '3222-1100')"));
    TPAFInfoLancamento info = venda(17, 4);
    info.ClienteID = QStringLiteral("77");
    info.Frete2 = money("6");
    const qint64 id = insere(info);
    TPAFInfoPedidoProdutos um{item(1, 0, 120, 2, "30", 64), item(2, 0, 110, 0.5, "44.95", 64),
                              item(3, 0, 200, 1, "6.5", 64)};
    // The note is longer than a line, so it shows the wrapping: 38 characters after the mark "*>"
    // fill the 40 columns, and the rest follows on a line indented by one space.
    um[0].Observacoes = QStringLiteral("bem passada, sem sal e com bastante cebola por cima");
    // A cancelled line stays in the printout: it appears with its amount and is then taken back by
    // an entry of the same amount with a minus sign, so it adds nothing to the total.
    um[2].Fator = 0;
    um[0].SetorID = um[1].SetorID = 1;
    um[2].SetorID = 2;
    pedidoCom(id, um, 1, 10);
    // An order brought over from table 9, and a dependent entry of the sale.
    const qint64 nove = insere(venda(17, 9));
    pedidoCom(nove, {item(1, 0, 201, 1, "9.9", 64)}, 2, 10);
    TPAFInfoLancamento dependente = venda(180, 0);
    dependente.LancamentoOrigemID = id;
    // Two dependent entries are inserted, not one: if the query joined them to the lines, the
    // amounts would be repeated and the total would show it.
    insere(dependente);
    insere(dependente);
    connection().beginTrans();
    // Moves the orders of table 9 into this sale. The moved order keeps a note of where it came
    // from, printed below as "Transf. da mesa 09".
    lancamento->TransfiraPara(id, nove);
    connection().commitTrans();
    lancamento->AjustaValores(prEditar, id, 0, 0);
    // The time of each order is printed, so it is set to a fixed value before the comparison.
    ExecuteSQL(QStringLiteral("UPDATE vwPedidos SET Inclusao = '2026-03-14 20:15:00.000'"));

    // At least 40 columns. The fee is the orders' commissions, 7.4950 and 0.99, each truncated
    // to cents; the total counts the live lines once each: 30.00 + 44.95 + 9.90 + 8.48 + 6.00.
    QString texto = QStringLiteral("Conferência");
    // The text is appended to what the caller passes, so the heading stays as the first line. The
    // width of 32 is raised to 40. The fee is 7.49 + 0.99 = 8.48, and the total 99.33.
    lancamento->Descricao(texto, 32, 4);
    const QStringList esperado{
        QStringLiteral("Conferência"),
        QStringLiteral("Mesa 04                                 "),
        QStringLiteral("Cliente...: 77 MARIA DAS DORES 3222-1100"),
        QStringLiteral("Produto           Str Qde     Pr. Total"),
        QStringLiteral("00.001 14/03/2026 20:15 JOÃO DA SILVA"),
        QStringLiteral("0120 BATATA FRIT COZ       2      30,00+"),
        QStringLiteral("*>bem passada, sem sal e com bastante ce"),
        QStringLiteral(" bola por cima"),
        QStringLiteral("0110 PICANHA NA  COZ   0,500      44,95+"),
        QStringLiteral("0200 REFRIGERANT BAR       1       6,50+"),
        QStringLiteral("*** Cancelado    BAR       1       6,50-"),
        QStringLiteral("00.002 14/03/2026 20:15 MARIA SOUZA"),
        QStringLiteral("0201 CERVEJA LON           1       9,90+"),
        QStringLiteral("Transf. da mesa 09"),
        QStringLiteral("Taxa de Serviço:                   8,48+"),
        QStringLiteral("Taxa de Entrega:                   6,00+"),
        QStringLiteral("Total Geral:               4      99,33="),
    };
    EXPECT_EQ(texto.split(QLatin1Char('\n')), esperado);

    // One order: no fees, its own lines only.
    const qint64 segundo =
        scalar(QStringLiteral("SELECT MAX(PedidoID) FROM vwPedidos")).toLongLong();
    QString pedido;
    // The highest order number is the one brought from table 9. The text starts empty here, so the
    // first three lines are the attendance, the customer and the column titles, and mid(3) skips
    // them.
    lancamento->Descricao(pedido, 40, id, segundo);
    EXPECT_EQ(pedido.split(QLatin1Char('\n')).mid(3),
              (QStringList{QStringLiteral("00.002 14/03/2026 20:15 MARIA SOUZA"),
                           QStringLiteral("0201 CERVEJA LON           1       9,90+"),
                           QStringLiteral("Transf. da mesa 09"),
                           QStringLiteral("Total Geral:               1       9,90=")}));
    QString nada;
    // Without an open sale nothing is appended, not even the titles.
    lancamento->Descricao(nada, 40, 5);
    EXPECT_TRUE(nada.isEmpty());
    // The mark ^ introduces the two endings and ~ separates them; false takes the second, so
    // "d^a~o" becomes "do".
    EXPECT_EQ(ComGenero(QStringLiteral("Transf. d^a~o apartamento"), false),
              QStringLiteral("Transf. do apartamento"));
}

// ---- The rows of a sale -------------------------------------------------------------------

TEST(ListasDoLancamento, TheExportListNamesEveryRowOfTheSaleReferencedFirst) {
    // Each line is a table, a semicolon and a condition. The order matters: rows that others refer
    // to are listed before the rows that refer to them, so they can be written back in sequence.
    const QStringList exportacao = ListaDeExportacao(10007).split(QLatin1Char('\n'));
    // ASSERT and not EXPECT, because the checks after it index into the list up to 8.
    ASSERT_EQ(exportacao.size(), 9);
    EXPECT_EQ(exportacao[0],
              QStringLiteral("vwTEFs;TEFID IN (SELECT TEFID FROM "
                             "vwLancamentosFormasDePagamento WHERE LancamentoID = 10007)"));
    EXPECT_EQ(exportacao[3], QStringLiteral("vwLancamentos;LancamentoID = 10007"));
    EXPECT_EQ(exportacao[8], QStringLiteral("vwContas;LancamentoID = 10007"));
    const QStringList importacao = ListaDeImportacao(10007).split(QLatin1Char('\n'));
    ASSERT_EQ(importacao.size(), 10);
    // The import list is the export list unchanged, with the connections put in front, as the
    // sale's rows refer to them.
    EXPECT_EQ(importacao.mid(1), exportacao);
    EXPECT_TRUE(importacao[0].startsWith(
        QStringLiteral("vwConexoes;ConexaoID IN (SELECT ConexaoID  FROM vwLancamentos  WHERE  "
                       "(LancamentoID = 10007) AND  (ConexaoID IS NOT NULL) UNION SELECT "
                       "EmissaoConexaoID  FROM vwLancamentos")));
    // Seven unions join eight selects of connection numbers into one condition, and the next check
    // makes sure that no ? mark was left unfilled in it.
    EXPECT_EQ(importacao[0].count(QStringLiteral("UNION ")), 7);
    EXPECT_FALSE(importacao[0].contains(QLatin1Char('?')));
    // The replacement stops when what replaces holds the mark itself.
    EXPECT_EQ(SubstituiLancamento(QStringLiteral("a = ?;b = ?"), QStringLiteral("1?")),
              QStringLiteral("a = ?;b = ?"));
}

TEST_F(TotaisTest, TheListsNameRowsThatExist) {
    TPAFInfoLancamento info = venda(17, 4);
    TPAFInfoLancamentoFormasDePagamento pagamentos{pagamento(1, 1, "15")};
    // The order is prepared for sale 0 because the sale does not exist yet; Insert creates it and
    // leaves its number in info.
    TPAFInfoPedido p = pedido(0);
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "15")};
    TPAFInfoContas contas{conta("15")};
    lancamento->Insert(info, pagamentos, p, itens, contas);
    // Runs every condition against its table, so the lists are tested as working SQL and not just
    // as text.
    for (const QString& entrada : lancamento->Importa(info.LancamentoID).split(QLatin1Char('\n'))) {
        const qsizetype ponto = entrada.indexOf(QLatin1Char(';'));
        const QString tabela = entrada.left(ponto);
        const qint64 linhas = count(tabela, entrada.mid(ponto + 1));
        // Only these four tables are sure to have one row for this sale. For the others the query
        // still runs, but its count is not compared.
        if (tabela == QLatin1String("vwLancamentos") || tabela == QLatin1String("vwPedidos") ||
            tabela == QLatin1String("vwContas") || tabela == QLatin1String("vwLancamentosVendas")) {
            EXPECT_EQ(linhas, 1) << tabela.toStdString();
        }
    }
    EXPECT_EQ(lancamento->Exporta(info.LancamentoID), ListaDeExportacao(info.LancamentoID));
}

TEST_F(TotaisTest, TheServerBatchesKeepTheFreightAndReturnWhatTheyWrote) {
    // Frete must not appear in the batch at all: an update that does not mention the column cannot
    // overwrite it.
    const QString entregador = TPAFTotais::SetEntregadorSQL();
    EXPECT_FALSE(entregador.contains(QStringLiteral("Frete")));
    // The batch returns the number of rows it wrote, so the caller can tell a sale that was found
    // from one that was not.
    EXPECT_TRUE(entregador.endsWith(QStringLiteral("END;\nSELECT @Linhas Linhas;")));
    const QString pessoas = TPAFTotais::SetPessoasSQL(1, 5);
    EXPECT_TRUE(pessoas.contains(QStringLiteral("@ClienteID VARCHAR(20)")));
    EXPECT_TRUE(pessoas.contains(QStringLiteral("SET @ClienteID = :ClienteID;")));
    // Returns the sale that was resolved from the attendance, which the caller needs because it
    // passed only 5.
    EXPECT_TRUE(pessoas.endsWith(QStringLiteral("SELECT @LancamentoID LancamentoID;")));
    // When no sale matches, the batch falls back to the attendance itself: its Ativo decides, and
    // Bloqueado is 0 because there is no sale to be blocked. This is how a free table is accepted
    // and an inactive one refused.
    EXPECT_TRUE(TPAFTotais::ValidaVendaSQL(1, 7).contains(
        QStringLiteral("IF (@@ROWCOUNT = 0)\nBEGIN\nSELECT @LancamentoID = Atendimento, @Ativo = "
                       "Ativo, @Bloqueado = 0")));
}

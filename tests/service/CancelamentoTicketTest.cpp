// The cancellation tickets of deletions from an open sale, on the production printers:
// delivered once, after the deletion is committed, and kept for a printer that does not take
// them like any other ticket.
#include "printing/ImpressaoDeCancelamento.h"
#include "tests/service/TicketFixture.h"

namespace {

class CancelamentoTicketTest : public TicketTest {
protected:
    void SetUp() override {
        TicketTest::SetUp();
        // As the program installs it on the shared sale object.
        GetPAFLancamento().setImpressaoDeCancelamento(ImprimirCancelamentoDoPedido);
    }
};

} // namespace

TEST_F(CancelamentoTicketTest, AnItemTakenBackPrintsItsCancellationOnItsPrinterOnce) {
    RawPrinterListener cozinha, bar;
    configura(Cozinha, socket(cozinha.port()));
    configura(Bar, socket(bar.port()));
    pedido(5, 120, 2);
    pedido(5, 200, 1);
    ciclo();
    const qint64 id = ultimoPedido();
    ASSERT_EQ(recebidos(cozinha, 1).size(), 1);
    ASSERT_EQ(recebidos(bar, 1).size(), 1);
    ASSERT_TRUE(impresso(id));

    // The fries go back: their ticket says so in the kitchen; the bar hears nothing.
    GetPAFLancamento().DeletePAF(5, id, 0, 1, true);
    ASSERT_EQ(recebidos(cozinha, 2).size(), 2);
    const QByteArray cancelamento = cozinha.documents()[1];
    EXPECT_TRUE(cancelamento.contains("*CANCELADO >> 120 - BATATA")) << cancelamento.toStdString();
    EXPECT_TRUE(cancelamento.contains(" CANCELADO ")) << cancelamento.toStdString();
    EXPECT_EQ(recebidos(bar, 1).size(), 1);
    EXPECT_TRUE(ImpressoesPendentes().empty());

    // The whole order: one ticket per printer, headed as a cancelled order.
    GetPAFLancamento().DeletePAF(5, id, 0, 0, true);
    ASSERT_EQ(recebidos(bar, 2).size(), 2);
    EXPECT_TRUE(bar.documents()[1].contains("> PEDIDO CANCELADO <"))
        << bar.documents()[1].toStdString();
    ciclo();
    EXPECT_EQ(recebidos(cozinha, 3).size(), 3);
    EXPECT_EQ(recebidos(bar, 2).size(), 2);
}

TEST_F(CancelamentoTicketTest, ACancellationThePrinterDoesNotTakeIsKeptAndSentOnce) {
    RawPrinterListener bar;
    configura(Cozinha, socket(portaFechada()));
    configura(Bar, socket(bar.port()));
    pedido(5, 200, 1);
    ciclo();
    const qint64 id = ultimoPedido();
    ASSERT_EQ(recebidos(bar, 1).size(), 1);
    // The bar's printer goes away; the deletion is committed anyway and its ticket kept.
    const quint16 porta = bar.port();
    configura(Bar, socket(portaFechada()));
    GetPAFLancamento().DeletePAF(5, id, 0, 0, true);
    std::vector<TImpressaoPendente> pendentes = ImpressoesPendentes();
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].PedidoID, id);
    EXPECT_EQ(
        LookupValue(QStringLiteral("SELECT Natureza FROM vwPedidos WHERE PedidoID = %1").arg(id))
            .toInt(),
        0);

    // Back again: the kept ticket reaches it once, as a reprint.
    configura(Bar, socket(porta));
    clock.advanceMs(60000);
    ciclo();
    ASSERT_EQ(recebidos(bar, 2).size(), 2);
    EXPECT_TRUE(bar.documents()[1].contains("> PEDIDO CANCELADO <"));
    EXPECT_TRUE(bar.documents()[1].contains("REIMPRESSAO"));
    EXPECT_TRUE(ImpressoesPendentes().empty());
    clock.advanceMs(60000);
    ciclo();
    EXPECT_EQ(recebidos(bar, 2).size(), 2);
}

TEST_F(CancelamentoTicketTest, ADeletionThatFailsPrintsNothing) {
    RawPrinterListener cozinha;
    configura(Cozinha, socket(cozinha.port()));
    configura(Bar, socket(portaFechada()));
    pedido(5, 120, 1);
    ciclo();
    const qint64 id = ultimoPedido();
    ASSERT_EQ(recebidos(cozinha, 1).size(), 1);
    // The recalculation after the lines are voided fails: nothing of the deletion stays.
    sql(QStringLiteral("CREATE TRIGGER Falhar BEFORE UPDATE OF VendedorComissaoValor ON vwPedidos "
                       "BEGIN SELECT RAISE(ABORT, 'recálculo recusado'); END"));
    EXPECT_THROW(GetPAFLancamento().DeletePAF(5, id, 0, 1, true), EError);
    EXPECT_EQ(recebidos(cozinha, 1).size(), 1);
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT COUNT(*) FROM vwPedidosProdutos WHERE Fator = 0"))
                  .toInt(),
              0);
    EXPECT_TRUE(ImpressoesPendentes().empty());
}

// The production tickets of orders posted by the import: what a ticket says as the sale
// changes between orders. How the items of one order make tickets, byte for byte, is in the
// case folders of tests/service/tickets.
#include "tests/service/TicketFixture.h"

namespace {

// The default of 40 matches the COLUNAS=40 that socket() puts in a printer's configuration, so the
// rule spans the whole ticket width.
QByteArray tracos(int n = 40) {
    return QByteArray(n, '-');
}

} // namespace

// Two orders go to the same sale with the memo changed in between, so the second order's tickets
// must show the memo as it stands when they are printed.
TEST_F(TicketTest, ATakeawayMemoEndsEveryTicketWithTheStarredLine) {
    RawPrinterListener cozinha, bar;
    configura(Cozinha, socket(cozinha.port()));
    configura(Bar, socket(bar.port()));
    pedido(5, 120, 1);
    ciclo();
    // The first ticket has to arrive before the memo changes, or it could no longer stand for a
    // sale without one.
    ASSERT_EQ(recebidos(cozinha, 1).size(), 1);
    EXPECT_FALSE(cozinha.documents()[0].contains("viagem"));

    // The phrase sits in the middle of the memo, with other sentences around it, and the expected
    // line carries that phrase alone.
    sql(QStringLiteral("UPDATE vwLancamentos SET Memorando = '  Cliente busca. Pedido para "
                       "viagem! Sem talheres' WHERE Atendimento = 5"));
    pedido(5, 120, 1);
    pedido(5, 200, 1);
    ciclo();
    // The line fills the 40 columns: 16 stars, a space, the 19 characters of the phrase, a space
    // and 3 stars.
    const QByteArray viagem = "**************** Pedido para viagem! ***\r\n" + tracos() + "\r\n";
    ASSERT_EQ(recebidos(cozinha, 2).size(), 2);
    ASSERT_EQ(recebidos(bar, 1).size(), 1);
    EXPECT_TRUE(cozinha.documents()[1].contains(viagem + "=== Quirel"));
    // The last ticket has its (empty) package line after it.
    EXPECT_TRUE(bar.documents()[0].contains(viagem + "\r\n=== Quirel"));
}

TEST_F(TicketTest, AnOrderWithNothingPrintableIsStillMarkedPrinted) {
    RawPrinterListener cozinha, bar;
    configura(Cozinha, socket(cozinha.port()));
    configura(Bar, QString()); // a printer without a configuration prints nothing
    // Product 120 loses its printer, while 200 still points at the bar, whose configuration is
    // empty: the two ways an order can end up with no ticket.
    sql(QStringLiteral("UPDATE vwProdutos SET ImpressoraID = NULL WHERE ProdutoID = 120"));
    const struct {
        const char* what;
        qint64 produto;
    } cases[] = {{"produto sem impressora", 120}, {"impressora sem configuração", 200}};
    for (const auto& c : cases) {
        pedido(5, c.produto, 1);
        ciclo();
        // The 512 bit must be set even though nothing was sent, since an order without it counts
        // as not printed.
        EXPECT_TRUE(impresso(ultimoPedido())) << c.what;
    }
    // With no ticket expected, the 50 ms of event pumping in recebidos still gives a stray one the
    // chance to show up.
    EXPECT_TRUE(recebidos(cozinha, 0).isEmpty());
    EXPECT_TRUE(ImpressoesPendentes().empty());
}

TEST_F(TicketTest, TheHeaderNamesTheCustomerProtocolAndPackageAndTheLastTicketEndsWithIt) {
    RawPrinterListener cozinha, bar;
    configura(Cozinha, socket(cozinha.port()));
    configura(Bar, socket(bar.port()));
    // This first order is there to have the sale posted: the UPDATEs below reach only rows that
    // already exist.
    pedido(5, 120, 1);
    ciclo();
    sql(QStringLiteral("INSERT INTO vwClientes (ClienteID, ClienteNome, Telefones) VALUES ('77', "
                       "'ANA PAULA', '3333-4444')"));
    sql(QStringLiteral("INSERT INTO vwPacotes (PacoteID, PacoteNome) VALUES (3, 'RODIZIO')"));
    sql(QStringLiteral("UPDATE vwLancamentos SET ClienteID = '77' WHERE Atendimento = 5"));
    sql(QStringLiteral("UPDATE vwLancamentosVendas SET Protocolo = 'A-123', PacoteID = 3"));
    // Product 120 prints in the kitchen and 200 at the bar, so one order makes two tickets and the
    // bar's is the last.
    pedido(5, 120, 1);
    pedido(5, 200, 1);
    ciclo();

    ASSERT_EQ(recebidos(cozinha, 2).size(), 2);
    ASSERT_EQ(recebidos(bar, 1).size(), 1);
    // Both two-part lines are padded to 40 columns: 13 characters of name, 11 spaces and 16 of
    // date and time, then 13, 18 spaces and 9 of telephone. The hour is the fixture's manual
    // clock, 21/12/2026 plus half a day, which is noon.
    const QByteArray cabecalho = "JOAO DA SILVA           21/12/2026 12:00\r\n"
                                 "CL: ANA PAULA" +
                                 QByteArray(18, ' ') + "3333-4444\r\nPR: A-123\r\nRODIZIO\r\n" +
                                 tracos() + "\r\n";
    EXPECT_TRUE(cozinha.documents()[1].contains(cabecalho));
    EXPECT_TRUE(bar.documents()[0].contains(cabecalho));
    // The package closes only the order's last ticket.
    EXPECT_FALSE(cozinha.documents()[1].contains("\r\nRODIZIO\r\n=== Quirel"));
    EXPECT_TRUE(bar.documents()[0].contains(tracos() + "\r\nRODIZIO\r\n=== Quirel"));
}

// The changes to the order pile up from one reprint to the next, so the order of the three steps
// matters: the last ticket shows the item marks and the voided order together.
TEST_F(TicketTest, CancelledAndLeftOutItemsCarryTheirMarks) {
    RawPrinterListener cozinha;
    configura(Cozinha, socket(cozinha.port()));
    pedido(5, 120, 1);
    pedido(5, 110, 1);
    ciclo();
    ASSERT_EQ(recebidos(cozinha, 1).size(), 1);
    const qint64 p = ultimoPedido();
    // The later UPDATEs append this filter, and item.arg(1) or item.arg(2) fills in the line: 1 is
    // the BATATA (product 120), 2 the PICANHA (110).
    const QString item = QStringLiteral(" WHERE (PedidoID = %1) AND (Item = %2)").arg(p);
    const QByteArray cancelado = "************** CANCELADO ***************";

    // Left out of the dish: indented, and printed with the item alone.
    sql(QStringLiteral("UPDATE vwPedidosProdutos SET Status = 8") + item.arg(1));
    // The third argument picks the line to print, here item 1 alone; the 0 used further down
    // prints the whole order.
    ImprimirPedidoProducao(Session(), true, 1, p);
    // A cancelled line.
    sql(QStringLiteral("UPDATE vwPedidosProdutos SET Fator = 0") + item.arg(2));
    ImprimirPedidoProducao(Session(), true, 2, p);
    // The whole order voided.
    sql(QStringLiteral("UPDATE vwPedidos SET Natureza = 0 WHERE PedidoID = %1").arg(p));
    ImprimirPedidoProducao(Session(), true, 0, p);

    // One ticket came from the import and three from the direct calls, so indexes 1, 2 and 3
    // follow the order of those calls.
    const QList<QByteArray> tickets = recebidos(cozinha, 4);
    ASSERT_EQ(tickets.size(), 4);
    EXPECT_TRUE(tickets[1].contains("\r\n    *> SEM 120 - BATATA\r\n      1 UN\r\n"));
    EXPECT_FALSE(tickets[1].contains("PICANHA"));
    EXPECT_FALSE(tickets[1].contains("CANCELADO"));

    EXPECT_TRUE(tickets[2].contains("\r\n*CANCELADO >> 110 - PICANHA\r\n  1,000 KG\r\n" + tracos() +
                                    "\r\n" + cancelado + "\r\n"));
    EXPECT_FALSE(tickets[2].contains("BATATA"));

    EXPECT_TRUE(tickets[3].startsWith("**********> PEDIDO CANCELADO <**********\r\n"));
    // Item 1 keeps the indentation of a left-out item, but the voided order replaces its SEM mark
    // with the cancelled one.
    EXPECT_TRUE(tickets[3].contains("\r\n    *CANCELADO >> 120 - BATATA\r\n      1 UN\r\n" +
                                    tracos() + "\r\n" + cancelado + "\r\n"));
    EXPECT_TRUE(tickets[3].contains("\r\n*CANCELADO >> 110 - PICANHA\r\n"));
    // One closing bar for each of the two items.
    EXPECT_EQ(tickets[3].count(cancelado), 2);
    EXPECT_TRUE(impresso(p));
}

TEST_F(TicketTest, EachItemHasItsBarCodeUnlessItComesFromAnotherProduct) {
    RawPrinterListener cozinha;
    // A model with EAN-13 bar codes.
    configura(Cozinha, socket(cozinha.port(), QStringLiteral("DRIVER=TECHPRIMA")));
    pedido(5, 120, 1);
    pedido(5, 110, 1);
    ciclo();
    const qint64 p = ultimoPedido();
    sql(QStringLiteral("UPDATE vwPedidosProdutos SET ProdutoOrigemID = 110 WHERE (PedidoID = %1) "
                       "AND (Item = 2)")
            .arg(p));
    // Printing the same order again gives a second ticket to compare with the first, the origin of
    // item 2 being the only change.
    ImprimirPedidoProducao(Session(), true, 0, p);

    const QList<QByteArray> tickets = recebidos(cozinha, 2);
    ASSERT_EQ(tickets.size(), 2);
    const QByteArray codigo = hex("1D4800 1D6850 1D7702 1D6B43 0D");
    EXPECT_EQ(tickets[0].count(codigo), 2);
    // The digits end in the item number, 001 and 002, which tells which item lost its code in the
    // second ticket.
    EXPECT_TRUE(tickets[0].contains(codigo + "0000000001001"));
    EXPECT_TRUE(tickets[0].contains(codigo + "0000000001002"));
    EXPECT_EQ(tickets[1].count(codigo), 1);
    EXPECT_TRUE(tickets[1].contains(codigo + "0000000001001"));
}

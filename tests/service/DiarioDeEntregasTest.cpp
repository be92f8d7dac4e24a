// The deliveries the import notes in this computer's journal: they outlive the program, reach
// the database together, and a ticket noted is never printed again.
#include "tests/service/TicketFixture.h"

#include "printing/DiarioDeEntregas.h"

#include <QFile>

namespace {

class DiarioDeEntregasTest : public TicketTest {
protected:
    void SetUp() override {
        TicketTest::SetUp();
        // The orders are this computer's: the restart step sends again only those.
        sql(QStringLiteral("INSERT INTO vwConexoes (ComputadorID) VALUES (%1)")
                .arg(SessionInfo().ComputerID));
        SessionInfo().ConnectionID = int(LastIdentity());
        configura(Cozinha, socket(cozinha.port()));
        configura(Bar, socket(bar.port()));
        // One order, a ticket for the kitchen and one for the bar, delivered.
        pedido(5, 120, 1);
        pedido(5, 200, 1);
        ciclo();
        ASSERT_EQ(recebidos(cozinha, 1).size(), 1);
        ASSERT_EQ(recebidos(bar, 1).size(), 1);
        pedidoID = ultimoPedido();
        ticketDaCozinha = ticket(Cozinha);
        ticketDoBar = ticket(Bar);
    }
    qint64 ticket(qint16 impressora) const {
        return LookupValue(QStringLiteral("SELECT TicketID FROM vwTickets WHERE PedidoID = %1 "
                                          "AND ImpressoraID = %2")
                               .arg(pedidoID)
                               .arg(impressora))
            .toLongLong();
    }
    // When the ticket is recorded as delivered (zero while owed).
    static TDateTime entregue(qint64 ticketID) {
        TStatement s(Session(), QStringLiteral("SELECT Entregue FROM vwTickets WHERE TicketID = "
                                               ":T"));
        s.execute({ticketID});
        return s.result().field(0).asDateTime();
    }
    // The order as a program killed after posting it leaves it: its tickets owed.
    static void comoSeMorto() {
        sql(QStringLiteral("UPDATE vwTickets SET Entregue = NULL"));
        sql(QStringLiteral("UPDATE vwPedidos SET Status = Status & ~512"));
    }
    static QByteArray conteudo(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void escreve(const QString& caminho, const QByteArray& bytes, bool acrescenta) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(acrescenta ? QIODevice::Append : QIODevice::WriteOnly));
        f.write(bytes);
    }

    RawPrinterListener cozinha, bar;
    qint64 pedidoID = 0, ticketDaCozinha = 0, ticketDoBar = 0;
};

} // namespace

TEST_F(DiarioDeEntregasTest, TheImportRecordsEachDeliveryAtTheMomentThePrinterTookIt) {
    EXPECT_TRUE(impresso(pedidoID));
    EXPECT_EQ(entregue(ticketDaCozinha), clock.now());
    EXPECT_EQ(entregue(ticketDoBar), clock.now());
    // Nothing is left noted once the cycle is over.
    EXPECT_FALSE(QFile::exists(TDiarioDeEntregas(Session()).Caminho()));
}

TEST_F(DiarioDeEntregasTest, WhatAKilledProgramNotedIsRecordedAtStartAndNotPrintedAgain) {
    // The program dies after the kitchen took its ticket and before the bar took its own:
    // the kitchen's delivery is only noted, and the end of a note was lost with it.
    comoSeMorto();
    const TDateTime quando = clock.now();
    QString caminho;
    {
        TDiarioDeEntregas diario(Session());
        ASSERT_TRUE(diario.Anotar(pedidoID, ticketDaCozinha));
        caminho = diario.Caminho();
    }
    escreve(caminho, QByteArray("QTE1\x01\x02\x03", 7), true);

    clock.advanceMs(60000);
    restart();
    ReenviarTicketsDevidos();
    const QList<QByteArray> noBar = recebidos(bar, 2);
    ASSERT_EQ(noBar.size(), 2);
    EXPECT_TRUE(noBar[1].contains("REIMPRESSAO"));
    pumpEvents(200);
    EXPECT_EQ(cozinha.documents().size(), 1);
    EXPECT_EQ(entregue(ticketDaCozinha), quando);
    EXPECT_EQ(entregue(ticketDoBar), clock.now());
    EXPECT_TRUE(impresso(pedidoID));
    EXPECT_FALSE(QFile::exists(caminho));
}

TEST_F(DiarioDeEntregasTest,
       AnOrderIsPrintedOnceItsLastTicketIsRecordedAndARecordStaysAsFirstMade) {
    comoSeMorto();
    TDiarioDeEntregas diario(Session());
    ASSERT_TRUE(diario.Anotar(pedidoID, ticketDaCozinha));
    diario.Assentar();
    EXPECT_EQ(entregue(ticketDaCozinha), clock.now());
    EXPECT_TRUE(entregue(ticketDoBar).isZero());
    EXPECT_FALSE(impresso(pedidoID));

    const TDateTime quando = clock.now();
    ASSERT_TRUE(diario.Anotar(pedidoID, ticketDoBar));
    const QByteArray notas = conteudo(diario.Caminho());
    diario.Assentar();
    EXPECT_TRUE(impresso(pedidoID));
    EXPECT_FALSE(QFile::exists(diario.Caminho()));

    // Killed between the commit and the removal of the file, the program records the same
    // notes again at its next start: nothing changes.
    escreve(diario.Caminho(), notas, false);
    clock.advanceMs(5000);
    TDiarioDeEntregas(Session()).Assentar();
    EXPECT_EQ(entregue(ticketDoBar), quando);
    EXPECT_FALSE(QFile::exists(diario.Caminho()));
}

TEST_F(DiarioDeEntregasTest, WithoutAPlaceForTheJournalEachDeliveryGoesToTheDatabaseAtOnce) {
    QTemporaryDir pasta;
    escreve(pasta.filePath(QStringLiteral("arquivo")), "x", false);
    const bool havia = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray antes = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(pasta.filePath(QStringLiteral("arquivo/dados"))));
    EXPECT_FALSE(TDiarioDeEntregas(Session()).Anotar(pedidoID, ticketDaCozinha));

    clock.advanceMs(1000);
    pedido(6, 120, 1);
    pedido(6, 200, 1);
    ciclo();
    if (havia)
        qputenv("XDG_DATA_HOME", antes);
    else
        qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(recebidos(cozinha, 2).size(), 2);
    ASSERT_EQ(recebidos(bar, 2).size(), 2);
    pedidoID = ultimoPedido();
    EXPECT_TRUE(impresso(pedidoID));
    EXPECT_EQ(entregue(ticket(Cozinha)), clock.now());
    EXPECT_EQ(entregue(ticket(Bar)), clock.now());
}

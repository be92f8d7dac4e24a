// The real program printing on loopback printers that misbehave: a ticket counts only once
// its printer has taken it, every ticket arrives once (a copy sent again says it is one),
// and a printer that comes back gets its tickets at once.
#include "tests/printing/PrintingTestSupport.h"
#include "tests/service/ProgramFixture.h"

#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <map>

namespace {

// The order number of a ticket ("00.001") and whether it says it is a reprint.
struct Copia {
    QString pedido;
    bool reimpressao = false;
};

Copia copia(const QByteArray& ticket) {
    static const QRegularExpression numero(QStringLiteral("(\\d\\d\\.\\d\\d\\d)\\r\\n"));
    const QString text = QString::fromLatin1(ticket);
    return {numero.match(text).captured(1), ticket.contains("REIMPRESSAO")};
}

// The copies a printer received of each order: first the plain ones, then the reprints.
std::map<QString, std::pair<int, int>> copias(const RawPrinterListener& printer) {
    std::map<QString, std::pair<int, int>> porPedido;
    for (const QByteArray& ticket : printer.documents()) {
        const Copia c = copia(ticket);
        (c.reimpressao ? porPedido[c.pedido].second : porPedido[c.pedido].first) += 1;
    }
    return porPedido;
}

class TicketProgramTest : public RealProgramTest {
protected:
    static constexpr int Cozinha = 1;
    static constexpr int Bar = 2;

    void SetUp() override {
        RealProgramTest::SetUp();
        cozinha = std::make_unique<RawPrinterListener>();
        bar = std::make_unique<RawPrinterListener>();
        configura(Cozinha, cozinha->port());
        configura(Bar, bar->port());
    }
    void configura(int impressora, quint16 porta) {
        auto db = openDatabase();
        ExecuteSQL(*db, QStringLiteral("UPDATE vwImpressoras SET Configuracao = "
                                       "'socket://127.0.0.1:%1;COLUNAS=40;WAIT=1' WHERE "
                                       "ImpressoraID = %2")
                            .arg(porta)
                            .arg(impressora));
    }
    // Every order printed, nothing kept, every ticket recorded as delivered.
    void everythingDelivered() {
        auto db = openDatabase();
        EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos WHERE (Status & "
                                            "512) = 0")),
                  0);
        EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwImpressoesPendentes")), 0);
        EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwTickets WHERE Entregue IS "
                                            "NULL")),
                  0);
    }

    std::unique_ptr<RawPrinterListener> cozinha, bar;
};

struct Defeito {
    const char* nome;
    PrinterBehaviour comportamento;
};

class ImpressoraComDefeito : public TicketProgramTest,
                             public ::testing::WithParamInterface<Defeito> {};

} // namespace

TEST_P(ImpressoraComDefeito, EveryTicketArrivesOnceAfterwardsAndSaysSoWhenSentAgain) {
    cozinha->setBehaviour(GetParam().comportamento);
    auto service = launch(Log::Read);
    QString sql = QStringLiteral("BEGIN;\n");
    for (int mesa = 1; mesa <= 3; ++mesa)
        sql += QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, "
                              "Vendedor) VALUES (%1, 1, 120, 1, 1), (%1, 1, 200, 1, 1);\n")
                   .arg(mesa);
    shell(sql + QStringLiteral("COMMIT;\n"));

    // The kitchen did not take the first ticket: it is kept, the others wait behind it.
    QString log;
    ASSERT_TRUE(logs(*service, log, QStringLiteral("Impressora COZINHA sem imprimir")))
        << log.toStdString();
    EXPECT_TRUE(bar->waitFor(3, 15000));

    // Mended, the kitchen gets every ticket once, each one sent again saying so.
    cozinha->setBehaviour({});
    EXPECT_TRUE(cozinha->waitFor(3, 30000));
    stopWithin2s(*service);
    const auto naCozinha = copias(*cozinha);
    const std::map<QString, std::pair<int, int>> umaReimpressaoDeCada{
        {QStringLiteral("00.001"), {0, 1}},
        {QStringLiteral("00.002"), {0, 1}},
        {QStringLiteral("00.003"), {0, 1}}};
    EXPECT_EQ(naCozinha, umaReimpressaoDeCada);
    const std::map<QString, std::pair<int, int>> umaDeCada{{QStringLiteral("00.001"), {1, 0}},
                                                           {QStringLiteral("00.002"), {1, 0}},
                                                           {QStringLiteral("00.003"), {1, 0}}};
    EXPECT_EQ(copias(*bar), umaDeCada);
    everythingDelivered();
}

INSTANTIATE_TEST_SUITE_P(
    Defeitos, ImpressoraComDefeito,
    ::testing::Values(Defeito{"para_de_ler_e_depois_reinicia", {0, false, 3000, 0}},
                      Defeito{"fecha_depois_de_100_bytes", {100, true, 0, 0}}),
    [](const ::testing::TestParamInfo<Defeito>& info) { return std::string(info.param.nome); });

// The program is killed between one ticket of an order and the next: at the restart only
// the tickets not recorded as delivered go again, each as a reprint; no printer gets a plain
// copy twice.
TEST_F(TicketProgramTest, AKillBetweenTwoTicketsResendsOnlyTheOnesNotDelivered) {
    std::atomic<qint64> alvo{0};
    const auto matar = [&alvo] {
        if (const qint64 pid = alvo.exchange(0)) ::kill(pid_t(pid), SIGKILL);
    };
    const struct {
        const char* quando;
        bool naCozinha; // else when the bar is reached
        std::pair<int, int> cozinha, bar;
    } cases[] = {
        // The kitchen took its ticket and it was recorded; the bar's connection never got
        // the ticket.
        {"ao chegar ao bar", false, {1, 0}, {0, 1}},
        // The kitchen took every byte, and the program died before the kitchen closed.
        {"com a cozinha ainda conectada", true, {1, 1}, {0, 1}},
    };
    int mesa = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quando);
        ++mesa;
        cozinha->clear();
        bar->clear();
        if (c.naCozinha) {
            cozinha->onDocument([&](const QByteArray&) { matar(); });
        } else {
            // That connection is cut and prints nothing; the next ones are taken.
            bar->setBehaviour({0, true, 0, 0});
            bar->onAccept([&] {
                matar();
                bar->setBehaviour({});
            });
        }
        auto service = launch();
        alvo = service->processId();
        writeOrder(mesa, 2);
        ASSERT_TRUE(service->waitForFinished(30000));
        EXPECT_EQ(service->exitStatus(), QProcess::CrashExit);
        cozinha->onDocument({});
        bar->onAccept({});

        service = launch();
        EXPECT_TRUE(bar->waitFor(1, 15000));
        EXPECT_TRUE(cozinha->waitFor(c.cozinha.first + c.cozinha.second, 15000));
        QThread::msleep(500);
        stopWithin2s(*service);
        const QString pedido = QStringLiteral("00.00%1").arg(mesa);
        const std::map<QString, std::pair<int, int>> naCozinha{{pedido, c.cozinha}},
            noBar{{pedido, c.bar}};
        EXPECT_EQ(copias(*cozinha), naCozinha);
        EXPECT_EQ(copias(*bar), noBar);
    }
    everythingDelivered();
}

// A printer that could not be reached is asked again every few seconds; back, it gets its
// kept tickets at once, however long its pause had grown.
TEST_F(TicketProgramTest, APrinterBackAfterFailuresGetsItsTicketsWithinSeconds) {
    quint16 porta = 0;
    {
        RawPrinterListener fechada;
        porta = fechada.port();
    }
    configura(Cozinha, porta);
    auto service = launch(Log::Read);
    writeOrder(1, 1);
    QString log;
    ASSERT_TRUE(
        logs(*service, log, QStringLiteral("COZINHA sem imprimir (2ª falha seguida)"), 30000))
        << log.toStdString();

    RawPrinterListener volta(porta);
    ASSERT_TRUE(volta.listening());
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(volta.waitFor(1, 20000));
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_TRUE(copia(volta.documents()[0]).reimpressao);
    stopWithin2s(*service);
    everythingDelivered();
}

// The orders a restart prints again are those whose tickets the import owes: never a
// stay-time charge, which is posted without tickets.
TEST_F(TicketProgramTest, ARestartPrintsNoStayTimeCharge) {
    auto service = launch();
    writeOrder(1, 1);
    ASSERT_TRUE(cozinha->waitFor(1, 15000));
    stopWithin2s(*service);
    auto db = openDatabase();
    // A charge as the stay-time job writes it: an order of the older table, not printed, of
    // this computer's session, whose product prints in the kitchen.
    ExecuteSQL(*db, QStringLiteral("UPDATE vwProdutos SET ImpressoraID = 1 WHERE ProdutoID = "
                                   "900"));
    ExecuteSQL(*db,
               QStringLiteral("INSERT INTO Pedidos (Código, Lançamento, Natureza, Status, Unidade, "
                              "DataDaRequisição, Conexão) SELECT 10001, LancamentoID, -1, 0, 1, "
                              "Inclusao, ConexaoID FROM vwPedidos"));
    ExecuteSQL(*db, QStringLiteral("INSERT INTO Pedidos_Produtos (Pedido, Item, ECFItem, SubItem, "
                                   "Status, Produto, QDE, Fator, Setor) VALUES (10001, 1, 0, 0, "
                                   "0, 900, 2, 1, 1)"));

    service = launch();
    QThread::msleep(4000);
    stopWithin2s(*service);
    EXPECT_EQ(cozinha->documents().size(), 1);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT Status FROM vwPedidos WHERE PedidoID = 10001")), 0);
}

// A printer back with thousands of kept tickets gets them a slice at a time between the
// import cycles: orders keep coming through meanwhile, and a stop is obeyed within two
// seconds.
TEST_F(TicketProgramTest, ThousandsOfKeptTicketsDrainWithoutHoldingTheImport) {
    constexpr int Guardados = 3000;
    shell(QStringLiteral(
              "BEGIN;\n"
              "INSERT INTO vwLancamentos (LancamentoID, Tipo, Atendimento, UnidadeID, "
              "HistoricoID) VALUES (20000, 17, 9, 1, '10101');\n"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
              "INSERT INTO vwPedidos (PedidoID, LancamentoID, Natureza, UnidadeID) SELECT "
              "50000 + i, 20000, -1, 1 FROM n;\n"
              "INSERT INTO vwImpressoesPendentes (PedidoID, ImpressoraID, ImpressoraNome, "
              "Configuracao, Titulo, Copias, Documento, Tentativas, ProximaTentativa) SELECT "
              "PedidoID, 1, 'COZINHA', 'socket://127.0.0.1:%2;COLUNAS=40;WAIT=1', 'Produção', 1, "
              "CAST('ticket ' || PedidoID || char(13, 10) AS BLOB), 3, '2026-01-01 00:00:00.000' "
              "FROM vwPedidos;\n"
              "COMMIT;\n")
              .arg(Guardados)
              .arg(cozinha->port()));
    // A kitchen that takes a few milliseconds per ticket: draining them all lasts seconds.
    cozinha->setBehaviour({-1, false, 0, 1});
    auto service = launch(Log::File);
    ASSERT_TRUE(cozinha->waitFor(50, 20000));

    // An order comes while most of them are still waiting: it is posted and printed without
    // waiting for the rest.
    auto db = openDatabase();
    shell(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor) "
                         "VALUES (5, 1, 200, 1, 1);\n"));
    ASSERT_TRUE(bar->waitFor(1, 20000));
    EXPECT_GT(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwImpressoesPendentes")), 0)
        << "the kept tickets were all sent before the order came through";
    stopWithin2s(*service);
    // What was sent is no longer kept, and went once; the one ticket the stop may have cut
    // while the printer was acknowledging it stays kept, to go again as a reprint.
    const QList<QByteArray> enviados = cozinha->documents();
    const int guardados = value(*db, QStringLiteral("SELECT COUNT(*) FROM vwImpressoesPendentes"));
    EXPECT_GE(guardados, Guardados - enviados.size());
    EXPECT_LE(guardados, Guardados - enviados.size() + 1);
    EXPECT_EQ(QSet<QByteArray>(enviados.begin(), enviados.end()).size(), enviados.size());
}

// A printer moved to another address in the database prints the next order there, without a
// restart of the service.
TEST_F(TicketProgramTest, APrinterChangedInTheDatabaseTakesEffectAtTheNextCycle) {
    auto service = launch();
    writeOrder(1, 1);
    ASSERT_TRUE(cozinha->waitFor(1, 20000));

    RawPrinterListener nova;
    configura(Cozinha, nova.port());
    writeOrder(2, 1);
    ASSERT_TRUE(nova.waitFor(1, 20000));
    EXPECT_FALSE(copia(nova.documents()[0]).reimpressao);
    EXPECT_EQ(cozinha->documents().size(), 1);
    stopWithin2s(*service);
    everythingDelivered();
}

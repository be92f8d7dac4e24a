// Every ticket reaches its printer exactly once: what a printer does not take is kept and
// sent again later, as a reprint, through printer failures and restarts.
#include "tests/service/TicketFixture.h"

#include <QElapsedTimer>

#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A printer on loopback that never answers: its queue of connections is full, so a new
// connection is never accepted and the caller waits for its time-out.
class SemResposta {
public:
    SemResposta() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), size);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr*>(&a), size);
    }
    ~SemResposta() {
        ::close(m_filler);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

TDateTime depois(TDateTime t, qint64 ms) {
    return TDateTime::fromTotalMs(t.totalMs() + ms);
}

} // namespace

class TicketDeliveryTest : public TicketTest {};

TEST_F(TicketDeliveryTest, ARefusedTicketWaitsForItsPrinterAndIsPrintedOnceAsAReprint) {
    const quint16 porta = portaFechada();
    RawPrinterListener bar;
    configura(Cozinha, socket(porta));
    configura(Bar, socket(bar.port()));
    pedido(5, 120, 1);
    pedido(5, 200, 1);
    ciclo();
    const qint64 primeiro = ultimoPedido();

    // The bar's ticket went out at once; the kitchen's is kept and the order is not printed.
    ASSERT_EQ(recebidos(bar, 1).size(), 1);
    EXPECT_FALSE(bar.documents()[0].contains("REIMPRESSAO"));
    EXPECT_FALSE(impresso(primeiro));
    std::vector<TImpressaoPendente> pendentes = ImpressoesPendentes();
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].PedidoID, primeiro);
    EXPECT_EQ(pendentes[0].ImpressoraID, Cozinha);
    EXPECT_EQ(pendentes[0].ImpressoraNome, QStringLiteral("COZINHA"));
    EXPECT_EQ(pendentes[0].Titulo, QStringLiteral("Produção: MS: 05 (10.000) Pedido: 00.001 Setor: "
                                                  "COZINHA Impressora: COZINHA (reimpressão)"));
    EXPECT_EQ(pendentes[0].Copias, 1);
    EXPECT_EQ(pendentes[0].Tentativas, 1);
    EXPECT_EQ(pendentes[0].UltimoErro,
              QStringLiteral("A impressora em 127.0.0.1:%1 não está disponível: conexão recusada.")
                  .arg(porta));
    EXPECT_EQ(pendentes[0].ProximaTentativa, depois(clock.now(), 10000));

    // During the pause a new ticket for the printer waits behind the first, untried.
    pedido(6, 120, 1);
    ciclo();
    const qint64 segundo = ultimoPedido();
    pendentes = ImpressoesPendentes();
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[1].PedidoID, segundo);
    EXPECT_EQ(pendentes[1].Tentativas, 0);
    EXPECT_EQ(pendentes[1].ProximaTentativa, pendentes[0].ProximaTentativa);

    // After the pause the printer is tried once more; it still refuses and the pause doubles.
    clock.advanceMs(10000);
    ciclo();
    pendentes = ImpressoesPendentes();
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[0].Tentativas, 2);
    EXPECT_EQ(pendentes[1].Tentativas, 0);
    EXPECT_EQ(pendentes[0].ProximaTentativa, depois(clock.now(), 20000));
    EXPECT_EQ(pendentes[1].ProximaTentativa, pendentes[0].ProximaTentativa);

    // The program restarts and the printer comes back: probed on the next cycle, it answers,
    // and its kept tickets go at once, as reprints, though their pause is not over.
    restart();
    RawPrinterListener cozinha(porta);
    ASSERT_TRUE(cozinha.listening());
    ciclo();
    QList<QByteArray> tickets = recebidos(cozinha, 2);
    ASSERT_EQ(tickets.size(), 2);
    const QByteArray reimpressao =
        QByteArray(40, '-') + "\r\n************* REIMPRESSAO **************\r\n";
    EXPECT_TRUE(tickets[0].startsWith(reimpressao));
    EXPECT_TRUE(tickets[0].contains("MS: 05 (10.000)                   00.001\r\n"));
    EXPECT_TRUE(tickets[1].startsWith(reimpressao));
    EXPECT_TRUE(tickets[1].contains("00.002\r\n"));

    // A new order's ticket is a first print.
    pedido(7, 120, 1);
    ciclo();
    const qint64 terceiro = ultimoPedido();
    tickets = recebidos(cozinha, 3);
    ASSERT_EQ(tickets.size(), 3);
    EXPECT_FALSE(tickets[2].contains("REIMPRESSAO"));
    EXPECT_TRUE(tickets[2].contains("00.003\r\n"));
    for (const qint64 p : {primeiro, segundo, terceiro})
        EXPECT_TRUE(impresso(p)) << p;
    EXPECT_TRUE(ImpressoesPendentes().empty());

    // Nothing goes out again: not on later cycles, not after another restart.
    clock.advanceMs(600000);
    ciclo();
    restart();
    ciclo();
    pumpEvents(200);
    EXPECT_EQ(cozinha.documents().size(), 3);
    EXPECT_EQ(bar.documents().size(), 1);
}

TEST_F(TicketDeliveryTest, ADeadPrinterCostsOneShortWaitAndHoldsUpNoOtherPrinter) {
    SemResposta morta;
    RawPrinterListener bar;
    configura(Cozinha, socket(morta.port()));
    configura(Bar, socket(bar.port()));
    for (const qint64 mesa : {5, 6, 7}) {
        pedido(mesa, 120, 1);
        pedido(mesa, 200, 1);
    }
    QElapsedTimer relogio;
    relogio.start();
    ciclo();
    const qint64 espera = relogio.elapsed();

    // One time-out for the three orders, not three.
    EXPECT_GE(espera, 2500);
    EXPECT_LT(espera, 5000);
    EXPECT_EQ(recebidos(bar, 3).size(), 3);
    const std::vector<TImpressaoPendente> pendentes = ImpressoesPendentes();
    ASSERT_EQ(pendentes.size(), 3u);
    EXPECT_EQ(pendentes[0].Tentativas, 1);
    EXPECT_TRUE(pendentes[0].UltimoErro.contains(QStringLiteral("sem resposta")))
        << pendentes[0].UltimoErro.toStdString();
    EXPECT_EQ(pendentes[1].Tentativas, 0);
    EXPECT_EQ(pendentes[2].Tentativas, 0);
    EXPECT_FALSE(impresso(ultimoPedido()));
}

TEST_F(TicketDeliveryTest, APrinterWithoutAUsableDeviceKeepsItsTicketsUntilItIsMended) {
    // An address that gives no printer object, and a spooler queue that is not installed.
    configura(Cozinha, QStringLiteral("socket://:0;COLUNAS=40"));
    configura(Bar, QStringLiteral("$%quirel-fila-inexistente%;COLUNAS=40"));
    pedido(5, 120, 1);
    pedido(5, 200, 1);
    ciclo();
    const qint64 p = ultimoPedido();
    EXPECT_FALSE(impresso(p));
    const std::vector<TImpressaoPendente> pendentes = ImpressoesPendentes();
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[0].ImpressoraID, Cozinha);
    EXPECT_EQ(pendentes[0].UltimoErro,
              QStringLiteral("Desculpe, o endereço de impressora \"socket://:0\" não é válido."));
    EXPECT_EQ(pendentes[1].ImpressoraID, Bar);
    EXPECT_FALSE(pendentes[1].UltimoErro.isEmpty());

    // The operator gives both printers a device (with the same options) and restarts.
    RawPrinterListener cozinha, bar;
    configura(Cozinha, socket(cozinha.port()));
    configura(Bar, socket(bar.port()));
    restart();
    clock.advanceMs(10000);
    ciclo();
    ASSERT_EQ(recebidos(cozinha, 1).size(), 1);
    ASSERT_EQ(recebidos(bar, 1).size(), 1);
    EXPECT_TRUE(cozinha.documents()[0].contains("REIMPRESSAO"));
    EXPECT_TRUE(cozinha.documents()[0].contains("120 - BATATA\r\n  1 UN\r\n"));
    EXPECT_TRUE(bar.documents()[0].contains("REIMPRESSAO"));
    EXPECT_TRUE(bar.documents()[0].contains("200 - REFRIGERANTE\r\n  1 UN\r\n"));
    EXPECT_TRUE(impresso(p));
}

TEST_F(TicketDeliveryTest, TheCopiesStillOwedGoWhenThePrinterIsBack) {
    const quint16 porta = portaFechada();
    configura(Cozinha, socket(porta, QStringLiteral("COLUNAS=40;CÓPIAS=2")));
    pedido(5, 120, 1);
    ciclo();
    ASSERT_EQ(ImpressoesPendentes().size(), 1u);
    EXPECT_EQ(ImpressoesPendentes()[0].Copias, 2);

    RawPrinterListener cozinha(porta);
    clock.advanceMs(10000);
    ciclo();
    const QList<QByteArray> tickets = recebidos(cozinha, 2);
    ASSERT_EQ(tickets.size(), 2);
    EXPECT_EQ(tickets[0], tickets[1]);
    EXPECT_TRUE(impresso(ultimoPedido()));
}

namespace {

// What the program logs (its standard error) while it lives.
class LogCapturado {
public:
    LogCapturado() {
        std::fflush(stderr);
        m_saved = ::dup(2);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), 2);
    }
    ~LogCapturado() {
        restore();
        std::fclose(m_file);
    }
    QString text() {
        restore();
        std::rewind(m_file);
        QByteArray all;
        char buffer[4096];
        while (const size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            all.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(all);
    }

private:
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

} // namespace

// The line that says a printer is not printing counts what waits for it and names at most ten
// orders, however many there are.
TEST_F(TicketDeliveryTest, ThePrinterWaitingLineCountsAndNamesAtMostTenOrders) {
    configura(Cozinha, socket(portaFechada()));
    configura(Bar, QString());
    for (int mesa = 1; mesa <= 6; ++mesa)
        for (int tipo : {1, 2})
            ExecuteWithParams(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, "
                                             "Produto, Qde, Vendedor) VALUES (:A, :T, 120, 1, "
                                             "1)"),
                              QVariantList{mesa, tipo});
    ciclo();
    ASSERT_EQ(ImpressoesPendentes().size(), 12u);
    clock.advanceMs(10000);
    LogCapturado log;
    ciclo();
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Aguardando: 12 tickets de 12 pedidos (1, 2, 3, 4, "
                                             "5, 6, 7, 8, 9, 10 e outros).")))
        << text.toStdString();
}

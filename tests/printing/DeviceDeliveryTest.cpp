// Delivery to printers on the network and to device files: what arrives, what a printer
// that is away costs, and sending stored bytes again.
#include "printing/TextPrinter.h"
#include "tests/printing/PrintingTestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Printers built from a configuration string, a device followed by options after semicolons, send
// bytes through Deliver or Eject2, and the tests compare them with what arrived. Network cases
// talk to a RawPrinterListener or a bare QTcpServer on loopback; device cases use a plain file or
// a FIFO in a temporary directory. The failure cases tell a printer that could not be reached
// (PrinterUnavailable) from one that was reached but did not take the data. The listener works on
// its own thread, so a test calls waitFor before it reads documents().
QString socketDevice(quint16 port, const QString& options = QString()) {
    return QStringLiteral("socket://127.0.0.1:%1").arg(port) +
           (options.isEmpty() ? QString() : QLatin1Char(';') + options);
}

// Port 0 lets the system pick a free port. The server closes as it goes out of scope, so the
// number handed back has no listener and a connection to it is refused.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

TEST(SocketPrinter, ReceivesTheDocumentAsComposed) {
    RawPrinterListener printer;
    ASSERT_TRUE(printer.listening());
    TTextPrinter* p = GetPrinter(socketDevice(printer.port(), QStringLiteral("DRIVER=EPSON_POS")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PrinterDriver(), pmEPSON_POS);
    p->NewLine(QStringLiteral("Mesa 5"));
    p->Expand(esDouble);
    p->NewLine(QStringLiteral("ação"));
    p->Eject2(QStringLiteral("Produção"));
    ASSERT_TRUE(printer.waitFor(1));
    // The style code comes before the break that ends "Mesa 5", because a row's break is written
    // late. Of the eleven breaks at the end, one closes "acao" and ten are the model's eject
    // lines; the cut code 1D5631 stands before the last of them.
    EXPECT_EQ(printer.documents()[0].toHex(' '),
              (hex("1B40") + "Mesa 5" + hex("1B2131 0D 0D0A") + "acao" +
               QByteArray("\r\n").repeated(10) + hex("1D5631 0D0A"))
                  .toHex(' '));
}

TEST(SocketPrinter, EachCopyIsAConnectionOfItsOwn) {
    RawPrinterListener printer;
    TTextPrinter p(socketDevice(printer.port(), QStringLiteral("CÓPIAS=15")));
    p.NewLine(QStringLiteral("via"));
    // Zero copies asks for the configured count, 15, which delivery limits to ten.
    p.Eject2(QStringLiteral("cópias"), 0, false);
    ASSERT_TRUE(printer.waitFor(10));
    // Ten documents already satisfy waitFor; the extra 100 ms gives an eleventh the time to arrive
    // and break the exact comparison below.
    pumpEvents(100);
    EXPECT_EQ(printer.documents(), QList<QByteArray>(10, "via\r\n"));
}

TEST(SocketPrinter, RefusedConnectionFailsAtOnceAndTheBytesGoLater) {
    const quint16 port = closedPort();
    TTextPrinter p(socketDevice(port));
    p.NewLine(QStringLiteral("pendente"));
    // FinishDocument returns the composed bytes without sending them, so the same document can go
    // through Deliver twice, first to the closed port and then to a listener.
    const QByteArray document = p.FinishDocument();
    ASSERT_FALSE(document.isEmpty());

    QElapsedTimer clock;
    clock.start();
    const TPrintDelivery failed = p.Deliver(document, QStringLiteral("t"), 3);
    EXPECT_LT(clock.elapsed(), 3500);
    EXPECT_FALSE(failed.Ok());
    EXPECT_TRUE(failed.PrinterUnavailable);
    // Copies keeps the number asked for even when none went out; Delivered counts those that did.
    EXPECT_EQ(failed.Copies, 3);
    EXPECT_EQ(failed.Delivered, 0);
    EXPECT_EQ(failed.Error,
              QStringLiteral("A impressora em 127.0.0.1:%1 não está disponível: conexão recusada.")
                  .arg(port));

    p.NewLine(QStringLiteral("outro"));
    // Deliver returns a failure as a result, while Eject2 throws it. Either way no document stays
    // open, so the next NewLine starts afresh.
    EXPECT_THROW(p.Eject2(QStringLiteral("t")), ERAWPrintErrorPrinterName);
    EXPECT_FALSE(p.Started());

    // The printer is back: the stored bytes are sent as they were.
    RawPrinterListener printer(port);
    // Another process may have taken the port meanwhile. The listener then holds no socket, and
    // the test stops here instead of misreading the delivery that follows.
    ASSERT_TRUE(printer.listening());
    const TPrintDelivery resent = p.Deliver(document, QStringLiteral("t"), 1);
    EXPECT_TRUE(resent.Ok()) << resent.Error.toStdString();
    EXPECT_EQ(resent.Delivered, 1);
    ASSERT_TRUE(printer.waitFor(1));
    EXPECT_EQ(printer.documents()[0], document);
}

TEST(SocketPrinter, APrinterThatStopsReadingCostsABoundedWait) {
    QTcpServer silent; // accepts in the kernel, never reads
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TTextPrinter p(socketDevice(silent.serverPort()));
    // 64 MiB is far more than the socket buffers of both ends hold, so sending must stall once
    // they are full.
    const QByteArray huge(64 * 1024 * 1024, 'x');
    QElapsedTimer clock;
    clock.start();
    const TPrintDelivery d = p.Deliver(huge, QStringLiteral("grande"));
    EXPECT_LT(clock.elapsed(), 7000);
    EXPECT_FALSE(d.Ok());
    // The connection was made, so the printer counts as reached, and the failure is one of time.
    EXPECT_FALSE(d.PrinterUnavailable);
    EXPECT_TRUE(d.Error.contains(QStringLiteral("não recebeu o documento a tempo")))
        << d.Error.toStdString();
}

// A document sits in our own socket buffer long before the printer has it: it counts as
// delivered only once the printer has taken every byte and closed the connection.
TEST(SocketPrinter, ADocumentIsDeliveredOnlyWhenThePrinterTookEveryByte) {
    // The initialisers follow the field order of PrinterBehaviour. The first printer reads 100 of
    // the 2000 bytes and closes; the second reads none and resets the connection after 300 ms.
    const struct {
        const char* what;
        PrinterBehaviour behaviour;
        const char* error;
    } cases[] = {
        {"lê 100 bytes e fecha", {100, true, 0, 0}, "não recebeu o documento"},
        {"para de ler e depois reinicia a conexão", {0, false, 300, 0}, "não recebeu o documento"},
    };
    // Small enough to fit the socket buffers whole, so writing succeeds even when nobody reads,
    // and only the end of the connection reveals the loss.
    const QByteArray document(2000, 'x');
    for (const auto& c : cases) {
        RawPrinterListener printer(0, c.behaviour);
        TTextPrinter p(socketDevice(printer.port(), QStringLiteral("WAIT=1")));
        QElapsedTimer clock;
        clock.start();
        const TPrintDelivery d = p.Deliver(document, QStringLiteral("t"));
        EXPECT_LT(clock.elapsed(), 2500) << c.what;
        EXPECT_FALSE(d.Ok()) << c.what;
        EXPECT_FALSE(d.PrinterUnavailable) << c.what;
        EXPECT_TRUE(d.Error.contains(QString::fromUtf8(c.error))) << d.Error.toStdString();

        // The printer mended, the same bytes go again and arrive whole, once.
        printer.setBehaviour({});
        EXPECT_TRUE(p.Deliver(document, QStringLiteral("t")).Ok()) << c.what;
        ASSERT_TRUE(printer.waitFor(1)) << c.what;
        // One document and not two: the listener discards what a cut connection had sent.
        EXPECT_EQ(printer.documents(), QList<QByteArray>{document}) << c.what;
    }
}

TEST(SocketPrinter, AddressMustNameAHost) {
    EXPECT_THROW(TTextPrinter(QStringLiteral("socket://;DRIVER=EPSON")), EError);
    QString error;
    // The constructor throws on a bad address, whereas GetPrinter returns null and leaves the
    // message in error.
    EXPECT_EQ(GetPrinter(QStringLiteral("socket://:9100"), nullptr, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Desculpe, o endereço de impressora \"socket://:9100\" não "
                                    "é válido."));
}

TEST(DeviceFilePrinter, AppendsEachDocument) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cozinha.PRN"));
    TTextPrinter p(path + QStringLiteral(";DRIVER=BEMATECH;CÓPIAS=2"));
    EXPECT_EQ(p.Device(), path);
    p.NewLine(QStringLiteral("Pão"));
    p.Eject2(QStringLiteral("um"), 0, false);
    // The start code, then the text in code page 850, this model's default, where ã is the byte
    // C6.
    const QByteArray one = hex("1B40") + "P" + hex("C6") + "o\r\n";
    EXPECT_EQ(readAll(path), one + one);
    // The explicit count of 1 overrides CÓPIAS=2, so the file grows from two documents to three.
    EXPECT_TRUE(p.Deliver(one, QStringLiteral("de novo"), 1).Ok());
    EXPECT_EQ(readAll(path), one + one + one);
}

TEST(DeviceFilePrinter, DevicesThatCannotBeOpened) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("porta"));
    // A plain blocking open of a FIFO for writing waits until a reader appears, so this case also
    // shows that delivery does not hang while opening the port.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("nao/existe.prn")), "não existe"},
        {QStringLiteral("/dev/quirel-teste-nao-existe"), "não existe"},
        {fifo, "o dispositivo não está pronto"}, // nobody reads the port
    };
    for (const auto& c : cases) {
        TTextPrinter p(c.path);
        const TPrintDelivery d = p.Deliver("x\r\n", QStringLiteral("t"));
        EXPECT_TRUE(d.PrinterUnavailable) << c.path.toStdString();
        EXPECT_EQ(d.Error, QStringLiteral("O dispositivo de impressão %1 não está disponível: %2.")
                               .arg(c.path, QString::fromUtf8(c.reason)));
    }
    // Cozinha.PRN above is created by its first delivery. A missing name under /dev must not be,
    // or an ordinary file there would swallow later documents.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/quirel-teste-nao-existe")));
}

TEST(DeviceFilePrinter, ADeviceThatStopsTakingDataCostsABoundedWait) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("porta"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The read end must be open before delivery, or the FIFO could not be opened as a ready
    // device. O_NONBLOCK lets this call return with no writer there yet. Nothing is read from it,
    // so the pipe fills and the 1 MiB write stalls.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TTextPrinter p(fifo);
    QElapsedTimer clock;
    clock.start();
    const TPrintDelivery d = p.Deliver(QByteArray(1024 * 1024, 'x'), QStringLiteral("t"));
    EXPECT_LT(clock.elapsed(), 7000);
    ::close(reader);
    EXPECT_FALSE(d.Ok());
    EXPECT_FALSE(d.PrinterUnavailable);
    EXPECT_TRUE(d.Error.startsWith(QStringLiteral("O dispositivo de impressão %1 falhou: o "
                                                  "dispositivo não recebeu os dados a tempo")
                                       .arg(fifo)))
        << d.Error.toStdString();
}

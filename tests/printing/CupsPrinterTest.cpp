// Printing through a real spooler queue: a raw CUPS queue whose device is a listener of this
// test on loopback. scripts/cups-test-setup.sh installs and starts cupsd; without it these
// tests are skipped.
#include "platform/UserInterface.h"
#include "printing/PaginaDeTeste.h"
#include "printing/TextPrinter.h"
#include "tests/printing/PrintingTestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// ok stays false unless the program ended normally with exit code 0; output is then what it
// printed, or a note that it did not finish.
struct Command {
    bool ok = false;
    QString output;
};

// Blocks for up to 20 seconds. A program that cannot be started also ends in the "não terminou"
// result, so a station without lpstat skips the tests instead of failing them.
Command run(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The C locale keeps the messages in English, which the search for "scheduler is running"
    // needs.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    // Error messages come out with the normal output, so the skip reasons can quote them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        // The killed process must have ended before its QProcess is destroyed.
        process.waitForFinished();
        return {false, QStringLiteral("%1 não terminou").arg(program)};
    }
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromLocal8Bit(process.readAll()).trimmed()};
}

// Delimited, so that no queue of another test process running at the same time matches.
QString uniqueTag() {
    // Process 123 gives "_123_", which "_1234_" does not contain; the bare number would match
    // both.
    return QStringLiteral("_%1_").arg(QCoreApplication::applicationPid());
}

} // namespace

// One listener and one queue serve the whole suite, so a test that changes the queue must put it
// back.
class CupsQueue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const Command status = run(QStringLiteral("lpstat"), {QStringLiteral("-r")});
        if (!status.output.contains(QLatin1String("scheduler is running"))) {
            skipReason = QStringLiteral("o cupsd não está em execução (scripts/cups-test-setup.sh "
                                        "o instala e inicia): ") +
                         status.output;
            return;
        }
        // The listener comes first, because the queue's device address needs its port.
        listener = new RawPrinterListener;
        const Command added = addQueue(queue());
        if (!added.ok) skipReason = QStringLiteral("lpadmin falhou: ") + added.output;
    }
    static void TearDownTestSuite() {
        // The listener is null when cupsd was not running; then no queue was added and there is
        // none to remove.
        if (listener) run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue()});
        delete listener;
        listener = nullptr;
    }
    void SetUp() override {
        // The skip must come before the listener is touched, which may be null here.
        if (!skipReason.isEmpty()) GTEST_SKIP() << skipReason.toStdString();
        listener->clear();
    }

    static QString queue() { return QStringLiteral("QuirelTeste") + uniqueTag(); }
    static Command addQueue(const QString& name) {
        // "-E" after "-p" enables the queue and lets it accept jobs; the raw model passes the data
        // unfiltered, so the tests can compare exact bytes.
        return run(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("socket://127.0.0.1:%1").arg(listener->port()),
                    QStringLiteral("-m"), QStringLiteral("raw")});
    }

    // Empty means that the tests can run. Static, like the listener, because each test gets a new
    // fixture object.
    static inline QString skipReason;
    static inline RawPrinterListener* listener = nullptr;
};

TEST_F(CupsQueue, ANamedQueueWithTheModelsOptions) {
    // The name in lower case must still find the queue, and Device() then gives its real spelling.
    TTextPrinter* p = GetPrinter(queue().toLower() + QStringLiteral(";DRIVER=BEMATECH;COLUNAS=40"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Device(), queue());
    EXPECT_FALSE(p->IsSubstitute());
    EXPECT_EQ(p->PrinterDriver(), pmBEMATECH);
    EXPECT_EQ(p->Columns(), 40);
    // No code page was asked for: 850 comes with the BEMATECH driver.
    EXPECT_EQ(p->CodePage(), 850);
    // Configured once in the run, the printer sounds its bell.
    ASSERT_TRUE(listener->waitFor(1, 20000));
    EXPECT_EQ(listener->documents()[0], hex("07"));

    p->NewLine(QStringLiteral("ação"));
    p->SingleSep();
    p->Eject2(QStringLiteral("Cozinha"));
    ASSERT_TRUE(listener->waitFor(2, 20000));
    // "ação" is 61 87 C6 6F in code page 850. The 40 dashes follow the COLUNAS option, and ten
    // line ends come after them, the first closing the separator's own line. Hex text keeps a
    // failed comparison readable.
    EXPECT_EQ(listener->documents()[1].toHex(' '),
              (hex("1B40 61 87 C6 6F 0D0A") + QByteArray(40, '-') + QByteArray("\r\n").repeated(9) +
               "\r\n")
                  .toHex(' '));
}

TEST_F(CupsQueue, PatternsFindTheQueueByPartOfItsName) {
    // After "$", "%" stands for any run of characters, even none, and case does not count. A
    // leading "\\servidor\" is disregarded, with or without "$".
    const QString patterns[] = {
        QStringLiteral("$%teste") + uniqueTag() + QLatin1Char('%'),
        QStringLiteral("$%Teste") + uniqueTag(),
        QStringLiteral("$quirelteste") + uniqueTag() + QLatin1Char('%'),
        QStringLiteral("$\\\\servidor\\%este") + uniqueTag() + QLatin1Char('%'),
        QStringLiteral("\\\\servidor\\") + queue(),
        QStringLiteral("$") + queue(),
    };
    for (const QString& pattern : patterns) {
        TTextPrinter* p = GetPrinter(pattern);
        ASSERT_NE(p, nullptr) << pattern.toStdString();
        EXPECT_EQ(p->Device(), queue()) << pattern.toStdString();
        EXPECT_FALSE(p->IsSubstitute()) << pattern.toStdString();
    }
    TTextPrinter* p = GetPrinter(patterns[0]);
    p->NewLine(QStringLiteral("pelo padrão"));
    p->Eject2(QStringLiteral("Padrão"));
    ASSERT_TRUE(listener->waitFor(1, 20000));
    // Without a DRIVER option the accents are dropped: "padrão" arrives as "padrao".
    EXPECT_EQ(listener->documents()[0], "pelo padrao\r\n");
}

TEST_F(CupsQueue, CopiesAreJobsOfTheirOwn) {
    TTextPrinter p(queue() + QStringLiteral(";CÓPIAS=2"));
    p.NewLine(QStringLiteral("via"));
    p.Eject2(QStringLiteral("Cópias"));
    ASSERT_TRUE(listener->waitFor(2, 20000));
    // Leaves time for a surplus third job to arrive, so that the comparison proves there are
    // exactly two.
    pumpEvents(300);
    EXPECT_EQ(listener->documents(), QList<QByteArray>(2, "via\r\n"));
}

TEST_F(CupsQueue, AnUnknownQueueGivesWayToTheDefaultPrinter) {
    QStringList warnings;
    // Collects the texts and gives each box its default answer, so no warning waits for a user.
    UserInterface::SetBoxHandler([&](const UserInterface::Box& box) {
        warnings << box.text;
        return box.defaultAnswer;
    });
    const TTextPrinter defaultPrinter(QStringLiteral("MEM:;COLUNAS=60"), true);
    const QString unknown = QStringLiteral("NaoExiste") + uniqueTag();
    TTextPrinter p(unknown + QStringLiteral(";DRIVER=EPSON"));
    // The default printer itself has no one to give way to: the screen takes over.
    const TTextPrinter lostDefault(QStringLiteral("$%nada") + uniqueTag() + QStringLiteral("%"),
                                   true);
    // The handler refers to the local list of warnings, so it is removed before a failing
    // assertion can leave the test.
    UserInterface::SetBoxHandler(nullptr);

    // Other test programs may add and remove queues meanwhile: the list is checked for ours.
    ASSERT_EQ(warnings.size(), 2);
    const QString valid = QStringLiteral("\n\nPortas de impressão válidas:\n");
    const QString redirected =
        QStringLiteral("\n\nAs requisições de impressão serão direcionadas para \"MEM:\".");
    EXPECT_TRUE(warnings[0].startsWith(
        QStringLiteral("A impressora \"%1\" não é válida.").arg(unknown) + valid));
    EXPECT_TRUE(warnings[0].endsWith(redirected));
    EXPECT_TRUE(warnings[0].split(QLatin1Char('\n')).contains(queue()));
    EXPECT_TRUE(warnings[1].startsWith(
        QStringLiteral("A impressora \"$%nada%1%\" não é válida.").arg(uniqueTag()) + valid));
    EXPECT_FALSE(warnings[1].contains(redirected));
    EXPECT_EQ(lostDefault.Device(), QStringLiteral("FILE:"));

    EXPECT_EQ(p.Device(), QStringLiteral("MEM:"));
    EXPECT_EQ(p.OriginalPrinter(), unknown + QStringLiteral(";DRIVER=EPSON"));
    // The default printer's driver and columns apply, not the EPSON asked for with the unknown
    // name.
    EXPECT_EQ(p.PrinterDriver(), pmText);
    EXPECT_EQ(p.Columns(), 60);
    p.NewLine(QStringLiteral("x"));
    const QString banner = QStringLiteral(" redirecionado de: ") + unknown + QLatin1Char(' ');
    // The banner is centred in 60 columns, with an odd star on the right: for process 1234 it
    // takes 35, leaving 25, so 12 stars go before and 13 after.
    const qsizetype room = 60 - banner.size();
    EXPECT_EQ(p.Text(), "\r\n" +
                            (QString(room / 2, QLatin1Char('*')) + banner +
                             QString(room - room / 2, QLatin1Char('*')))
                                .toLatin1() +
                            "\r\nx\r\n");
    p.CancelPrinted();
}

TEST_F(CupsQueue, ARejectingQueueAndAVanishedOne) {
    // Built while the queue still accepts jobs, so the refusal shows only when the document is
    // ejected.
    TTextPrinter rejected(queue() + QStringLiteral(";DRIVER=TEXT"));
    ASSERT_TRUE(run(QStringLiteral("cupsreject"), {queue()}).ok);
    rejected.NewLine(QStringLiteral("x"));
    // An unknown name has an exception of its own; a queue that exists but refuses must raise the
    // general one, naming the document by application title and job name.
    try {
        rejected.Eject2(QStringLiteral("Rejeitado"));
        ADD_FAILURE() << "a fila que recusa trabalhos aceitou um";
    } catch (const ERAWPrintErrorPrinterName&) {
        ADD_FAILURE() << "a fila existe";
    } catch (const ERAWPrintError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error printing the document \"%1 Rejeitado\".")
                                   .arg(UserInterface::ApplicationTitle()));
    }
    // The queue is shared, so it must accept jobs again for the tests that follow.
    ASSERT_TRUE(run(QStringLiteral("cupsaccept"), {queue()}).ok);

    // A second queue on the same listener can be removed without taking the shared one away.
    const QString vanishing = queue() + QStringLiteral("B");
    ASSERT_TRUE(addQueue(vanishing).ok);
    TTextPrinter gone(vanishing);
    ASSERT_TRUE(run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), vanishing}).ok);
    gone.NewLine(QStringLiteral("x"));
    // Deliver returns the failure in its result, where Eject2 above throws.
    const TPrintDelivery d = gone.Deliver(gone.FinishDocument(), QStringLiteral("Sumiu"));
    EXPECT_TRUE(d.PrinterUnavailable);
    EXPECT_EQ(d.Error, QStringLiteral("A impressora \"%1\" não está disponível.").arg(vanishing));
    EXPECT_TRUE(listener->documents().isEmpty());
}

TEST_F(CupsQueue, TextFilesGoToTheDefaultQueue) {
    // CUPS takes the default destination from LPDEST. It is cleared before the assertions on the
    // listener, which could leave the test early and keep it set for others.
    qputenv("LPDEST", queue().toUtf8());
    TTextPrinter p(QStringLiteral("TEXT:;DRIVER=EPSON"));
    EXPECT_EQ(p.PrinterDriver(), pmText);
    p.NewLine(QStringLiteral("texto"));
    p.Eject2(QStringLiteral("Texto"));
    qunsetenv("LPDEST");
    ASSERT_TRUE(listener->waitFor(1, 20000));
    EXPECT_EQ(listener->documents()[0], "texto\r\n");
}

// The printer settings' test page through an installed queue, as its device list offers it.
TEST_F(CupsQueue, TheTestPageOfThePrinterSettings) {
    ImprimirPaginaDeTeste(QLatin1Char('$') + queue() + QStringLiteral(";DRIVER=BEMATECH"));
    ASSERT_TRUE(listener->waitFor(1, 20000));
    // The first configuration of the queue in the run may sound its bell first.
    const auto page = [&] {
        // Searches every document, since the page is first or second depending on whether the bell
        // was sent; C7 is "Ã" in code page 850.
        for (const QByteArray& d : listener->documents())
            if (d.contains("TESTE DE IMPRESS\xC7O")) return true;
        return false;
    };
    // Each round waits up to 200 ms for one document more than there are now, then looks again:
    // about 20 seconds at most.
    for (int i = 0; i < 100 && !page(); ++i)
        listener->waitFor(listener->documents().size() + 1, 200);
    EXPECT_TRUE(page());
}

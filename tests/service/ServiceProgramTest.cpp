// The program as it runs unattended: without windows it logs its states; a second one on
// the same database waits; and it renders its window to a picture on request.
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "service/ImporterLock.h"
#include "tests/support/SessionFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSysInfo>

#include <csignal>

namespace {

// Starts the built quirel binary as a child process and judges it from outside, by its output, its
// exit code and the files it leaves. A typical test launches it with the fixture's ini file and
// logon, polls its standard error for an expected text, then ends it with SIGTERM. Tests that need
// another environment or a bad logon, or that expect the program to end by itself, may start a
// QProcess directly. The last test also writes rows to the database before the runs and reads the
// results back after them.
class ServiceProgramTest : public SessionFixture {
protected:
    // Failures here are EXPECTs because the function returns a value, and a gtest ASSERT can only
    // be used where the function returns void.
    std::unique_ptr<QProcess> launch(const QStringList& extra) {
        auto p = std::make_unique<QProcess>();
        // The log is read from standard error alone; with merged channels QProcess would deliver
        // it as standard output and logs() would find nothing.
        p->setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args = extra;
        args << QStringLiteral("--ini") << iniPath() << logonArguments();
        p->start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    // Waits until the program's log holds the text; the log read so far is kept.
    static bool logs(QProcess& p, QByteArray& log, const char* text, int ms) {
        QElapsedTimer t;
        t.start();
        // A text already in the log succeeds at once, without reading, so one log can be searched
        // for several texts in turn. The limit is checked between waits of up to 100 ms, so a
        // timeout may come slightly late.
        while (!log.contains(text)) {
            if (t.elapsed() > ms) return false;
            p.waitForReadyRead(100);
            log += p.readAllStandardError();
        }
        return true;
    }
    static void stop(QProcess& p) {
        ::kill(pid_t(p.processId()), SIGTERM);
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
    }
    void TearDown() override {
        TConnectionSpec spec;
        spec.engine = TEngine::Sqlite;
        spec.databaseName = databasePath();
        // The lock object is built only to work out the path from the database and computer name;
        // it is never acquired. The host name is cut to 15 characters, so a name of 20 contributes
        // its first 15.
        QFile::remove(TImporterLock(spec.identity(), QSysInfo::machineHostName().left(15)).path());
        SessionFixture::TearDown();
    }
};

} // namespace

TEST_F(ServiceProgramTest, WithoutWindowsTheServiceLogsItsStatesAndASecondOneWaits) {
    auto first = launch({QStringLiteral("--headless")});
    QByteArray firstLog;
    ASSERT_TRUE(logs(*first, firstLog, "Serviço iniciado.", 15000)) << firstLog.constData();
    ASSERT_TRUE(logs(*first, firstLog, "Primeiro ciclo de importação executado.", 8000))
        << firstLog.constData();

    // Launched only after the first one has run a cycle, so there is no race over which of the two
    // becomes the importer.
    auto second = launch({QStringLiteral("--headless")});
    QByteArray secondLog;
    ASSERT_TRUE(logs(*second, secondLog, "Outro Quirel já importa", 15000))
        << secondLog.constData();
    // This must time out to pass. The 4 seconds are longer than the 3-second interval, so at least
    // one cycle would have fallen due meanwhile.
    EXPECT_FALSE(logs(*second, secondLog, "ciclo de importação", 4000)) << secondLog.constData();

    // The waiting program ends first; in the other order it could take over the import when the
    // first one released its lock.
    stop(*second);
    stop(*first);
    // Collects what was written since the last logs() call, including the closing lines that
    // arrived while stop() waited.
    firstLog += first->readAllStandardError();
    EXPECT_TRUE(firstLog.contains("Serviço encerrado.")) << firstLog.constData();
    // Idle cycles ran meanwhile (one every 3 s), and only the first one left a line.
    EXPECT_EQ(firstLog.count("ciclo de importação"), 1) << firstLog.constData();
    // Not under systemd, the log is also kept in the work folder.
    QFile file(dir.filePath(QStringLiteral("dados/quirel.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    EXPECT_TRUE(kept.contains("Serviço iniciado.")) << kept.constData();
    EXPECT_TRUE(kept.contains("Quirel finalizado.")) << kept.constData();
}

TEST_F(ServiceProgramTest, UnderSystemdTheLogGoesToTheJournalOnly) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // systemd sets this variable for services whose output goes to the journal. Here it is set by
    // hand on a copy of the test's environment, and the test still reads standard error through
    // its own pipe.
    env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:12345"));
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"),
             QStringList{QStringLiteral("--headless"), QStringLiteral("--ini"), iniPath()} +
                 logonArguments());
    QByteArray log;
    ASSERT_TRUE(logs(*p, log, "Serviço iniciado.", 15000)) << log.constData();
    stop(*p);
    // Checked after the program has ended, so that lines written during the shutdown are covered
    // too.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("dados/quirel.log"))));
}

TEST_F(ServiceProgramTest, ScreenshotRendersTheServiceWindow) {
    const QString png = dir.filePath(QStringLiteral("quirel.png"));
    auto p = launch({QStringLiteral("--screenshot"), png});
    // No signal is sent: with this option the program has to finish by itself once the picture is
    // made.
    ASSERT_TRUE(p->waitForFinished(30000));
    const QByteArray log = p->readAllStandardError();
    EXPECT_EQ(p->exitCode(), 0) << log.constData();
    // This station has no order yet: it says the lines are examples.
    EXPECT_TRUE(log.contains("a imagem mostra linhas de exemplo")) << log.constData();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1028, 461));
    // The list has lines: its rows are not all of one colour.
    QSet<QRgb> colours;
    // Walks one horizontal line of pixels and counts its distinct colours. A background with two
    // border shades would give 3 and fail; drawn text adds more.
    for (int x = 0; x < 400; ++x)
        colours.insert(image.pixel(x, 95));
    EXPECT_GT(colours.size(), 3);
}

// Without windows the automatic logon is the only way in: when it cannot be made, the program
// ends with code 1 and says what it lacks.
TEST_F(ServiceProgramTest, HeadlessWithoutAGoodAutomaticLogonSaysWhyAndEnds) {
    // Each reason is the end of one longer message: nothing given, only the password missing, and
    // a wrong password given in the argument itself.
    const struct {
        QStringList logon;
        const char* says;
    } cases[] = {
        {{},
         "faltam o usuário (/U:<usuário>), a senha (/F:<arquivo da senha>) e o perfil do "
         "computador (/C:<perfil>; \".\" é o deste computador)."},
        {{QStringLiteral("/U:ADMIN"), QStringLiteral("/C:.")},
         "falta a senha (/F:<arquivo da senha>)."},
        {{QStringLiteral("/U:ADMIN"), QStringLiteral("/K:errada"), QStringLiteral("/C:.")},
         "Desculpe, senha inválida."},
    };
    for (const auto& c : cases) {
        QProcess p;
        // Not started through launch(), which would add the fixture's valid logon.
        p.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"),
                QStringList{QStringLiteral("--headless"), QStringLiteral("--ini"), iniPath()} +
                    c.logon);
        ASSERT_TRUE(p.waitForFinished(20000)) << c.says;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << c.says;
        EXPECT_TRUE(err.contains(QStringLiteral("Perdão, sem janelas o Quirel entra só pelo logon "
                                                "automático (/U:, /F: e /C:), que não pôde ser "
                                                "feito: ") +
                                 QString::fromUtf8(c.says)))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("O aplicativo será finalizado."))) << c.says;
        // The refusal must come before the service starts, not after it has begun.
        EXPECT_FALSE(err.contains(QStringLiteral("Serviço iniciado."))) << c.says;
    }
}

// Uses no fixture: there is no ini file, database or logon, so the arguments have to be judged
// before any of these is needed.
TEST(ServiceProgramUsage, HelpPrintsTheUsageAndAnUnknownArgumentIsRefusedWithIt) {
    const struct {
        QStringList args;
        int code;
        const char* channel; // where the usage goes
        const char* first;   // its first line
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "out", "Uso: quirel"},
        {{QStringLiteral("/?")}, 0, "out", "Uso: quirel"},
        {{QStringLiteral("--headles")}, 2, "err", "Argumento desconhecido: --headles"},
        {{QStringLiteral("ADMIN")}, 2, "err", "Argumento desconhecido: ADMIN"},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"), c.args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), c.code) << c.first;
        // The channel is compared as a std::string, since comparing two char pointers would
        // compare addresses.
        const QString text = QString::fromUtf8(
            std::string(c.channel) == "out" ? p.readAllStandardOutput() : p.readAllStandardError());
        // For a refused argument the error comes first and the usage after it; the next check
        // finds the usage in either case.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.first))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("/F:<arquivo>"))) << c.first;
    }
}

TEST_F(ServiceProgramTest, TheRefusedRowsAreListedDiscardedAndSentBackFromTheCommandLine) {
    {
        auto c = openDatabase();
        SetSessionConnection(c.get());
        // The order matters: the later steps take 777 as refused row 1 and 778 as row 2. Every %1
        // in the statement, in the reason too, is replaced by the product.
        for (const char* product : {"777", "778"})
            ExecuteSQL(QStringLiteral("INSERT INTO vwLinhasRecusadas (Inclusao, Edicao, Situacao, "
                                      "Atendimento, Tipo, Produto, Qde, Vendedor, Descricao, "
                                      "Motivo) VALUES (GETDATE(), GETDATE(), 0, 5, 1, %1, 2, 1, "
                                      "'%1', 'o produto \"%1\" não está cadastrado.')")
                           .arg(QLatin1String(product)));
        // The query layer is finished while its connection is still set and open; the connection
        // itself closes at the end of this block, before the program is run.
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
    }
    // Runs the program once to its end and returns its exit code with both output channels joined,
    // so a message is found whichever one it went to.
    const auto run = [&](const QStringList& action) {
        QProcess p;
        p.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"),
                QStringList{QStringLiteral("--ini"), iniPath()} + logonArguments() + action);
        EXPECT_TRUE(p.waitForFinished(20000));
        return std::pair{p.exitCode(),
                         QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    };
    auto [code, out] = run({QStringLiteral("--recusadas")});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("atendimento 5  777  qde 2  o produto \"777\" não está "
                                            "cadastrado.")))
        << out.toStdString();
    // Row 1 is discarded with a justification and row 2 is sent back, which leaves nothing
    // waiting.
    std::tie(code, out) = run({QStringLiteral("--descartar"), QStringLiteral("1"),
                               QStringLiteral("--justificativa"), QStringLiteral("teste")});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Linha recusada 1 descartada."))) << out.toStdString();
    std::tie(code, out) = run({QStringLiteral("--reenviar"), QStringLiteral("2")});
    EXPECT_EQ(code, 0) << out.toStdString();
    // Row 1 was already discarded, so sending it back must be refused with code 1 and must not
    // revive it.
    std::tie(code, out) = run({QStringLiteral("--reenviar"), QStringLiteral("1")});
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.contains(QStringLiteral("a linha recusada 1 não existe ou já foi tratada.")))
        << out.toStdString();
    std::tie(code, out) = run({QStringLiteral("--recusadas")});
    EXPECT_TRUE(out.contains(QStringLiteral("Nenhuma linha recusada aguarda.")))
        << out.toStdString();

    auto c = openDatabase();
    SetSessionConnection(c.get());
    // Product 778 came from row 2, so exactly one order line shows that it was sent back once.
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos WHERE Produto = 778"))
                  .toInt(),
              1);
    // A discarded row is not deleted: it stays in the table with the justification given on the
    // command line.
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT Justificativa FROM vwLinhasRecusadas WHERE "
                                         "LinhaRecusadaID = 1"))
                  .toString(),
              QStringLiteral("teste"));
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
}

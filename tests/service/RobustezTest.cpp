// The program as a shop meets it on a bad day: killed at any moment while the terminals
// keep writing, with rows written by a client nobody here wrote (the sqlite3 shell).
#include "Lib/Db/Funcoes.h"
#include "tests/support/SessionFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>

namespace {

class RobustezTest : public SessionFixture {
protected:
    RobustezTest() { withDemo = true; }
    void SetUp() override {
        SessionFixture::SetUp();
        // The station's printers write into its own folder.
        auto db = openDatabase();
        ExecuteSQL(*db, QStringLiteral(
                            "UPDATE vwImpressoras SET Configuracao = '%1/' || ImpressoraNome || "
                            "'.prn;DRIVER=EPSON_POS;COLUNAS=42'")
                            .arg(dir.path()));
    }
    // The tickets printed so far, by their footer line.
    int ticketsPrinted() const {
        int n = 0;
        for (const char* name : {"COZINHA.prn", "BAR.prn"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            if (f.open(QIODevice::ReadOnly)) n += int(f.readAll().count("=== Quirel"));
        }
        return n;
    }

    // With logged = true the log lines are kept for the test to read (readAllStandardError).
    std::unique_ptr<QProcess> launch(bool logged = false) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(logged ? QProcess::SeparateChannels
                                        : QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--ini"), iniPath()};
        args << logonArguments();
        p->start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    // One order as the gateway writes it, through the sqlite3 shell.
    void writeOrder(int table, int lines) {
        QString sql = QStringLiteral(".timeout 30000\nBEGIN IMMEDIATE;\n");
        for (int i = 0; i < lines; ++i)
            sql += QStringLiteral(
                       "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor) "
                       "VALUES (%1, 1, %2, 1, 1);\n")
                       .arg(table)
                       .arg(i % 2 ? 200 : 120);
        sql += QStringLiteral("COMMIT;\n");
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {databasePath()});
        ASSERT_TRUE(shell.waitForStarted(5000));
        shell.write(sql.toUtf8());
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished(30000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();
    }
    int value(TConnection& c, const QString& statement) {
        return LookupValue(c, statement, QString(), QString(), QString(), QString(), QVariant())
            .toInt();
    }
};

} // namespace

TEST_F(RobustezTest, KilledAtRandomWhileOrdersArriveNothingIsLostOrDoubled) {
    QRandomGenerator random(20261221);
    int written = 0;
    auto service = launch();
    for (int round = 0; round < 8; ++round) {
        // Orders keep arriving while the service runs...
        for (int i = 0; i < 6; ++i) {
            const int lines = 1 + int(random.bounded(3));
            writeOrder(1 + int(random.bounded(10)), lines);
            written += lines;
            QThread::msleep(random.bounded(150));
        }
        // ...and it is killed at some moment, then started again.
        ::kill(pid_t(service->processId()), SIGKILL);
        ASSERT_TRUE(service->waitForFinished(10000));
        service = launch();
        QThread::msleep(200 + random.bounded(800));
    }
    // Let the last instance take what is left, then stop it as "Sair" does.
    auto db = openDatabase();
    QElapsedTimer t;
    t.start();
    while (value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")) > 0 &&
           t.elapsed() < 60000)
        QThread::msleep(100);
    ::kill(pid_t(service->processId()), SIGTERM);
    ASSERT_TRUE(service->waitForFinished(15000));

    // Every row written is an item of exactly one order (none is left: the inbox drained).
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")), 0);
    EXPECT_EQ(
        value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidosProdutos WHERE SubItem = 0")),
        written);
    EXPECT_EQ(value(*db, QStringLiteral(
                             "SELECT COUNT(*) FROM vwPedidos P WHERE NOT EXISTS "
                             "(SELECT 1 FROM vwPedidosProdutos I WHERE I.PedidoID = P.PedidoID)")),
              0);
    // Every order's tickets reached their printers and the order is marked printed. A kill
    // between a printer taking a ticket and the mark being written can print it once more.
    const int expected =
        value(*db, QStringLiteral("SELECT SUM(N) FROM (SELECT COUNT(DISTINCT SetorID) N FROM "
                                  "vwPedidosProdutos WHERE SubItem = 0 GROUP BY PedidoID)"));
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos WHERE (Status & 512) = 0")),
              0);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwImpressoesPendentes")), 0);
    EXPECT_GE(ticketsPrinted(), expected);
    EXPECT_LE(ticketsPrinted(), expected + 8);
    // At most one open sale per table, however often the service died while opening one.
    EXPECT_EQ(value(*db, QStringLiteral(
                             "SELECT COUNT(*) FROM (SELECT Atendimento FROM vwLancamentos "
                             "WHERE Emissao IS NULL GROUP BY Atendimento HAVING COUNT(*) > 1)")),
              0);
}

TEST_F(RobustezTest, MalformedRowsHaveTheirOutcomeAndTheGoodOnesGoThrough) {
    const QString longNotes =
        QStringLiteral("sem sal'; DELETE FROM vwPedidos; -- \"") + QString(10000, QLatin1Char('x'));
    QString sql = QStringLiteral(".timeout 30000\n");
    sql += QStringLiteral(
        "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor, Observacoes, "
        "QdeHomens, "
        "QdeMulheres, QdeCriancas, Cliente, Opcionais, \"Localização\") VALUES "
        "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);\n");
    sql += QStringLiteral(
        "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde) VALUES (2, 1, 777777, 1);\n");
    sql += QStringLiteral(
        "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde) VALUES (4242, 1, 200, 1);\n");
    sql += QStringLiteral(
        "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde) VALUES (3, 1, 200, 0);\n");
    sql += QStringLiteral(
        "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde) VALUES (4, 1, 200, -2);\n");
    sql += QStringLiteral(
        "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde) VALUES (6, 1, 200, 1e12);\n");
    QString notes = longNotes;
    sql += QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, "
                          "Observacoes) VALUES (5, 1, 200, 2, '") +
           notes.replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("');\n");
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {databasePath()});
    ASSERT_TRUE(shell.waitForStarted(5000));
    shell.write(sql.toUtf8());
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();

    auto service = launch();
    auto db = openDatabase();
    QElapsedTimer t;
    t.start();
    while (value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos")) == 0 && t.elapsed() < 30000)
        QThread::msleep(100);
    QThread::msleep(500);
    ::kill(pid_t(service->processId()), SIGTERM);
    ASSERT_TRUE(service->waitForFinished(15000));
    EXPECT_EQ(service->exitCode(), 0) << "no crash";

    // The good row went through with its notes cut and stored as written; the bad ones stay.
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidosProdutos")), 1);
    EXPECT_EQ(LookupValue(*db, QStringLiteral("SELECT Observacoes FROM vwPedidosProdutos"),
                          QString(), QString(), QString(), QString(), QVariant())
                  .toString(),
              longNotes.left(255));
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")), 6);
    EXPECT_EQ(
        value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos WHERE Atendimento = 5")), 0);
}

TEST_F(RobustezTest, ADatabaseLockedForAWhileDelaysTheImportOnly) {
    auto service = launch(true);
    auto db = openDatabase();
    writeOrder(7, 2);
    QElapsedTimer t;
    t.start();
    while (value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos")) == 0 && t.elapsed() < 30000)
        QThread::msleep(50);
    ASSERT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos")), 1);

    // An order is waiting when another program takes the database for writing and keeps it
    // until the service says it waits (after two seconds of waiting). What that program
    // wrote meanwhile comes after.
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {databasePath()});
    ASSERT_TRUE(holder.waitForStarted(5000));
    holder.write(
        ".timeout 30000\n"
        "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde) VALUES (8, 1, 200, 1);\n"
        "BEGIN IMMEDIATE;\n"
        "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde) VALUES (9, 1, 120, 1);\n"
        "SELECT 1;\n");
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    QString log;
    t.restart();
    while (!log.contains(QStringLiteral("em uso por outro programa: aguardando")) &&
           t.elapsed() < 20000) {
        service->waitForReadyRead(200);
        log += QString::fromLocal8Bit(service->readAllStandardError());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("em uso por outro programa: aguardando")))
        << log.toStdString();
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos")), 1);
    holder.write("COMMIT;\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));

    t.restart();
    while (value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos")) < 3 && t.elapsed() < 40000)
        QThread::msleep(100);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos")), 3);
    EXPECT_EQ(service->state(), QProcess::Running) << "the service outlived the lock";
    ::kill(pid_t(service->processId()), SIGTERM);
    ASSERT_TRUE(service->waitForFinished(15000));
    EXPECT_EQ(service->exitCode(), 0);
}

TEST_F(RobustezTest, ADatabaseFilePutAsideStopsTheImportUntilItIsBack) {
    auto service = launch(true);
    auto db = openDatabase();
    const auto orders = [&] {
        return value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos"));
    };
    const auto waitFor = [&](int n) {
        QElapsedTimer t;
        t.start();
        while (orders() < n && t.elapsed() < 30000)
            QThread::msleep(50);
        return orders();
    };
    writeOrder(7, 2);
    ASSERT_EQ(waitFor(1), 1);

    // The file is moved away (as a careless copy or cleaning would): the service must not
    // go on writing into a file nobody sees.
    const QString aside = databasePath() + QStringLiteral(".fora");
    ASSERT_TRUE(QFile::rename(databasePath(), aside));
    QString log;
    QElapsedTimer t;
    t.start();
    while (!log.contains(QStringLiteral("não foi encontrado")) && t.elapsed() < 15000) {
        service->waitForReadyRead(200);
        log += QString::fromLocal8Bit(service->readAllStandardError());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("a importação espera que ele volte")))
        << log.toStdString();
    ASSERT_TRUE(QFile::rename(aside, databasePath()));
    EXPECT_EQ(service->state(), QProcess::Running);

    // Back in place: orders go through again.
    writeOrder(9, 1);
    EXPECT_EQ(waitFor(2), 2);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")), 0);
    ::kill(pid_t(service->processId()), SIGTERM);
    ASSERT_TRUE(service->waitForFinished(15000));
    log += QString::fromLocal8Bit(service->readAllStandardError());
    EXPECT_TRUE(log.contains(QStringLiteral("voltou"))) << log.toStdString();
    EXPECT_EQ(service->exitCode(), 0);
}

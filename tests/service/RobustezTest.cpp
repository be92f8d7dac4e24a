// The program as a shop meets it on a bad day: killed at any moment while the terminals
// keep writing, with rows written by a client nobody here wrote (the sqlite3 shell).
#include "tests/service/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class RobustezTest : public RealProgramTest {
protected:
    void SetUp() override {
        RealProgramTest::SetUp();
        // The station's printers write into its own folder.
        auto db = openDatabase();
        ExecuteSQL(*db, QStringLiteral(
                            "UPDATE vwImpressoras SET Configuracao = '%1/' || ImpressoraNome || "
                            "'.prn;DRIVER=EPSON_POS;COLUNAS=42'")
                            .arg(dir.path()));
    }
    // What the printers' files hold: each document starts with the model's reset code; a
    // complete one ends with the footer. By printer and order number, the complete copies
    // printed as such and those that say they are reprints.
    struct Impressos {
        int completos = 0;
        std::map<std::pair<QString, QString>, std::pair<int, int>> copias;
    };
    Impressos printed() const {
        static const QRegularExpression numero(QStringLiteral("(\\d\\d\\.\\d\\d\\d)[\x1b\r]"));
        Impressos impressos;
        for (const char* name : {"COZINHA.prn", "BAR.prn"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray todos = f.readAll();
            for (qsizetype at = todos.indexOf("\x1b@"); at >= 0;) {
                const qsizetype next = todos.indexOf("\x1b@", at + 2);
                const QByteArray documento = todos.mid(at, next < 0 ? -1 : next - at);
                at = next;
                if (!documento.contains("=== Quirel")) continue;
                ++impressos.completos;
                auto& c = impressos.copias[{
                    QLatin1String(name), numero.match(QString::fromLatin1(documento)).captured(1)}];
                (documento.contains("REIMPRESSAO") ? c.second : c.first) += 1;
            }
        }
        return impressos;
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
    // between a printer taking a ticket and its record being written prints it once more, as
    // a reprint.
    const int expected =
        value(*db, QStringLiteral("SELECT SUM(N) FROM (SELECT COUNT(DISTINCT SetorID) N FROM "
                                  "vwPedidosProdutos WHERE SubItem = 0 GROUP BY PedidoID)"));
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos WHERE (Status & 512) = 0")),
              0);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwImpressoesPendentes")), 0);
    const Impressos impressos = printed();
    EXPECT_GE(impressos.completos, expected);
    EXPECT_LE(impressos.completos, expected + 8);
    // A ticket printed again says it is a reprint: no printer has two plain copies of one.
    int duasVezes = 0, semMarca = 0;
    for (const auto& [ticket, copias] : impressos.copias) {
        if (copias.first + copias.second > 1) ++duasVezes;
        if (copias.first > 1) ++semMarca;
    }
    std::fprintf(stderr, "Tickets impressos duas vezes: %d (%d sem a marca de reimpressão).\n",
                 duasVezes, semMarca);
    EXPECT_EQ(semMarca, 0);
    EXPECT_EQ(int(impressos.copias.size()), expected);
    // At most one open sale per table, however often the service died while opening one.
    EXPECT_EQ(value(*db, QStringLiteral(
                             "SELECT COUNT(*) FROM (SELECT Atendimento FROM vwLancamentos "
                             "WHERE Emissao IS NULL GROUP BY Atendimento HAVING COUNT(*) > 1)")),
              0);
}

// Each value of a row is read for what it is: a value its column cannot mean refuses the row,
// which is set aside as written with the value in its reason, and the good rows go through.
TEST_F(RobustezTest, ValuesAreNeverCoercedABadOneSetsItsRowAside) {
    const QString notes =
        QStringLiteral("sem sal'; DELETE FROM vwPedidos; -- \"") + QString(10000, QLatin1Char('x'));
    QString quoted = notes;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Each case's row is told apart by its Cliente, which the import does not read.
    const struct {
        const char* columns; // Tipo, Atendimento, Produto, Qde, Vendedor, QdeHomens
        const char* motivo;  // empty: the row is imported
    } cases[] = {
        {"4294967305, 3, 200, 1, 1, 0", "o tipo \"4294967305\" não é válido"},
        {"4294967295, 3, 200, 1, 1, 0", "o tipo \"4294967295\" não é válido"},
        {"-1, 3, 200, 1, 1, 0", "o tipo \"-1\" não é válido"},
        {"1, 'mesa5', 200, 1, 1, 0", "o atendimento \"mesa5\" não é válido"},
        {"1, -3, 200, 1, 1, 0", "o atendimento \"-3\" não é válido"},
        {"1, 5.6, 200, 1, 1, 0", "o atendimento \"5.6\" não é válido"},
        {"1, 3, 110.7, 1, 1, 0", "o produto \"110.7\" não é válido"},
        {"1, 3, NULL, 1, 1, 0", "o produto não foi informado"},
        {"1, 3, 777777, 1, 1, 0", "o produto \"777777\" não está cadastrado"},
        {"1, 3, 200, 1, 4242, 0", "o garçom \"4242\" não está cadastrado"},
        {"1, 3, 200, 1e-300, 1, 0", "a quantidade \"1e-300\" não é válida"},
        {"1, 3, 200, 0.0001, 1, 0", "a quantidade \"0.0001\" não é válida"},
        {"1, 3, 200, 100000, 1, 0", "a quantidade \"100000\" não é válida"},
        {"1, 3, 200, 1e12, 1, 0", "a quantidade \"1000000000000\" não é válida"},
        {"1, 3, 200, 0, 1, 0", "a quantidade \"0\" não é válida"},
        {"1, 3, 200, -2, 1, 0", "a quantidade \"-2\" não é válida"},
        {"1, 3, 200, NULL, 1, 0", "a quantidade não foi informada"},
        {"1, 3, 200, 'dois', 1, 0", "a quantidade \"dois\" não é válida"},
        {"1, 3, 200, 1, 1, 300", "a quantidade de pessoas \"300\" não é válida"},
        {"1, 3, 110, 1.125, 1, 2", ""},
        {"1, 3, 200, 99999, 1, 0", ""},
        {"NULL, NULL, 200, 2, NULL, NULL", ""}, // NULL: item, counter, no waiter, no guests
    };
    QString sql = QStringLiteral("BEGIN IMMEDIATE;\n");
    for (size_t i = 0; i < std::size(cases); ++i)
        sql += QStringLiteral("INSERT INTO Remoto_Pedidos (Tipo, Atendimento, Produto, Qde, "
                              "Vendedor, QdeHomens, Cliente) VALUES (%1, 'caso%2');\n")
                   .arg(QLatin1String(cases[i].columns))
                   .arg(i);
    // A row of another kind stays; notes are kept whole and as written, even a NUL in them,
    // and a line break in them makes no line of the log.
    sql += QStringLiteral("INSERT INTO Remoto_Pedidos (Tipo, Atendimento, Produto, Qde) VALUES "
                          "(10, 3, 200, 1);\n");
    sql += QStringLiteral("INSERT INTO Remoto_Pedidos (Tipo, Atendimento, Produto, Qde, "
                          "Observacoes) VALUES (1, 5, 200, 2, '") +
           quoted + QStringLiteral("');\n");
    sql += QStringLiteral("INSERT INTO Remoto_Pedidos (Tipo, Atendimento, Produto, Qde, "
                          "Observacoes) VALUES (1, 6, 200, 1, 'x' || char(10) || "
                          "'2026-12-21 12:00:00 Serviço parado.');\n");
    sql += QStringLiteral("INSERT INTO Remoto_Pedidos (Tipo, Atendimento, Produto, Qde, "
                          "Observacoes) VALUES (1, 7, 200, 1, 'sem' || char(0) || ' gelo');\n");
    shell(sql + QStringLiteral("COMMIT;\n"));

    auto service = launch(Log::Read);
    auto db = openDatabase();
    EXPECT_EQ(waitFor(*db, QStringLiteral("SELECT 4 - COUNT(*) FROM Remoto_Pedidos"), 3), 3);
    QString log;
    ASSERT_TRUE(logs(*service, log, QStringLiteral("ciclo de importação executado.")));
    stopWithin2s(*service);
    log += QString::fromLocal8Bit(service->readAllStandardError());

    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString motivo = LookupValue(*db,
                                           QStringLiteral("SELECT Motivo FROM vwLinhasRecusadas "
                                                          "WHERE Cliente = 'caso%1'")
                                               .arg(i),
                                           QString(), QString(), QString(), QString(), QVariant())
                                   .toString();
        EXPECT_EQ(motivo.toStdString(), cases[i].motivo) << cases[i].columns;
    }
    // The good rows of table 3 made one order, with exactly their quantities.
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos P JOIN vwLancamentos L "
                                        "ON L.LancamentoID = P.LancamentoID WHERE "
                                        "L.Atendimento = 3")),
              1);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidosProdutos WHERE "
                                        "(ProdutoID = 110 AND QDE = 1.125) OR (ProdutoID = 200 "
                                        "AND QDE = 99999)")),
              2);
    // The row of another kind is where it was.
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos WHERE Tipo = 10")), 1);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")), 1);

    const auto notesOf = [&](int table) {
        return LookupValue(*db,
                           QStringLiteral("SELECT I.Observacoes FROM vwPedidosProdutos I JOIN "
                                          "vwPedidos P ON P.PedidoID = I.PedidoID JOIN "
                                          "vwLancamentos L ON L.LancamentoID = P.LancamentoID "
                                          "WHERE L.Atendimento = %1")
                               .arg(table),
                           QString(), QString(), QString(), QString(), QVariant())
            .toString();
    };
    EXPECT_EQ(notesOf(5), notes.left(255));
    EXPECT_EQ(notesOf(7), QStringLiteral("sem") + QChar(0) + QStringLiteral(" gelo"));
    for (const QString& line : log.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.endsWith(QLatin1String("Serviço parado."))) << line.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("x\\n2026-12-21 12:00:00 Serviço parado.")))
        << log.toStdString();
    // A NUL cuts neither the notes nor their line of the log.
    EXPECT_TRUE(log.contains(QStringLiteral("(sem\\x00 gelo)"))) << log.toStdString();
}

// A bad row of a table does not hold the table's later orders.
TEST_F(RobustezTest, ABadRowForATableHoldsNoneOfItsLaterOrders) {
    auto service = launch(Log::Read);
    auto db = openDatabase();
    shell(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor) "
                         "VALUES (5, 1, 200, -1, 1);\n"));
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM vwLinhasRecusadas");
    ASSERT_EQ(waitFor(*db, stored, 1), 1);
    writeOrder(5, 2);
    const QString orders =
        QStringLiteral("SELECT COUNT(*) FROM vwPedidos P JOIN vwLancamentos L ON L.LancamentoID "
                       "= P.LancamentoID WHERE L.Atendimento = 5");
    EXPECT_EQ(waitFor(*db, orders, 1), 1);
    writeOrder(5, 1);
    EXPECT_EQ(waitFor(*db, orders, 2), 2);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")), 0);

    // The bad row is set aside as written, and the log named it.
    EXPECT_EQ(value(*db, stored), 1);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwLinhasRecusadas WHERE "
                                        "Atendimento = 5 AND Qde = -1 AND Situacao = 0")),
              1);
    QString log;
    EXPECT_TRUE(logs(*service, log,
                     QStringLiteral("Item recusado: 200 REFRIGERANTE LATA (a quantidade \"-1\" "
                                    "não é válida)")))
        << log.toStdString();
    stopWithin2s(*service);
}

TEST_F(RobustezTest, ADatabaseLockedForAWhileDelaysTheImportOnly) {
    auto service = launch(Log::Read);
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
    auto service = launch(Log::Read);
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

// A stop is obeyed within two seconds in any state: here while another program holds the
// database for writing and an order waits for it.
TEST_F(RobustezTest, AStopIsObeyedWhileAnotherProgramHoldsTheDatabase) {
    auto service = launch(Log::Read);
    QString log;
    ASSERT_TRUE(logs(*service, log, QStringLiteral("Serviço iniciado.")));
    writeOrder(7, 1);
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {databasePath()});
    ASSERT_TRUE(holder.waitForStarted(5000));
    holder.write(".timeout 30000\nBEGIN IMMEDIATE;\nSELECT 1;\n");
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_TRUE(logs(*service, log, QStringLiteral("em uso por outro programa: aguardando")))
        << log.toStdString();
    // The loop stays alive: the cycles keep coming (and waiting a moment each).
    stopWithin2s(*service);
    holder.write("COMMIT;\n");
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(10000));
}

// ...and while a backlog of 100,000 rows (80 orders' worth) is being imported.
TEST_F(RobustezTest, AStopIsObeyedDuringAHundredThousandRowBacklog) {
    shell(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                         "< 100000)\n"
                         "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor) "
                         "SELECT 1 + i % 10, 1 + (i / 10) % 8, CASE WHEN i % 2 THEN 200 ELSE 120 "
                         "END, 1, 1 FROM n;\n"));
    auto service = launch(Log::File);
    auto db = openDatabase();
    ASSERT_GE(waitFor(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos"), 1, 60000), 1);
    stopWithin2s(*service);
    // Whatever was not imported is still there, and nothing is half-imported.
    EXPECT_GT(value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")), 0);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")) +
                  value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidosProdutos WHERE "
                                            "SubItem = 0")),
              100000);
}

// A database found damaged while the service runs is reported once, with what to do, and the
// cycles go on trying quietly; no diagnostic file is written unless /D asks for them.
TEST_F(RobustezTest, ADamagedDatabaseIsReportedOnceAndWritesNoFilesUnlessAsked) {
    int root = 0, pageSize = 0;
    {
        auto db = openDatabase();
        root = value(*db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                         "'Remoto_Pedidos'"));
        pageSize = value(*db, QStringLiteral("PRAGMA page_size"));
    }
    ASSERT_GT(root, 1);
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(qint64(root - 1) * pageSize));
        file.write(QByteArray(pageSize, '\xff'));
    }
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    environment.insert(QStringLiteral("TMPDIR"), temp);
    const auto diagnostics = [&] {
        return QDir(temp).entryList({QStringLiteral("~qv_*.txt")}, QDir::Files).size();
    };

    auto service = launch(Log::Read);
    QString log;
    ASSERT_TRUE(logs(*service, log, QStringLiteral("está danificado"))) << log.toStdString();
    // Two more cycles fail the same way.
    logs(*service, log, QStringLiteral("nunca"), 7000);
    stopWithin2s(*service);
    log += QString::fromLocal8Bit(service->readAllStandardError());
    EXPECT_EQ(log.count(QStringLiteral("está danificado")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Restaure a última cópia de segurança")));
    EXPECT_EQ(diagnostics(), 0);

    // With /D each failing statement is written down, as asked.
    service = launch(Log::Read, {QStringLiteral("/D")});
    log.clear();
    ASSERT_TRUE(logs(*service, log, QStringLiteral("está danificado"))) << log.toStdString();
    stopWithin2s(*service);
    EXPECT_GT(diagnostics(), 0);
}

// A database file the program may not write says so at the start, by its name.
TEST_F(RobustezTest, AReadOnlyDatabaseSaysSoAtTheStart) {
    const QByteArray path = QFile::encodeName(databasePath());
    // The superuser writes any file, except one made immutable.
    const bool root = ::geteuid() == 0;
    if (root) {
        QProcess chattr;
        chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), databasePath()});
        if (!chattr.waitForFinished(5000) || chattr.exitCode() != 0)
            GTEST_SKIP() << "chattr +i não é possível aqui";
    } else {
        ASSERT_EQ(::chmod(path.constData(), 0444), 0);
    }
    auto service = launch(Log::Read);
    const bool ended = service->waitForFinished(20000);
    const QString log = QString::fromLocal8Bit(service->readAllStandardError());
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), databasePath()});
    else
        ::chmod(path.constData(), 0644);
    ASSERT_TRUE(ended);
    EXPECT_NE(service->exitCode(), 0);
    EXPECT_TRUE(log.contains(
        QStringLiteral("o banco de dados \"%1\" está somente para leitura").arg(databasePath())))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("unable to open database file")));
}

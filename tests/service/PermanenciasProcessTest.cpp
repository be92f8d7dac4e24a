// Two stations of one unit, as two processes on one database file, each running the
// stay-time charges on its idle event as the program does.
#include "Lib/Db/Funcoes.h"
#include "Lib/Senhas.h"
#include "ledger/PAFLancamento.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"
#include "service/ImportacaoDePedidos.h"
#include "service/Permanencias.h"
#include "service/ServicoPedidos.h"
#include "service/dmDefault.h"
#include "tests/service/PermanenciaDemo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <functional>
#include <set>

#include <csignal>

namespace {

const char* const kFilha = "PermanenciaEstacaoFilha.DISABLED_CobraAteOPaiMandarParar";

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path + QStringLiteral(".tmp"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(content);
    f.close();
    QFile::remove(path);
    f.rename(path);
}

} // namespace

// Runs only as a child of the test below: a station whose clock moves a minute at every tick,
// so that each idle moment between ticks may run the charges, until the parent says stop.
// With the file "<name>.pausa" it stops the clock (and so the charges) and says "<name>.pausado".
TEST(PermanenciaEstacaoFilha, DISABLED_CobraAteOPaiMandarParar) {
    const QString pasta = env("QUIREL_PERMANENCIA_PASTA");
    if (pasta.isEmpty()) GTEST_SKIP() << "só como processo filho";
    const QString nome = pasta + QStringLiteral("/") + env("QUIREL_PERMANENCIA_NOME");
    TPasswordPolicy policy = PasswordPolicy();
    policy.iterations = 1000; // as the parent hashed the password
    SetPasswordPolicy(policy);
    Clock::Manual clock(TDateTime::fromText(env("QUIREL_PERMANENCIA_INICIO")));
    T_dm::Options options;
    options.iniPath = pasta + QStringLiteral("/System.ini");
    options.arguments = {QStringLiteral("/U:ADMIN"),
                         QStringLiteral("/K:") + env("QUIREL_PERMANENCIA_SENHA"),
                         QStringLiteral("/C:.")};
    T_dmDefault module(options);
    module.create();
    Permanencias().Instalar(module, [] { return false; });
    // With QUIREL_PERMANENCIA_IMPORTA each tick also runs an import cycle.
    struct SemLista : TListaPedidos {
        void AddLine(int, const QString&, const QStringList&, qint64) override {}
    } lista;
    TServicoPedidos servico([](TServicoPedidos&) {}, lista);
    TImportacaoDePedidos importacao;
    const bool importa = !env("QUIREL_PERMANENCIA_IMPORTA").isEmpty();
    writeFile(nome + QStringLiteral(".pronto"), QByteArray::number(SessionInfo().ConnectionID));

    QEventLoop loop;
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (QFile::exists(pasta + QStringLiteral("/parar"))) {
            loop.quit();
        } else if (QFile::exists(nome + QStringLiteral(".pausa"))) {
            writeFile(nome + QStringLiteral(".pausado"), QByteArray());
        } else {
            clock.advanceMs(60000);
            if (importa) {
                try {
                    importacao.Importar(servico);
                } catch (const EError& e) {
                    UserInterface::Log(QStringLiteral("Importação: ") + e.message());
                }
            }
            writeFile(nome + QStringLiteral(".ticks"), QByteArray::number(++ticks));
        }
    });
    tick.start(5);
    loop.exec();
    module.onIdle = nullptr;
    LiberaPAFLancamento();
}

namespace {

class PermanenciaProcessos : public PermanenciaDemo {
protected:
    void SetUp() override {
        PermanenciaDemo::SetUp();
        db = openDatabase();
        SetSessionConnection(db.get());
    }
    void TearDown() override {
        QFile(dir.filePath(QStringLiteral("parar"))).open(QIODevice::WriteOnly);
        for (auto& p : stations)
            if (p->state() != QProcess::NotRunning && !p->waitForFinished(20000)) p->kill();
        stations.clear();
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        db.reset();
        PermanenciaDemo::TearDown();
    }

    // Starts a station and waits until its session runs; its ConexaoID.
    qint64 start(const QString& name, bool importa = false) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (importa) e.insert(QStringLiteral("QUIREL_PERMANENCIA_IMPORTA"), QStringLiteral("1"));
        e.insert(QStringLiteral("QUIREL_PERMANENCIA_PASTA"), dir.path());
        e.insert(QStringLiteral("QUIREL_PERMANENCIA_NOME"), name);
        e.insert(QStringLiteral("QUIREL_PERMANENCIA_INICIO"), inicio.toText());
        e.insert(QStringLiteral("QUIREL_PERMANENCIA_SENHA"), AdminPassword);
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(file(name, ".log"));
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=") + QLatin1String(kFilha)});
        EXPECT_TRUE(p->waitForStarted(10000));
        stations.push_back(std::move(p));
        const QString ready = file(name, ".pronto");
        return waitFor([&] { return QFile::exists(ready); }, 30000) ? readFile(ready).toLongLong()
                                                                    : 0;
    }
    QString file(const QString& name, const char* suffix) const {
        return dir.filePath(name + QLatin1String(suffix));
    }
    int ticks(const QString& name) const { return readFile(file(name, ".ticks")).toInt(); }
    // Lets a station run its charges a number of times more.
    bool letRun(const QString& name, int times) {
        const int until = ticks(name) + times;
        return waitFor([&] { return ticks(name) >= until; }, 20000);
    }
    static bool waitFor(const std::function<bool()>& condition, int ms) {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms) return false;
            QThread::msleep(5);
        }
        return true;
    }
    // The sessions that posted the charges of a sale (the opening order has none).
    static std::multiset<qint64> chargedBy(qint64 venda) {
        std::multiset<qint64> sessions;
        TDataSet* d = OpenQuery(QStringLiteral("SELECT ConexaoID FROM vwPedidos WHERE "
                                               "(LancamentoID = %1) AND (ConexaoID > 0)")
                                    .arg(venda));
        for (d->first(); !d->eof(); d->next())
            sessions.insert(d->field(0).asInt64());
        ReleaseCachedQuery(d->tag);
        return sessions;
    }

    // The stations' clocks start here; the stays opened long before owe 2 units of 1000
    // hours for the next 500 hours of the stations' time.
    const TDateTime inicio = at("2026-03-02 12:00:00.000");
    const QByteArray abertura =
        TDateTime::fromTotalMs(inicio.totalMs() - 2500LL * 3600000).toText().toLatin1();
    std::unique_ptr<TConnection> db;
    std::vector<std::unique_ptr<QProcess>> stations;
};

} // namespace

TEST_F(PermanenciaProcessos, OneStationChargesAtATimeAndASurvivorTakesOver) {
    regra(3, 1000, nullptr, nullptr);
    const qint64 a = start(QStringLiteral("A"));
    const qint64 b = start(QStringLiteral("B"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

    // Both stations charge as they go idle: every sale gets what it owes once.
    std::vector<qint64> vendas;
    for (int round = 0; round < 8; ++round) {
        const size_t first = vendas.size();
        for (int room : {101, 102, 101})
            vendas.push_back(abrirVenda(room, abertura.constData(), 0));
        ASSERT_TRUE(waitFor(
            [&] {
                for (size_t i = first; i < vendas.size(); ++i)
                    if (total(vendas[i]) < 2) return false;
                return true;
            },
            20000))
            << "rodada " << round;
    }
    ASSERT_TRUE(letRun(QStringLiteral("A"), 20) && letRun(QStringLiteral("B"), 20));
    for (qint64 venda : vendas) {
        SCOPED_TRACE(venda);
        EXPECT_DOUBLE_EQ(total(venda), 2);
        const std::multiset<qint64> by = chargedBy(venda);
        ASSERT_EQ(by.size(), 1u);
        EXPECT_TRUE(*by.begin() == a || *by.begin() == b);
    }

    // A stops where it stands, holding the claim; while it lives, B leaves the unit to it.
    QFile(file(QStringLiteral("A"), ".pausa")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(
        waitFor([&] { return QFile::exists(file(QStringLiteral("A"), ".pausado")); }, 20000));
    reservarPara(a);
    const qint64 venda = abrirVenda(101, abertura.constData(), 0);
    ASSERT_TRUE(letRun(QStringLiteral("B"), 30));
    EXPECT_DOUBLE_EQ(total(venda), 0);
    EXPECT_EQ(dono(), a);

    // A is killed without giving the claim up: B takes over on its next run.
    ::kill(pid_t(stations[0]->processId()), SIGKILL);
    ASSERT_TRUE(stations[0]->waitForFinished(10000));
    ASSERT_TRUE(waitFor([&] { return total(venda) >= 2; }, 20000));
    ASSERT_TRUE(letRun(QStringLiteral("B"), 20));
    EXPECT_DOUBLE_EQ(total(venda), 2);
    EXPECT_EQ(chargedBy(venda), std::multiset<qint64>{b});
    EXPECT_TRUE(waitFor([] { return dono() == 0; }, 5000)) << "B não liberou a reserva";

    QFile(dir.filePath(QStringLiteral("parar"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(stations[1]->waitForFinished(20000));
    EXPECT_EQ(stations[1]->exitCode(), 0)
        << readFile(file(QStringLiteral("B"), ".log")).toStdString();
    for (qint64 v : vendas)
        EXPECT_DOUBLE_EQ(total(v), 2) << v;
}

// The stay-time charges number their orders themselves (the older table does not number its
// rows on the embedded database) while the import lets the database number its own: two
// stations doing both at once never take one number twice, so no charge and no order fails.
TEST_F(PermanenciaProcessos, ChargesAndImportsOfTwoStationsNeverTakeOneNumberTwice) {
    regra(3, 1, nullptr, nullptr); // an hour's charge every 60 ticks of a station
    std::vector<qint64> vendas;
    for (int room : {101, 102})
        vendas.push_back(abrirVenda(room, abertura.constData(), 0));
    ASSERT_GT(start(QStringLiteral("A"), true), 0);
    ASSERT_GT(start(QStringLiteral("B"), true), 0);

    // The gateway writes orders for two seconds while the stations charge and import.
    int rows = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000) {
        ExecuteSQL(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, "
                                  "Vendedor) VALUES (%1, 1, 200, 1, 1)")
                       .arg(1 + rows % 10));
        ++rows;
        QThread::msleep(10);
    }
    ASSERT_TRUE(waitFor(
        [] {
            return LookupValue(QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")).toInt() == 0;
        },
        20000));
    ASSERT_TRUE(letRun(QStringLiteral("A"), 5) && letRun(QStringLiteral("B"), 5));
    QFile(dir.filePath(QStringLiteral("parar"))).open(QIODevice::WriteOnly);
    for (auto& p : stations)
        ASSERT_TRUE(p->waitForFinished(20000));

    EXPECT_EQ(LookupValue(QStringLiteral("SELECT COUNT(*) FROM vwPedidosProdutos WHERE ProdutoID = "
                                         "200 AND SubItem = 0"))
                  .toInt(),
              rows);
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT COUNT(DISTINCT P.ConexaoID) FROM vwPedidos P "
                                         "JOIN vwPedidosProdutos I ON I.PedidoID = P.PedidoID "
                                         "WHERE I.ProdutoID = 200"))
                  .toInt(),
              2)
        << "both stations imported";
    // Both kinds of orders were written meanwhile, and none of either failed.
    EXPECT_GT(LookupValue(QStringLiteral("SELECT COUNT(*) FROM vwPedidos WHERE PedidoID > 10000"))
                  .toInt(),
              2);
    for (qint64 venda : vendas)
        EXPECT_GT(total(venda), 1) << venda;
    for (const char* name : {"A", "B"}) {
        const QByteArray log = readFile(file(QString::fromLatin1(name), ".log"));
        EXPECT_FALSE(log.contains("[erro]")) << log.constData();
        EXPECT_FALSE(log.contains("Importação:")) << log.constData();
        EXPECT_FALSE(log.contains("não importado")) << log.constData();
    }
}

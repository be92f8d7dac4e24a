// The service without windows: its cadence, its guard and its states, with a clock the
// tests move and a counting stand-in for the import cycle.
#include "service/ServicoPedidos.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/PausaDoServico.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "service/FuncoesTerminal.h"
#include "service/ImporterLock.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUuid>

namespace {

class NoList : public TListaPedidos {
public:
    void AddLine(int, const QString&, const QStringList&, qint64) override {}
};

class ServicoTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ForgetConfigCache();
        ForgetTerminalTimer();
        SessionInfo().ComputerID = 0;
    }
    void TearDown() override {
        ForgetTerminalTimer();
        ForgetConfigCache();
        DatabaseTest::TearDown();
    }
    void setTimer(const QVariant& seconds) {
        ExecuteSQL(
            QStringLiteral("DELETE FROM vwComputadoresConfigs WHERE Chave = '\\TERMINAL\\Timer'"));
        if (!seconds.isNull())
            WriteComputerConfig(0, QStringLiteral("TERMINAL"), QStringLiteral("Timer"),
                                seconds.toInt());
        ForgetConfigCache();
        ForgetTerminalTimer();
    }
    // A service started by its first tick at the clock's time.
    void start(TServicoPedidos& servico) {
        servico.Created();
        servico.Tick();
        ASSERT_TRUE(servico.Running());
    }

    Clock::Manual clock{TDateTime(TDateTime::fromDate(2026, 3, 14).value + 0.5)};
    NoList list;
    int cycles = 0;
    // The stand-in cycle: counts, and runs what the test puts in it.
    std::function<void(TServicoPedidos&)> during = [](TServicoPedidos&) {};
    TServicoPedidos::TCycle cycle = [this](TServicoPedidos& s) {
        ++cycles;
        during(s);
    };
};

} // namespace

TEST_F(ServicoTest, TerminalTimerTakesOneToTwelveSecondsElseThree) {
    const std::vector<std::pair<QVariant, int>> cases = {
        {QVariant(), 3}, {0, 3}, {13, 3}, {-4, 3}, {1, 1}, {12, 12}, {7, 7}};
    for (const auto& [configured, expected] : cases) {
        setTimer(configured);
        EXPECT_EQ(TerminalTimerSeconds(), expected) << configured.toString().toStdString();
        EXPECT_DOUBLE_EQ(TerminalTimer(), expected / 86400.0);
    }
    // Read once for the process: a change of the setting waits for the next start.
    setTimer(5);
    EXPECT_EQ(TerminalTimerSeconds(), 5);
    WriteComputerConfig(0, QStringLiteral("TERMINAL"), QStringLiteral("Timer"), 9);
    EXPECT_EQ(TerminalTimerSeconds(), 5);
}

TEST_F(ServicoTest, FirstTickAfterCreationStartsTheServiceWithoutACycle) {
    TServicoPedidos servico(cycle, list);
    std::vector<int> images;
    QObject::connect(&servico, &TServicoPedidos::iconIndexChanged,
                     [&](int i) { images.push_back(i); });
    int started = 0;
    QObject::connect(&servico, &TServicoPedidos::started, [&] { ++started; });

    servico.Tick(); // the window is still being created
    EXPECT_EQ(servico.IconIndex(), 0);
    EXPECT_EQ(servico.LastUpdate(), TServicoPedidos::NotStarted);
    EXPECT_FALSE(servico.Running());

    servico.Created();
    clock.advanceMs(400);
    servico.Tick();
    EXPECT_EQ(images, std::vector<int>{2});
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(servico.Running());
    EXPECT_FALSE(servico.Stopped());
    EXPECT_EQ(servico.LastUpdate(), clock.now());
    EXPECT_EQ(cycles, 0);
}

// The first cycle runs as soon as the service has started; with a 3-second interval the next
// one is due 3 s after the start of the previous one, however long that one took; one that
// outlasts the interval is followed on the first tick after it.
TEST_F(ServicoTest, NextCycleIsDueAnIntervalAfterThePreviousStart) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    int asked = 0;
    QObject::connect(&servico, &TServicoPedidos::continueSoon, [&] { ++asked; });
    start(servico);
    EXPECT_EQ(asked, 2) << "a tick at once after the creation, and after the start";
    const TDateTime t0 = clock.now();
    std::vector<int> imagesDuring;
    int cycleMs = 2000;
    during = [&](TServicoPedidos& s) {
        imagesDuring.push_back(s.IconIndex());
        EXPECT_TRUE(s.InTimer());
        EXPECT_EQ(s.LastUpdate(), TServicoPedidos::Suspended);
        clock.advanceMs(cycleMs);
    };
    const auto tickAt = [&](qint64 ms) {
        clock.set(TDateTime::fromTotalMs(t0.totalMs() + ms));
        servico.Tick();
    };

    tickAt(0); // runs from 0 s to 2 s
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(servico.LastUpdate(), t0);
    tickAt(2999);
    EXPECT_EQ(cycles, 1);
    tickAt(3000); // runs from 3 s to 5 s
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(servico.LastUpdate().totalMs(), t0.totalMs() + 3000);
    EXPECT_EQ(servico.IconIndex(), 2);
    EXPECT_FALSE(servico.InTimer());
    tickAt(5999);
    EXPECT_EQ(cycles, 2);
    cycleMs = 5000;
    tickAt(6000); // runs from 6 s to 11 s
    EXPECT_EQ(cycles, 3);
    tickAt(11000); // the first tick after its end
    EXPECT_EQ(cycles, 4);
    EXPECT_EQ(imagesDuring, (std::vector<int>{3, 3, 3, 3}));
}

// The service asks for the tick of the next cycle itself, the interval after the start of the
// previous one, not on a tick of a second that may come almost a second late.
TEST_F(ServicoTest, TheNextCycleIsAskedForWhenItsIntervalIsOver) {
    setTimer(1);
    Clock::SetSource({}); // the service's own timer runs on the real clock
    TServicoPedidos servico(cycle, list);
    std::vector<qint64> starts;
    QElapsedTimer t;
    during = [&](TServicoPedidos&) { starts.push_back(t.elapsed()); };
    QObject::connect(&servico, &TServicoPedidos::continueSoon,
                     [&] { QTimer::singleShot(0, &servico, [&] { servico.Tick(); }); });
    t.start();
    servico.Created();
    while (starts.size() < 3 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    servico.Close();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_LT(starts[0], 500) << "the first cycle waits for no interval";
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 1000);
        EXPECT_LT(starts[i] - starts[i - 1], 1900) << "a period slipped by a tick";
    }
}

// Ticks that arrive while a cycle runs (a message box, a printer or a wait window pumps
// the events) start nothing, however late they are.
TEST_F(ServicoTest, ACycleIsNeverOverlappedByTicksInsideIt) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    start(servico);
    int nestedTicks = 0;
    during = [&](TServicoPedidos& s) {
        for (int i = 0; i < 5; ++i) {
            clock.advanceMs(10000);
            s.Tick();
            ++nestedTicks;
            EXPECT_EQ(cycles, 1);
        }
    };
    clock.advanceMs(3000);
    servico.Tick();
    EXPECT_EQ(nestedTicks, 5);
    EXPECT_EQ(cycles, 1);
    during = [](TServicoPedidos&) {};
    servico.Tick();
    EXPECT_EQ(cycles, 2);
}

TEST_F(ServicoTest, StoppedServiceRunsNoCycleAndResumesOnStart) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    start(servico);
    std::vector<bool> colours;
    QObject::connect(&servico, &TServicoPedidos::listColourChanged,
                     [&](bool running) { colours.push_back(running); });

    servico.Parar();
    EXPECT_TRUE(servico.Stopped());
    EXPECT_FALSE(servico.Running());
    EXPECT_EQ(servico.IconIndex(), 1);
    for (int i = 0; i < 60; ++i) {
        clock.advanceMs(1000);
        servico.Tick();
    }
    EXPECT_EQ(cycles, 0);

    servico.Iniciar();
    EXPECT_EQ(servico.IconIndex(), 2);
    EXPECT_EQ(colours, (std::vector<bool>{false, true}));
    servico.Tick(); // the interval since the last start has long passed
    EXPECT_EQ(cycles, 1);
}

TEST_F(ServicoTest, StopDuringACycleLetsItFinishAndStartsNoOther) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    start(servico);
    during = [&](TServicoPedidos& s) { s.Parar(); };
    clock.advanceMs(3000);
    servico.Tick();
    EXPECT_EQ(cycles, 1);
    EXPECT_TRUE(servico.Stopped());
    clock.advanceMs(30000);
    servico.Tick();
    EXPECT_EQ(cycles, 1);
}

TEST_F(ServicoTest, FailingCycleRestoresTheGuardAndTheNextOneRuns) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    start(servico);
    during = [](TServicoPedidos& s) {
        s.ChangeIconIndex(4);
        throw EError(QStringLiteral("falhou"));
    };
    clock.advanceMs(3000);
    const TDateTime cycleStart = clock.now();
    EXPECT_THROW(servico.Tick(), EError);
    EXPECT_FALSE(servico.InTimer());
    EXPECT_EQ(servico.LastUpdate(), cycleStart);
    EXPECT_EQ(servico.IconIndex(), 2);

    during = [](TServicoPedidos&) {};
    clock.advanceMs(3000);
    servico.Tick();
    EXPECT_EQ(cycles, 2);
}

TEST_F(ServicoTest, CloseDuringACycleEndsThePolling) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    start(servico);
    during = [](TServicoPedidos& s) { s.Close(); };
    clock.advanceMs(3000);
    servico.Tick();
    EXPECT_EQ(servico.LastUpdate(), TServicoPedidos::Suspended);
    clock.advanceMs(30000);
    servico.Tick();
    EXPECT_EQ(cycles, 1);
}

// A second process on the same database and computer (the one a logoff starts, or one
// started by hand) waits while the first holds the lock, and takes over when it ends.
TEST_F(ServicoTest, OneImporterPerDatabaseAndComputer) {
    setTimer(3);
    const QString database =
        QStringLiteral("/srv/quirel/") + QUuid::createUuid().toString() + QStringLiteral(".db");
    auto first = std::make_unique<TImporterLock>(database, QStringLiteral("CAIXA01"));
    ASSERT_TRUE(first->acquire());
    TImporterLock otherComputer(database, QStringLiteral("CAIXA02"));
    EXPECT_TRUE(otherComputer.acquire());

    TImporterLock second(database, QStringLiteral("caixa01"));
    TServicoPedidos servico(cycle, list);
    servico.setImporterLock(&second);
    int busy = 0;
    QObject::connect(&servico, &TServicoPedidos::importerBusy, [&] { ++busy; });
    start(servico);
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(3000);
        servico.Tick();
    }
    EXPECT_EQ(cycles, 0);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(servico.IconIndex(), 2);

    first.reset();
    clock.advanceMs(3000);
    servico.Tick();
    EXPECT_EQ(cycles, 1);
    EXPECT_TRUE(second.held());
    EXPECT_EQ(second.path(), TImporterLock(database, QStringLiteral("CAIXA01")).path());
    QFile::remove(second.path());
    QFile::remove(otherComputer.path());
}

// A cycle that fails the way the last one did says nothing more; a database held by another
// program is only waited for; a damaged one says what to do.
TEST_F(ServicoTest, ACycleFailureIsSaidOnceUntilACycleSucceeds) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    start(servico);
    std::function<void()> fails;
    during = [&](TServicoPedidos&) {
        if (fails) fails();
    };
    const auto next = [&]() -> QString {
        clock.advanceMs(3000);
        try {
            servico.Tick();
        } catch (const EError& e) {
            return e.message();
        }
        return QString();
    };
    fails = [] { throw EError(QStringLiteral("falhou")); };
    EXPECT_EQ(next(), QStringLiteral("falhou"));
    EXPECT_EQ(next(), QString());
    fails = [] { throw EError(QStringLiteral("outra falha")); };
    EXPECT_EQ(next(), QStringLiteral("outra falha"));
    fails = nullptr;
    EXPECT_EQ(next(), QString());
    fails = [] { throw EError(QStringLiteral("outra falha")); };
    EXPECT_EQ(next(), QStringLiteral("outra falha")) << "said again after a good cycle";

    fails = [] { throw EDatabaseError(QStringLiteral("em uso"), EDatabaseError::Fault::Busy); };
    EXPECT_EQ(next(), QString());
    EXPECT_EQ(next(), QString());
    fails = [] {
        throw EDatabaseError(
            QStringLiteral("Desculpe, o arquivo do banco de dados está danificado."),
            EDatabaseError::Fault::Damaged);
    };
    EXPECT_TRUE(next().contains(QStringLiteral("Restaure a última cópia de segurança")));
    EXPECT_EQ(next(), QString());
    EXPECT_EQ(cycles, 9);
}

TEST_F(ServicoTest, ACycleThatLeavesWorkHasTheNextOneRunAtOnce) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    start(servico);
    servico.Tick(); // the first cycle
    int soon = 0;
    QObject::connect(&servico, &TServicoPedidos::continueSoon, [&] { ++soon; });
    during = [&](TServicoPedidos& s) {
        if (cycles < 4) s.ContinuarLogo();
    };
    clock.advanceMs(3000);
    servico.Tick();
    EXPECT_EQ(soon, 1);
    // Due at once, without the interval...
    servico.Tick();
    servico.Tick();
    EXPECT_EQ(cycles, 4);
    EXPECT_EQ(soon, 2);
    // ...until a cycle leaves nothing.
    servico.Tick();
    EXPECT_EQ(cycles, 4);
}

// While an administration tool rewrites the database no cycle starts; the cycle that was due
// runs at the first tick after the last of the pauses ended.
TEST_F(ServicoTest, NoCycleStartsWhileATaskHoldsTheService) {
    setTimer(3);
    TServicoPedidos servico(cycle, list);
    start(servico);
    TPausaDoServico::Instalar([&](bool pausar) { pausar ? servico.Pausar() : servico.Retomar(); });
    {
        const TPausaDoServico outer;
        {
            const TPausaDoServico inner;
            clock.advanceMs(5000);
            servico.Tick();
        }
        EXPECT_TRUE(servico.Pausado());
        servico.Tick();
        EXPECT_EQ(cycles, 0);
    }
    TPausaDoServico::Instalar({});
    EXPECT_FALSE(servico.Pausado());
    servico.Tick();
    EXPECT_EQ(cycles, 1);
    EXPECT_TRUE(servico.Running());
}

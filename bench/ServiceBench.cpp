// The service as it runs in the program (its cycle, its cadence, its event loop) on a station
// of its own:
// - from the start to its first cycle, and the period of its idle cycles;
// - the latency of an order: from the moment another connection committed its row to the
//   moment a network printer (a socket on loopback, in a thread of its own) has the whole
//   ticket, with the service idle between orders that come at random moments of its period:
//   median, 95th percentile and maximum;
// - a backlog of 100,000 rows: how long the inbox takes to drain, the longest cycle and the
//   peak memory, in a process of its own so that the peak is the backlog's.
#include "bench/BenchStation.h"
#include "bench/ImportBench.h"
#include "platform/Errors.h"
#include "service/FuncoesTerminal.h"
#include "service/ImportarPedidos.h"
#include "service/ServicoPedidos.h"
#include "tests/printing/PrintingTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

class NoList : public TListaPedidos {
public:
    void AddLine(int, const QString&, const QStringList&, qint64) override {}
};

// The service wired as the program wires it without windows: a tick every second, and a
// tick as soon as the service says the next cycle is due.
struct RunningService {
    NoList list;
    TServicoPedidos servico;
    QTimer timer;
    std::function<void()> cycleEnded;

    explicit RunningService(TServicoPedidos::TCycle cycle = ImportarPedidos)
        : servico(std::move(cycle), list) {
        QObject::connect(&servico, &TServicoPedidos::continueSoon, &servico,
                         [this] { QTimer::singleShot(0, &servico, [this] { tick(); }); });
        QObject::connect(&servico, &TServicoPedidos::cycleRan, [this] {
            if (cycleEnded) cycleEnded();
        });
        timer.setInterval(1000);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        servico.Created();
        timer.start();
    }
    void tick() {
        try {
            servico.Tick();
        } catch (const EError& e) {
            std::fprintf(stderr, "ciclo: %s\n", qPrintable(e.message()));
        }
    }
    ~RunningService() { servico.Close(); }
};

// Runs the events until done() or the time is over.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

void pause(int milliseconds) {
    QElapsedTimer t;
    t.start();
    runUntil([&] { return t.elapsed() >= milliseconds; }, milliseconds + 1000);
}

void RunCadenceAndLatency() {
    constexpr int Orders = 30;
    constexpr int IdlePeriods = 5;
    // The moment the printer has each ticket whole.
    RawPrinterListener printer;
    std::mutex arrivedMutex;
    std::vector<Clock::time_point> arrived;
    printer.onDocument([&](const QByteArray&) {
        std::lock_guard<std::mutex> l(arrivedMutex);
        arrived.push_back(Clock::now());
    });
    const auto received = [&] {
        std::lock_guard<std::mutex> l(arrivedMutex);
        return arrived.size();
    };
    BenchStation station(
        10,
        QStringLiteral("socket://127.0.0.1:%1;DRIVER=EPSON_POS;COLUNAS=42").arg(printer.port()));
    ForgetTerminalTimer();
    RunningService service;
    std::vector<Clock::time_point> cycles;
    service.cycleEnded = [&] { cycles.push_back(Clock::now()); };
    const Clock::time_point started = Clock::now();
    service.start();
    if (!runUntil([&] { return !cycles.empty(); }, 20000)) {
        std::printf("service: no cycle ran\n");
        return;
    }
    std::printf("service: first cycle %.0f ms after the start\n", ms(cycles.front() - started));
    runUntil([&] { return cycles.size() > size_t(IdlePeriods); }, 60000);
    std::vector<double> periods;
    for (size_t i = 1; i < cycles.size(); ++i)
        periods.push_back(ms(cycles[i] - cycles[i - 1]));
    std::printf("service: idle cycle period (Timer %d s) median %.0f ms, max %.0f ms\n",
                TerminalTimerSeconds(), percentile(periods, 0.5),
                periods.empty() ? 0.0 : *std::max_element(periods.begin(), periods.end()));

    // The gateway: a connection of its own, committing one row at a time.
    sqlite3* gateway = nullptr;
    sqlite3_open_v2(station.path().toUtf8().constData(), &gateway, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(gateway, 10000);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(gateway,
                       "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor) "
                       "VALUES (?, 1, 120, 1, 1)",
                       -1, &insert, nullptr);
    QRandomGenerator random(19);
    std::vector<double> latencies;
    int lost = 0;
    for (int i = 0; i < Orders; ++i) {
        // Orders come at any moment of the service's period.
        pause(int(random.bounded(TerminalTimerSeconds() * 1000)));
        const size_t before = received();
        sqlite3_bind_int(insert, 1, 1000 + i % 10);
        const int rc = sqlite3_step(insert);
        const Clock::time_point committed = Clock::now();
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "gateway: %s\n", sqlite3_errmsg(gateway));
            continue;
        }
        if (!runUntil([&] { return received() > before; }, 10000)) {
            ++lost;
            continue;
        }
        std::lock_guard<std::mutex> l(arrivedMutex);
        latencies.push_back(ms(arrived[before] - committed));
    }
    sqlite3_finalize(insert);
    sqlite3_close(gateway);
    std::printf("latency, row committed by another connection to ticket bytes at a socket "
                "printer (%zu orders, service idle between them): median %.1f ms, p95 %.1f ms, "
                "max %.1f ms%s\n",
                latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.95),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
                lost ? qPrintable(QStringLiteral(" (%1 not printed within 10 s)").arg(lost)) : "");
    std::fflush(stdout);
}

} // namespace

// In a process of its own (the bench runs itself with --backlog).
int RunBacklogBench() {
    constexpr int Rows = 100000;
    BenchStation station(Rows / 10);
    station.fill(Rows);
    const double before = PeakMemoryMB();
    ForgetTerminalTimer();
    double longest = 0;
    int cycles = 0;
    RunningService service([&](TServicoPedidos& s) {
        const Clock::time_point t = Clock::now();
        ImportarPedidos(s);
        longest = std::max(longest, ms(Clock::now() - t));
        ++cycles;
    });
    bool empty = false;
    service.cycleEnded = [&] { empty = station.inbox() == 0; };
    QElapsedTimer t;
    t.start();
    service.start();
    runUntil([&] { return empty; }, 600000);
    std::printf("backlog of %d rows: %s in %.1f s, %d cycles, the longest %.0f ms; peak memory "
                "%.1f MB (%.1f MB before the import)\n",
                Rows, empty ? "drained" : "NOT drained", t.elapsed() / 1000.0, cycles, longest,
                PeakMemoryMB(), before);
    std::fflush(stdout);
    return empty ? 0 : 1;
}

void RunServiceBench() {
    RunCadenceAndLatency();
    QProcess backlog;
    backlog.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backlog.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--backlog")});
    backlog.waitForFinished(-1);
    std::fputs(backlog.readAllStandardOutput().constData(), stdout);
    std::fflush(stdout);
}

/*
 * Runs import cycles from ticks: Tick decides whether one is due, and runCycle takes the lock,
 * calls the cycle and settles the state afterwards. m_lastUpdate serves as both clock and gate,
 * while m_continuar carries a request past the interval check. The timer and the commit watcher
 * start no cycle themselves; they lead to continueSoon, whose receiver has to call Tick.
 */
#include "service/ServicoPedidos.h"

#include "Lib/Db/CommitWatcher.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Clock.h"
#include "service/FuncoesTerminal.h"
#include "service/ImporterLock.h"

#include <algorithm>
#include <cstdlib>

TServicoPedidos::TServicoPedidos(TCycle cycle, TListaPedidos& lista, QObject* parent)
    : QObject(parent), m_cycle(std::move(cycle)), m_lista(&lista) {
    m_proximo.setSingleShot(true);
    // A coarse timer may end a little early, and the cycle would wait for the next tick.
    m_proximo.setTimerType(Qt::PreciseTimer);
    connect(&m_proximo, &QTimer::timeout, this, [this] {
        // scheduleNext caps a wait at one hour, so a longer interval ends here early and is armed
        // again for the rest.
        if (msUntilDue() > 0)
            scheduleNext();
        else
            Q_EMIT continueSoon();
    });
}

TServicoPedidos::~TServicoPedidos() {
    if (FQryIndexPedidos >= 0) ReleaseCachedQuery(FQryIndexPedidos);
}

void TServicoPedidos::Created() {
    m_created = true;
    Q_EMIT continueSoon();
}

void TServicoPedidos::AcordarComGravacoes(TConnection& connection) {
    if (m_observada == &connection) return;
    m_observada = &connection;
    m_gravacoes = std::make_unique<TCommitWatcher>(connection);
    connect(m_gravacoes.get(), &TCommitWatcher::committed, this, [this] {
        if (m_running && !m_closing) dueNow();
    });
}

void TServicoPedidos::dueNow() {
    m_continuar = true;
    if (!m_inTimer) Q_EMIT continueSoon();
}

qint64 TServicoPedidos::msUntilDue() const {
    if (m_lastUpdate == Suspended || m_lastUpdate == NotStarted) return 0;
    // With a 30-second interval and a cycle begun at 10:00:00, the result at 10:00:12 is 18000; an
    // overdue cycle gives a negative number.
    return m_lastUpdate.totalMs() + qint64(TerminalTimerSeconds()) * 1000 - Clock::Now().totalMs();
}

void TServicoPedidos::scheduleNext() {
    if (m_closing) return;
    m_proximo.start(int(std::clamp<qint64>(msUntilDue(), 0, 3600000)));
}

void TServicoPedidos::ChangeIconIndex(quint8 index) {
    if (index == m_iconIndex) return;
    m_iconIndex = index;
    Q_EMIT iconIndexChanged(index);
}

void TServicoPedidos::Tick() {
    if (m_lastUpdate == Suspended || m_pausas > 0) return;
    if (m_lastUpdate == NotStarted) {
        if (!m_created) return;
        // Set before Iniciar, which counts its first wait from here; a start that raises is not
        // repeated by the next tick.
        m_lastUpdate = Clock::Now();
        try {
            Iniciar();
        } catch (...) {
            Q_EMIT startFailed();
            throw;
        }
        // The first cycle does not wait for the interval.
        dueNow();
        return;
    }
    if (m_inTimer || m_stopped) return;
    // The absolute distance lets a clock set back by more than the interval count as due, instead
    // of stalling the cycles until it catches up.
    const qint64 since = std::llabs(Clock::Now().totalMs() - m_lastUpdate.totalMs());
    if (!m_continuar && since < qint64(TerminalTimerSeconds()) * 1000) return;
    runCycle();
}

void TServicoPedidos::runCycle() {
    const TDateTime t = Clock::Now();
    if (m_lock && !m_lock->acquire()) {
        // Another importer of this database runs on this computer: try again later.
        m_lastUpdate = t;
        // Dropping the request makes the retry wait a full interval from t.
        m_continuar = false;
        if (!m_busyNoticed) Q_EMIT importerBusy();
        m_busyNoticed = true;
        scheduleNext();
        return;
    }
    ChangeIconIndex(3);
    m_lastUpdate = Suspended;
    m_inTimer = true;
    // Cleared before the cycle is called, so that a request made during it survives to the checks
    // at the end.
    m_continuar = false;
    const auto restore = [&] {
        m_inTimer = false;
        // A close during the cycle keeps the polling suspended.
        m_lastUpdate = m_closing ? Suspended : t;
        ChangeIconIndex(2);
        scheduleNext();
    };
    try {
        m_cycle(*this);
    } catch (...) {
        restore();
        if (m_continuar && !m_closing) Q_EMIT continueSoon();
        // Last, because it may raise the failure again: by then the state is restored and any
        // further tick requested.
        m_falhas.Falhou(std::current_exception());
        return;
    }
    restore();
    m_falhas.Funcionou();
    Q_EMIT cycleRan();
    if (m_continuar && !m_closing) Q_EMIT continueSoon();
}

void TServicoPedidos::Iniciar() {
    const TDateTime kept = m_lastUpdate;
    m_lastUpdate = Suspended;
    try {
        Q_EMIT listColourChanged(true);
    } catch (...) {
        m_lastUpdate = kept;
        throw;
    }
    m_lastUpdate = kept;
    ChangeIconIndex(2);
    m_running = true;
    m_stopped = false;
    // The wait counts from the kept time, so a restart after a stop longer than the interval asks
    // for a tick at once.
    scheduleNext();
    Q_EMIT started();
}

void TServicoPedidos::Parar() {
    Q_EMIT listColourChanged(false);
    ChangeIconIndex(1);
    m_running = false;
    // The timer is left running; Tick turns its requests away by this flag.
    m_stopped = true;
    Q_EMIT stopped();
}

void TServicoPedidos::Close() {
    if (m_closing) return;
    m_closing = true;
    m_lastUpdate = Suspended;
    m_proximo.stop();
    m_gravacoes.reset();
    Q_EMIT closed();
}

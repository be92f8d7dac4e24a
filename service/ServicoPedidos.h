#pragma once

#include "platform/DateTime.h"
#include "service/RelatoDeFalhas.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class TCommitWatcher;
class TConnection;
class TImporterLock;

// The list of what the import did (the window's lvPedidos, or the log without one).
class TListaPedidos {
public:
    virtual ~TListaPedidos() = default;
    // One line: its image of imTerminal (8 an order, 9 an item), the text of the first
    // column, those of the other columns, and the number it carries.
    virtual void AddLine(int imageIndex, const QString& caption, const QStringList& subItems,
                         qint64 data) = 0;
};

// The order-intake service: its states, the cadence of its import cycles and their
// re-entrancy guard. The window's timer (or, without windows, a plain timer) ticks it
// every second, and it asks for a tick (continueSoon) the moment a cycle is due: the first
// one as soon as the service has started, the next one the poll interval after the start of
// the previous one, to the millisecond, or at once when a cycle left work or another
// connection committed to the database (AcordarComGravacoes). The window and the log follow
// its signals. Main thread only.
//
// LastUpdate is the start of the last cycle, or a marker: Suspended while a cycle runs,
// while a start repaints the list and once closing began; NotStarted until the first
// tick after creation, which starts the service by itself.
class TServicoPedidos : public QObject {
    Q_OBJECT
public:
    // One import cycle; it works on the service (its list, its query slot, its image).
    using TCycle = std::function<void(TServicoPedidos&)>;

    static constexpr TDateTime Suspended{-1.0};
    static constexpr TDateTime NotStarted{0.0};

    TServicoPedidos(TCycle cycle, TListaPedidos& lista, QObject* parent = nullptr);
    // Releases the query slot of the cycle.
    ~TServicoPedidos() override;

    // What a cycle works on.
    int FQryIndexPedidos = -1; // the slot of the query on Remoto_Pedidos
    TListaPedidos& lvPedidos() { return *m_lista; }
    void setLista(TListaPedidos& lista) { m_lista = &lista; }
    // Shows image index of imTerminal in the tray; nothing when it is already shown.
    void ChangeIconIndex(quint8 index);
    // The cycle stopped with work left: the next one is due at once (continueSoon).
    void ContinuarLogo() { m_continuar = true; }
    // From now on a commit of another connection to this connection's database makes a
    // cycle due at once, when such commits can be seen (an embedded database); the poll
    // interval stays as the fallback. Again with the same connection, nothing changes.
    void AcordarComGravacoes(TConnection& connection);

    quint8 IconIndex() const { return m_iconIndex; }
    TDateTime LastUpdate() const { return m_lastUpdate; }
    bool InTimer() const { return m_inTimer; }
    bool Running() const { return m_running; } // "Iniciar" down
    bool Stopped() const { return m_stopped; } // "Parar" down

    // Cycles run only while this lock is held (taken on the first due cycle).
    void setImporterLock(TImporterLock* lock) { m_lock = lock; }
    // The window has finished its creation: the next tick, asked for at once, starts the
    // service.
    void Created();

    // One tick. What the start or a cycle raises goes on to the caller, after the state
    // has been restored; a cycle's failure is raised once, not again while the next cycles
    // fail the same way (a damaged database says what to do). While another program holds
    // the database the cycles end early and the wait is logged once.
    void Tick();
    void Iniciar();
    void Parar();
    // No further cycle; a cycle running now finishes.
    void Close();
    // While paused (an administration tool rewrites the database) no cycle starts; a
    // pause lasts until as many resumes as pauses came.
    void Pausar() { ++m_pausas; }
    void Retomar() {
        if (m_pausas > 0) --m_pausas;
    }
    bool Pausado() const { return m_pausas > 0; }

Q_SIGNALS:
    void iconIndexChanged(int index);
    // The list's background: the window's colour while running, dark red when stopped.
    void listColourChanged(bool running);
    void started();
    void stopped();
    // A start on the first tick raised: the window comes to the front.
    void startFailed();
    void cycleRan();
    // Another process holds the lock: this one waits (said once).
    void importerBusy();
    // The next step is due now (the start after creation, a cycle that left work or whose
    // time has come, a commit of another connection): a tick soon runs it.
    void continueSoon();
    void closed();

private:
    void runCycle();
    // A cycle is due at once; a tick is asked for unless a cycle is running (which asks for
    // one as it ends).
    void dueNow();
    // Asks for a tick when the poll interval after the last cycle's start is over.
    void scheduleNext();
    qint64 msUntilDue() const;

    TCycle m_cycle;
    TListaPedidos* m_lista;
    TImporterLock* m_lock = nullptr;
    TDateTime m_lastUpdate = NotStarted;
    quint8 m_iconIndex = 0;
    bool m_inTimer = false;
    bool m_running = false;
    bool m_stopped = false;
    bool m_created = false;
    bool m_closing = false;
    bool m_busyNoticed = false;
    bool m_continuar = false;
    int m_pausas = 0;
    TRelatoDeFalhas m_falhas{QStringLiteral("importação")};
    QTimer m_proximo; // the end of the poll interval
    TConnection* m_observada = nullptr;
    std::unique_ptr<TCommitWatcher> m_gravacoes;
};

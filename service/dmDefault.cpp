/*
 * Runs the onIdle callback whenever the event dispatcher of the constructing thread is about to
 * wait, provided a session is logged on and not finishing.
 */
#include "service/dmDefault.h"

#include "Lib/Db/SessionInfo.h"
#include "platform/Errors.h"

#include <QAbstractEventDispatcher>
#include <QThread>

T_dmDefault::T_dmDefault(Options options, QObject* parent)
    : T_dmVendas(std::move(options), parent) {
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &T_dmDefault::ApplicationEvIdle);
}

void T_dmDefault::ApplicationEvIdle() {
    // An event loop run inside onIdle raises the signal again; m_inIdle keeps that from
    // re-entering.
    if (m_inIdle || !onIdle || finishing() || !SessionInfo().LoggedOn) return;
    m_inIdle = true;
    try {
        onIdle();
    } catch (const EAbort&) {
    } catch (const EError& e) {
        ApplicationEvException(e.message());
    }
    m_inIdle = false;
}

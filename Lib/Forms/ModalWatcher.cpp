/*
 * An application-wide event filter schedules one zero-delay check for a burst of window shows and
 * hides, and the callback runs only when the modal state differs from the last one seen.
 */
#include "Lib/Forms/ModalWatcher.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TModalWatcher::TModalWatcher(std::function<void(bool)> changed, QObject* parent)
    : QObject(parent), m_changed(std::move(changed)) {
    qApp->installEventFilter(this);
}

bool TModalWatcher::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && !m_checkPending) {
        m_checkPending = true;
        QTimer::singleShot(0, this, [this] { check(); });
    }
    return false;
}

void TModalWatcher::check() {
    // Cleared before the callback, so windows it shows or hides can schedule another check.
    m_checkPending = false;
    const bool up = QApplication::activeModalWidget() != nullptr;
    if (up == m_modalUp) return;
    m_modalUp = up;
    if (m_changed) m_changed(up);
}

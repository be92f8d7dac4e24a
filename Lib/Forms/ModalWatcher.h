#pragma once

#include <QObject>
#include <functional>

// Says whether a modal window is up, each time that changes. Every window shown or hidden
// anywhere in the application makes it look again once the event is done, inside a modal
// window's own event loop too. Needs a QApplication.
class TModalWatcher : public QObject {
public:
    explicit TModalWatcher(std::function<void(bool modalUp)> changed, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    std::function<void(bool)> m_changed;
    bool m_modalUp = false;
    bool m_checkPending = false;
};

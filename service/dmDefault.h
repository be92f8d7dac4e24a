#pragma once

#include "Lib/dmVendas.h"

#include <functional>

// The program's session module: the sales module plus the application's idle event,
// raised whenever the event loop has nothing left to do (nested loops included).
class T_dmDefault : public T_dmVendas {
    Q_OBJECT
public:
    explicit T_dmDefault(Options options, QObject* parent = nullptr);

    // What runs when the application is idle (the stay-time charges hang here).
    std::function<void()> onIdle;

private:
    void ApplicationEvIdle();
    bool m_inIdle = false;
};

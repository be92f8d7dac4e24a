#pragma once

#include "service/Forms/Listas.h"
#include "service/Forms/fmPRQuirel.h"
#include "service/ServicoLog.h"
#include "service/ServicoPedidos.h"
#include "service/dmDefault.h"
#include "tests/support/SessionFixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// A station logged on as ADMIN with the service window of the program: preferences in a
// folder of the test's own, no add-on libraries, and a counting stand-in for the import
// cycle.
class WindowFixture : public SessionFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window as the program creates it (hidden).
    std::unique_ptr<T_fmPRQuirel> createWindow();
    // The poll interval of this station, read again by the next cycle.
    void setTimer(int seconds);
    // Lets events run until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& condition, int ms);

    std::unique_ptr<T_dmDefault> module;
    std::unique_ptr<T_dmPAF> listas; // the lookup lists the windows share
    QTemporaryDir preferences;
    QTemporaryDir addOns;
    TServicoLog log;
    std::unique_ptr<TServicoPedidos> servico;
    std::unique_ptr<T_fmPRQuirel> window;
    int cycles = 0;
    std::function<void(TServicoPedidos&)> during = [](TServicoPedidos&) {};
};

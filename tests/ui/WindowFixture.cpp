/*
 * Sets up the logged-on station and the order service for the window tests. SetUp builds the
 * module, the shared lists, the preferences place and the service in that order, and TearDown
 * takes them down in reverse; cached settings are forgotten at both ends so that none pass to the
 * next test.
 */
#include "tests/ui/WindowFixture.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Preferencias.h"
#include "service/FuncoesTerminal.h"
#include "tests/support/Stations.h"

void WindowFixture::SetUp() {
    SessionFixture::SetUp();
    ForgetConfigCache();
    ForgetTerminalTimer();
    T_dm::Options options;
    options.iniPath = iniPath();
    options.arguments = logonArguments();
    module = std::make_unique<T_dmDefault>(options);
    module->create();
    listas = std::make_unique<T_dmPAF>(ContextoDasListas());
    TPreferencesPlace place;
    place.folder = preferences.path() + QLatin1Char('/');
    place.programFolder = preferences.path();
    place.baseName = QStringLiteral("CAIXA01.Loja");
    SetPreferencesPlace(place);
    servico = std::make_unique<TServicoPedidos>(
        [this](TServicoPedidos& s) {
            // during is read at each cycle, so a test can set it after SetUp.
            ++cycles;
            during(s);
        },
        log);
}

void WindowFixture::TearDown() {
    // The window was given a reference to the service, so it goes first.
    window.reset();
    servico.reset();
    ClosePreferences();
    listas.reset();
    module.reset();
    ForgetTerminalTimer();
    ForgetConfigCache();
    SessionFixture::TearDown();
}

std::unique_ptr<T_fmPRQuirel> WindowFixture::createWindow() {
    return std::make_unique<T_fmPRQuirel>(*servico, addOns.path());
}

void WindowFixture::setTimer(int seconds) {
    WriteComputerConfig(SessionInfo().ComputerID, QStringLiteral("TERMINAL"),
                        QStringLiteral("Timer"), seconds);
    // Cached values could otherwise hide the interval just written.
    ForgetConfigCache();
    ForgetTerminalTimer();
}

bool WindowFixture::waitFor(const std::function<bool()>& condition, int ms) {
    return WaitFor(condition, ms);
}

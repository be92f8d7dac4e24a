#include "service/FuncoesTerminal.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/SessionInfo.h"

#include <optional>

namespace {
std::optional<int>& kept() {
    static std::optional<int> seconds;
    return seconds;
}
} // namespace

int TerminalTimerSeconds() {
    if (!kept()) {
        const int value = ReadComputerConfig(SessionInfo().ComputerID, QStringLiteral("TERMINAL"),
                                             QStringLiteral("Timer"), 3);
        kept() = (value < 1 || value > 12) ? 3 : value;
    }
    return *kept();
}

double TerminalTimer() {
    return TerminalTimerSeconds() / 86400.0;
}

void ForgetTerminalTimer() {
    kept().reset();
}

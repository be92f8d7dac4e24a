/*
 * Reads the service's poll interval from the computer's settings on first use and keeps it until
 * ForgetTerminalTimer() clears it, directly or through the callback registered below.
 */
#include "service/FuncoesTerminal.h"

#include "Lib/Configuracao.h"
#include "Lib/DadosGuardados.h"
#include "Lib/Db/SessionInfo.h"

#include <optional>

namespace {
// A local static, so it exists even if called during static initialisation.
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
    // 3 seconds give 3 / 86400 of a day.
    return TerminalTimerSeconds() / 86400.0;
}

void ForgetTerminalTimer() {
    kept().reset();
}

namespace {
// Read again when the database says the reference data or settings changed.
const bool esquecidoQuandoMuda = (DadosGuardados::AoEsquecer(&ForgetTerminalTimer), true);
} // namespace

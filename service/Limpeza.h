#pragma once

#include "platform/DateTime.h"

#include <optional>

class TConnection;

// Nothing the service keeps grows for ever: once a day, what is older than the general
// setting "CONFIGURAÇÕES" \ "DiasDeRetenção" (days, 90 when missing or below 1) goes:
// the records of tickets delivered (or owed by orders nobody printed since), the refused rows
// the operator has dealt with (discarded or sent back; those still waiting stay), and kept
// tickets no printer took in all that time. A few thousand rows at a time, so that a station
// that ran for years catches up over a few cycles without holding the database. Main thread
// only.
class TLimpeza {
public:
    static constexpr int DiasPadrao = 90;
    static constexpr int PorVez = 2000; // rows of one table deleted by one statement

    // Cleans when the last clean-up is a day old (the first call cleans); true when rows
    // are left for the next call. Raises the errors of the database.
    bool Executar(TConnection& connection);
    static int DiasDeRetencao();

private:
    std::optional<TDateTime> m_ultima; // when the last clean-up finished
};

// The service's clean-up, on the session connection, after each import cycle. Never raises:
// a failure is logged (once), and the next cycle tries again.
bool LimparRegistrosAntigos();

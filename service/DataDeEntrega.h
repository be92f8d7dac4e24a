#pragma once

#include "platform/DateTime.h"

// The cash-register session a process works in (SessaoID 0: none). The cashier programs of
// the suite load one; this program loads none.
struct TSessaoDeCaixa {
    qint64 SessaoID = 0;
    TDateTime Abertura; // when it was opened
};

// The cash-register session loaded in this process.
TSessaoDeCaixa& SessaoDeCaixa();

// The business date-time to stamp on new orders. Outside a cash-register session that is
// still open for this connection (or with "FechamentoDeCaixaDiário" off) it is the request
// time rule: now, at most 23:59 of today, and 23:59 of yesterday before "HoraInicial".
// Inside one it is that time but never past the session's opening day at 23:59. When now lies
// beyond the start of the business day after that one, the operator is asked "Os pedidos
// terão a data de entrega em ... Continuar?" when perguntar allows it ("No" aborts
// silently); an unattended caller passes false, and the date goes on with a line in the log.
TDateTime DataDeEntregaPedidos(bool perguntar);

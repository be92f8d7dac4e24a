#pragma once

#include "platform/DateTime.h"

// The request time of an order, which is also the business date a sale is closed on: now,
// moved into the business day that runs from the start hour ("HoraInicial") to the start
// hour of the next day; after 23:59:00 it is 23:59:00, before the start hour it is 23:59:00
// of the day before. The server clock check runs first.
TDateTime GetDataDeRequisicao(bool strict);
// The same rule for a given moment (no clock check).
TDateTime DataDeRequisicao(TDateTime now, TDateTime startHour);

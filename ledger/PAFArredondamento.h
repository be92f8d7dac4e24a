#pragma once

#include "platform/Currency.h"

// The number of currency decimals of this computer's regional settings (2 when they name
// none), read once per process.
int CasasDecimaisDaMoeda();

// The waiter's commission of an order: percentual % of base, rounded half to even at the
// currency's own precision (4 decimals). The percent is taken at 4 decimals first, as the
// order keeps it.
Currency ComissaoDoVendedor(double percentual, Currency base);

// The part of a line total that a package still covers: precoTotal × restante / quantidade,
// rounded half away from zero to the given number of decimals (0 to 4).
Currency BonificacaoProporcional(Currency precoTotal, double restante, double quantidade,
                                 int decimais);

// The commission of an order as the recalculation stores it: the percent taken at 2
// decimals (rounded half away from zero), then base × percent / 100 truncated toward zero
// at the currency's 4 decimals. 12.50 % of 10.03 is 1.2537.
Currency ComissaoTruncada(Currency percentual, Currency base);

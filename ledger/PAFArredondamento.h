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

/*
 * Computes commissions and proportional parts in whole currency units of 1e-4. The commissions
 * multiply in 128 bits, so the product cannot overflow before the division; the proportional part
 * uses long double because its quantities are fractional. Each function has its own rounding, and
 * they are not interchangeable.
 */
#include "ledger/PAFArredondamento.h"

#include "platform/Formatos.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// n / d (d > 0) rounded half to even.
std::int64_t divideMeioParaPar(__int128 n, __int128 d) {
    // The sign is set aside so that ties behave alike on both sides: 5/2 gives 2, 7/2 gives 4 and
    // -7/2 gives -4.
    const bool negativo = n < 0;
    if (negativo) n = -n;
    __int128 q = n / d;
    const __int128 r = n % d;
    if (2 * r > d || (2 * r == d && (q & 1) != 0)) ++q;
    return std::int64_t(negativo ? -q : q);
}

} // namespace

int CasasDecimaisDaMoeda() {
    return DefaultFormatSettings().currencyDecimals;
}

Currency ComissaoDoVendedor(double percentual, Currency base) {
    // 12.5 % of 10.03 is 100300 × 125000 / 1000000 = 12537.5 units, a tie that goes to the even
    // 12538, or 1.2538.
    const __int128 percentualEmUnidades = std::llround(percentual * Currency::Scale);
    return Currency::fromUnits(divideMeioParaPar(__int128(base.units()) * percentualEmUnidades,
                                                 __int128(100) * Currency::Scale));
}

Currency BonificacaoProporcional(Currency precoTotal, double restante, double quantidade,
                                 int decimais) {
    decimais = std::clamp(decimais, 0, 4);
    long double passo = 1;
    for (int i = decimais; i < 4; ++i)
        passo *= 10;
    // quantidade must not be zero. With 2 decimals passo is 100 units: 1 of 3 over 10.00 gives
    // 33333.3 units, 333 steps, 3.33.
    const long double unidades =
        static_cast<long double>(precoTotal.units()) * restante / quantidade;
    return Currency::fromUnits(std::int64_t(std::llroundl(unidades / passo) * passo));
}

Currency ComissaoTruncada(Currency percentual, Currency base) {
    // The percent in hundredths, half away from zero.
    const std::int64_t u = percentual.units();
    // 12.345 % is 123450 units; adding 50 and dividing by 100 gives 1235, or 12.35 %.
    const std::int64_t centesimos = (u >= 0 ? u + 50 : u - 50) / 100;
    // base (1e-4) × percent (1e-2) / 100 = 1e-8; the currency keeps 1e-4.
    return Currency::fromUnits(std::int64_t(__int128(base.units()) * centesimos / 10000));
}

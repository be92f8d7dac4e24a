/*
 * Pins three pure rules with fixed inputs: the date a request is booked under, an item's total in
 * fixed point, and the cutting of a value to a number of decimals. No database or program is
 * started, and a failed case doesn't stop the ones after it.
 */
#include "service/RegrasDeItens.h"

#include <gtest/gtest.h>

namespace {
TDateTime at(int y, int m, int d, int h, int n, int s = 0) {
    return TDateTime(TDateTime::fromDate(y, m, d).value + TDateTime::fromTime(h, n, s).value);
}
} // namespace

// The day turns at seven: 06:59:59 on the 21st becomes 23:59 on the 20th, while 07:00:00 stays as
// it is. Times past 23:59:00 are capped there, so 23:59:30 loses its seconds.
TEST(DataDeRequisicao, BusinessDay) {
    const TDateTime seven = TDateTime::fromTime(7, 0, 0);
    const struct {
        TDateTime now;
        TDateTime expected;
    } cases[] = {
        {at(2026, 12, 21, 1, 30), at(2026, 12, 20, 23, 59)},
        {at(2026, 12, 21, 23, 59, 30), at(2026, 12, 21, 23, 59)},
        {at(2026, 12, 21, 23, 59, 0), at(2026, 12, 21, 23, 59)},
        {at(2026, 12, 21, 12, 15, 10), at(2026, 12, 21, 12, 15, 10)},
        {at(2026, 12, 21, 7, 0, 0), at(2026, 12, 21, 7, 0)},
        {at(2026, 12, 21, 6, 59, 59), at(2026, 12, 20, 23, 59)},
        {at(2027, 1, 1, 0, 10), at(2026, 12, 31, 23, 59)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataDeRequisicao(c.now, seven).totalMs(), c.expected.totalMs())
            << c.now.toText().toStdString();
}

// Truncation goes toward zero: -2 × 1.2345 = -2.4690 gives -2.46, and rounding gives -2.47.
TEST(TotalDoItem, TruncatesOrRoundsInFixedPoint) {
    const struct {
        double qde;
        qint64 price; // 1/10000
        bool arredondar;
        qint64 total; // 1/10000
    } cases[] = {
        {3, 3333, false, 9900},     // 3 × 0.3333 = 0.9999 → 0.99, never 0.98
        {3, 3333, true, 10000},     // → 1.00
        {0.5, 12500, false, 6200},  // 0.625 → 0.62
        {0.5, 12500, true, 6300},   // → 0.63
        {1.5, 39900, false, 59800}, // 5.985 → 5.98
        {1.5, 39900, true, 59900},  // → 5.99
        {0.1, 30000, false, 3000},  // 0.1 × 3.00 = 0.30 exactly
        {2.345, 10000, false, 23400},
        {-2, 12345, false, -24600}, // a negative quantity keeps its sign
        {-2, 12345, true, -24700},
        {0, 50000, true, 0},
    };
    // With 2 decimals kept, the expected units are multiples of 100; comparing integers needs no
    // tolerance.
    for (const auto& c : cases)
        EXPECT_EQ(TotalDoItem(c.qde, Currency::fromUnits(c.price), c.arredondar, 2).units(),
                  c.total)
            << c.qde << " x " << c.price << (c.arredondar ? " rounded" : " truncated");
}

TEST(ReduzirDecimais, LossPercentage) {
    EXPECT_DOUBLE_EQ(ReduzirDecimais(10.0 / 100, 4, false), 0.1);
    EXPECT_DOUBLE_EQ(ReduzirDecimais(12.34567 / 100, 4, false), 0.1234);
    EXPECT_DOUBLE_EQ(ReduzirDecimais(12.34567 / 100, 4, true), 0.1235);
    EXPECT_DOUBLE_EQ(ReduzirDecimais(0.1 * 3, 4, false), 0.3);
    // Truncating still gives 3, not 2.999: a shortfall of 1e-10 counts as floating-point noise,
    // whereas the 0.00005 in the last case is really cut.
    EXPECT_DOUBLE_EQ(ReduzirDecimais(2.9999999999, 3, false), 3);
    EXPECT_DOUBLE_EQ(ReduzirDecimais(123456.78905, 4, true), 123456.7891);
    EXPECT_DOUBLE_EQ(ReduzirDecimais(123456.78905, 4, false), 123456.789);
}

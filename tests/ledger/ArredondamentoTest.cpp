// The rounding rules of the ledger's money: the waiter's commission and the part of a line
// a package still covers.
#include "ledger/PAFArredondamento.h"

#include <gtest/gtest.h>

namespace {

Currency money(const char* text) {
    return Currency::fromVariant(QString::fromLatin1(text));
}

} // namespace

TEST(ComissaoDoVendedor, RoundsHalfToEvenAtFourDecimals) {
    struct Case {
        double percentual;
        const char* base;
        const char* comissao;
    };
    const Case cases[] = {
        {10, "12.35", "1.235"},    // exact
        {12.5, "10.03", "1.2538"}, // 1.25375: a half, up to the even digit
        {12.5, "10.01", "1.2512"}, // 1.25125: a half, down to the even digit
        {10, "0.00005", "0"},      // 0.000005 is below half a unit
        {15, "0.0001", "0"},       // 0.000015: below half a unit
        {50, "0.0001", "0"},       // 0.00005: a half, down to 0 (even)
        {50, "0.0003", "0.0002"},  // 0.00015: a half, up to 2 (even)
        {3.3, "100", "3.3"},       // a percent not exact in binary
        {0, "100", "0"},
        {10, "-12.35", "-1.235"}, // a negative base (a returned line)
        {12.5, "-10.03", "-1.2538"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComissaoDoVendedor(c.percentual, money(c.base)), money(c.comissao))
            << c.percentual << "% de " << c.base;
}

TEST(BonificacaoProporcional, RoundsHalfAwayFromZeroAtTheGivenDecimals) {
    struct Case {
        const char* precoTotal;
        double restante;
        double quantidade;
        int decimais;
        const char* bonificacao;
    };
    const Case cases[] = {
        {"30.00", 1, 3, 2, "10.00"}, {"10.00", 1, 3, 2, "3.33"},
        {"10.00", 2, 3, 2, "6.67"},  {"10.00", 1, 3, 3, "3.333"},
        {"10.00", 1, 3, 0, "3"},     {"0.25", 1, 2, 2, "0.13"}, // 0.125: half away from zero
        {"1.005", 1, 1, 2, "1.01"},  {"-0.25", 1, 2, 2, "-0.13"},
        {"10.00", 0, 3, 2, "0"},     {"10.00", 1.5, 4, 2, "3.75"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            BonificacaoProporcional(money(c.precoTotal), c.restante, c.quantidade, c.decimais),
            money(c.bonificacao))
            << c.precoTotal << " × " << c.restante << " / " << c.quantidade;
}

TEST(ComissaoTruncada, ThePercentAtTwoDecimalsThenTruncatedAtFour) {
    struct Case {
        const char* percentual;
        const char* base;
        const char* comissao;
    };
    const Case cases[] = {
        {"12.5", "10.03", "1.2537"}, // 1.25375: truncated, not rounded
        {"10", "74.95", "7.495"},    // exact
        {"10", "0.0009", "0"},       // 0.00009 is below a unit
        {"12.345", "100", "12.35"},  // the percent rounds half away from zero to 12.35
        {"12.344", "100", "12.34"},
        {"-12.345", "100", "-12.35"},
        {"12.5", "-10.03", "-1.2537"}, // toward zero, also below it
        {"0", "100", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComissaoTruncada(money(c.percentual), money(c.base)), money(c.comissao))
            << c.percentual << "% de " << c.base;
}

// Each value of an inbox row is taken only for what it is.
#include "service/LeituraDoRemoto.h"

#include <gtest/gtest.h>
#include <limits>

using namespace LeituraDoRemoto;

TEST(LeituraDoRemoto, AnIntegerIsAnIntegerInItsColumnsRange) {
    const qint64 int32max = std::numeric_limits<qint32>::max();
    const struct {
        QVariant value;
        std::optional<qint64> read;
    } cases[] = {
        {qlonglong(5), 5},
        {qlonglong(0), 0},
        {5.0, 5},                                // a whole number stored as real
        {5.6, std::nullopt},                     // not 6
        {110.7, std::nullopt},                   // not 111
        {qlonglong(-3), std::nullopt},           // below the range
        {qlonglong(4294967305LL), std::nullopt}, // not 9
        {qlonglong(4294967295LL), std::nullopt}, // not -1
        {qlonglong(int32max), int32max},
        {QStringLiteral("mesa5"), std::nullopt}, // not 0
        {QStringLiteral("5"), std::nullopt},     // a text, however it reads
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {1e300, std::nullopt},
        {QVariant(), std::nullopt}, // the caller says what NULL means
        {QByteArray("\x05"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Inteiro(c.value, 0, int32max), c.read) << c.value.toString().toStdString();
}

TEST(LeituraDoRemoto, AQuantityIsAboveZeroWithinTheLimitWithAtMostThreeDecimals) {
    const struct {
        QVariant value;
        std::optional<double> read;
    } cases[] = {
        {1.5, 1.5},
        {qlonglong(2), 2.0},
        {1.125, 1.125},
        {0.001, 0.001},
        {0.1 + 0.2, 0.3}, // what a double makes of 0.3 is 0.3
        {99999.0, 99999.0},
        {100000.0, std::nullopt},
        {1e12, std::nullopt},
        {0.0001, std::nullopt}, // four decimals
        {1e-300, std::nullopt},
        {0.0, std::nullopt},
        {-1.0, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {QStringLiteral("dois"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quantidade(c.value), c.read) << c.value.toString().toStdString();
}

TEST(LeituraDoRemoto, AValueIsShownAsItWasWritten) {
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {
        {100000.0, "100000"},
        {1e12, "1000000000000"},
        {0.0001, "0.0001"},
        {110.7, "110.7"},
        {-1.0, "-1"},
        {1e-300, "1e-300"},
        {1e20, "1e+20"},
        {qlonglong(4294967305LL), "4294967305"},
        {QStringLiteral("mesa5"), "mesa5"},
        {QVariant(), "NULL"},
        {QByteArray("\x01\xff"), "0x01ff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComoEscrito(c.value).toStdString(), c.text);
}

#pragma once

#include <QString>
#include <QVariant>
#include <cmath>
#include <compare>
#include <cstdint>

// Money: a 64-bit fixed-point number in units of 1/10000.
class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromUnits(std::int64_t units) {
        Currency c;
        c.m_units = units;
        return c;
    }
    // Rounds to the nearest 1/10000, halves away from zero.
    static Currency fromDouble(double value) { return fromUnits(std::llround(value * Scale)); }
    // Reads a database value: numbers as they come, texts with "." or "," decimals.
    static Currency fromVariant(const QVariant& value);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // The value with "." as decimal separator and no trailing zeros ("12.5", "-0.0001", "3").
    QString toText() const;

    constexpr Currency operator-() const { return fromUnits(-m_units); }
    constexpr Currency operator+(Currency o) const { return fromUnits(m_units + o.m_units); }
    constexpr Currency operator-(Currency o) const { return fromUnits(m_units - o.m_units); }
    Currency& operator+=(Currency o) {
        m_units += o.m_units;
        return *this;
    }
    Currency& operator-=(Currency o) {
        m_units -= o.m_units;
        return *this;
    }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Currency)

/*
 * Turns database values into fixed-point money and money into plain text; null, invalid or
 * unreadable input becomes zero.
 */
#include "platform/Currency.h"

Currency Currency::fromVariant(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return Currency();
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        // Scaling in integers avoids the rounding a double would bring to large values.
        return fromUnits(value.toLongLong() * Scale);
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        QString text = value.toString().trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? fromDouble(d) : Currency();
    }
    default:
        return fromDouble(value.toDouble());
    }
}

QString Currency::toText() const {
    const bool negative = m_units < 0;
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing; the 1 returns once
    // the number is unsigned.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(-(m_units + 1)) + 1 : std::uint64_t(m_units);
    QString text = QString::number(magnitude / Scale);
    std::uint64_t fraction = magnitude % Scale;
    if (fraction) {
        // Padding keeps leading zeros: 500 units give "0500", trimmed to "05", so the text ends in
        // ".05".
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

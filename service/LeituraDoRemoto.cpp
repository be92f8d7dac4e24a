/*
 * Turns the variants of an inbox row into checked numbers, or into text for messages. The checks
 * go by the variant's stored type, so a text made of digits is refused; Quantidade hands whatever
 * is not floating to Inteiro.
 */
#include "service/LeituraDoRemoto.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace LeituraDoRemoto {

std::optional<qint64> Inteiro(const QVariant& valor, qint64 minimo, qint64 maximo) {
    if (valor.isNull()) return std::nullopt;
    qint64 n = 0;
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        n = valor.toLongLong();
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong u = valor.toULongLong();
        // Tested before the cast: a larger value would turn negative and could then pass the range
        // check.
        if (u > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
        n = qint64(u);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valor.toDouble();
        // Beyond 2^53 a double no longer tells neighbouring integers apart.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        n = qint64(d);
        break;
    }
    default:
        return std::nullopt;
    }
    if (n < minimo || n > maximo) return std::nullopt;
    return n;
}

std::optional<double> Quantidade(const QVariant& valor) {
    double q = 0;
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        q = valor.toDouble();
        break;
    default:
        if (const std::optional<qint64> n = Inteiro(valor, 1, qint64(MaiorQuantidade)))
            return double(*n);
        return std::nullopt;
    }
    // A NULL of floating type reads as 0 and is refused here.
    if (!std::isfinite(q) || q <= 0 || q > MaiorQuantidade) return std::nullopt;
    const double milesimos = std::round(q * 1000);
    // The tolerance absorbs binary rounding in the product. 1.25 gives 1250 and passes; 1.2345
    // gives about 1234.5, half a unit from a whole number, and is refused; 0.0004 rounds to 0 and
    // is refused.
    if (milesimos < 1 || std::fabs(q * 1000 - milesimos) > 1e-6) return std::nullopt;
    return milesimos / 1000;
}

QString ComoEscrito(const QVariant& valor) {
    if (valor.isNull()) return QStringLiteral("NULL");
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valor.toDouble();
        const double a = std::fabs(d);
        // Zero is tested apart because it lies below 1e-6. 100000 takes plain notation, while
        // 1e15, infinities and NaN take 'g'.
        const bool simples = std::isfinite(d) && (a == 0 || (a >= 1e-6 && a < 1e15));
        return QString::number(d, simples ? 'f' : 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(valor.toByteArray().toHex());
    default:
        return valor.toString();
    }
}

} // namespace LeituraDoRemoto

#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// The values of an inbox row (Remoto_Pedidos), read strictly: a value is taken only when it
// is what its column means, never coerced into one (a Tipo of 4294967305 is not 9, an
// attendance 'mesa5' is not 0, a quantity 1e-300 is not an item).
namespace LeituraDoRemoto {

// The largest quantity of one row.
constexpr double MaiorQuantidade = 99999;

// An integer from minimo to maximo: an integer value, or a floating one with no fraction.
// Texts, fractions and values outside the range give nothing. NULL too: the caller says
// what a missing value means.
std::optional<qint64> Inteiro(const QVariant& valor, qint64 minimo, qint64 maximo);

// A quantity the import can post: a finite number above 0, at most MaiorQuantidade, with at
// most three decimals (it is given back rounded to them).
std::optional<double> Quantidade(const QVariant& valor);

// The value as the gateway wrote it, for messages: numbers in plain notation (100000, not
// 1e+05; scientific only when very large or very small), texts as they are, bytes in
// hexadecimal, NULL as "NULL".
QString ComoEscrito(const QVariant& valor);

} // namespace LeituraDoRemoto

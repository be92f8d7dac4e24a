#pragma once

#include <QString>

class TConnection;

// The fixed-width text of a sale, one of its orders or one line, for display and printing,
// appended to descricao line by line: a heading per sale (its attendance or number, its
// emission, its customer), a heading per order (number, time, waiter), one line per main
// line with its sector, quantity and total, its notes and where it was transferred from, a
// second line for a cancelled one, the service fee and the delivery fee of the sale, and
// the count of items and the total of the live lines. The width is colunas, at least 40.
// A sale number or the attendance number of an open sale.
void DescricaoDoLancamento(TConnection& connection, QString& descricao, int colunas,
                           qint64 lancamento, qint64 pedidoID, qint64 pedidoProdutoID);

// A text with gender marks for the noun it speaks of: "^a~o" is "a" for a feminine noun
// and "o" for a masculine one ("Transf. d^a~o mesa" is "Transf. da mesa").
QString ComGenero(const QString& modelo, bool feminino);

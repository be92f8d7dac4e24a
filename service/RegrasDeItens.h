#pragma once

#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "reference/DataDeRequisicao.h"
#include "reference/Referencias.h"

// The rules by which an order item gets its values: the request time of an order
// (GetDataDeRequisicao, kept with the reference settings it reads), the unit price and the
// item total.

// The unit price of a product for a modality (atInvalido: none) and an attendance.
Currency GetPrecoDeVenda(qint64 produtoID, TFormaDeAtendimento modalidade, qint32 atendimento);

// QDE × Preco reduced to the currency decimals: rounded half up when "Arredondar" is
// on, else truncated; computed in fixed point.
Currency TotalDoItem(double qde, Currency preco);
Currency TotalDoItem(double qde, Currency preco, bool arredondar, int decimals);

// A value reduced to a number of decimals by the same rule (the loss percentage of a
// composition is reduced to 4).
double ReduzirDecimais(double value, int decimals, bool arredondar);

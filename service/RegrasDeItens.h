#pragma once

#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "reference/Referencias.h"

// The rules by which an order item gets its values: the request time of an order, the
// unit price and the item total.

// The request time of an order: now, moved into the business day that runs from the
// start hour ("HoraInicial") to the start hour of the next day; after 23:59:00 it is
// 23:59:00, before the start hour it is 23:59:00 of the day before.
TDateTime GetDataDeRequisicao(bool strict);
// The same rule for a given moment (no clock check).
TDateTime DataDeRequisicao(TDateTime now, TDateTime startHour);

// The unit price of a product for a modality (atInvalido: none) and an attendance.
Currency GetPrecoDeVenda(qint64 produtoID, TFormaDeAtendimento modalidade, qint32 atendimento);

// QDE × Preco reduced to the currency decimals: rounded half up when "Arredondar" is
// on, else truncated; computed in fixed point.
Currency TotalDoItem(double qde, Currency preco);
Currency TotalDoItem(double qde, Currency preco, bool arredondar, int decimals);

// A value reduced to a number of decimals by the same rule (the loss percentage of a
// composition is reduced to 4).
double ReduzirDecimais(double value, int decimals, bool arredondar);

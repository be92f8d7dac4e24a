#pragma once

#include "ledger/PAFInfoPedido.h"

#include <QString>

// The expansion of a composed product into the sub-items that feed the kitchen and the
// stock, and of a product's optional items.

// Appends the components of produtoID (depth-first, numbered by subItem, which the caller
// sets to 1 before the first call for an item). Each depth keeps its own prepared query;
// seven levels of nesting fail with the nested-query message.
void ExpandirComposicao(TPAFInfoPedidoProdutos& itens, qint16 item, qint16& subItem, int ambienteID,
                        double fator, double qde, qint16 setorID, qint64 produtoID, qint16 status,
                        qint64 pedidoID);

// The quantity of a component: component × ordered × factor × (1 + loss / 100), the loss
// reduced to 4 decimals by the rounding setting and the result truncated to 4 decimals.
double QuantidadeDoComponente(double componente, double qde, double fator, double perda,
                              bool arredondar);

// Appends the optional items of a product: the related items, and those chosen by the
// optionals text (product ids separated by ","). Each takes the parent's item number with
// the next sub-item number.
void ExpandirOpcionais(qint64 produtoID, qint16 setorID, const QString& opcionais,
                       TPAFInfoPedidoProdutos& itens, double qde, quint32 atendimentosRelacionados);

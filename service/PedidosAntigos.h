#pragma once

#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <QString>

// The writers of orders and order items in the suite's older tables (Pedidos,
// Pedidos_Produtos), as the stay-time charges still post them. Both run on the session
// connection and take a procedure code:
//   1     inserts the row;
//   2, 5  update the row with all its columns;
//   3     orders: only touches DataDeEdição; items: cancels the item (Status | 1, Fator 0,
//         Qde 0).
// Values are passed as parameters in column order. A numeric column marked "NULL when 0"
// below, and an empty text, is written as NULL.

// A row of Pedidos.
struct TInfoPedido {
    qint64 Codigo = 0; // the order number; on insert 0 takes the next one
    qint32 Lancamento = 0;
    qint32 Atendimento = 0;
    qint16 Natureza = 0;
    qint16 Status = 0;
    qint16 Unidade = 0;
    qint16 Setor = 0;    // NULL when 0
    quint8 Ambiente = 0; // NULL when 0
    TDateTime DataDaRequisicao;
    TDateTime DataDaEntrega;    // NULL when 0
    qint32 Vendedor = 0;        // NULL when 0
    Currency Comissao;          // NULL when 0
    qint32 Corretor = 0;        // NULL when 0
    Currency Corretor_Comissao; // NULL when 0
};

// A row of Pedidos_Produtos. Pedido, Item, ECFItem, SubItem, Status, Produto, QDE and
// Fator are written as they are; Preco, PrecoTotal and Desconto too, except that they are
// NULL for a sub-item (SubItem 1 or more); every other number is NULL when 0.
struct TInfoPedidoProduto {
    qint64 Pedido = 0;
    qint16 Item = 0;
    qint16 ECFItem = 0;
    qint16 SubItem = 0;
    qint16 Status = 0;
    qint64 Produto = 0;
    double QDE = 0;
    double Fator = 0;
    qint16 Setor = 0;
    Currency Preco;
    Currency PrecoTotal;
    Currency Desconto;
    QString Tributacao; // "C" ICMS, "S" ISS
    double ICMS = 0;
    double ISS = 0;
    double IPI = 0;
    qint32 CFOP = 0;
    qint32 CSTA = 0;
    qint32 CSTB = 0;
    qint32 CSTPIS = 0;
    qint32 CSTCOFINS = 0;
    qint32 CSTIPI = 0;
    double Perc_Icms = 0;
    Currency Valor_Icms;
    Currency base_calc_icms;
    Currency BASE_CALC_IPI;
    double PERC_IPI = 0;
    Currency VALOR_IPI;
    Currency BASE_CALC_ICMS_SUBST;
    double Perc_ICMS_SUBST = 0;
    Currency VALOR_ICMS_SUBST;
    Currency BASE_CALC_ISS;
    double PERC_ISS = 0;
    Currency VALOR_ISS;
    Currency BASE_CALC_OUTROS;
    Currency VALOR_OUTROS;
    double Perc_PIS = 0;
    Currency BASE_CALC_PIS;
    Currency VALOR_PIS;
    double Perc_COFINS = 0;
    Currency BASE_CALC_COFINS;
    Currency VALOR_COFINS;
    Currency Frete;
    Currency Seguro;
    Currency Encargos;
    double Perc_DifICMS = 0;
    Currency Valor_DifICMS;
    qint64 ProdutoOrigem = 0;
    QString Observacoes;
};

// Writes an order. On insert the order gets DataDaInclusão, DataDeEdição (the server's
// time) and this session's Conexão; without a number it is numbered by the table when the
// table numbers its rows itself, else from the numbering sequences within this unit's range
// (never below 10001; refused in a replicated database), and pedido.Codigo receives it.
// Raises "Procedimento não informado para pedidos." for an unknown code and "Pedido não
// informado" for an update without number.
void GravaPedido(int procedimento, TInfoPedido& pedido);

// Writes an order item. Raises "Procedimento não informado para pedidos produtos." for an
// unknown code and "O pedido/item seqüencial não foi informado." without order or item.
void GravaPedidoProduto(int procedimento, const TInfoPedidoProduto& item);

// Forgets what the writers keep for the process (whether Pedidos numbers its own rows,
// their insert statements), so that the next write probes the database again.
void ForgetLegacyOrderWriters();

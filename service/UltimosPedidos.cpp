/*
 * Fills a list with orders in two stages. One query picks the newest orders and copies their
 * numbers into a vector; after it has gone out of scope, each order gets a heading line and a
 * query of its own for the item lines below it.
 */
#include "service/UltimosPedidos.h"

#include "Lib/Db/Funcoes.h"
#include "ledger/PAFInfoPedido.h"
#include "service/ImportacaoDePedidos.h"
#include "service/ServicoPedidos.h"

#include <vector>

bool ListarUltimosPedidos(TListaPedidos& lista, int count) {
    struct Pedido {
        qint64 pedidoID, lancamentoID, atendimento;
    };
    std::vector<Pedido> pedidos;
    {
        // Descending order makes TOP keep the newest orders. A negative count becomes TOP 0, which
        // selects no rows.
        TOneOffQuery q(Session(),
                       QStringLiteral("SELECT TOP %1 P.PedidoID, P.LancamentoID, L.Atendimento\n"
                                      "FROM vwPedidos P JOIN vwLancamentos L ON "
                                      "L.LancamentoID = P.LancamentoID\n"
                                      "WHERE P.Natureza <> 0\n"
                                      "ORDER BY P.PedidoID DESC")
                           .arg(qMax(count, 0)));
        if (q.empty()) return false;
        TDataSet& d = *q;
        for (d.first(); !d.eof(); d.next())
            pedidos.push_back({d.field(0).asInt64(), d.field(1).asInt64(), d.field(2).asInt64()});
    }
    // Walks the rows backwards: with count 3, orders 9, 8, 7 from the query are added as 7, 8, 9.
    for (auto p = pedidos.rbegin(); p != pedidos.rend(); ++p) {
        lista.AddLine(8,
                      QStringLiteral("Atendimento %1 - venda %2 - pedido %3")
                          .arg(p->atendimento)
                          .arg(p->lancamentoID)
                          .arg(p->pedidoID),
                      {}, p->pedidoID);
        TOneOffQuery itens(Session(),
                           QStringLiteral("SELECT Item, ProdutoID, QDE, Preco, PrecoTotal, "
                                          "Observacoes\n"
                                          "FROM vwPedidosProdutos\n"
                                          "WHERE (PedidoID = :PedidoID) AND (SubItem = 0)\n"
                                          "ORDER BY Item"),
                           p->pedidoID);
        // An order without main items keeps its heading line alone, and the loop goes on to the
        // next.
        if (itens.empty()) continue;
        TDataSet& d = *itens;
        for (d.first(); !d.eof(); d.next()) {
            TPAFInfoPedidoProduto item;
            item.Item = qint16(d.field(0).asInteger());
            item.ProdutoID = d.field(1).asInt64();
            item.QDE = d.field(2).asFloat();
            item.Preco = d.field(3).asCurrency();
            item.PrecoTotal = d.field(4).asCurrency();
            item.Observacoes = d.field(5).asString();
            QString caption;
            // This call also sets caption, so it stays a statement of its own before AddLine,
            // whose arguments have no fixed order of evaluation.
            const QStringList colunas = ColunasDoItem(item, caption);
            lista.AddLine(9, caption, colunas, item.Item);
        }
    }
    return true;
}

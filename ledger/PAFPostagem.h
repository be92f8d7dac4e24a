#pragma once

#include "ledger/PAFInfoPedido.h"

class TConnection;
class TPAFPedido;
class TPAFPedidoProduto;

// How an order reaches a sale: its lines are valued for the sale's kind and package, then
// the order and every line are written together.
class TPAFPostagem {
public:
    TPAFPostagem(TConnection& connection, TPAFPedido& pedido, TPAFPedidoProduto& produto);

    // Values an order for a sale of kind tipo (only sales, 16 to 64): the waiter's
    // commission over the commissionable main lines, and the main lines' taxes from their
    // products (read on the given connection). Writes nothing.
    static void AjustaValores(quint8 tipo, TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens,
                              TConnection& produtos);

    // Values the order (AjustaValores, then the package allowance when pacoteID > 0) and
    // writes it with its lines; inside the caller's transaction when there is one, else in
    // one of its own.
    void Grant(quint8 tipo, qint16 pacoteID, qint64 lancamentoID, TPAFInfoPedido& pedido,
               TPAFInfoPedidoProdutos& itens);
    // Values the order and, when it has lines, writes it for the sale inside the caller's
    // transaction ("transação requerida." without one).
    void Finalize(quint8 tipo, qint64 lancamentoID, TPAFInfoPedido& pedido,
                  TPAFInfoPedidoProdutos& itens);
    // Inserts the order and then each line with the new PedidoID (requires a transaction).
    void Grava(TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens);

private:
    TConnection& m_connection;
    TPAFPedido& m_pedido;
    TPAFPedidoProduto& m_produto;
};

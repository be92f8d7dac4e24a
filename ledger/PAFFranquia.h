#pragma once

#include "ledger/PAFInfoPedido.h"

#include <map>
#include <utility>
#include <vector>

class TConnection;

// What a package still grants a sale, worked out for one posting: one entry per package
// product with the quantity left. A package product of kind 'Q' (a group) also covers each
// of its components.
class TPAFFranquia {
public:
    struct TItem {
        qint64 ProdutoID = 0;
        double Restante = 0;
        bool Excluido = false; // a package row with Qde 0 or less keeps the product out
    };

    explicit TPAFFranquia(TConnection& connection);

    // The package's live rows; rows of one product add up, and any row that excludes a
    // product excludes it.
    void Carrega(qint16 pacoteID);
    // Takes off what the sale's counting orders have already received.
    void Desconta(qint64 lancamentoID);
    // Covers the new main lines, from the last to the first, while quantity is left; a line
    // only partly covered gets its share of PrecoTotal at the given decimals.
    void Aplica(TPAFInfoPedidoProdutos& itens, int decimais);

    const std::vector<TItem>& Itens() const { return m_itens; }

    static QString PacoteSQL(qint16 pacoteID);
    static QString ConsumoSQL(qint64 lancamentoID);
    static QString ComposicaoSQL(qint64 pacoteProdutoID, qint64 produtoID);

private:
    // The entry of a product: its own entry when that keeps it out, else the last entry
    // that covers it; null when none does.
    TItem* procura(qint64 produtoID);
    bool cobre(qint64 pacoteProdutoID, qint64 produtoID);

    TConnection& m_connection;
    std::vector<TItem> m_itens;
    std::map<std::pair<qint64, qint64>, bool> m_componentes;
};

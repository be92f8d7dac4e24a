/*
 * Works out how much of a sale's new order lines a package pays for and writes it to their
 * Bonificacao. Carrega builds the list of quantities, Desconta lowers it by what the sale already
 * consumed, and Aplica spends the rest, so they have to run in that order on the same object. The
 * last two find the entry of a product through procura, which asks the database about groups and
 * keeps the answers.
 */
#include "ledger/PAFFranquia.h"
#include "Lib/Db/Funcoes.h"

#include "Lib/Db/DataSet.h"
#include "Lib/Db/Dialect.h"
#include "ledger/PAFArredondamento.h"
#include "ledger/PAFComum.h"

#include <algorithm>

TPAFFranquia::TPAFFranquia(TConnection& connection) : m_connection(connection) {}

QString TPAFFranquia::PacoteSQL(qint16 pacoteID) {
    return Linhas({QStringLiteral("SELECT ProdutoID, Qde"), QStringLiteral("FROM PacotesProdutos"),
                   QStringLiteral("WHERE"), QStringLiteral("(PacoteID = %1) AND").arg(pacoteID),
                   QStringLiteral("((Status & 1) = 0);")});
}

// One summed row per product, so Desconta meets each product once. Lines with a LancamentoOrigemID
// or a Fator of 0 do not use up the package.
QString TPAFFranquia::ConsumoSQL(qint64 lancamentoID) {
    return Linhas({QStringLiteral("SELECT R.ProdutoID, SUM(R.Qde) Qde"), QStringLiteral("FROM"),
                   QStringLiteral("vwPedidos P JOIN"),
                   QStringLiteral("vwPedidosProdutos R ON P.PedidoID = R.PedidoID"),
                   QStringLiteral("WHERE"),
                   QStringLiteral("(P.LancamentoID = %1) AND").arg(lancamentoID),
                   QStringLiteral("(P.Natureza = -1) AND"),
                   QStringLiteral("(R.LancamentoOrigemID IS NULL) AND"),
                   QStringLiteral("(R.Fator <> 0)"), QStringLiteral("GROUP BY R.ProdutoID;")});
}

QString TPAFFranquia::ComposicaoSQL(qint64 pacoteProdutoID, qint64 produtoID) {
    return Linhas(
        {QStringLiteral("SELECT COUNT(*) Qde"), QStringLiteral("FROM vwProdutosComposicoes"),
         QStringLiteral("WHERE"), QStringLiteral("(ProdutoID = %1) AND").arg(pacoteProdutoID),
         QStringLiteral("(Produto2ID = %1) AND").arg(produtoID),
         QStringLiteral("(ProdutoID IN (SELECT ProdutoID FROM vwProdutos WHERE Tipo2 = ") +
             QuoteText(QStringLiteral("Q")) + QStringLiteral(")) AND"),
         QStringLiteral("((Status & 1) = 0);")});
}

// Only the entries are cleared; the cached group answers do not depend on the package and stay.
void TPAFFranquia::Carrega(qint16 pacoteID) {
    m_itens.clear();
    TOneOffQuery linhas(m_connection, PacoteSQL(pacoteID));
    for (linhas->first(); !linhas->eof(); linhas->next()) {
        const qint64 produtoID = (*linhas)[QStringLiteral("ProdutoID")].asInt64();
        const double qde = (*linhas)[QStringLiteral("Qde")].asFloat();
        auto it = std::find_if(m_itens.rbegin(), m_itens.rend(),
                               [&](const TItem& item) { return item.ProdutoID == produtoID; });
        TItem& item = it != m_itens.rend() ? *it : m_itens.emplace_back(TItem{produtoID});
        if (qde > 0) {
            item.Restante += qde;
        } else {
            // Excluido is never unset: rows of 5, 0 and 3 end with Restante 3, but still excluded.
            item.Restante = 0;
            item.Excluido = true;
        }
    }
}

void TPAFFranquia::Desconta(qint64 lancamentoID) {
    if (lancamentoID <= 0) return;
    TOneOffQuery consumo(m_connection, ConsumoSQL(lancamentoID));
    for (consumo->first(); !consumo->eof(); consumo->next()) {
        TItem* item = procura((*consumo)[QStringLiteral("ProdutoID")].asInt64());
        // Restante may go below zero: 2 granted and 3 consumed leave -1, and Aplica then gives
        // nothing. Consumption of a component comes off its group's entry.
        if (item && !item->Excluido) item->Restante -= (*consumo)[QStringLiteral("Qde")].asFloat();
    }
}

// With 3 left and two lines of 2, the last line is covered whole and the first gets the share for
// 1 of 2, which leaves 0.
void TPAFFranquia::Aplica(TPAFInfoPedidoProdutos& itens, int decimais) {
    for (auto linha = itens.rbegin(); linha != itens.rend(); ++linha) {
        if (linha->SubItem != 0) continue;
        TItem* item = procura(linha->ProdutoID);
        if (!item || item->Excluido) continue;
        const double q = linha->QDE;
        if (item->Restante >= q) {
            linha->Bonificacao = linha->PrecoTotal;
            item->Restante -= q;
        } else if (item->Restante >= 0) {
            linha->Bonificacao =
                BonificacaoProporcional(linha->PrecoTotal, item->Restante, q, decimais);
            item->Restante = 0;
        }
    }
}

// The pointer leads into m_itens and holds only until Carrega rebuilds it.
TPAFFranquia::TItem* TPAFFranquia::procura(qint64 produtoID) {
    // A product the package keeps out by its own row stays out, whatever group covers it.
    for (auto it = m_itens.rbegin(); it != m_itens.rend(); ++it)
        if (it->ProdutoID == produtoID && it->Excluido) return &*it;
    // The product's own ID is compared first, which saves the query in cobre.
    for (auto it = m_itens.rbegin(); it != m_itens.rend(); ++it)
        if (it->ProdutoID == produtoID || cobre(it->ProdutoID, produtoID)) return &*it;
    return nullptr;
}

// Both answers, yes and no, are cached, so each ordered pair is queried once per object.
bool TPAFFranquia::cobre(qint64 pacoteProdutoID, qint64 produtoID) {
    const auto chave = std::make_pair(pacoteProdutoID, produtoID);
    if (auto it = m_componentes.find(chave); it != m_componentes.end()) return it->second;
    TOneOffQuery contagem(m_connection, ComposicaoSQL(pacoteProdutoID, produtoID));
    const bool componente = !contagem.empty() && contagem->field(0).asInt64() > 0;
    m_componentes.emplace(chave, componente);
    return componente;
}

/*
 * Completes an order for a sale and stores it: AjustaValores fills the commission and the taxes,
 * then Grava inserts the order and its lines. Grant and Finalize wrap these steps and differ in
 * the transaction, the package allowance and the filling of LancamentoID. The caller's records are
 * changed in place.
 */
#include "ledger/PAFPostagem.h"

#include "ledger/PAFArredondamento.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFFranquia.h"
#include "ledger/PAFPedido.h"
#include "ledger/PAFPedidoProduto.h"
#include "ledger/PAFTransacao.h"
#include "reference/Referencias.h"

TPAFPostagem::TPAFPostagem(TConnection& connection, TPAFPedido& pedido, TPAFPedidoProduto& produto)
    : m_connection(connection), m_pedido(pedido), m_produto(produto) {}

void TPAFPostagem::AjustaValores(quint8 tipo, TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens,
                                 TConnection& produtos) {
    if (!PAFTipo::EVenda(tipo)) return;
    Currency base;
    const bool comissiona = pedido.VendedorID > 0 && pedido.VendedorComissao > 0;
    if (comissiona)
        for (const TPAFInfoPedidoProduto& item : itens)
            if (item.SubItem == 0 && PAFStatus::Tem(item.Status, PAFStatus::Comissionado))
                base += item.PrecoTotal;
    // Assigned even when no commission is due, so a value left in the record becomes zero.
    pedido.VendedorComissaoValor =
        comissiona ? ComissaoDoVendedor(pedido.VendedorComissao, base) : Currency();

    for (TPAFInfoPedidoProduto& item : itens) {
        if (item.SubItem != 0) continue;
        const TPAFInfoProduto produto = GetPAFInfoProduto(item.ProdutoID, false, &produtos);
        item.Tributacao2 = produto.Tributacao2;
        // The first letter of Tributacao2 picks the field for the rate: C fills ICMS and S fills
        // ISS. A field not picked keeps what the record had.
        if (produto.Tributacao2.startsWith(QLatin1Char('C')))
            item.ICMS = produto.Aliquota;
        else if (produto.Tributacao2.startsWith(QLatin1Char('S')))
            item.ISS = produto.Aliquota;
        item.CSTA = produto.VendaCSTA;
        item.CSTB = produto.VendaCSTB;
        item.CFOP = produto.VendaCFOP;
        item.CSOSN = produto.VendaCSOSN;
        item.CSTPIS = produto.VendaCSTPIS;
        item.CSTCOFINS = produto.VendaCSTCOFINS;
    }
}

void TPAFPostagem::Grant(quint8 tipo, qint16 pacoteID, qint64 lancamentoID, TPAFInfoPedido& pedido,
                         TPAFInfoPedidoProdutos& itens) {
    // The commission is computed before the allowance is applied to the lines. Here lancamentoID
    // serves the allowance alone; the order is stored with the LancamentoID the caller put in it.
    AjustaValores(tipo, pedido, itens, m_connection);
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    if (pacoteID > 0) {
        TPAFFranquia franquia(m_connection);
        franquia.Carrega(pacoteID);
        franquia.Desconta(lancamentoID);
        franquia.Aplica(itens, CasasDecimaisDaMoeda());
    }
    Grava(pedido, itens);
    transacao.Commit();
}

void TPAFPostagem::Finalize(quint8 tipo, qint64 lancamentoID, TPAFInfoPedido& pedido,
                            TPAFInfoPedidoProdutos& itens) {
    TPAFTransacao::Requerida(m_connection);
    AjustaValores(tipo, pedido, itens, m_connection);
    if (itens.empty()) return;
    pedido.LancamentoID = lancamentoID;
    Grava(pedido, itens);
}

void TPAFPostagem::Grava(TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens) {
    // The order goes first because its insert yields the PedidoID that the loop copies into the
    // lines.
    m_pedido.Insert(pedido);
    for (TPAFInfoPedidoProduto& item : itens)
        item.PedidoID = pedido.PedidoID;
    m_produto.Insert(itens);
}

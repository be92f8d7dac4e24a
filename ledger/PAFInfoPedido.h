#pragma once

#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <QString>
#include <vector>

class TDataSet;

// One line of an order (vwPedidosProdutos) as callers fill and pass it.
struct TPAFInfoPedidoProduto {
    qint64 PedidoProdutoID = 0;
    TDateTime Inclusao;
    TDateTime Edicao;
    qint16 Status = 0; // 64: commissionable
    qint64 PedidoID = 0;
    qint16 Item = 0;    // line number within the order, from 1
    quint8 SubItem = 0; // 0: a main line; 1, 2, ...: the lines under the main line of its Item
    qint64 ProdutoID = 0;
    double QDE = 0;
    qint64 Tipo = 0;  // not stored
    double Fator = 0; // 0: a cancelled line
    qint16 SetorID = 0;
    Currency Preco;
    Currency Desconto;
    Currency PrecoTotal;
    qint16 Taxa = 0; // 20: a delivery-fee line
    qint16 ECFItem = 0;
    QString Tributacao2; // first character "C": ICMS applies, "S": ISS
    double ICMS = 0;
    double ISS = 0;
    qint32 CSTA = 0;
    qint32 CSTB = 0;
    qint32 CFOP = 0;
    qint32 CSOSN = 0;
    qint32 CSTPIS = 0;
    qint32 CSTCOFINS = 0;
    Currency Bonificacao; // the part of PrecoTotal a package or bonus covers
    TDateTime BonificacaoConclusao;
    QString Observacoes;
    qint64 ProdutoOrigemID = 0;
    qint64 LancamentoID = 0; // not stored
};
using TPAFInfoPedidoProdutos = std::vector<TPAFInfoPedidoProduto>;

// One order of a sale (vwPedidos), with its lines when it was read with its sale.
struct TPAFInfoPedido {
    qint64 PedidoID = 0;
    TPAFInfoPedidoProdutos APAFInfoPedidoProduto;
    TDateTime Inclusao;
    TDateTime Edicao;
    qint16 Status = 0; // 512: ticket printed; 16384: awaiting confirmation
    qint64 ConexaoID = 0;
    qint64 LancamentoID = 0;
    qint64 LancamentoOrigemID = 0;
    qint16 Natureza = 0; // -1: counts for the sale; 0: voided
    qint16 UnidadeID = 0;
    quint8 AmbienteID = 0;
    qint16 SetorID = 0;
    TDateTime Requisicao;
    TDateTime Entrega;
    qint64 VendedorID = 0;
    double VendedorComissao = 0; // percent
    Currency VendedorComissaoValor;
    qint64 CorretorID = 0;
    double CorretorComissao = 0; // percent
    // Not stored by the order record.
    qint32 Atendimento_Localizacao = 0;
    qint32 Atendimento_Lancamento = 0;
    qint32 Opcionais = 0;
    TDateTime Autorizacao;
    qint64 ConexaoAutorizacaoID = 0;
    qint64 UsuarioAutorizacaoID = 0;
};
using TPAFInfoPedidos = std::vector<TPAFInfoPedido>;

// The current row of a vwPedidosProdutos dataset. CFOP is read as text (0 when it is not a
// number).
TPAFInfoPedidoProduto LePedidoProduto(const TDataSet& row);
// The current row of a vwPedidos dataset; LancamentoOrigemID only when comOrigem.
TPAFInfoPedido LePedido(const TDataSet& row, bool comOrigem);

// Commission percents travel as doubles in the records and as currency on the order object.
Currency PercentualEmMoeda(double percentual);
double PercentualDeMoeda(Currency percentual);

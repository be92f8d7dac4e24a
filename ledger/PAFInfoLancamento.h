#pragma once

#include "ledger/PAFInfoFinanceiro.h"
#include "ledger/PAFInfoPedido.h"

// A sale (vwLancamentos with its vwLancamentosVendas row) as callers fill and pass it. It
// carries no attendance record id, no electronic-invoice and no room fields: those travel
// on TPAFLancamento.
struct TPAFInfoLancamento {
    qint64 LancamentoID = 0;
    TPAFInfoPedidos APAFInfoPedido; // the sale's orders, each with its lines
    TDateTime Inclusao;
    TDateTime Edicao;
    qint64 ConexaoID = 0;
    qint64 LancamentoOrigemID = 0;
    qint16 Status = 0;
    quint8 Tipo = 0;
    qint32 Atendimento = 0;
    qint16 UnidadeID = 0;
    QString HistoricoID;
    qint16 CentroDeResultadoID = 0;
    QString ClienteID;
    QString FornecedorID;
    QString Memorando;
    TDateTime Requisicao;
    TDateTime Emissao;
    qint64 EmissaoConexaoID = 0;
    TDateTime Movimento;
    qint32 NF = 0;
    QString NFSerie;
    QString NFSubSerie;
    Currency Valor;
    Currency Abatimento;
    double AbatimentoPercentual = 0;
    Currency Bonificacao;
    Currency Encargos;
    Currency ContraVale;
    Currency Frete2; // column Frete
    Currency Consumacao;
    Currency ValorTotal;
    Currency Troco;
    qint64 DocumentoFiscalID = 0;
    qint16 StatusVenda = 0; // Status of the sales row
    qint16 SequencialDiario = 0;
    qint16 ECFID = 0;
    qint32 COO = 0;
    qint32 CCF = 0;
    qint32 GNF = 0;
    qint32 RDZ = 0;
    qint64 TaxaDeServicoID = 0;
    bool Bloqueado = false;
    qint64 VendedorID = 0;
    qint64 CorretorID = 0;
    Currency CorretorBonus;
    qint64 EntregadorID = 0;
    qint64 FreteID = 0;
    TDateTime Envio;
    QString EntregaNome;
    qint64 EnderecoID = 0;
    qint16 PacoteID = 0;
    Currency Credito;
    qint16 CheckInID = 0;
    Currency CheckInConsumacao;
    quint8 Homens = 0;
    quint8 Mulheres = 0;
    quint8 Criancas = 0;
    Currency Dinheiro;
    Currency Cheque;
    qint16 CartaoID = 0;
    QString CartaoNumero;
    qint32 CartaoValidade = 0;
    qint16 CartaoCS = 0; // never stored
    qint64 ReservaDeCartaoID = 0;
    bool ReservaDeCartaoResponsavel = false;
    QString Protocolo;
    TPAFInfoContas APAFInfoConta;
    TPAFInfoLancamentoFormasDePagamento APAFInfoLancamentoFormaDePagamento;
    bool EncargosInformados = false;
    qint16 EncargosPercentuais = 0;
};

#pragma once

#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <QString>
#include <vector>

// A payment form of a sale (vwLancamentosFormasDePagamento) as callers fill and pass it.
struct TPAFInfoLancamentoFormaDePagamento {
    TDateTime Inclusao;
    TDateTime Edicao;
    qint16 Status = 0;
    qint64 ConexaoID = 0;
    qint64 LancamentoID = 0;
    quint8 SP = 0; // payment sequence; 200 and above are left alone by cancellation
    qint16 FormaDePagamentoID = 0;
    quint8 Parcelas = 0;
    Currency Valor;
    qint64 TEFID = 0;
    qint64 LancamentoDevolucao = 0;
};
using TPAFInfoLancamentoFormasDePagamento = std::vector<TPAFInfoLancamentoFormaDePagamento>;

// A receivable or payable instalment of a sale (vwContas).
struct TPAFInfoConta {
    qint64 ContaID = 0;
    TDateTime Inclusao;
    TDateTime Edicao;
    qint16 Status = 0;
    qint64 ConexaoID = 0;
    qint64 LancamentoID = 0;
    qint16 Natureza = 0; // +1 receivable, 0 voided
    TDateTime Vencimento;
    Currency Valor;
    qint16 FormaDePagamentoID = 0;
    TDateTime Recebimento;
    qint64 RecebimentoConexaoID = 0;
    TDateTime Pagamento;
    qint64 PagamentoConexaoID = 0;
    Currency Acrescimos;
    Currency Descontos;
    Currency ValorTotal;
    Currency INSS;
    Currency IR;
    Currency ISS;
    Currency COFINS;
    qint16 ContaCorrenteID = 0;
    qint64 TEFID = 0;
    quint8 SP = 0;
    qint32 Parcela = 0;
    qint32 Parcelas = 0;
    QString Documento;
    qint16 DocumentoBanco = 0;
};
using TPAFInfoContas = std::vector<TPAFInfoConta>;

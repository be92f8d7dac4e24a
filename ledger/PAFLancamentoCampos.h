/*
 * Holds the whole state of one sale as plain public fields, which TPAFLancamento inherits, so its
 * methods and its callers read and write the same values directly. The sale's id and total are not
 * here but are private members of TPAFLancamento, so a copy of this struct does not say which sale
 * it came from. Numbers start at zero and texts empty.
 */
#pragma once

#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <QChar>
#include <QString>

// The columns of a sale as TPAFLancamento holds them: the sale row (vwLancamentos), its
// sales row (vwLancamentosVendas) and its room row (vwLancamentosApartamentos).
struct TPAFLancamentoCampos {
    TDateTime Inclusao;
    TDateTime Edicao;
    qint64 ConexaoID = 0;
    qint64 LancamentoOrigemID = 0;
    // A set of bits: test one with PAFStatus::Tem, as Cancelado() and Conferido() do, rather than
    // comparing the whole value.
    qint16 Status = 0;
    quint8 Tipo = 0;
    qint32 Atendimento = 0;
    qint32 AtendimentoID = 0;
    qint32 UnidadeID = 0;
    QString HistoricoID;
    qint16 CentroDeResultadoID = 0;
    QString ClienteID;
    QString FornecedorID;
    QString Memorando;
    TDateTime Requisicao;
    // Doubles as the issued flag: Emitido() answers true once the date's value is above zero, so a
    // value of zero means not issued.
    TDateTime Emissao;
    TDateTime Movimento;
    qint64 EmissaoConexaoID = 0;
    qint32 NF = 0;
    QString NFSerie;
    QString NFSubSerie;
    Currency Valor;
    Currency Abatimento;
    double AbatimentoPercentual = 0;
    Currency Bonificacao;
    Currency Encargos;
    Currency ContraVale;
    Currency Consumacao;
    Currency Frete2; // column Frete
    Currency Troco;
    qint64 DocumentoFiscalID = 0;
    // Electronic invoice.
    QString Modelo;
    qint16 Operacao = 0;
    QString NFENaturezaDaOperacao;
    // A default QChar is the null character, neither a blank nor the digit 0, so a test of this
    // field has to allow for it.
    QChar NFE;
    QString NFERecibo;
    QString NFEChave;
    QString NFEAutorizacao;
    QChar NFEStatus;
    QString NFEMotivo;
    QString NFEDadosComplementares;
    qint16 NFESaidaEntrada = 0;
    qint16 NFEFormaDePagamento = 0;
    // Sales row.
    qint16 StatusVenda = 0;
    bool Bloqueado = false;
    qint64 VendedorID = 0;
    qint64 CorretorID = 0;
    qint64 EntregadorID = 0;
    Currency CorretorBonus;
    qint64 FreteID = 0;
    qint64 TaxaDeServicoID = 0;
    TDateTime Envio;
    qint16 SequencialDiario = 0;
    qint16 PacoteID = 0;
    Currency Credito;
    qint16 CheckInID = 0;
    Currency CheckInConsumacao;
    QString EntregaNome;
    qint64 EnderecoID = 0;
    quint8 Homens = 0;
    quint8 Mulheres = 0;
    quint8 Criancas = 0;
    Currency Dinheiro;
    Currency Cheque;
    qint16 CartaoID = 0;
    qint16 CartaoCS = 0; // never stored
    QString CartaoNumero;
    qint32 CartaoValidade = 0;
    qint64 ReservaDeCartaoID = 0;
    bool ReservaDeCartaoResponsavel = false;
    QString Protocolo;
    // Room row.
    TDateTime Entrada;
    TDateTime Saida;
    qint64 ReservaApartamentoID = 0;
    quint16 QtdAdultos = 0;
    quint16 QtdAdultosFree = 0;
    quint16 QtdCriancas = 0;
    quint16 QtdCriancasFree = 0;
    quint16 QtdCamaExtra = 0;
    qint32 OcasiaoEspecial = 0;
    qint32 TipoDeAlimentacaoID = 0;
    Currency ValorDiaria;
    Currency ValorCamaExtra;
    Currency TotalDiaria;
    quint16 StatusApartamento = 0;
    quint16 MotivoViagem = 0;
    quint16 MeioTransporte = 0;
    QString Observacao;
};

#pragma once

#include "ledger/PAFCodigos.h"
#include "ledger/PAFConferencia.h"
#include "ledger/PAFInfoLancamento.h"
#include "ledger/PAFPedido.h"
#include "ledger/PAFPedidoProduto.h"
#include "ledger/PAFPostagem.h"
#include "reference/Referencias.h"

#include <memory>

class TConnection;
class TDataSet;
class TStatement;

// The columns of a sale as TPAFLancamento holds them: the sale row (vwLancamentos), its
// sales row (vwLancamentosVendas) and its room row (vwLancamentosApartamentos).
struct TPAFLancamentoCampos {
    TDateTime Inclusao;
    TDateTime Edicao;
    qint64 ConexaoID = 0;
    qint64 LancamentoOrigemID = 0;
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

// One sale: how it is found, loaded, inserted and updated, how orders are posted to it
// and how its bill check is queued. It owns its order and line objects and its prepared
// statements, all over one connection.
class TPAFLancamento : public TPAFLancamentoCampos {
public:
    explicit TPAFLancamento(TConnection& connection);
    ~TPAFLancamento();
    TPAFLancamento(const TPAFLancamento&) = delete;
    TPAFLancamento& operator=(const TPAFLancamento&) = delete;

    TConnection& Connection() const { return m_connection; }
    qint64 LancamentoID() const { return m_LancamentoID; }
    Currency ValorTotal() const { return m_ValorTotal; }
    bool Cancelado() const { return PAFStatus::Tem(Status, PAFStatus::Cancelado); }
    bool Conferido() const { return PAFStatus::Tem(Status, PAFStatus::Conferido); }
    bool Venda() const { return PAFTipo::EVenda(Tipo); }
    bool Balcao() const { return Venda() && Tipo == PAFTipo::Balcao; }
    bool Emitido() const { return Emissao.value > 0; }
    TPAFPedido& PAFPedido() { return m_pedido; }
    TPAFPedidoProduto& PAFPedidoProduto() { return m_pedidoProduto; }

    // Zeroes every field and empties every text.
    void Clear();

    // ---- Finding and loading -------------------------------------------------------------
    // Each loads the first sale found into the object, or clears it and answers false.
    bool SelectByLancamentoID(qint64 lancamentoID);
    bool SelectByDocumentoFiscalID(qint64 documentoFiscalID);
    // The open sale of a sale number or attendance number, in this unit.
    bool SelectVendaPendenteByLancamentoID(qint64 lancamentoID);
    // The latest sale of a fiscal coupon.
    bool SelectVendaByECFIDeCCF(qint16 ecfID, qint32 ccf);
    bool SelectVendaPendenteByClienteID(qint64 clienteID, TFormaDeAtendimento modalidade);
    // Fills the record with the sale of a sale number or attendance number, its orders and
    // their lines (an all-zero record when there is none). The sale's electronic-invoice
    // values stay on the object, for Update.
    bool GetPAFInfoLancamento(qint64 lancamentoID, TPAFInfoLancamento& info);
    // The same lookup on a copy of the record: only the answer counts.
    bool GetPAFInfoLancamentoID(qint64 lancamento, TPAFInfoLancamento info);
    bool IsNew() const { return m_LancamentoID == 0; }
    static bool IsLancamento(qint64 lancamento);
    // The id of a sale number or of the open sale of an attendance number (0: none).
    qint64 GetLancamentoID(qint64 lancamentoID);
    // The Tipo of the open sale (0: none).
    quint8 GetLancamentoTipo(qint64 lancamentoID);
    // A sale with the id (open or not), or an open sale of the attendance, exists.
    bool Exists(qint64 lancamentoID);
    // Runs a statement on the object's connection (with the error display).
    void ExecuteSQL(const QString& statement, int targetRows = 0);

    // ---- Writing -------------------------------------------------------------------------
    // Inserts the object's fields with its sales and room rows (requires a transaction).
    void Insert();
    // Inserts a record (its other columns empty); the record gets the new LancamentoID.
    void Insert(TPAFInfoLancamento& info);
    // The sale with one order and its lines, valued for the sale's kind, in a transaction of
    // its own ("já existe uma transação ativa." inside one).
    void Insert(TPAFInfoLancamento& info, TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens);
    // One order with its lines for an existing sale, in a transaction of its own.
    void IncluirPedidoProduto(qint64 lancamentoID, TPAFInfoPedido& pedido,
                              TPAFInfoPedidoProdutos& itens);
    // Writes a record over its open sale and its sales row (requires a transaction); a sale
    // closed or changed meanwhile raises the write conflict.
    void Update(const TPAFInfoLancamento& info);

    // ---- Posting -------------------------------------------------------------------------
    // Prepares the object as a new sale of a modality (its number or code), not stored.
    void FillVenda(int modalidade, qint32 atendimento, const QString& clienteID, TDateTime emissao,
                   TDateTime movimento, qint64 documentoFiscalID, Currency subTotal,
                   Currency descontos);
    void FillVenda(TFormaDeAtendimento modalidade, qint32 atendimento, const QString& clienteID,
                   TDateTime emissao, TDateTime movimento, qint64 documentoFiscalID,
                   Currency subTotal, Currency descontos);
    // Values an order and writes it with its lines to the sale it names (its LancamentoID);
    // the package of the object's sale covers what it still grants.
    void Grant(TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens);
    void AjustaValores(quint8 tipo, TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens);
    // Posts an order to the object's sale inside the caller's transaction.
    void Finalize(TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens);

    // ---- Bill check ----------------------------------------------------------------------
    void ConferenciaNaFila(qint64 lancamentoID, qint64 vendedorID, qint64 computadorID);
    void ConferenciaNaFila(const QString& texto, qint64 computadorID);
    void GravaConferencia(qint64 lancamentoID, qint16 taxaDeServico, double descontoPercentual,
                          Currency descontoValor, qint64 vendedorID, qint16 homens, qint16 mulheres,
                          qint16 criancas);
    void GravaConferencia(qint64 lancamentoID, qint64 documentoFiscalID, const QString& pessoaID);
    void CancelaConferencia(qint64 lancamentoID);
    void Desbloquear(qint64 lancamentoID);
    bool GetConferencia(qint64 lancamentoID, qint32& ecf, qint32& cer, qint32& coo);
    bool GetConferenciaImpressa(qint64 lancamentoID);

    // ---- Statements, as built for a dialect ----------------------------------------------
    static QString SelectSQL(const QStringList& where, const QString& order = QString());
    static QString InsertSQL(int dialect);
    static QString InsertVendaSQL();
    static QString InsertApartamentoSQL();
    static QString UpdateSQL();
    static QString UpdateVendaSQL();

private:
    bool select(const QStringList& where, const QString& order = QString());
    // The same with the values bound to a statement kept prepared by the object.
    bool select(std::unique_ptr<TStatement>& statement, const QStringList& where,
                const QVariantList& values);
    void populate(const TDataSet& row);
    void readNota(const TDataSet& row);
    void insereVenda();
    void insereApartamento();
    // The electronic-invoice values of the sale, on the object.
    void notaDe(qint64 lancamentoID);
    QStringList condicaoDoAtendimento(qint64 atendimento, const QString& prefixo) const;
    TNamedValues valoresDaNota() const;
    static Currency valorTotal(Currency valor, Currency abatimento, Currency bonificacao,
                               Currency encargos, Currency contraVale, Currency consumacao);

    TConnection& m_connection;
    qint64 m_LancamentoID = 0;
    Currency m_ValorTotal;
    qint64 m_notaDe = 0; // the sale whose electronic-invoice values the object holds
    TPAFPedido m_pedido;
    TPAFPedidoProduto m_pedidoProduto;
    TPAFPostagem m_postagem;
    TPAFConferencia m_conferencia;
    std::unique_ptr<TStatement> m_insert;
    std::unique_ptr<TStatement> m_insertVenda;
    std::unique_ptr<TStatement> m_insertApartamento;
    std::unique_ptr<TStatement> m_update;
    std::unique_ptr<TStatement> m_updateVenda;
    std::unique_ptr<TStatement> m_selectPorID;
    std::unique_ptr<TStatement> m_pendentePorID;
    std::unique_ptr<TStatement> m_pendentePorAtendimento;
};

// The sale object the order intake shares, created over the session connection on first use.
TPAFLancamento& GetPAFLancamento();
// Frees the shared object; it must go before its connection does.
void LiberaPAFLancamento();

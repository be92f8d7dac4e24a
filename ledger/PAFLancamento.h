#pragma once

#include "ledger/PAFCancelamento.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFConferencia.h"
#include "ledger/PAFConta.h"
#include "ledger/PAFFormaDePagamento.h"
#include "ledger/PAFGravacao.h"
#include "ledger/PAFInfoLancamento.h"
#include "ledger/PAFLancamentoCampos.h"
#include "ledger/PAFPedido.h"
#include "ledger/PAFPedidoProduto.h"
#include "ledger/PAFPostagem.h"
#include "ledger/PAFRecalculo.h"
#include "ledger/PAFTotais.h"
#include "reference/Referencias.h"

#include <memory>
#include <vector>

class TConnection;
class TDataSet;
class TStatement;

// One sale: how it is found, loaded, inserted, updated and upserted, how orders, payments
// and accounts are posted to it, how its bill check is queued, how it is totalled, closed,
// cancelled, reopened and moved. It owns its order, line, payment and account objects and
// its prepared statements, all over one connection.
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
    TPAFLancamentoFormaDePagamento& PAFLancamentoFormaDePagamento() { return m_formaDePagamento; }
    TPAFConta& PAFConta() { return m_conta; }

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
    // The sale with its accounts, in a transaction of its own ("já existe uma transação
    // ativa." inside one).
    void Insert(TPAFInfoLancamento& info, TPAFInfoContas& contas);
    // The sale with its payments, one order and its lines (valued for the sale's kind; no
    // order without lines) and its accounts, in a transaction of its own.
    void Insert(TPAFInfoLancamento& info, TPAFInfoLancamentoFormasDePagamento& pagamentos,
                TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens, TPAFInfoContas& contas);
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
    // Posts payments, an order with its lines (none without lines) and accounts to the
    // object's sale inside the caller's transaction ("transação requerida." without one).
    void Finalize(TPAFInfoLancamentoFormasDePagamento& pagamentos, TPAFInfoPedido& pedido,
                  TPAFInfoPedidoProdutos& itens, TPAFInfoContas& contas);

    // ---- Upsert and recalculation --------------------------------------------------------
    // Writes the object over the open sale it names, or opens a new one (TPAFGravacaoDaVenda);
    // the object gets the sale's id.
    void Grant();
    // The upsert and the sale's accounts, in a transaction of its own.
    void Grant(TPAFInfoContas& contas);
    // Holds an open sale (an id or an attendance's open sale) for the caller's transaction;
    // answers its id.
    qint64 Grant(qint64 lancamentoID);
    void Grant(const std::vector<qint64>& lancamentos);
    void AjustaValores(TProcedimento procedimento, qint64 lancamentoID, qint64 pedidoID,
                       qint16 item, const QString& preSQL = QString());
    void SetTaxaDeServico(qint64 lancamentoID, bool comissionado);
    // Stores the prepaid credit of the object's open sale.
    void NovoCredito(Currency credito);
    void SetECFItem(qint64 pedidoProdutoID, qint16 item);

    // ---- Cancellation, deletion, transfer and closing -------------------------------------
    // The cancellation tickets of DeletePAF go through this (installed by the printing side).
    void setImpressaoDeCancelamento(TPAFCancelamento::TImpressao impressao);
    // Cancels a closed sale: voids it (excluir true, or set true for a cancelled, held or
    // grouping sale) or reopens it. Nothing for the id 0; "lançamento 10.000 não
    // encontrado." for a sale that does not exist.
    void Cancela(qint64 lancamentoID, TDateTime emissao, TDateTime movimento, bool& excluir,
                 const QString& motivo);
    void Delete(qint64 lancamentoID);
    void DeletePAF(qint64 lancamentoID, qint64 pedidoID, qint64 pedidoProdutoID, qint16 item,
                   bool imprimeCancelamento);
    void TransfiraPara(qint64 destinoID, qint64 origemID);
    bool EncerraLancamentoZero(qint64 lancamentoID);

    // ---- Export and import lists ---------------------------------------------------------
    // The rows of the sale (PAFListas); this system hands them to no transfer step.
    QString Exporta(qint64 lancamentoID) const;
    QString Importa(qint64 lancamentoID) const;

    // ---- Totals, people, checks and description (TPAFTotais) -----------------------------
    Currency GetLancamentoSubTotal(qint64 lancamentoID);
    Currency GetLancamentoComissao(qint64 lancamentoID);
    qint64 GetVendedorPadraoID(qint64 lancamentoID);
    qint64 GetCorretorPadraoID(qint64 lancamentoID);
    bool GetPessoas(qint64 lancamentoID, QString& clienteID, qint64& corretorID,
                    qint64& vendedorID);
    void SetPessoas(qint64 lancamentoID, const QString& clienteID, qint64 corretorID,
                    double corretorComissao, qint64 vendedorID, double vendedorComissao);
    void SetEntregador(qint64 lancamentoID, qint64 entregadorID);
    bool GetFrete(qint64 lancamentoID, qint64& freteID, Currency& freteValor);
    qint64 GetClienteLancamentoDelivery(qint64 clienteID);
    qint64 GetClienteLancamentoEncomenda(qint64 clienteID);
    void ValidaVendaPendente(qint64 lancamentoID);
    void ValidaVenda(qint64 lancamentoID);
    void ValidaCredito2(qint64 lancamentoID, qint32 atendimento, const QString& cliente,
                        Currency valorAdicional);
    void ValidaEncerramentoDoCorretor(qint64 corretorID);
    // Appends the text of the sale, of one of its orders or of one line (PAFDescricao).
    void Descricao(QString& descricao, int colunas, qint64 lancamentoID, qint64 pedidoID = 0,
                   qint64 pedidoProdutoID = 0);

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
    TPAFLancamentoFormaDePagamento m_formaDePagamento;
    TPAFConta m_conta;
    TPAFRecalculo m_recalculo;
    TPAFGravacaoDaVenda m_gravacao;
    TPAFCancelamento m_cancelamento;
    TPAFTotais m_totais;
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

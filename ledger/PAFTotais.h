#pragma once

#include "platform/Currency.h"

#include <QString>
#include <QStringList>

class TConnection;
class TPAFRecalculo;

// What a point of sale asks of an open sale: its subtotal and its waiters' commission
// through one commission query, its default waiter and broker, its people, its delivery
// person and freight, the customer's open delivery or pre-order, and the checks before
// selling more to it or closing a broker. A number below the first sale id is an
// attendance number and means its open sale in this unit.
class TPAFTotais {
public:
    TPAFTotais(TConnection& connection, TPAFRecalculo& recalculo);

    // The commission query, for use as a subquery: one row per sale (modo 1) or per sale and
    // waiter (any other modo), of the given waiter only when vendedorID > 0. Product totals
    // leave the delivery-fee lines out; item counts round each main line's quantity up; the
    // commission is the orders' amounts truncated to cents, and 0 on a sale without the
    // service fee; sales with no product total are left out. The conditions of venda (on
    // vwLancamentos L) narrow it to the sales asked about.
    static QString ComissaoSQL(int dialect, int modo, qint64 vendedorID,
                               const QStringList& venda = {});

    Currency GetLancamentoSubTotal(qint64 lancamento);
    Currency GetLancamentoComissao(qint64 lancamento);
    // The waiter, or the broker (the sale's own first), of the sale's latest order.
    qint64 GetVendedorPadraoID(qint64 lancamento);
    qint64 GetCorretorPadraoID(qint64 lancamento);
    // The customer of the open sale and the broker and waiter of its latest counting order.
    bool GetPessoas(qint64 lancamento, QString& clienteID, qint64& corretorID, qint64& vendedorID);
    // Sets the customer and broker of the open sale, and the broker and waiter with their
    // percents on every order of it, then recalculates its commissions.
    void SetPessoas(qint64 lancamento, const QString& clienteID, qint64 corretorID,
                    double corretorComissao, qint64 vendedorID, double vendedorComissao);
    // Dispatches an open sale with a delivery person (now), or takes it back (0); the sale
    // must be open. The sale's freight stays as it is.
    void SetEntregador(qint64 lancamentoID, qint64 entregadorID);
    // The freight of the sale: its freight product line when the delivery fee is a service
    // ("TaxaDeEntregaÉServiço"), else the sale's own; false (and zeros) when there is none.
    bool GetFrete(qint64 lancamentoID, qint64& freteID, Currency& freteValor);
    // The customer's open delivery (22) or pre-order (23) sale; 0 when none.
    qint64 GetClienteLancamentoDelivery(qint64 clienteID);
    qint64 GetClienteLancamentoEncomenda(qint64 clienteID);

    // Fails unless the number names an open sale that is not locked.
    void ValidaVendaPendente(qint64 lancamento);
    // Fails unless more may be sold to the number: an open, unlocked sale, or an active
    // attendance without one.
    void ValidaVenda(qint64 lancamento);
    // Fails when the sale's prepaid credit (0 or less: no limit) is below what it consumed
    // plus valorAdicional.
    void ValidaCredito2(qint64 lancamento, qint32 atendimento, const QString& cliente,
                        Currency valorAdicional);
    // Fails while the broker has card reservations with the guide's package paid and
    // receivables not paid, or open sales he is responsible for.
    void ValidaEncerramentoDoCorretor(qint64 corretorID);

    // The server's batches.
    static QString SetPessoasSQL(qint16 unidadeID, qint64 lancamento);
    static QString SetEntregadorSQL();
    static QString ValidaVendaSQL(qint16 unidadeID, qint64 atendimento);

private:
    // The sale's condition: by id, or the open sale of the attendance (prefixed "L.").
    static QStringList condicao(qint64 lancamento, bool aberto);
    // A select of the sale's columns (L.) and of its row of the commission query (LV.).
    QString comComissao(const QString& colunas, qint64 lancamento) const;
    Currency valor(qint64 lancamento, const QString& coluna);
    qint64 clienteLancamento(qint64 clienteID, int tipo);

    TConnection& m_connection;
    TPAFRecalculo& m_recalculo;
};

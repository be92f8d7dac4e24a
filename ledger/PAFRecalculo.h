#pragma once

#include "platform/Currency.h"

#include <QString>
#include <vector>

class TConnection;

// What an operation on a sale is doing (the recalculation only tells deletions apart).
enum TProcedimento : int {
    prNone = 0,
    prNovo = 1,
    prEditar = 2,
    prExcluir = 3,
    prVisualizar = 4,
    prAutorizar = 5,
};

// The batches that act on a whole open sale: the lock that holds it for the caller's
// transaction, the recalculation of its waiters' commissions (with the package bonuses of
// deleted lines moved to the sale's other lines of the product), and the small setters of
// the service fee, the prepaid credit and the fiscal coupon item. Each runs as one
// transaction (the caller's when one is active).
class TPAFRecalculo {
public:
    explicit TPAFRecalculo(TConnection& connection);

    // Touches the open sale a number names (its id, or the first open sale of the
    // attendance), so that the caller's transaction holds it; requires a transaction. A
    // closed or missing sale fails with the write-conflict error. Answers the sale's id.
    qint64 Grant(qint64 lancamento);
    // The same for several sales by id (repeated ids count once; none touches nothing).
    void Grant(const std::vector<qint64>& lancamentos);
    // Runs preSQL, then for a deletion (prExcluir) moves the bonus of the sale's deleted
    // lines (of the order, and of the item, when given) to its live lines of the same
    // product that still have room, and recalculates the commission of each order of the
    // sale (or of the one order): ComissaoTruncada of the order's percent over its live,
    // commissionable main product lines, and 0 on a sale that is not charged the service
    // fee (Status bit 64) or is not a sale.
    void AjustaValores(TProcedimento procedimento, qint64 lancamentoID, qint64 pedidoID,
                       qint16 item, const QString& preSQL = QString());
    // Charges (comissionado) or stops charging the service fee of the open sale a number
    // names (an attendance must have exactly one open sale; otherwise nothing changes).
    void SetTaxaDeServico(qint64 lancamento, bool comissionado);
    // Stores the prepaid credit of an open sale (its sales row must change).
    void NovoCredito(qint64 lancamentoID, Currency credito);
    // Stores the fiscal coupon item number of a line (the line must exist).
    void SetECFItem(qint64 pedidoProdutoID, qint16 item);

    // The batches as the server runs them.
    static QString AjustaValoresSQL(TProcedimento procedimento, qint64 lancamentoID,
                                    qint64 pedidoID, qint16 item, const QString& preSQL);
    static QString SetTaxaDeServicoSQL(qint16 unidadeID, qint64 lancamento, bool comissionado);
    // The statement of the lock.
    static QString GrantSQL(const std::vector<qint64>& lancamentos);

private:
    void transfereBonificacoes(qint64 lancamentoID, qint64 pedidoID, qint16 item);
    void recalculaComissoes(qint64 lancamentoID, qint64 pedidoID);

    TConnection& m_connection;
};

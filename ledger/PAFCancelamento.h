#pragma once

#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TConnection;
class TPAFConferencia;
class TPAFRecalculo;

// What takes things away from a sale: cancelling a closed sale (voiding it, or undoing its
// emission so it can be charged again), deleting the content of an open sale, one order or
// one line, marking a sale cancelled, moving the orders of one open sale to another and
// closing an open sale with nothing to charge. Nothing is deleted: rows are voided through
// Status, Natureza and Fator. Each operation is one transaction.
class TPAFCancelamento {
public:
    // Prints the cancellation ticket of an order (item 0) or of one of its items on the
    // production printers. Installed by the layer that prints; called once the deletion is
    // committed.
    using TImpressao = std::function<void(qint64 pedidoID, qint64 item)>;

    TPAFCancelamento(TConnection& connection, TPAFRecalculo& recalculo,
                     TPAFConferencia& conferencia);

    void setImpressao(TImpressao impressao) { m_impressao = std::move(impressao); }

    // Cancels a closed sale whose Status is status: voids it (excluir true, and always for a
    // cancelled, held or grouping sale, which sets excluir) or reopens it. Audited. Refuses a
    // transaction already pending ("há uma gravação de dados pendente.").
    void Cancela(qint64 lancamentoID, qint16 status, TDateTime emissao, TDateTime movimento,
                 bool& excluir, const QString& motivo);
    // Marks a sale cancelled and emitted (the sale must exist).
    void Delete(qint64 lancamentoID);
    // Deletes the content of an open sale (a sale number or attendance number; pedidoID and
    // item 0), one of its orders (item 0) or the lines of one item of an order (the order's
    // last live item deletes the order). Arguments that do not name one order of the sale,
    // or one item of that order, are refused before anything is written. With imprime, an
    // order whose ticket was printed gets a cancellation ticket, printed after the commit.
    // Refuses a transaction already active.
    void DeletePAF(qint64 lancamento, qint64 pedidoID, qint64 pedidoProdutoID, qint16 item,
                   bool imprime);
    // Moves every order of the open origin to the destination, which must be another open
    // sale of the origin's unit, and closes the emptied origin (requires a transaction).
    void TransfiraPara(qint64 destinoID, qint64 origemID);
    // Closes an open sale whose live lines (of counting orders) sum to zero, on the business
    // date; true when it closed it.
    bool EncerraLancamentoZero(qint64 lancamentoID);

    // The statements, as built for a dialect.
    static QStringList AnulaSQL(int dialect, qint64 lancamentoID, TDateTime emissao,
                                TDateTime movimento, qint64 conexaoID);
    static QStringList ReabreSQL(qint64 lancamentoID);
    static QString AgrupadasSQL(qint64 lancamentoID);
    static QStringList ReabreAgrupadasSQL(const std::vector<qint64>& agrupadas);
    static QString ContasSQL(int dialect, qint64 lancamentoID);
    static QString DependentesSQL(qint64 lancamentoID);
    static QStringList AnulaDependentesSQL(const std::vector<qint64>& dependentes,
                                           qint64 conexaoID);
    static QString DeleteSQL(qint64 lancamentoID);
    // What DeletePAF runs before the recalculation: of the whole sale (pedidoID 0), of an
    // order (item 0) or of an item's lines.
    static QString ExclusaoSQL(qint64 lancamentoID, qint64 pedidoID, qint16 item);
    static QString TransfereSQL(qint64 destinoID, qint64 origemID);
    // The server's batch; it answers 1 when it closed the sale.
    static QString EncerraSQL(qint64 lancamentoID);
    // A dependent's memo that takes it along: at most nine digits (blanks around them
    // aside) making a number below 200.
    static bool MemorandoCancelavel(const QString& memorando);

private:
    std::vector<qint64> ids(const QString& statement);

    TConnection& m_connection;
    TPAFRecalculo& m_recalculo;
    TPAFConferencia& m_conferencia;
    TImpressao m_impressao;
};

#pragma once

#include "ledger/PAFInfoPedido.h"
#include "service/AvisosDaImportacao.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TServicoPedidos;
class TDataSet;

// The import of the handheld orders: every row of Remoto_Pedidos ends, exactly once, as an
// item of an order of the open sale of its attendance, or set aside in the store of refused
// rows (vwLinhasRecusadas) with its reason, or (when its whole group cannot be posted) stays
// in the table with the reason logged. Each value of a row is read strictly: a row whose
// value is not what its column means (LeituraDoRemoto), or names no product or waiter, is
// refused alone, and the other rows of its group make the order, whose list lines and
// tickets end by naming it.
//
// A cycle reads at most LinhasPorCiclo rows, in the processing order and in whole groups
// (one Tipo and one attendance; a larger group is read whole, alone), so that a backlog
// drains in short cycles with flat memory, each one asking for the next at once. The
// groups of a cycle are written in one transaction, each inside a savepoint of its own:
// a group opens its sale, posts its order, sets its refused rows aside, deletes its rows
// and records the tickets it owes, or (when it fails, or another importer took it
// meanwhile) leaves no trace while the others go on. One commit, to the disk, then makes
// the cycle's orders safe together, and only then are their tickets printed; so a failure
// or a crash leaves each row where it was or in exactly one order, and never prints an
// order that is not there. A group that stays is passed over by the next cycles of the
// same backlog, not read again and again ahead of the others. A stop request ends the
// cycle between two groups. Main thread only.
class TImportacaoDePedidos {
public:
    // The most rows one cycle reads (whole groups).
    static constexpr int LinhasPorCiclo = 1000;

    // The production tickets of each order posted are recorded and printed.
    void setImprimeProducao(bool imprime) { m_imprime = imprime; }

    // One cycle (the service's timer runs it).
    void Importar(TServicoPedidos& servico);

    // The statement on the inbox for a dialect (parsed once per process, in the service's
    // slot): a number of rows (:Linhas) after the first ones (:Deslocamento), in the
    // processing order.
    static QString Statement(int dialect);

private:
    struct Row;
    struct Group;
    struct Posted;
    // The cycle's rows; full when more may follow them.
    std::vector<Row> readRows(TServicoPedidos& servico, bool& full);
    void check(Row& row, bool bill);
    std::optional<Posted> importGroup(const Group& group);
    void refuseAlone(const Row& row);
    // Queues the bill check; the line that tells of it, once the cycle has committed.
    QString queueBillCheck(const Row& row);
    void abreAvisos();
    void report(const QString& key, const QString& message, TServicoPedidos& servico);
    void listOrder(TServicoPedidos& servico, const Posted& posted);

    bool m_imprime = false;
    TAvisosDaImportacao m_avisos; // failures already told
    // The rows, in the processing order, that the last cycles of a backlog read and left in
    // the inbox: the next cycle reads after them. 0 once a cycle read to the end.
    int m_deslocamento = 0;
    bool m_tomouNaPassagem = false; // this pass over the inbox took rows
};

// The importer of the program.
TImportacaoDePedidos& Importacao();

// The list line of an item: "#000" code and name (and notes), price, quantity (three
// decimals for KG, LT and ML), unit, total.
QStringList ColunasDoItem(const TPAFInfoPedidoProduto& item, QString& caption);

#pragma once

#include "ledger/PAFInfoPedido.h"
#include "service/AvisosDaImportacao.h"

#include <QString>
#include <QStringList>

class TServicoPedidos;
class TDataSet;

// The import of the handheld orders: every row of Remoto_Pedidos ends, exactly once, as an
// item of an order of the open sale of its attendance, or set aside in the store of refused
// rows (vwLinhasRecusadas) with its reason, or (when its whole group cannot be posted) stays
// in the table with the reason logged. Each value of a row is read strictly: a row whose
// value is not what its column means (LeituraDoRemoto), or names no product or waiter, is
// refused alone, and the other rows of its group make the order, whose list lines and
// tickets end by naming it. Each group of rows (one Tipo and one attendance) is posted in
// one transaction that also opens its sale, sets its refused rows aside, deletes its rows
// and records the tickets it owes, so a failure or a crash leaves the rows where they were
// and no order or empty sale behind; a failing group does not stop the others, and a group
// another importer took meanwhile is simply left to it. A stop request ends the cycle
// between two groups. Main thread only.
class TImportacaoDePedidos {
public:
    // The production tickets of each order posted are recorded and printed.
    void setImprimeProducao(bool imprime) { m_imprime = imprime; }

    // One cycle (the service's timer runs it).
    void Importar(TServicoPedidos& servico);

    // The statement on the inbox (parsed once per process, in the service's slot).
    static QString Statement();

private:
    struct Row;
    struct Group;
    std::vector<Row> readRows(TServicoPedidos& servico);
    void check(Row& row, bool bill);
    void importGroup(TServicoPedidos& servico, const Group& group);
    void refuseAlone(TServicoPedidos& servico, const Row& row);
    void queueBillCheck(TServicoPedidos& servico, const Row& row);
    void abreAvisos();
    void report(const QString& key, const QString& message, TServicoPedidos& servico);
    void listOrder(TServicoPedidos& servico, const Group& group, qint64 lancamentoID,
                   const TPAFInfoPedido& pedido, const TPAFInfoPedidoProdutos& itens,
                   const QStringList& recusados);

    bool m_imprime = false;
    TAvisosDaImportacao m_avisos; // failures already told
};

// The importer of the program.
TImportacaoDePedidos& Importacao();

// The list line of an item: "#000" code and name (and notes), price, quantity (three
// decimals for KG, LT and ML), unit, total.
QStringList ColunasDoItem(const TPAFInfoPedidoProduto& item, QString& caption);

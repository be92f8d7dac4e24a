#pragma once

#include "ledger/PAFInfoPedido.h"

#include <QSet>
#include <QString>
#include <functional>

class TServicoPedidos;
class TDataSet;

// The import of the handheld orders: every row of Remoto_Pedidos ends, exactly once, as an
// item of an order of the open sale of its attendance, or stays in the table with the
// reason logged. Each group of rows (one Tipo and one attendance) is posted in one
// transaction that also opens its sale and deletes its rows, so a failure or a crash
// leaves the rows where they were and no order or empty sale behind; a failing group does
// not stop the others. Main thread only.
class TImportacaoDePedidos {
public:
    // Prints the production tickets of a posted order.
    using TImpressao = std::function<void(qint64 pedidoID)>;

    void setImpressao(TImpressao impressao) { m_impressao = std::move(impressao); }

    // One cycle (the service's timer runs it).
    void Importar(TServicoPedidos& servico);

    // The statement on the inbox (parsed once per process, in the service's slot).
    static QString Statement();

private:
    struct Row;
    struct Group;
    std::vector<Row> readRows(TServicoPedidos& servico);
    void importGroup(TServicoPedidos& servico, const Group& group);
    void queueBillCheck(const Row& row);
    void report(const QString& key, const QString& message, TServicoPedidos& servico);
    void listOrder(TServicoPedidos& servico, const Group& group, qint64 lancamentoID,
                   const TPAFInfoPedido& pedido, const TPAFInfoPedidoProdutos& itens);

    TImpressao m_impressao;
    QSet<QString> m_reported; // failures already reported, until their group goes through
};

// The importer of the program.
TImportacaoDePedidos& Importacao();

// The list line of an item: "#000" code and name (and notes), price, quantity (three
// decimals for KG, LT and ML), unit, total.
QStringList ColunasDoItem(const TPAFInfoPedidoProduto& item, QString& caption);

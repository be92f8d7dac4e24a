#pragma once

#include "ledger/PAFInfoPedido.h"
#include "ledger/PAFLancamentoCampos.h"
#include "printing/TicketProducao.h"

#include <QStringList>
#include <QtGlobal>

class TConnection;
class TEntregaDeTickets;

// Prints the production tickets of an order (or of one of its items, AItem above 0) on the
// printers of its items' sectors, and marks the order printed (Status bit 512) once every
// ticket has reached its printer. A ticket its printer does not take (or whose printer
// object cannot be created) is kept and sent again later (TEntregaDeTickets); the order is
// then marked by the delivery of its last kept ticket. AImprimir has no effect. Errors of
// the lookups and of the marking are raised.
void ImprimirPedidoProducao(TConnection& AConnection, bool AImprimir, qint64 AItem,
                            qint64 APedidoID);

// The production tickets of an order: as the database holds it, or as the import has just
// written it (its sale's fields, the order and its items, with the products' printers),
// which gives the same tickets without reading them back.
std::vector<TTicketProducao> TicketsDoPedido(TConnection& connection, qint64 pedidoID);
std::vector<TTicketProducao> TicketsDoPedido(const TPAFLancamentoCampos& venda,
                                             const TPAFInfoPedido& pedido,
                                             const TPAFInfoPedidoProdutos& itens);

// The production tickets of an order the import posts. Made inside the posting's
// transaction, from the order as it was written, it records each of its tickets as owed
// (vwTickets), so that an order committed without its tickets delivered is known at the next
// start (an order with nothing to print is marked printed there and then). Entregar, once
// the posting has committed, sends them, recording each one as its printer takes it; the
// order is marked printed when it owes none. What fails on the way is logged, never raised:
// the order is posted.
class TProducaoDoPedido {
public:
    // recusados: the lines "Item recusado: ..." that end each ticket.
    TProducaoDoPedido(TConnection& connection, const TPAFLancamentoCampos& venda,
                      const TPAFInfoPedido& pedido, const TPAFInfoPedidoProdutos& itens,
                      QStringList recusados);
    // entregas: the delivery of the cycle's tickets, one for all the orders of a cycle.
    void Entregar(TEntregaDeTickets& entregas);

private:
    TConnection& m_connection;
    qint64 m_pedidoID;
    std::vector<TTicketProducao> m_tickets;
};

// At start: the deliveries noted in this computer's journal are recorded (TDiarioDeEntregas),
// then the tickets of this computer's orders that are recorded as owed, and neither
// delivered nor kept (the program ended before their printers took them), go out again,
// each as a reprint. Never raises: what fails is logged.
void ReenviarTicketsDevidos();

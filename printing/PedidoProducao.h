#pragma once

#include <QtGlobal>

class TConnection;

// Prints the production tickets of an order (or of one of its items, AItem above 0) on the
// printers of its items' sectors, and marks the order printed (Status bit 512) once every
// ticket has reached its printer. A ticket its printer does not take (or whose printer
// object cannot be created) is kept and sent again later (TEntregaDeTickets); the order is
// then marked by the delivery of its last kept ticket. AImprimir has no effect. Errors of
// the lookups and of the marking are raised.
void ImprimirPedidoProducao(TConnection& AConnection, bool AImprimir, qint64 AItem,
                            qint64 APedidoID);

// The import calls it for every order it posts: ImprimirPedidoProducao on the session
// connection, with what goes wrong logged instead of raised (the order stays posted).
void ImprimirProducaoDoPedido(qint64 APedidoID);

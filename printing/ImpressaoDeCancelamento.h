#pragma once

#include <QtGlobal>

// The cancellation ticket of an order (item 0) or of one of its items, on the production
// printers of its items, through the delivery every ticket takes: a printer that does not
// take it gets it again later, once, as a reprint. A sale object's deletions call it, once
// they are committed (TPAFLancamento::setImpressaoDeCancelamento). Never raises: what fails
// is logged, and the deletion stands.
void ImprimirCancelamentoDoPedido(qint64 APedidoID, qint64 AItem);

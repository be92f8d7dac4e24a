#include "printing/ImpressaoDeCancelamento.h"

#include "Lib/Db/Funcoes.h"
#include "platform/UserInterface.h"
#include "printing/PedidoProducao.h"

#include <exception>

void ImprimirCancelamentoDoPedido(qint64 APedidoID, qint64 AItem) {
    try {
        // The voided order and the cancelled lines print with their cancellation marks.
        ImprimirPedidoProducao(Session(), true, AItem, APedidoID);
    } catch (const std::exception& e) {
        UserInterface::Log(QStringLiteral("Cancelamento do pedido %1 não impresso: %2")
                               .arg(APedidoID)
                               .arg(QString::fromUtf8(e.what())));
    }
}

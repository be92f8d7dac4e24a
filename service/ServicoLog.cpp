#include "service/ServicoLog.h"

#include "platform/UserInterface.h"

void TServicoLog::watch(TServicoPedidos& servico) {
    using UserInterface::Log;
    connect(&servico, &TServicoPedidos::started, this,
            [] { Log(QStringLiteral("Serviço iniciado.")); });
    connect(&servico, &TServicoPedidos::stopped, this,
            [] { Log(QStringLiteral("Serviço parado.")); });
    connect(&servico, &TServicoPedidos::cycleRan, this,
            [] { Log(QStringLiteral("Ciclo de importação executado.")); });
    connect(&servico, &TServicoPedidos::importerBusy, this, [] {
        Log(QStringLiteral("Outro Quirel já importa os pedidos deste banco de dados neste "
                           "computador; este aguarda a sua vez."));
    });
    connect(&servico, &TServicoPedidos::closed, this,
            [] { Log(QStringLiteral("Serviço encerrado.")); });
}

void TServicoLog::AddLine(int imageIndex, const QString& caption, const QStringList& subItems,
                          qint64) {
    const QString kind = imageIndex == 8 ? QStringLiteral("Pedido") : QStringLiteral("  Item");
    UserInterface::Log(kind + QStringLiteral(": ") +
                       (QStringList{caption} + subItems).join(QStringLiteral(" | ")));
}

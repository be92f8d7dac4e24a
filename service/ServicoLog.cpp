#include "service/ServicoLog.h"

#include "platform/UserInterface.h"

void TServicoLog::watch(TServicoPedidos& servico) {
    using UserInterface::Log;
    connect(&servico, &TServicoPedidos::started, this, [this] {
        m_cycleLogged = false;
        Log(QStringLiteral("Serviço iniciado."));
    });
    connect(&servico, &TServicoPedidos::stopped, this,
            [] { Log(QStringLiteral("Serviço parado.")); });
    // Only the first cycle of each start: an idle service writes nothing more.
    connect(&servico, &TServicoPedidos::cycleRan, this, [this] {
        if (m_cycleLogged) return;
        m_cycleLogged = true;
        Log(QStringLiteral("Primeiro ciclo de importação executado."));
    });
    connect(&servico, &TServicoPedidos::importerBusy, this, [] {
        Log(QStringLiteral("Outro Quirel já importa os pedidos deste banco de dados neste "
                           "computador; este aguarda a sua vez."));
    });
    connect(&servico, &TServicoPedidos::closed, this,
            [] { Log(QStringLiteral("Serviço encerrado.")); });
}

void TServicoLog::AddLine(int imageIndex, const QString& caption, const QStringList& subItems,
                          qint64) {
    // A line that tells of a failure or a refused row is in the log already: the import
    // writes it there itself, for the window's list and the log alike.
    if (imageIndex == 7) return;
    const QString kind = imageIndex == 8 ? QStringLiteral("Pedido") : QStringLiteral("  Item");
    UserInterface::Log(kind + QStringLiteral(": ") +
                       (QStringList{caption} + subItems).join(QStringLiteral(" | ")));
}

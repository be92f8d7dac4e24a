#include "service/ImportarPedidos.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "printing/EntregasPendentes.h"
#include "printing/PedidoProducao.h"
#include "service/ImportacaoDePedidos.h"
#include "service/ServicoPedidos.h"

namespace {

// Orders this computer posted whose tickets were never composed: the program ended between
// committing an order and printing it. Their tickets go out now, once.
void printOrdersLeftUnprinted() {
    QString s;
    AddLine(s, QStringLiteral("SELECT P.PedidoID"));
    AddLine(s, QStringLiteral("FROM"));
    AddLine(s, QStringLiteral("  vwPedidos P JOIN"));
    AddLine(s, QStringLiteral("  vwConexoes C ON C.ConexaoID = P.ConexaoID"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  (P.Natureza = -1) AND"));
    AddLine(s, QStringLiteral("  ((P.Status & 512) = 0) AND"));
    AddLine(s, QStringLiteral("  (C.ComputadorID = ") + QString::number(SessionInfo().ComputerID) +
                   QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  (NOT EXISTS (SELECT 1 FROM vwImpressoesPendentes I WHERE "
                              "I.PedidoID = P.PedidoID))"));
    AddLine(s, QStringLiteral("ORDER BY P.PedidoID"));
    std::vector<qint64> orders;
    {
        TOneOffQuery d(s);
        for (d->first(); !d->eof(); d->next())
            orders.push_back(d->field(0).asInt64());
    }
    for (qint64 id : orders) {
        UserInterface::Log(
            QStringLiteral("Pedido %1 sem tickets de produção: imprimindo agora.").arg(id));
        ImprimirProducaoDoPedido(id);
    }
}

// Nothing is imported into a database file that is no longer at its path: the orders
// would go where no station sees them. The cycle waits, saying why once, until the file
// is back.
bool arquivoDoBancoPresente() {
    static TFileState anterior = TFileState::Same;
    TConnection& c = Session();
    const TFileState estado = c.fileState();
    if (estado != anterior) {
        const QString arquivo = c.spec().databaseName;
        if (estado == TFileState::Missing)
            UserInterface::Log(QStringLiteral("Desculpe, o arquivo do banco de dados \"%1\" não "
                                              "foi encontrado: a importação espera que ele volte.")
                                   .arg(arquivo));
        else if (estado == TFileState::Replaced)
            UserInterface::Log(QStringLiteral("Desculpe, o arquivo do banco de dados \"%1\" foi "
                                              "substituído por outro: reinicie o serviço.")
                                   .arg(arquivo));
        else
            UserInterface::Log(QStringLiteral("O arquivo do banco de dados \"%1\" voltou: a "
                                              "importação continua.")
                                   .arg(arquivo));
        anterior = estado;
    }
    return estado == TFileState::Same;
}

} // namespace

void ImportarPedidos(TServicoPedidos& servico) {
    if (!arquivoDoBancoPresente()) return;
    static bool checked = false;
    if (!checked) {
        Importacao().setImpressao(ImprimirProducaoDoPedido);
        checked = true;
        try {
            printOrdersLeftUnprinted();
        } catch (const EError& e) {
            // The orders of this cycle must not wait for old ones.
            UserInterface::Log(QStringLiteral("Pedidos sem tickets não verificados: ") +
                               e.message());
        }
    }
    Importacao().Importar(servico);
    // Tickets that could not be delivered are tried again, with a growing pause per printer.
    EntregarPendentes();
}

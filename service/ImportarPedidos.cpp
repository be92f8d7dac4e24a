#include "service/ImportarPedidos.h"

#include "Lib/DadosGuardados.h"
#include "Lib/Db/Funcoes.h"
#include "platform/UserInterface.h"
#include "printing/EntregasPendentes.h"
#include "printing/PedidoProducao.h"
#include "service/ImportacaoDePedidos.h"
#include "service/Limpeza.h"
#include "service/ServicoPedidos.h"

namespace {

// How long a cycle waits for another program that holds the database.
constexpr int EsperaPeloBancoMs = 1000;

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
    // A wait for another program's lock ends the cycle after a moment; the next one tries
    // again, and the program answers meanwhile.
    const TBusySlice fatia(Session(), EsperaPeloBancoMs);
    // A printer, product or setting changed in the database takes effect now, not at a restart.
    DadosGuardados::Verificar(Session());
    static bool checked = false;
    if (!checked) {
        Importacao().setImprimeProducao(true);
        checked = true;
        // The orders of this cycle must not wait for old ones: this never raises.
        ReenviarTicketsDevidos();
    }
    Importacao().Importar(servico);
    // Tickets that could not be delivered are tried again, with a growing pause per printer,
    // a slice at a time; and what is kept only for a while goes when its time is over.
    if (EntregarPendentes()) servico.ContinuarLogo();
    if (LimparRegistrosAntigos()) servico.ContinuarLogo();
}

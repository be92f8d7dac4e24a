/*
 * Completes the sales session's start-up over the open connection, going from the registered
 * computer to its unit and from the unit to the numbering range.
 */
#include "Lib/dmVendas.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Seguranca.h"
#include "Lib/Sequencias.h"
#include "platform/Clock.h"

// SessionInfo().ComputerID must be set before this runs, since it keys the unit lookup.
void T_dmVendas::afterCreate() {
    // This unit numbers its rows inside its own range.
    const int unit =
        LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("UnidadeID"),
                    QStringLiteral("ComputadorID = ") + QString::number(SessionInfo().ComputerID))
            .toInt();
    // A null or non-numeric UnidadeID becomes 0 through toInt(), which selects unit 0 here.
    SetNumberingRangeOfUnit(unit);
    if (!RecordExists(QStringLiteral("Fornecedores"), QStringLiteral("Código = 0"))) {
        const QVariant now = QVariant::fromValue(Clock::Now());
        InsertRecord(QStringLiteral("Fornecedores"),
                     QStringLiteral("Código;Nome;DataDaInclusão;DataDeEdição;Ativo;Status"),
                     QVariantList{0, QStringLiteral("(GERAL)"), now, now, 1, 0});
    }
    // Reached whether or not supplier 0 was just inserted; an existing row is left as it stands.
    SessionReset();
    BuildAdditionalRightsCatalogue();
}

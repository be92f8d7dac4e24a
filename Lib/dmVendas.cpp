#include "dmVendas.h"

#include "Clock.h"
#include "Funcoes.h"
#include "Seguranca.h"
#include "Sequencias.h"
#include "SessionInfo.h"

void T_dmVendas::afterCreate() {
    // This unit numbers its rows inside its own range.
    const int unit =
        LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("UnidadeID"),
                    QStringLiteral("ComputadorID = ") + QString::number(SessionInfo().ComputerID))
            .toInt();
    SetNumberingRangeOfUnit(unit);
    if (!RecordExists(QStringLiteral("Fornecedores"), QStringLiteral("Código = 0"))) {
        const QVariant now = QVariant::fromValue(Clock::Now());
        InsertRecord(QStringLiteral("Fornecedores"),
                     QStringLiteral("Código;Nome;DataDaInclusão;DataDeEdição;Ativo;Status"),
                     QVariantList{0, QStringLiteral("(GERAL)"), now, now, 1, 0});
    }
    SessionReset();
    BuildAdditionalRightsCatalogue();
}

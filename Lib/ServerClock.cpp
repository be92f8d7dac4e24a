/*
 * Guards against a workstation clock that is far from the database server's. CheckServerTime
 * limits how often the server is asked and CompareClocks judges the two times and raises.
 */
#include "Lib/ServerClock.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Clock.h"

#include <cmath>

namespace {
TDateTime lastServerTimeCheck;
}

void CompareClocks(TDateTime local, TDateTime server, const QString& dataSource) {
    // Times count in days, so 1.0 / 24 is one hour; a difference of exactly one hour passes.
    if (std::fabs(server.value - local.value) <= 1.0 / 24) return;
    RaiseSorry(
        QStringLiteral(
            "há uma diferença superior a 1 hora entre a data e hora deste computador e a do "
            "servidor '") +
        dataSource + QStringLiteral("' ") +
        server.toQDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")) +
        QStringLiteral(
            ".\r\n\r\nPor favor, ajuste o horário do seu computador\r\ndando um duplo clique no "
            "relógio que aparece no canto inferior direito do monitor."));
}

void CheckServerTime(bool /*strict*/) {
    const TDateTime now = Clock::Now();
    // Zero means no check has completed yet. The absolute difference also forces a new check when
    // the local clock was set back by half an hour or more.
    if (!lastServerTimeCheck.isZero() &&
        std::fabs(now.value - lastServerTimeCheck.value) < 1.0 / 48)
        return;
    if (Dialect() == dlSqlServer)
        CompareClocks(now, TDateTime::fromQDateTime(LookupValue(QString(), NowExpr()).toDateTime()),
                      GetParam(Session().connectionString(), QStringLiteral("Data Source")));
    // A failed check is not recorded: the next call checks again.
    lastServerTimeCheck = now;
}

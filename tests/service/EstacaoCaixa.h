#pragma once

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "reference/Referencias.h"
#include "tests/support/TestDatabase.h"

#include <memory>

// A fresh demo database, nothing cached of an earlier one, with the cashier's computer
// (CAIXA) registered as this session's station.
inline std::unique_ptr<TestDatabase> EstacaoCaixa() {
    ForgetReferenceCaches();
    auto db = std::make_unique<TestDatabase>(true);
    ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, ComputadorNomeSO, "
                              "UnidadeID) VALUES ('CAIXA', 'CAIXA', 1)"));
    SessionInfo().ComputerID = int(LastIdentity());
    SessionInfo().ConnectionID = 1;
    return db;
}

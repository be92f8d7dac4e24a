// The real program and the administration of its settings: an import interval changed in
// the database is taken at the next cycle, without a restart; the accent removal of the
// registers runs while the program goes on importing.
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/EliminacaoDeAcentos.h"
#include "platform/UserInterface.h"
#include "tests/service/ProgramFixture.h"
#include "tests/support/Respostas.h"

#include <QFile>
#include <QSysInfo>

namespace {

class SettingsProgramTest : public RealProgramTest {
protected:
    // The moment (ms on the test's clock) the inbox is empty again, or -1.
    qint64 taken(TConnection& db, const QElapsedTimer& clock, int ms = 20000) {
        if (waitFor(db,
                    QStringLiteral("SELECT 1 - COUNT(*) FROM Remoto_Pedidos WHERE "
                                   "Tipo < 9"),
                    1, ms) != 1)
            return -1;
        return clock.elapsed();
    }
    // This station's import interval, written as the settings window writes it.
    void setTimer(TConnection& db, int seconds) {
        const qint64 computer =
            LookupValue(db, QStringLiteral("vwComputadores"), QStringLiteral("ComputadorNomeSO"),
                        QString(), QString(), QStringLiteral("ComputadorID"),
                        QSysInfo::machineHostName().left(15))
                .toLongLong();
        ASSERT_GT(computer, 0);
        WriteComputerConfig(computer, QStringLiteral("TERMINAL"), QStringLiteral("Timer"), seconds,
                            &db);
    }
};

} // namespace

// An order is taken at once (another program's commit wakes the import); the interval is the
// pace of the cycles nothing wakes, measured as the time between the two cycles that tell of
// the database file put aside and back (a rename writes nothing to the database).
TEST_F(SettingsProgramTest, AChangedImportIntervalIsTakenAtTheNextCycle) {
    auto service = launch(Log::Read);
    auto db = openDatabase();
    QElapsedTimer clock;
    clock.start();
    writeOrder(1, 1);
    ASSERT_GE(taken(*db, clock), 0) << "the program imports";
    const auto intervalo = [&]() -> qint64 {
        const QString aside = databasePath() + QStringLiteral(".fora");
        QString log;
        if (!QFile::rename(databasePath(), aside)) return -1;
        const bool fora = logs(*service, log, QStringLiteral("não foi encontrado"));
        const qint64 inicio = clock.elapsed();
        if (!QFile::rename(aside, databasePath()) || !fora) return -1;
        log.clear();
        if (!logs(*service, log, QStringLiteral("voltou"))) return -1;
        return clock.elapsed() - inicio;
    };

    // The setting is read by the cycle that takes the next order, at once.
    setTimer(*db, 6);
    writeOrder(2, 1);
    const qint64 written = clock.elapsed();
    EXPECT_LE(taken(*db, clock) - written, 3000) << "an order does not wait for the interval";
    const qint64 slow = intervalo();
    EXPECT_GE(slow, 4500) << "6 seconds between two cycles";

    setTimer(*db, 1);
    writeOrder(3, 1);
    ASSERT_GE(taken(*db, clock), 0);
    const qint64 fast = intervalo();
    EXPECT_GE(fast, 0);
    EXPECT_LE(fast, 3500) << "1 second between two cycles";
    stopWithin2s(*service);
}

// The accent removal, on a connection of its own, holds nothing while it reads: an order
// written meanwhile is imported and committed by the running program before the texts are
// written, and the program's next order goes through after it.
TEST_F(SettingsProgramTest, AnImportRunsWhileTheAccentsAreRemoved) {
    auto service = launch();
    auto db = openDatabase();
    QElapsedTimer clock;
    clock.start();
    writeOrder(1, 1);
    ASSERT_GE(taken(*db, clock), 0);
    ExecuteSQL(*db, QStringLiteral("UPDATE vwProdutos SET ProdutoObservacoes = 'Porção média' "
                                   "WHERE ProdutoID = 120"));

    UserInterface::SetBoxHandler(AnsweringYes(boxes));
    bool importedMeanwhile = false;
    EliminarAcentuacao(*db, [&](const QString& tabela, int, int) {
        if (tabela != QStringLiteral("vwProdutos")) return;
        writeOrder(7, 2);
        importedMeanwhile = taken(*db, clock) >= 0;
    });
    EXPECT_TRUE(importedMeanwhile);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos")), 2);
    EXPECT_EQ(LookupValue(*db, QStringLiteral("vwProdutos"), QStringLiteral("ProdutoID"), QString(),
                          QString(), QStringLiteral("ProdutoObservacoes"), 120)
                  .toString(),
              QStringLiteral("Porcao media"));
    writeOrder(8, 1);
    EXPECT_GE(taken(*db, clock), 0);
    EXPECT_EQ(value(*db, QStringLiteral("SELECT COUNT(*) FROM vwPedidos")), 3);
    stopWithin2s(*service);
}

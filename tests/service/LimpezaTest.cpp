// What the service keeps only for a while goes once its time is over, a batch at a time.
#include "service/Limpeza.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Clock.h"
#include "tests/support/TestDatabase.h"

namespace {

class LimpezaTest : public DatabaseTest {
protected:
    // Orders 1 to n, for the rows that name an order.
    static void pedidos(int n) {
        ExecuteSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < %1) INSERT INTO vwPedidos (PedidoID) SELECT i FROM n")
                       .arg(n));
    }
    static int count(const QString& table, const QString& where) {
        return LookupValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where))
            .toInt();
    }
    // 2026-09-01 is more than 90 days before the clock; 2026-12-11 is ten days before it.
    static constexpr const char* Velho = "'2026-09-01 10:00:00.000'";
    static constexpr const char* Novo = "'2026-12-11 10:00:00.000'";

    Clock::Manual clock{TDateTime(TDateTime::fromDate(2026, 12, 21).value + 0.5)};
};

} // namespace

TEST_F(LimpezaTest, WhatIsOlderThanNinetyDaysGoesAndWhatWaitsForSomeoneStays) {
    const struct {
        const char* table;
        const char* columns;
        const char* values;
        bool stays;
    } rows[] = {
        {"vwTickets", "PedidoID, Inclusao, Entregue", "1, %1, %1", false},
        {"vwTickets", "PedidoID, Inclusao, Entregue", "2, %1, %2", true},
        {"vwTickets", "PedidoID, Inclusao, Entregue", "3, %1, NULL", false}, // owed, long ago
        {"vwTickets", "PedidoID, Inclusao, Entregue", "4, %2, NULL", true},
        {"vwLinhasRecusadas", "Tipo, Edicao, Situacao", "5, %1, 1", false}, // discarded
        {"vwLinhasRecusadas", "Tipo, Edicao, Situacao", "6, %1, 2", false}, // sent back
        {"vwLinhasRecusadas", "Tipo, Edicao, Situacao", "7, %1, 0", true},  // still waiting
        {"vwLinhasRecusadas", "Tipo, Edicao, Situacao", "8, %2, 1", true},
        {"vwImpressoesPendentes", "PedidoID, Inclusao", "9, %1", false},
        {"vwImpressoesPendentes", "PedidoID, Inclusao", "10, %2", true},
    };
    pedidos(10);
    for (const auto& r : rows)
        ExecuteSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(QLatin1String(r.table), QLatin1String(r.columns),
                            QString::fromLatin1(r.values)
                                .replace(QLatin1String("%1"), QLatin1String(Velho))
                                .replace(QLatin1String("%2"), QLatin1String(Novo))));
    EXPECT_FALSE(TLimpeza().Executar(Session()));
    int key = 0;
    for (const auto& r : rows) {
        ++key;
        const QString column = QLatin1String(r.table) == QLatin1String("vwLinhasRecusadas")
                                   ? QStringLiteral("Tipo")
                                   : QStringLiteral("PedidoID");
        EXPECT_EQ(count(QLatin1String(r.table), QStringLiteral("%1 = %2").arg(column).arg(key)),
                  r.stays ? 1 : 0)
            << r.table << " " << r.values;
    }
}

TEST_F(LimpezaTest, ALongBacklogGoesABatchAtATimeAndOnceADay) {
    const auto old = [](int n) {
        ExecuteSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < %1) INSERT INTO vwTickets (PedidoID, Inclusao, "
                                  "Entregue) SELECT i, %2, %2 FROM n")
                       .arg(n)
                       .arg(QLatin1String(Velho)));
    };
    pedidos(TLimpeza::PorVez + 500);
    old(TLimpeza::PorVez + 500);
    TLimpeza limpeza;
    EXPECT_TRUE(limpeza.Executar(Session()));
    EXPECT_EQ(count(QStringLiteral("vwTickets"), QStringLiteral("1 = 1")), 500);
    EXPECT_FALSE(limpeza.Executar(Session()));
    EXPECT_EQ(count(QStringLiteral("vwTickets"), QStringLiteral("1 = 1")), 0);

    // Done for the day: the next clean-up comes a day later.
    old(10);
    clock.advanceMs(3600000);
    EXPECT_FALSE(limpeza.Executar(Session()));
    EXPECT_EQ(count(QStringLiteral("vwTickets"), QStringLiteral("1 = 1")), 10);
    clock.advanceMs(86400000);
    EXPECT_FALSE(limpeza.Executar(Session()));
    EXPECT_EQ(count(QStringLiteral("vwTickets"), QStringLiteral("1 = 1")), 0);
}

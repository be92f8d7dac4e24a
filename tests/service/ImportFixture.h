/*
 * Lets a test write inbox rows, run the import one cycle at a time and look at what came of them.
 * Rows go in through row(), cycle() makes one Importar call, and the outcome is read with count()
 * or from the lines the service passed to the list.
 */
#pragma once

// A station of the demo database with the import and its service, a list that keeps what
// the import listed, and a clock that moves only when told.

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFLancamento.h"
#include "platform/Clock.h"
#include "reference/Referencias.h"
#include "service/ImportacaoDePedidos.h"
#include "service/ServicoPedidos.h"
#include "tests/service/EstacaoCaixa.h"
#include "tests/support/TestDatabase.h"

#include <memory>
#include <vector>

// The arguments of one AddLine call, kept so that tests can compare them; the image tells a
// failure or refusal (7), an order heading (8) and an item (9) apart.
struct Line {
    int image;
    QString caption;
    QStringList columns;
    qint64 data;
};

class Lista : public TListaPedidos {
public:
    void AddLine(int imageIndex, const QString& caption, const QStringList& subItems,
                 qint64 data) override {
        lines.push_back({imageIndex, caption, subItems, data});
    }
    std::vector<Line> lines;
};

class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = EstacaoCaixa();
        servico = std::make_unique<TServicoPedidos>([](TServicoPedidos&) {}, lista);
    }
    void TearDown() override {
        // The service refers to lista and goes first; the ledger object is released while the
        // database still exists.
        servico.reset();
        LiberaPAFLancamento();
        db.reset();
        ForgetReferenceCaches();
        SessionInfo() = TSessionInfo();
    }
    // An inbox row as the gateway writes it.
    static void row(qint64 atendimento, qint64 produto, const QVariant& qde, int tipo = 1,
                    qint64 vendedor = 1, const QVariant& observacoes = QVariant(), int homens = 0) {
        // Bound parameters let a default QVariant reach the table as NULL, which is how a test
        // leaves out the quantity or the notes.
        ExecuteWithParams(
            QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor, "
                           "Observacoes, QdeHomens) VALUES (:A, :T, :P, :Q, :V, :O, :H)"),
            QVariantList{atendimento, tipo, produto, qde, vendedor, observacoes, homens});
    }
    void cycle() { importacao.Importar(*servico); }
    static int count(const QString& table, const QString& where = QStringLiteral("1 = 1")) {
        return LookupValue(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                           QStringLiteral(" WHERE ") + where)
            .toInt();
    }

    std::unique_ptr<TestDatabase> db;
    Lista lista;
    std::unique_ptr<TServicoPedidos> servico;
    TImportacaoDePedidos importacao;
    // The whole part of the value is the day and 0.5 is half a day, so tests start at noon.
    Clock::Manual clock{TDateTime(TDateTime::fromDate(2026, 12, 21).value + 0.5)};
};

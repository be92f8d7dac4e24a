// The import of N inbox rows (tickets composed to "MEM:"), cycle after cycle until the inbox is
// empty, against the least any importer must write.
//
// The floor writes the same orders, items and row deletions directly, with prepared
// statements, in one transaction. A second floor writes them as an importer that makes each
// order durable by itself must: one transaction per order and, once its tickets are out, the
// order's printed mark. The cases run interleaved (import, floor, durable floor, again) and
// repeated, so that a busy moment of the machine weighs on all of them alike; the figures are
// the medians of the repeats. Printed: rows per second, processor time per row, statements
// per imported row, the ratios, and the line "import/floor ratio at 10000 rows: R".
#include "bench/ImportBench.h"
#include "bench/BenchStation.h"
#include "service/ImportacaoDePedidos.h"
#include "service/ServicoPedidos.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class Lista : public TListaPedidos {
public:
    void AddLine(int, const QString&, const QStringList&, qint64) override { ++lines; }
    int lines = 0;
};

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    double statementsPerRow = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Run importRows(int rows) {
    BenchStation station(rows / 10);
    station.fill(rows);
    Lista lista;
    TServicoPedidos servico([](TServicoPedidos&) {}, lista);
    TImportacaoDePedidos importacao;
    importacao.setImprimeProducao(true);
    int statements = 0;
    station.connection.willExecute = [&](const QString&) { ++statements; };
    QElapsedTimer t;
    t.start();
    const double cpu = ProcessorSeconds();
    // As the service does: the next cycle at once while the last one left rows.
    for (int cycles = 0; cycles < 10000 && station.inbox() > 0; ++cycles)
        importacao.Importar(servico);
    Run run{t.nsecsElapsed() / 1e9, ProcessorSeconds() - cpu, 0};
    station.connection.willExecute = nullptr;
    run.statementsPerRow = double(statements) / rows;
    if (station.inbox() != 0) std::fprintf(stderr, "rows left in the inbox\n");
    return run;
}

struct InboxRow {
    qint64 codigo, atendimento, produto;
    double qde;
};

// The timed part of the floors (a function of its own for the profilers).
[[gnu::noinline]] void writeFloor(TConnection& c, const std::vector<InboxRow>& list,
                                  bool perOrder) {
    TStatement sale(c, QStringLiteral("INSERT INTO vwLancamentos (Tipo, Atendimento, "
                                      "UnidadeID, Status) VALUES (17, :A, 1, 64)"));
    TStatement saleRow(
        c, QStringLiteral("INSERT INTO vwLancamentosVendas (LancamentoID) VALUES (:L)"));
    TStatement order(
        c, QStringLiteral(
               "INSERT INTO vwPedidos (LancamentoID, Natureza, UnidadeID) VALUES (:L, -1, 1)"));
    TStatement item(c, QStringLiteral("INSERT INTO vwPedidosProdutos (PedidoID, Item, SubItem, "
                                      "ProdutoID, QDE, Fator, Preco, PrecoTotal) "
                                      "VALUES (:P, :I, :S, :Prod, :Q, 1, 1, 1)"));
    TStatement remove(c, QStringLiteral("DELETE FROM Remoto_Pedidos WHERE Código = :C"));
    TStatement lastId(c, QStringLiteral("SELECT last_insert_rowid()"));
    TStatement printed(c, QStringLiteral("UPDATE vwPedidos SET Status = Status | 512 "
                                         "WHERE PedidoID = :P"));
    const auto id = [&] {
        lastId.execute();
        return lastId.result().field(0).asInt64();
    };
    qint64 current = -1, pedido = 0;
    int n = 0;
    const auto endOrder = [&] {
        if (!perOrder || current < 0) return;
        c.commitTrans();
        printed.execute({pedido});
    };
    if (!perOrder) c.beginTrans();
    for (const InboxRow& r : list) {
        if (r.atendimento != current) {
            endOrder();
            current = r.atendimento;
            if (perOrder) c.beginTrans();
            sale.execute({r.atendimento});
            const qint64 l = id();
            saleRow.execute({l});
            order.execute({l});
            pedido = id();
            n = 0;
        }
        item.execute({pedido, ++n, 0, r.produto, r.qde});
        if (r.produto == 100)
            for (int s = 2; s <= 4; ++s)
                item.execute({pedido, n, s, 100 + s - 1, r.qde});
        remove.execute({r.codigo});
    }
    if (perOrder)
        endOrder();
    else
        c.commitTrans();
}

// The same orders and items written directly with prepared statements: in one transaction,
// or (perOrder) each order in its own followed by its printed mark.
Run writeDirectly(int rows, bool perOrder) {
    BenchStation station(rows / 10);
    station.fill(rows);
    TConnection& c = station.connection;
    std::vector<InboxRow> list;
    {
        TStatement inbox(c, QStringLiteral("SELECT Código, Atendimento, Produto, Qde FROM "
                                           "Remoto_Pedidos ORDER BY Atendimento, Código"));
        inbox.execute();
        TDataSet& d = inbox.result();
        for (d.first(); !d.eof(); d.next())
            list.push_back({d.field(0).asInt64(), d.field(1).asInt64(), d.field(2).asInt64(),
                            d.field(3).asFloat()});
    }
    QElapsedTimer t;
    t.start();
    const double cpu = ProcessorSeconds();
    writeFloor(c, list, perOrder);
    return {t.nsecsElapsed() / 1e9, ProcessorSeconds() - cpu, 0};
}

} // namespace

double RunImportBench(int repeats) {
    double ratioAt10000 = 0;
    for (const int rows : {1000, 10000}) {
        std::vector<double> import, importCpu, floor, floorCpu, perOrder, ratio, perOrderRatio,
            statements;
        for (int r = 0; r < repeats; ++r) {
            const Run i = importRows(rows);
            const Run f = writeDirectly(rows, false);
            const Run p = writeDirectly(rows, true);
            import.push_back(i.seconds);
            importCpu.push_back(i.cpuSeconds);
            floor.push_back(f.seconds);
            floorCpu.push_back(f.cpuSeconds);
            perOrder.push_back(p.seconds);
            ratio.push_back(i.seconds / f.seconds);
            perOrderRatio.push_back(i.seconds / p.seconds);
            statements.push_back(i.statementsPerRow);
        }
        std::printf("%6d rows (median of %d): import %.0f rows/s (%.1f us/row, %.1f us/row of "
                    "processor), floor %.0f rows/s (%.1f us/row of processor), ratio %.2f "
                    "(repeats %.2f to %.2f), %.1f statements/row\n",
                    rows, repeats, rows / median(import), median(import) * 1e6 / rows,
                    median(importCpu) * 1e6 / rows, rows / median(floor),
                    median(floorCpu) * 1e6 / rows, median(ratio),
                    *std::min_element(ratio.begin(), ratio.end()),
                    *std::max_element(ratio.begin(), ratio.end()), median(statements));
        std::printf("%6d rows: floor with a durable commit per order %.0f rows/s, import is "
                    "%.2f x it\n",
                    rows, rows / median(perOrder), median(perOrderRatio));
        if (rows == 10000) ratioAt10000 = median(ratio);
    }
    std::fflush(stdout);
    return ratioAt10000;
}

// One import cycle of N inbox rows (tickets composed to "MEM:") against the least any
// importer must write.
//
// The floor writes the same orders, items and row deletions directly, with prepared
// statements, in one transaction. A second floor writes them as an importer that makes
// each order durable by itself must: one transaction per order and, once its tickets are
// out, the order's printed mark. The benchmark prints rows per second of each, the ratios,
// the processor time per row, statements issued per imported row and the peak memory, and
// ends with the line "import/floor ratio at 10000 rows: R".
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Schema.h"
#include "ledger/PAFLancamento.h"
#include "printing/PedidoProducao.h"
#include "reference/Referencias.h"
#include "service/ImportacaoDePedidos.h"
#include "service/ServicoPedidos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>
#include <sys/resource.h>

namespace {

// A list that throws each row's text away and only counts the calls, so keeping lines adds nothing
// to the import's time or memory.
class Lista : public TListaPedidos {
public:
    void AddLine(int, const QString&, const QStringList&, qint64) override { ++lines; }
    int lines = 0;
};

// A fresh database in a temporary directory for each measured run. dir is declared before
// connection, so the connection is destroyed first and the database file is no longer open when
// the directory is removed.
struct Station {
    QTemporaryDir dir;
    TConnection connection{QStringLiteral("cnDefault")};

    // Reference caches are emptied first because an earlier station in the same process filled
    // them from another database. attendances must cover what fill() names: attendances of 10
    // creates 1000 to 1009, enough for 100 rows.
    explicit Station(int attendances) {
        ForgetReferenceCaches();
        connection.setCreateScripts(SqliteSchemaScripts(true));
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                       dir.filePath(QStringLiteral("b.db")));
        connection.open();
        // ExecuteSQL and LastIdentity below name no connection, so the session one has to be set
        // before them.
        SetSessionConnection(&connection);
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, ComputadorNomeSO, "
                                  "UnidadeID) VALUES ('B', 'B', 1)"));
        // Read straight after the insert above; another insert in between would give another row's
        // id.
        SessionInfo().ComputerID = int(LastIdentity());
        SessionInfo().ConnectionID = 1;
        // One transaction for all attendances, so the setup doesn't pay a commit per row.
        connection.beginTrans();
        for (int a = 1000; a < 1000 + attendances; ++a)
            ExecuteSQL(
                QStringLiteral(
                    "INSERT INTO vwAtendimentos (UnidadeID, Atendimento, ModalidadeID, AmbienteID) "
                    "VALUES (1, %1, 17, 1)")
                    .arg(a));
        connection.commitTrans();
        // Tickets are composed and kept in memory.
        ExecuteSQL(QStringLiteral(
            "UPDATE vwImpressoras SET Configuracao = 'MEM:;DRIVER=EPSON_POS;COLUNAS=42'"));
    }
    // This body runs before the members are destroyed, so the cached queries are released while
    // their connection still exists; the session pointer is cleared before the connection goes
    // away.
    ~Station() {
        LiberaPAFLancamento();
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        ForgetReferenceCaches();
    }
    // N rows over N/10 attendances; a fifth of the rows order the composed product.
    void fill(int rows) {
        // Every fifth row takes product 100 and the others pick by i % 4. Rows 0 to 9 all go to
        // attendance 1000 with products 100, 200, 201, 202, 120, 100, 201, 202, 120, 200.
        static const qint64 plain[] = {120, 200, 201, 202};
        connection.beginTrans();
        for (int i = 0; i < rows; ++i)
            ExecuteWithParams(
                QStringLiteral(
                    "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor) "
                    "VALUES (:A, 1, :P, 1, 1)"),
                QVariantList{1000 + i / 10, i % 5 == 0 ? 100 : plain[i % 4]});
        connection.commitTrans();
    }
};

// The results for one row count. The three cases fill the same entry, each its own fields, and a
// field left at 0 means that its case did not run.
struct Figures {
    double importSeconds = 0;
    double importCpuSeconds = 0;
    double floorSeconds = 0;
    double perOrderFloorSeconds = 0;
    double statementsPerRow = 0;
};

// Processor time of the whole process, all threads included; time spent waiting for the disk is
// not in it, which is why it is reported beside the elapsed time.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
std::map<int, Figures> g_figures;

// Each iteration needs a station of its own because the import empties the inbox. Setup and checks
// run with the framework's timer paused, while the figures kept for the summary come from the
// separate timer around Importar alone.
void Import(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Station station(rows / 10);
        station.fill(rows);
        Lista lista;
        TServicoPedidos servico([](TServicoPedidos&) {}, lista);
        TImportacaoDePedidos importacao;
        importacao.setImprimeProducao(true);
        int statements = 0;
        // Hooked only after the station is filled, so the count holds the import's statements and
        // none of the setup's.
        station.connection.willExecute = [&](const QString&) { ++statements; };
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        importacao.Importar(servico);
        g_figures[rows].importSeconds = t.nsecsElapsed() / 1e9;
        g_figures[rows].importCpuSeconds = cpuSeconds() - cpu;
        state.PauseTiming();
        g_figures[rows].statementsPerRow = double(statements) / rows;
        // The hook refers to a local that is destroyed before the station, so it is removed here,
        // ahead of the check below and the station's teardown.
        station.connection.willExecute = nullptr;
        // A run that left rows behind did less work than the floors, and its rate could not be
        // compared with theirs.
        if (LookupValue(QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")).toInt() != 0)
            state.SkipWithError("rows left in the inbox");
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(rows / g_figures[rows].importSeconds);
}

// The same orders and items written directly with prepared statements: in one
// transaction, or (perOrder) each order in its own followed by its printed mark.
void WriteDirectly(benchmark::State& state, bool perOrder) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Station station(rows / 10);
        station.fill(rows);
        // The inbox is read before the clock starts, so the floor pays for writes only. The order
        // by attendance keeps the rows of one order together, which the grouping loop below
        // depends on.
        TDataSet* inbox = OpenQuery(QStringLiteral("SELECT Código, Atendimento, Produto, Qde FROM "
                                                   "Remoto_Pedidos ORDER BY Atendimento, Código"));
        struct R {
            qint64 codigo, atendimento, produto;
            double qde;
        };
        std::vector<R> list;
        for (inbox->first(); !inbox->eof(); inbox->next())
            list.push_back({inbox->field(0).asInt64(), inbox->field(1).asInt64(),
                            inbox->field(2).asInt64(), inbox->field(3).asFloat()});
        // The values are already copied into list, so the query is given up before the writes
        // begin.
        ReleaseCachedQuery(inbox->tag);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        TConnection& c = station.connection;
        // Preparing the statements counts in the floor's time, but it happens once per run
        // whatever the number of rows.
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
        // Gives the key of the latest insert on this connection, so it must be called before the
        // next insert: once after the sale and once after the order.
        const auto id = [&] {
            lastId.execute();
            return lastId.result().field(0).asInt64();
        };
        qint64 current = -1, pedido = 0;
        int n = 0;
        // Does nothing in the single-transaction mode or before the first order, when current is
        // still -1. The mark runs after the commit and outside a transaction, so each order costs
        // a second commit of its own.
        const auto endOrder = [&] {
            if (!perOrder || current < 0) return;
            c.commitTrans();
            printed.execute({pedido});
        };
        if (!perOrder) c.beginTrans();
        for (const R& r : list) {
            // A change of attendance starts a new order. The previous one is closed first, while
            // pedido still holds its id.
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
            // The composed product 100 writes four rows under the same item number: sub-item 0 for
            // itself, then sub-items 2, 3 and 4 with products 101, 102 and 103.
            item.execute({pedido, ++n, 0, r.produto, r.qde});
            if (r.produto == 100)
                for (int s = 2; s <= 4; ++s)
                    item.execute({pedido, n, s, 100 + s - 1, r.qde});
            // Deleted in the same transaction as the order's rows, so an inbox row disappears only
            // together with the commit of what was made from it.
            remove.execute({r.codigo});
        }
        // The loop closes an order only when the next one begins, so the last is closed here. With
        // an empty inbox endOrder finds current at -1 and commits nothing.
        if (perOrder)
            endOrder();
        else
            c.commitTrans();
        (perOrder ? g_figures[rows].perOrderFloorSeconds : g_figures[rows].floorSeconds) =
            t.nsecsElapsed() / 1e9;
    }
    const Figures& f = g_figures[rows];
    state.counters["rows/s"] =
        benchmark::Counter(rows / (perOrder ? f.perOrderFloorSeconds : f.floorSeconds));
}

void Floor(benchmark::State& state) {
    WriteDirectly(state, false);
}

void PerOrderFloor(benchmark::State& state) {
    WriteDirectly(state, true);
}

// One iteration each, since a run builds and fills a whole database and g_figures keeps just the
// last result per row count.
BENCHMARK(Import)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PerOrderFloor)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The summary compares cases with one another, so it is printed only after all of them have run
// and filled g_figures.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [rows, f] : g_figures) {
        // A benchmark filter may have left out the import or the floor; without both there is no
        // ratio, and the divisions below would be by zero.
        if (f.importSeconds <= 0 || f.floorSeconds <= 0) continue;
        std::printf("%6d rows: import %.0f rows/s (%.1f us/row, %.1f us/row of processor), "
                    "floor %.0f rows/s, ratio %.2f, %.1f statements/row\n",
                    rows, rows / f.importSeconds, f.importSeconds * 1e6 / rows,
                    f.importCpuSeconds * 1e6 / rows, rows / f.floorSeconds,
                    f.importSeconds / f.floorSeconds, f.statementsPerRow);
        if (f.perOrderFloorSeconds > 0)
            std::printf("%6d rows: floor with a durable commit per order %.0f rows/s, ratio %.2f\n",
                        rows, rows / f.perOrderFloorSeconds,
                        f.importSeconds / f.perOrderFloorSeconds);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes. It is the peak of the whole process, setups and every
    // row count included.
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    // count() comes first because operator[] would add an empty entry for a row count that did not
    // run.
    if (g_figures.count(10000) && g_figures[10000].floorSeconds > 0)
        std::printf("import/floor ratio at 10000 rows: %.2f\n",
                    g_figures[10000].importSeconds / g_figures[10000].floorSeconds);
    return 0;
}

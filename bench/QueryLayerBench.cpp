// The cost of the query layer's hot paths on the embedded database: a pool query re-run
// with new parameters (the import's pattern), a lookup, and a parameterised write.
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Schema.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A table of 1000 items with ids 1 to 1000 and prices of id × 0.25, so item 500 costs 125. Each
// benchmark builds its own.
struct Database {
    QTemporaryDir dir;
    TConnection connection{QStringLiteral("cnDefault")};
    Database() {
        connection.setCreateScripts(SqliteSchemaScripts(false));
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                       dir.filePath(QStringLiteral("b.db")));
        connection.open();
        SetSessionConnection(&connection);
        ExecuteSQL(QStringLiteral(
            "CREATE TABLE Itens (ID INTEGER PRIMARY KEY, \"Descrição\" TEXT, \"Preço\" NUMERIC)"));
        connection.beginTrans();
        for (int i = 1; i <= 1000; ++i)
            ExecuteWithParams(
                QStringLiteral(
                    "INSERT INTO Itens (ID, \"Descrição\", \"Preço\") VALUES (:ID, :D, :P)"),
                QVariantList{i, QStringLiteral("Item %1").arg(i), i * 0.25});
        connection.commitTrans();
    }
    // Prepared queries are released before the connection member is destroyed, which happens after
    // this body.
    ~Database() {
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
    }
};

void PoolQueryRerun(benchmark::State& state) {
    Database db;
    // Kept outside the loop so that the iterations share one pooled query; -1 stands for no query
    // yet.
    int slot = -1;
    int i = 0;
    for (auto _ : state) {
        // The id runs from 1 to 1000 and starts again, so each run has new parameters and finds a
        // row.
        TDataSet* d = OpenCachedQuery(
            slot, (i++ % 1000) + 1,
            QStringLiteral("SELECT \"Descrição\", \"Preço\" FROM Itens WHERE ID = :ID"));
        benchmark::DoNotOptimize(d->field(1).asCurrency());
    }
    ReleaseCachedQuery(slot);
}
BENCHMARK(PoolQueryRerun);

void LookupSameText(benchmark::State& state) {
    Database db;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LookupWithParams(QStringLiteral("SELECT \"Preço\" FROM Itens WHERE ID = :ID"), 500));
}
BENCHMARK(LookupSameText);

void ParameterisedUpdate(benchmark::State& state) {
    Database db;
    int i = 0;
    // A braced list is evaluated from left to right, so both values come from the same i. As 1000
    // is not a multiple of 7, a row gets another price on the next pass: item 1 gets 0, then 6. No
    // transaction is open, so each update commits alone.
    for (auto _ : state)
        ExecuteWithParams(QStringLiteral("UPDATE Itens SET \"Preço\" = :P WHERE ID = :ID"),
                          QVariantList{double(i % 7), (i++ % 1000) + 1});
}
BENCHMARK(ParameterisedUpdate);

} // namespace

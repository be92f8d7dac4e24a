#pragma once

// A station of the benchmarks: a fresh embedded database with the demo data, registered as the
// session connection, with attendances for the orders and printers that keep their tickets in
// memory (or print on a printer given).
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Schema.h"
#include "ledger/PAFLancamento.h"
#include "reference/Referencias.h"

#include <QTemporaryDir>
#include <ctime>
#include <sys/resource.h>

struct BenchStation {
    QTemporaryDir dir;
    TConnection connection{QStringLiteral("cnDefault")};

    explicit BenchStation(int attendances, const QString& printer =
                                               QStringLiteral("MEM:;DRIVER=EPSON_POS;COLUNAS=42")) {
        ForgetReferenceCaches();
        connection.setCreateScripts(SqliteSchemaScripts(true));
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path());
        connection.open();
        SetSessionConnection(&connection);
        ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, ComputadorNomeSO, "
                                  "UnidadeID) VALUES ('B', 'B', 1)"));
        SessionInfo().ComputerID = int(LastIdentity());
        SessionInfo().ConnectionID = 1;
        connection.beginTrans();
        for (int a = 1000; a < 1000 + attendances; ++a)
            ExecuteSQL(
                QStringLiteral(
                    "INSERT INTO vwAtendimentos (UnidadeID, Atendimento, ModalidadeID, AmbienteID) "
                    "VALUES (1, %1, 17, 1)")
                    .arg(a));
        connection.commitTrans();
        ExecuteWithParams(QStringLiteral("UPDATE vwImpressoras SET Configuracao = :C"), printer);
    }
    ~BenchStation() {
        LiberaPAFLancamento();
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        ForgetReferenceCaches();
    }
    QString path() const { return dir.filePath(QStringLiteral("b.db")); }
    // N rows over N/10 attendances from 1000 on, as the gateway writes them; a fifth of the
    // rows order the composed product.
    void fill(int rows) {
        static const qint64 plain[] = {120, 200, 201, 202};
        connection.beginTrans();
        TStatement insert(
            connection,
            QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, "
                           "Vendedor) VALUES (:A, 1, :P, 1, 1)"));
        for (int i = 0; i < rows; ++i)
            insert.execute({1000 + i / 10, i % 5 == 0 ? 100 : plain[i % 4]});
        connection.commitTrans();
    }
    int inbox() {
        return LookupValue(QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")).toInt();
    }
};

inline double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double PeakMemoryMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

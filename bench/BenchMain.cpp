// The benchmark program: the query layer's micro-benchmarks, then the import against its
// floors, the service's cadence and latency, and the backlog. It ends with the line
// "import/floor ratio at 10000 rows: R".
#include "bench/ImportBench.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--backlog") == 0) return RunBacklogBench();
    // --service runs only the service's cases; --import [repeats] only the import against its
    // floors.
    const bool service = argc < 2 || std::strcmp(argv[1], "--import") != 0;
    const bool import = argc < 2 || std::strcmp(argv[1], "--service") != 0;
    if (service && import) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    const int repeats = !service && argc > 2 ? std::atoi(argv[2]) : 5;
    const double ratio = import ? RunImportBench(repeats > 0 ? repeats : 5) : 0;
    if (service) RunServiceBench();
    if (import) std::printf("import/floor ratio at 10000 rows: %.2f\n", ratio);
    return 0;
}

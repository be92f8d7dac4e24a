#pragma once

// The cases of the benchmark program besides the micro-benchmarks of the query layer.

// Import against the floors, interleaved and repeated; the median ratio at 10,000 rows.
double RunImportBench(int repeats);
// The service's cadence and an order's latency, then the backlog case in a process of its own.
void RunServiceBench();
// The backlog case itself (the program run with --backlog).
int RunBacklogBench();

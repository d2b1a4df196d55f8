// The main of every benchmark program. It starts as the program does (app/main.cpp), with the
// C library's heap in huge pages, so that what a benchmark measures in its own process (the
// warm figures, the operations on a million rows) is what the program would take.

#include "platform/huge_page_heap.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    platform::MemUseHugePageHeap(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

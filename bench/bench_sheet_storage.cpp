// Filling and reading back a numeric column row after row, and appending rows one at a time. The cursors make
// each step cost the same at every size, and the value blocks keep memory near the 24 bytes of a cell node.
//
// Two memory states: fresh memory, where every block comes new from the system (each page is
// faulted in on first touch, as on a first load), and reused memory, where the C library hands
// back the blocks of the previous iteration (the cost of the model alone).
//
// Counters: time_per_value for one write and one read of a value (allocation included),
// bytes_per_value of the spreadsheet's memory while the column lives, and memory_ratio against
// the 24 bytes per cell that the records need; rss_bytes_per_value is the growth of the
// resident set while the column is filled (fresh memory only: reused pages are resident already).

#include "bench/bench_support.h"
#include "platform/hierarchical_memory.h"
#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace
{

long Resident_Bytes()
{
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return resident * sysconf(_SC_PAGESIZE);
}

// Fixed thresholds stop the C library from moving its mmap threshold as blocks are freed, so
// that every size sees the same memory state.
void Use_Fresh_Memory()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
}

void Use_Reused_Memory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 0x7fffffff);
}

// The resident bytes a value took (fresh memory) or 0.
double Fill_And_Read_Column(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    double bytes_per_value = 0.0;
    double resident_per_value = 0.0;
    for (auto _ : state)
    {
        Set_Target_Book(nullptr);
        Sheet* sheet = Create_Spreadsheet_Window();
        const std::size_t before = platform::MemBytesInUse();
        const long resident_before = Resident_Bytes();
        Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, "x", rows);
        if (!column)
        {
            state.SkipWithError("no memory for the column");
            break;
        }
        for (int32_t row = 0; row < rows; ++row)
            Get_Row_Pointer(column, row)->value.number = row;
        double sum = 0.0;
        for (int32_t row = 0; row < rows; ++row)
            sum += Get_Row_Pointer(column, row)->value.number;
        benchmark::DoNotOptimize(sum);
        bytes_per_value = static_cast<double>(platform::MemBytesInUse() - before) / rows;
        resident_per_value = static_cast<double>(Resident_Bytes() - resident_before) / rows;
        Deallocate_Sheet(sheet, 1, 0);
    }
    Set_Windowless_Build(0);
    state.counters["time_per_value"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_value"] = bytes_per_value;
    state.counters["memory_ratio"] = bytes_per_value / sizeof(Cell_Node);
    state.counters["rss_bytes_per_value"] = resident_per_value;
    return resident_per_value;
}

void Fresh_Memory(benchmark::State& state)
{
    Use_Fresh_Memory();
    const double resident = Fill_And_Read_Column(state);
    Table_Row row{"Memory of a numeric column vs 24 bytes a cell", static_cast<long>(state.range(0)),
                  resident, static_cast<double>(sizeof(Cell_Node)), 1.5};
    row.unit = "B";
    Print_Table_Row(row);
}

void Reused_Memory(benchmark::State& state)
{
    Use_Reused_Memory();
    // One untimed column first, so that the timed ones find its blocks.
    Set_Windowless_Build(1);
    Sheet* warm_up = Create_Spreadsheet_Window();
    Create_Column_With_Values(warm_up, COLUMN_VARIATE, "x", static_cast<int32_t>(state.range(0)));
    Deallocate_Sheet(warm_up, 1, 0);
    Fill_And_Read_Column(state);
}

// Rows appended one at a time, as row operations and cell entry add them: the time per row must
// stay flat as the column grows, and the memory near that of a bulk fill.
void Append_Rows_One_At_A_Time(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    Use_Reused_Memory();
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    double bytes_per_value = 0.0;
    for (auto _ : state)
    {
        Set_Target_Book(nullptr);
        Sheet* sheet = Create_Spreadsheet_Window();
        Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, "x", 0);
        if (!column)
        {
            state.SkipWithError("no column");
            break;
        }
        const std::size_t before = platform::MemBytesInUse();
        for (int32_t row = 0; row < rows; ++row)
        {
            if (!Insert_Column_Rows(column, column->value_count, 1))
            {
                state.SkipWithError("no memory for a row");
                break;
            }
            column->value_last->value.number = row;
        }
        benchmark::DoNotOptimize(column->value_last->value.number);
        bytes_per_value = static_cast<double>(platform::MemBytesInUse() - before) / rows;
        Deallocate_Sheet(sheet, 1, 0);
    }
    Set_Windowless_Build(0);
    state.counters["time_per_row"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_value"] = bytes_per_value;
    state.counters["memory_ratio"] = bytes_per_value / sizeof(Cell_Node);
}

BENCHMARK(Append_Rows_One_At_A_Time)
    ->Arg(100000)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// Fixed iterations: one run, one table row a size.
BENCHMARK(Fresh_Memory)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(50000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Reused_Memory)->Arg(1000000)->Arg(10000000)->Arg(50000000)->Unit(benchmark::kMillisecond);

} // namespace

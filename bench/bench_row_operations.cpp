// Inserting and deleting blocks of rows in the middle of large sheets. One step inserts a block
// of rows into every column and the row list, deletes them again one row at a time and lays the
// rows out once: its time must grow with the rows touched plus one pass over the sheet (the
// renumbering), never with their product. Compare time_per_sheet_row across the sheet sizes (the
// pass) and across the block sizes (the rows touched).
//
// Delete_Block_With_And_Without_Undo deletes a block of 100,000 rows from the trial of the format
// benchmarks at a million rows (17 columns, texts and a factor among them) once with undo (one block entry
// that keeps the rows) and once without, in the same iteration, and prints both times and their ratio (with /
// without), which must stay below 2. The undo step that gives the rows back is timed too.

#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_restore.h"
#include "sheet/model/undo/undo_ring.h"
#include "trial_sheet.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{

void Insert_And_Delete_Block(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const auto block = static_cast<int32_t>(state.range(1));
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    Column* column = sheet ? Create_Column_With_Values(sheet, COLUMN_VARIATE, "x", rows) : nullptr;
    if (column)
    {
        sheet->row_count = rows;
        if (!Create_Row_Index(sheet))
            column = nullptr;
    }
    if (!column)
    {
        state.SkipWithError("no memory for the sheet");
        Set_Windowless_Build(0);
        return;
    }
    const int32_t middle = rows / 2;
    for (auto _ : state)
    {
        if (!Insert_Rows(sheet, middle, block, 0, 0, 0))
        {
            state.SkipWithError("insertion failed");
            break;
        }
        for (int32_t i = 0; i < block; ++i)
            Delete_Row(sheet, middle, 0, 0, 0, 0);
        Refresh_Row_Layout(sheet);
        benchmark::DoNotOptimize(sheet->row_count);
    }
    if (sheet->row_count != rows)
        state.SkipWithError("the sheet did not come back to its rows");
    Deallocate_Sheet(sheet, 1, 0);
    Set_Windowless_Build(0);
    state.counters["time_per_sheet_row"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(Insert_And_Delete_Block)
    ->Args({1000000, 1000})
    ->Args({1000000, 100000})
    ->Args({10000000, 1000})
    ->Args({10000000, 100000})
    ->Args({50000000, 1000})
    ->Args({50000000, 100000})
    ->Unit(benchmark::kMillisecond);

double Seconds_Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Delete_Block_With_And_Without_Undo(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const auto block = static_cast<int32_t>(state.range(1));
    Sheet* sheet = Trial_Sheet_With_Undo(rows);
    if (!sheet)
    {
        state.SkipWithError("no memory for the sheet");
        return;
    }
    const int32_t middle = rows / 2;
    double with_undo = 0;
    double without_undo = 0;
    double undo = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        const int deleted = Delete_Rows(sheet, middle, block, 1);
        const double with = Seconds_Since(start);
        start = std::chrono::steady_clock::now();
        const int undone = Undo_Newest_Entry(sheet);
        const double back = Seconds_Since(start);
        if (!deleted || undone < 1 || sheet->row_count != rows)
        {
            state.SkipWithError("the block was not deleted and undone whole");
            break;
        }
        start = std::chrono::steady_clock::now();
        Delete_Rows(sheet, middle, block, 0);
        const double without = Seconds_Since(start);
        if (!Insert_Rows(sheet, middle, block, 0, 0, 0))
        {
            state.SkipWithError("insertion failed");
            break;
        }
        Refresh_Row_Layout(sheet);
        with_undo += with;
        without_undo += without;
        undo += back;
        state.SetIterationTime(with + without);
    }
    Deallocate_Sheet(sheet, 1, 0);
    Set_Windowless_Build(0);
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["with_undo_ms"] = 1e3 * with_undo / iterations;
    state.counters["without_undo_ms"] = 1e3 * without_undo / iterations;
    state.counters["undo_ms"] = 1e3 * undo / iterations;
    state.counters["ratio"] = without_undo > 0 ? with_undo / without_undo : 0;
}

BENCHMARK(Delete_Block_With_And_Without_Undo)
    ->Args({1000000, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// Inserting and deleting blocks of rows in the middle of large sheets. One step inserts a block
// of rows into every column and the row list, deletes them again one row at a time and lays the
// rows out once: its time must grow with the rows touched plus one pass over the sheet (the
// renumbering), never with their product. Compare ns_per_step across the sheet sizes (the
// pass) and across the block sizes (the rows touched).

#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/row_insertion.h"

#include <benchmark/benchmark.h>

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
    state.counters["ns_per_sheet_row"] =
        benchmark::Counter(static_cast<double>(rows) * 1e-9,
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

} // namespace

BENCHMARK_MAIN();

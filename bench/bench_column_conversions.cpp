// Changing a column's type through Change_Column_Type, as the data imports do: a text column of
// numbers becomes a variate, and a variate becomes a factor. The time per row must stay flat
// from one to ten million rows, and once a conversion is done the column must hold no more than
// 1.5 times the 24 bytes of a numeric cell node (the text slots and scratch blocks are gone).
//
// Arguments: rows. Counters: time_per_row of the one conversion timed (filling is not timed),
// bytes_per_value of the spreadsheet's memory held by the sheet (records included) after it, memory_ratio of
// that against 24 bytes.

#include "platform/hierarchical_memory.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace
{

constexpr double NODE_BYTES = 24.0;
constexpr long DISTINCT_VALUES = 1000;

Sheet* New_Sheet_With_Texts(int32_t rows, Column** made)
{
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    Column* column = sheet ? Create_Column_With_Values(sheet, COLUMN_TEXT, "Yield", rows) : nullptr;
    if (!column)
        return sheet;
    int32_t row = 0;
    for (Cell_Node* node = column->value_first; node; node = node->next, ++row)
        std::snprintf(node->value.text, TEXT_CELL_LENGTH + 1, "%.2f",
                      -static_cast<double>((static_cast<long>(row) * 7919) % DISTINCT_VALUES) / 4);
    *made = column;
    return sheet;
}

void Report(benchmark::State& state, int32_t rows, double bytes)
{
    state.counters["time_per_row"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_value"] = bytes / rows;
    state.counters["memory_ratio"] = bytes / rows / NODE_BYTES;
}

// to_factor clear: text to variate; set: the variate made from the texts (untimed) to a factor.
void Convert(benchmark::State& state, bool to_factor)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    double held = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::size_t before = platform::MemBytesInUse();
        Column* column = nullptr;
        Sheet* sheet = New_Sheet_With_Texts(rows, &column);
        if (!column ||
            (to_factor && Change_Column_Type(column, COLUMN_TEXT, COLUMN_VARIATE, 0, 0, 0, -1) != 1))
        {
            if (sheet)
                Deallocate_Sheet(sheet, 1, 0);
            state.SkipWithError("no memory for the column");
            break;
        }
        state.ResumeTiming();

        const int result = to_factor ? Change_Column_Type(column, COLUMN_VARIATE, COLUMN_FACTOR, 0, 0, 1, -1)
                                     : Change_Column_Type(column, COLUMN_TEXT, COLUMN_VARIATE, 0, 0, 0, -1);

        state.PauseTiming();
        const int32_t want_type = to_factor ? COLUMN_FACTOR : COLUMN_VARIATE;
        const bool failed = result != 1 || column->column_type != want_type || column->value_count != rows ||
                            (to_factor && column->nlevels != DISTINCT_VALUES);
        char why[160];
        std::snprintf(why, sizeof why, "the conversion failed: result %d, type %d, %d levels", result,
                      static_cast<int>(column->column_type), static_cast<int>(column->nlevels));
        held = static_cast<double>(platform::MemBytesInUse() - before); // the sheet and its column
        Deallocate_Sheet(sheet, 1, 0);
        if (failed)
        {
            state.SkipWithError(why);
            break;
        }
        state.ResumeTiming();
    }
    Set_Windowless_Build(0);
    Report(state, rows, held);
}

void Text_To_Variate(benchmark::State& state)
{
    Convert(state, false);
}

void Variate_To_Factor(benchmark::State& state)
{
    Convert(state, true);
}

BENCHMARK(Text_To_Variate)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Variate_To_Factor)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// Building a factor from a text column: the distinct labels are found through a hash in order
// of first appearance, then sorted, and every cell is coded. The time per row must stay about
// flat as the rows grow and grow at most slightly with the number of distinct labels.
//
// Arguments: rows, distinct labels. Counter time_per_row: one conversion divided by the rows
// (filling the text column is not timed). Distinct_Text_Lookups times the hash lookups alone,
// over the same texts, to tell the cost of the table from the rest of the conversion.

#include "sheet/model/factors/distinct_items.h"
#include "sheet/model/factors/factor_building.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

void Text_To_Factor(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const auto labels = static_cast<int32_t>(state.range(1));
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    for (auto _ : state)
    {
        state.PauseTiming();
        Set_Target_Book(nullptr);
        Sheet* sheet = Create_Spreadsheet_Window();
        Column* column = sheet ? Create_Column_With_Values(sheet, COLUMN_TEXT, "Genotype", rows) : nullptr;
        if (!column)
        {
            state.SkipWithError("no memory for the column");
            break;
        }
        int32_t row = 0;
        for (Cell_Node* node = column->value_first; node; node = node->next, ++row)
        {
            // Labels spread over the rows, so that new ones keep appearing throughout.
            const long label = (static_cast<long>(row) * 7919) % labels;
            std::snprintf(node->value.text, TEXT_CELL_LENGTH + 1, "Line %06ld", label);
        }
        state.ResumeTiming();

        if (!Text_to_Factor(column, 1, 1, 1, 0))
            state.SkipWithError("the conversion failed");
        benchmark::DoNotOptimize(column->nlevels);

        state.PauseTiming();
        if (column->nlevels != labels)
            state.SkipWithError("wrong number of levels");
        Deallocate_Sheet(sheet, 1, 0);
        state.ResumeTiming();
    }
    Set_Windowless_Build(0);
    state.counters["time_per_row"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The hash lookups alone: one Find_Or_Add per text of the same texts as above, case ignored.
void Distinct_Text_Lookups(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const auto labels = static_cast<int32_t>(state.range(1));
    std::vector<std::string> texts(static_cast<std::size_t>(rows));
    char text[32];
    for (int32_t row = 0; row < rows; ++row)
    {
        std::snprintf(text, sizeof text, "Line %06ld", (static_cast<long>(row) * 7919) % labels);
        texts[static_cast<std::size_t>(row)] = text;
    }
    for (auto _ : state)
    {
        Distinct_Texts distinct(true);
        for (int32_t row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(distinct.Find_Or_Add(texts[static_cast<std::size_t>(row)], row, rows));
        if (static_cast<int32_t>(distinct.Items().size()) != labels)
            state.SkipWithError("wrong number of items");
    }
    state.counters["time_per_row"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(Distinct_Text_Lookups)
    ->Args({1000000, 10})
    ->Args({1000000, 1000})
    ->Args({1000000, 100000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(Text_To_Factor)
    ->Args({250000, 10})
    ->Args({1000000, 10})
    ->Args({1000000, 1000})
    ->Args({250000, 100000})
    ->Args({1000000, 100000})
    ->Unit(benchmark::kMillisecond);

} // namespace

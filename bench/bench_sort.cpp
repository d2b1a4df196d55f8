// Sorting the rows of a sheet on two keys: a variate of 1,000 distinct values (many ties, so the
// second key decides often) and a variate of random values, with a third variate and a text
// column carried along. Each key pass sorts one record per row; the values are then moved once
// per column. The time per row must grow as log n, and the memory taken by the sort must stay
// that of its key arrays (a constant number of bytes per row).
//
// Arguments: rows, keys (0: the two variates; 1: a text column of 1,000 distinct texts and the
// random variate; 2: the two variates of a sheet as wide as the trial of the format benchmarks,
// 17 columns, 13 more of them carried along, 4 of those texts). Counters: time_per_row, time_per_row_log2
// (time per row divided by log2 of the rows, flat when the time grows as n log n) and sort_bytes_per_row (the
// growth of the process's peak memory during the first sort, divided by the rows). Filling the columns anew
// before each sort is not timed. These sorts run without undo; Sort_Trial_With_Undo below times the trial's
// sort as the user's runs, with undo, and its undo.

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/sorting/sort_on_column.h"
#include "sheet/model/undo/undo_restore.h"
#include "sheet/model/undo/undo_ring.h"
#include "trial_sheet.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{

long Peak_Kilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The same pseudo-random values for every iteration.
void Fill(Sheet* sheet)
{
    uint64_t state = 88172645463325252ull;
    auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    Column* ties = sheet->first_column->next;
    Column* text = ties->next;
    Column* random = text->next;
    Column* carried = random->next;
    Cell_Node* a = ties->value_first;
    Cell_Node* t = text->value_first;
    Cell_Node* b = random->value_first;
    Cell_Node* c = carried->value_first;
    for (int32_t row = 0; a; ++row, a = a->next, t = t->next, b = b->next, c = c->next)
    {
        const uint64_t r = next();
        a->value.number = static_cast<double>(r % 1000);
        std::snprintf(t->value.text, TEXT_CELL_LENGTH + 1, "Genotype line %04u",
                      static_cast<unsigned>(r % 1000));
        b->value.number = static_cast<double>(next() >> 11) / 9007199254740992.0;
        c->value.number = row;
    }
}

void Sort_Two_Keys(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const bool text_key = state.range(1) == 1;
    const bool wide = state.range(1) == 2;
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet || !Create_Column_With_Values(sheet, COLUMN_VARIATE, "Ties", rows) ||
        !Create_Column_With_Values(sheet, COLUMN_TEXT, "Line", rows) ||
        !Create_Column_With_Values(sheet, COLUMN_VARIATE, "Random", rows) ||
        !Create_Column_With_Values(sheet, COLUMN_VARIATE, "Carried", rows))
    {
        state.SkipWithError("no memory for the sheet");
        Set_Windowless_Build(0);
        return;
    }
    // The trial's other columns: numbers and texts the sort moves with their rows.
    for (int k = 0; wide && k < 13; ++k)
    {
        const std::string name = "Carried" + std::to_string(k);
        Column* column =
            Create_Column_With_Values(sheet, k % 3 == 0 ? COLUMN_TEXT : COLUMN_VARIATE, name.c_str(), rows);
        if (!column)
        {
            state.SkipWithError("no memory for the sheet");
            Set_Windowless_Build(0);
            return;
        }
        int32_t row = 0;
        for (Cell_Node* node = column->value_first; node; node = node->next, ++row)
        {
            if (column->column_type == COLUMN_TEXT)
                std::snprintf(node->value.text, TEXT_CELL_LENGTH + 1, "C%d-%d", k,
                              static_cast<int>(row % 977));
            else
                node->value.number = row * 0.5 + k;
        }
    }
    sheet->row_count = rows;
    if (!Create_Row_Index(sheet))
    {
        state.SkipWithError("no memory for the rows");
        Set_Windowless_Build(0);
        return;
    }
    Sort_Request request{};
    request.sheet = sheet;
    request.ascending = 1;
    request.key_count = 2;
    request.key_columns[0] = text_key ? 2 : 1;
    request.key_columns[1] = 3;

    long before = 0;
    long after = 0;
    bool first = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        Fill(sheet);
        if (first)
            before = Peak_Kilobytes();
        state.ResumeTiming();

        if (!Sort_on_Column(&request, 1))
            state.SkipWithError("the sort failed");

        state.PauseTiming();
        if (first)
            after = Peak_Kilobytes();
        first = false;
        // The rows must be in key order.
        const Column* key = sheet->first_column->next;
        for (const Cell_Node* node = key->value_first; !text_key && node && node->next; node = node->next)
            if (node->value.number > node->next->value.number)
            {
                state.SkipWithError("rows out of order");
                break;
            }
        state.ResumeTiming();
    }
    Deallocate_Sheet(sheet, 1, 0);
    Set_Windowless_Build(0);
    state.counters["time_per_row"] =
        benchmark::Counter(static_cast<double>(rows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["time_per_row_log2"] =
        benchmark::Counter(static_cast<double>(rows) * std::log2(static_cast<double>(rows)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["sort_bytes_per_row"] = static_cast<double>(after - before) * 1024.0 / rows;
}

// 7,999,999 rows is the most one sort takes (a key array stays within 64,000,000 bytes).
BENCHMARK(Sort_Two_Keys)
    ->Args({1000000, 0})
    ->Args({2000000, 0})
    ->Args({4000000, 0})
    ->Args({7999999, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 2})
    ->Args({7999999, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The trial of the format benchmarks (17 columns) sorted on two keys with undo on, as the user's
// sort runs, and the sort undone: sort_ms and undo_ms are the times of each, per iteration, at
// the largest undo limit, which holds the old order of a million rows. The undo must give back
// every column as it was.
void Sort_Trial_With_Undo(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    Sheet* sheet = Trial_Sheet_With_Undo(rows);
    if (!sheet)
    {
        state.SkipWithError("no memory for the trial");
        return;
    }
    Sort_Request request{};
    request.sheet = sheet;
    request.ascending = 1;
    request.key_count = 2;
    request.key_columns[0] = 8; // Yield
    request.key_columns[1] = 4; // Genotype, a text
    const Column* plot = sheet->first_column;
    while (plot && std::strcmp(plot->name, "PlotNo") != 0)
        plot = plot->next;
    std::vector<double> plots_before;
    for (const Cell_Node* node = plot ? plot->value_first : nullptr; node; node = node->next)
        plots_before.push_back(node->value.number);

    double sort_seconds = 0;
    double undo_seconds = 0;
    for (auto _ : state)
    {
        const int32_t undo_before = sheet->undo_newest;
        auto start = std::chrono::steady_clock::now();
        const int sorted = Sort_on_Column(&request, 0);
        const double sort_time =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!sorted || sheet->undo_newest == undo_before)
        {
            state.SkipWithError("the sort failed or recorded no undo");
            break;
        }
        start = std::chrono::steady_clock::now();
        const int undone = Undo_Newest_Entry(sheet);
        const double undo_time =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::size_t row = 0;
        bool same = undone > 0;
        for (const Cell_Node* node = plot ? plot->value_first : nullptr; same && node;
             node = node->next, ++row)
            same = row < plots_before.size() && node->value.number == plots_before[row];
        if (!same)
        {
            state.SkipWithError("the undo did not give back the rows in their order");
            break;
        }
        sort_seconds += sort_time;
        undo_seconds += undo_time;
        state.SetIterationTime(sort_time + undo_time);
    }
    Deallocate_Sheet(sheet, 1, 0);
    Set_Windowless_Build(0);
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["sort_ms"] = 1e3 * sort_seconds / iterations;
    state.counters["undo_ms"] = 1e3 * undo_seconds / iterations;
}

BENCHMARK(Sort_Trial_With_Undo)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

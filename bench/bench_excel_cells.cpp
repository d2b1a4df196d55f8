// The last step of both Excel readers: the trial data set (docs: the shared benchmark
// description) as an Excel cell store of 17 columns, its texts in a shared-string table as the
// XLSX reader keeps them, its dates in a date style, turned into a sheet by Cells_To_Columns.
//
// Argument: rows. Counters: the seconds of the store fill (what a reader spends putting cells)
// and of Cells_To_Columns (median of three), the bytes the store takes per cell, and the peak
// resident memory. There is no peer for this step alone; the XLSX reader's benchmark compares
// the whole read with readxl.

#include "bench/bench_support.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/excel/cells_to_columns.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "trial_sheet.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unordered_map>
#include <vector>

namespace
{

// The trial sheet's cells as a reader would put them: a heading row, then one row per plot.
struct Trial_Store
{
    // Distinct texts in order of first appearance; a text's position here is its shared-string
    // index.
    std::vector<std::string> strings;
    // Pointers into the characters of strings, so it can be filled only once strings has stopped
    // growing: a push_back may move the strings and leave earlier pointers dangling.
    std::vector<const char*> table;
    // Owned, but there is no destructor: Fill_Store allocates it and the benchmark loop deletes
    // it.
    Excel_Cell_Store* store = nullptr;
};

// Goes over the columns twice: the first pass puts the headings in row 0 and gathers the distinct
// texts, the second puts the values from row 1 on, texts by index. Both passes start at the node
// after first_column and must derive a cell's text in the same way, or the second would look up a
// text the first never stored.
void Fill_Store(Sheet* sheet, Trial_Store* trial)
{
    const int32_t rows = sheet->row_count;
    trial->store = new Excel_Cell_Store(rows + 1, sheet->column_count);
    std::unordered_map<std::string, int32_t> shared;
    // The table is built first (as a reader parses sharedStrings.xml before the sheet).
    std::vector<std::vector<int32_t>> indices;
    int32_t c = 0;
    for (Column* column = sheet->first_column->next; column; column = column->next, ++c)
    {
        std::string heading = column->name;
        if (heading == "ObsDate")
            heading += ":D";
        trial->store->Put_Text(0, c, heading.c_str());
        const bool text = column->column_type == COLUMN_TEXT || column->column_type == COLUMN_FACTOR;
        if (!text)
            continue;
        // The label list is copied into a vector so that each cell finds its label by index
        // instead of walking the list. A null label becomes an empty string, which keeps the later
        // levels in their places.
        std::vector<std::string> labels;
        if (column->column_type == COLUMN_FACTOR)
            for (Cell_Node* label = column->labels;
                 label && labels.size() < static_cast<std::size_t>(column->nlabels); label = label->next)
                labels.emplace_back(label->value.text ? label->value.text : "");
        int32_t r = 1;
        for (Cell_Node* node = column->value_first; node && r <= rows; node = node->next, ++r)
        {
            std::string value;
            if (column->column_type == COLUMN_FACTOR)
            {
                // Levels count from 1, so level 1 takes labels[0]. A level outside the labels
                // leaves the value empty, and the cell is then left out of the store.
                const long level = static_cast<long>(node->value.number);
                if (level >= 1 && level <= static_cast<long>(labels.size()))
                    value = labels[static_cast<std::size_t>(level - 1)];
            }
            else if (node->value.text)
                value = node->value.text;
            if (value.empty())
                continue;
            // emplace keeps an existing entry, and a new text gets the index it is about to take
            // in strings: the texts A, B, A give 0, 1 and 0 again.
            auto found = shared.emplace(value, static_cast<int32_t>(trial->strings.size()));
            if (found.second)
                trial->strings.push_back(value);
        }
    }
    for (const std::string& s : trial->strings)
        trial->table.push_back(s.c_str());
    trial->store->Set_Shared_Strings(trial->table.data(), static_cast<int32_t>(trial->table.size()));
    c = 0;
    for (Column* column = sheet->first_column->next; column; column = column->next, ++c)
    {
        std::vector<std::string> labels;
        if (column->column_type == COLUMN_FACTOR)
            for (Cell_Node* label = column->labels;
                 label && labels.size() < static_cast<std::size_t>(column->nlabels); label = label->next)
                labels.emplace_back(label->value.text ? label->value.text : "");
        const bool date = std::string(column->name) == "ObsDate";
        int32_t r = 1;
        for (Cell_Node* node = column->value_first; node && r <= rows; node = node->next, ++r)
        {
            if (column->column_type == COLUMN_TEXT || column->column_type == COLUMN_FACTOR)
            {
                std::string value;
                if (column->column_type == COLUMN_FACTOR)
                {
                    const long level = static_cast<long>(node->value.number);
                    if (level >= 1 && level <= static_cast<long>(labels.size()))
                        value = labels[static_cast<std::size_t>(level - 1)];
                }
                else if (node->value.text)
                    value = node->value.text;
                // The empty test must match the first pass: operator[] would insert an unknown
                // text with index 0, making the cell show the first shared string.
                if (!value.empty())
                    trial->store->Put_Shared_Text(r, c, shared[value]);
            }
            else
                trial->store->Put_Number(r, c, node->value.number, date);
        }
    }
}

void Cells_Into_Columns(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    Printing_Shell shell;
    Set_Spreadsheet_Shell(&shell);
    Reset_Spreadsheet_Options();
    Get_Spreadsheet_Options()->maximum_columns = 50000;
    Set_Windowless_Build(1);
    for (auto _ : state)
    {
        Sheet* sheet = Trial_Sheet(rows);
        if (!sheet)
        {
            state.SkipWithError("no memory for the trial");
            break;
        }
        Trial_Store trial;
        // The fill is timed once and covers both passes, so hashing the texts and building the
        // table count in fill_s too.
        const auto fill_start = std::chrono::steady_clock::now();
        Fill_Store(sheet, &trial);
        const double fill =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - fill_start).count();
        // The sheet can go before the conversions, since the shared strings are copies held by
        // trial.
        Deallocate_Sheet(sheet, 1, 0);

        Worksheet_Entry worksheet{};
        std::snprintf(worksheet.name, sizeof worksheet.name, "Trial");
        std::vector<double> times;
        for (int round = 0; round < 3; ++round)
        {
            Excel_Import_Selection selection;
            selection.worksheets = &worksheet;
            selection.worksheet_count = 1;
            selection.last_column = 16383;
            // Rows count from 0 with the heading first, so the largest argument fills rows up to
            // 1000000, within this bound.
            selection.last_row = 1048575;
            const auto start = std::chrono::steady_clock::now();
            // All three rounds convert the same store, so a conversion has to leave its cells
            // usable for the next.
            const int result =
                Cells_To_Columns(nullptr, &selection, "/bench/trial.xlsx", 12, *trial.store, FILE_XLSX);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            Sheet* read = Get_Current_Sheet();
            // The heading row becomes column names, so the sheet must have rows rows, not rows +
            // 1.
            if (result != 1 || !read || read->row_count != rows || read->column_count != 17)
            {
                state.SkipWithError("the sheet was not built");
                // Leaves only the rounds loop. The time was stored before the check, so the median
                // below still has at least one entry.
                break;
            }
            Deallocate_Sheet(read, 1, 0);
        }
        const double cells = static_cast<double>(rows + 1) * 17;
        std::sort(times.begin(), times.end());
        // With three times the middle one is at index 1. Only this is reported as the iteration's
        // time; the fill stays a counter.
        state.SetIterationTime(times[times.size() / 2]);
        state.counters["fill_s"] = fill;
        state.counters["columns_s"] = times[times.size() / 2];
        // Computed, not measured: a fixed 9 bytes per cell plus 8 per distinct text spread over
        // all cells. With 100000 rows there are 1700017 cells, so 1000 distinct texts would add
        // about 0.005. The characters of the texts are not counted.
        state.counters["store_bytes_per_cell"] = 9 + static_cast<double>(trial.strings.size()) * 8 / cells;
        state.counters["peak_mb"] = Peak_Resident_Mb();
        delete trial.store;
    }
    Set_Windowless_Build(0);
    // The shell is a local of this function, so the registered pointer must be cleared before it
    // returns.
    Set_Spreadsheet_Shell(nullptr);
}

} // namespace

BENCHMARK(Cells_Into_Columns)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

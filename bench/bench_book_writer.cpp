// Saving a book of numeric cells: 1, 10 and 50 million cells in ten variates, through the whole
// of Save_Book (empty-row and column check, scratch file, flush to the disk, rename). The time
// per cell must stay flat as the book grows, and the writer must run at no less than half the
// speed at which `gzip -1` compresses the finished file, measured in the same run.
//
// Counters: ns_per_cell of the save; writer_MB_per_s and gzip_MB_per_s over the file's size;
// speed_vs_gzip, their ratio (at least 0.5). The book is written to the temporary folder
// ($TMPDIR or /tmp); run a release build (RelWithDebInfo or Release), not the sanitizer build.

#include "sheet/files/book/book_writer.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace
{

constexpr int32_t COLUMNS = 10;

Sheet* Make_Numeric_Sheet(int64_t cells)
{
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
        return nullptr;
    const auto rows = static_cast<int32_t>(cells / COLUMNS);
    for (int32_t c = 0; c < COLUMNS; ++c)
    {
        const std::string name = "Trait" + std::to_string(c + 1);
        Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, name.c_str(), rows);
        if (!column)
            return nullptr;
        int64_t row = 0;
        for (Cell_Node* node = column->value_first; node; node = node->next, ++row)
            node->value.number =
                row % 97 == 0 ? sheet->missing_value : 0.25 * static_cast<double>(row % 4001) + c;
    }
    sheet->row_count = rows;
    return sheet;
}

double Seconds_Of_Gzip(const std::string& path)
{
    const std::string command = "gzip -1 -c '" + path + "' > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

void Save_Numeric_Book(benchmark::State& state)
{
    const int64_t cells = state.range(0);
    Sheet* sheet = Make_Numeric_Sheet(cells);
    if (!sheet)
    {
        state.SkipWithError("cannot build the sheet");
        return;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mirelta-bench-" + std::to_string(cells) + ".qwb"))
            .string();
    double seconds = 0;
    for (auto _ : state)
    {
        std::string target = path;
        const auto start = std::chrono::steady_clock::now();
        const int16_t saved = Save_Book(sheet->book, target, 0, nullptr, 0, 0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!saved)
        {
            state.SkipWithError("the book was not saved");
            break;
        }
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    const double writer_seconds = seconds / static_cast<double>(state.iterations());
    const double gzip_seconds = Seconds_Of_Gzip(path);
    std::filesystem::remove(path);
    Close_Book(sheet->book, 0);
    if (gzip_seconds <= 0)
    {
        state.SkipWithError("gzip -1 could not be run");
        return;
    }
    state.counters["ns_per_cell"] = writer_seconds * 1e9 / static_cast<double>(cells);
    state.counters["writer_MB_per_s"] = bytes / writer_seconds / 1e6;
    state.counters["gzip_MB_per_s"] = bytes / gzip_seconds / 1e6;
    state.counters["speed_vs_gzip"] = gzip_seconds / writer_seconds;
}

BENCHMARK(Save_Numeric_Book)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(50000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

/*
 * Times reading a file of numeric cells and measures how far the read raises peak memory, with the
 * file format supplied by the caller as a save and a read function. One child process builds the
 * sheet and saves it, then each benchmark iteration forks another child to read that file. Results
 * come back through a pipe, because a child's memory is separate from its parent's. The parent
 * reports average time and the largest memory growth per cell.
 */
#include "bench/numeric_file_read.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr int32_t COLUMNS = 10;

// Runs inside each child, so the options and target book it sets do not reach the benchmark
// process.
void Prepare()
{
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    Set_Target_Book(nullptr);
}

// In a child process: the sheet of `cells` numeric cells saved to `path`. 1 when saved.
int Write_Numeric_File(int64_t cells, const std::string& path, Save_Numeric_File save)
{
    Prepare();
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
        return 0;
    const auto rows = static_cast<int32_t>(cells / COLUMNS);
    for (int32_t c = 0; c < COLUMNS; ++c)
    {
        const std::string name = "Trait" + std::to_string(c + 1);
        Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, name.c_str(), rows);
        if (!column)
            return 0;
        int64_t row = 0;
        // Rows 0, 97, 194 and so on are missing in every column. Otherwise row 98 of the third
        // column (c = 2) holds 0.25 * 98 + 2 = 26.5.
        for (Cell_Node* node = column->value_first; node; node = node->next, ++row)
            node->value.number =
                row % 97 == 0 ? sheet->missing_value : 0.25 * static_cast<double>(row % 4001) + c;
    }
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    if (Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, rows, 0, &first, &last, &table) == 0)
        return 0;
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);
    sheet->row_count = rows;
    return save(sheet, path);
}

struct Read_Result
{
    // Stays negative when the read fails, which is how the caller tells failure from a very short
    // time.
    double seconds = -1;
    long peak_growth_kib = -1;
};

// In a child process: reads the file and measures the read's time and peak RSS growth.
Read_Result Read_Numeric(const std::string& path, Read_Numeric_File read_file)
{
    Prepare();
    Read_Result result;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const int read = read_file(path);
    const auto end = std::chrono::steady_clock::now();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    if (!read)
        return result;
    result.seconds = std::chrono::duration<double>(end - start).count();
    // ru_maxrss is a high-water mark, so this counts only memory above the child's peak before the
    // read.
    result.peak_growth_kib = after.ru_maxrss - before.ru_maxrss;
    return result;
}

// Sends `answer` as raw bytes, so it must point to a plain value without pointers to child memory.
template <typename Work> bool In_Child(Work work, void* answer, std::size_t size)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipe_ends[0]);
        work(answer);
        const ssize_t written = write(pipe_ends[1], answer, size);
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        _exit(written == static_cast<ssize_t>(size) ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies before answering gives end of file
    // instead of a read that waits forever.
    close(pipe_ends[1]);
    const ssize_t got = child > 0 ? read(pipe_ends[0], answer, size) : -1;
    close(pipe_ends[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return got == static_cast<ssize_t>(size) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

void Run_Numeric_File_Read(benchmark::State& state, const char* extension, Save_Numeric_File save,
                           Read_Numeric_File read)
{
    const int64_t cells = state.range(0);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mirelta-bench-read-" + std::to_string(cells) + extension))
            .string();
    int saved = 0;
    if (!In_Child([&](void* out) { *static_cast<int*>(out) = Write_Numeric_File(cells, path, save); }, &saved,
                  sizeof saved) ||
        !saved)
    {
        state.SkipWithError("cannot write the file");
        return;
    }
    double seconds = 0;
    long peak_kib = 0;
    for (auto _ : state)
    {
        Read_Result result;
        if (!In_Child([&](void* out) { *static_cast<Read_Result*>(out) = Read_Numeric(path, read); }, &result,
                      sizeof result) ||
            result.seconds < 0)
        {
            state.SkipWithError("the file was not read");
            break;
        }
        // Excludes the fork, the preparation and the pipe, since the child timed the read alone.
        state.SetIterationTime(result.seconds);
        seconds += result.seconds;
        peak_kib = std::max(peak_kib, result.peak_growth_kib);
    }
    std::filesystem::remove(path);
    // A peak growth of 46875 KiB over 1000000 cells gives 48 bytes per cell, so memory_vs_24 is 2.
    const double per_cell = static_cast<double>(peak_kib) * 1024.0 / static_cast<double>(cells);
    state.counters["ns_per_cell"] =
        seconds / static_cast<double>(state.iterations()) * 1e9 / static_cast<double>(cells);
    state.counters["bytes_per_cell"] = per_cell;
    state.counters["memory_vs_24"] = per_cell / 24.0;
}

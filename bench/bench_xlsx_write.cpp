// Writing xlsx workbooks against libxlsxwriter: the trial data set (docs: the shared benchmark
// description) as a sheet of 17 columns is saved with Write_Xlsx_File, and in the same run
// libxlsxwriter writes the same cells (headings, numbers with their formats, dates, texts and
// labels as shared strings) in its default mode, which keeps the sheet's cells and shared
// strings in memory as ours does, and in its constant-memory mode (inline strings, rows
// streamed to a temporary file). Each write runs in a child process of its own on one core, so
// that its peak memory is its own: libxlsxwriter's and our warm one forked from this process,
// which built the sheet, and our timed one a fresh process (bench/format_once.cpp) that reads
// the trial from an R data file before it writes. The rounds alternate and follow Round_Schedule
// (bench_support.h): the medians of the fresh ones are compared, those after an idle and
// pre-touched stand beside; the warm write is taken in the fresh rounds.
//
// Argument: rows. Counters: our fresh seconds, the warm ones, libxlsxwriter's with shared
// strings and in constant memory, the ratio to shared strings (target: at most 1), nanoseconds
// per cell of ours (flat when time grows linearly), and the peak resident memory each writing
// process added to the sheet it was handed (target: ours near constant memory's; the table
// takes 1.5 times it as "near"). Prints the rows of the format table.

#include "bench/bench_support.h"
#include "sheet/formats/xlsx/xlsx_writer.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "trial_r_data.h"
#include "trial_sheet.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace
{

bool Is_Text(const Column* column)
{
    return column->column_type == COLUMN_TEXT || column->column_type == COLUMN_UNIT_TEXT ||
           column->column_type == COLUMN_LONG_TEXT;
}

// The same cells as our writer, through libxlsxwriter.
bool Write_With_Libxlsxwriter(Sheet* sheet, const std::string& path, bool constant_memory)
{
    lxw_workbook_options options = {};
    options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook)
        return false;
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, "Trial");
    lxw_format* date_format = workbook_add_format(workbook);
    format_set_num_format_index(date_format, 15);
    std::vector<Column*> columns;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= 1)
            columns.push_back(column);
    std::vector<lxw_format*> formats(columns.size(), nullptr);
    std::vector<std::vector<std::string>> labels(columns.size());
    std::vector<const Cell_Node*> nodes(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
    {
        Column* column = columns[c];
        std::string heading = column->name;
        if (column->column_type == COLUMN_FACTOR)
        {
            heading += '!';
            labels[c] = Read_Labels(column);
        }
        if (column->format == FORMAT_DATE)
        {
            heading += ":D";
            formats[c] = date_format;
        }
        else if (column->format == FORMAT_FIXED && column->decimals > 0)
        {
            formats[c] = workbook_add_format(workbook);
            format_set_num_format(
                formats[c], ("0." + std::string(static_cast<std::size_t>(column->decimals), '0')).c_str());
        }
        worksheet_write_string(worksheet, 0, static_cast<lxw_col_t>(c), heading.c_str(), nullptr);
        nodes[c] = column->value_first;
    }
    for (int32_t row = 0; row < sheet->row_count; ++row)
    {
        const auto r = static_cast<lxw_row_t>(row + 1);
        for (std::size_t c = 0; c < columns.size(); ++c)
        {
            const Cell_Node* node = nodes[c];
            if (!node)
                continue;
            nodes[c] = node->next;
            Column* column = columns[c];
            const auto col = static_cast<lxw_col_t>(c);
            if (Is_Text(column))
            {
                if (node->value.text && node->value.text[0])
                    worksheet_write_string(worksheet, r, col, node->value.text, nullptr);
                continue;
            }
            double value = node->value.number;
            if (column->column_type == COLUMN_FACTOR)
            {
                const auto level = static_cast<std::size_t>(value);
                if (value >= 1 && level <= labels[c].size())
                    worksheet_write_string(worksheet, r, col, labels[c][level - 1].c_str(), nullptr);
                continue;
            }
            if (!(value > sheet->missing_value))
                continue;
            if (column->format == FORMAT_DATE)
                Engine_Date_To_Excel(&value, sheet->missing_value);
            worksheet_write_number(worksheet, r, col, value, formats[c]);
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

struct Child_Result
{
    double seconds = 0;
    double added_mb = 0; // peak resident set of the child above its resident set at the fork
    bool ok = false;
};

// `write` in a child forked from this process, pinned to `core`.
template <typename Write> Child_Result Run_In_Child(Write write, int core)
{
    Child_Result result;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return result;
    Ready_Child_Memory();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipe_ends[0]);
        Pin_To_Core(core);
        const double base = Restart_Peak_Resident();
        const bool ok = write();
        const double added = Peak_Resident_Mb() - base;
        const bool sent = ::write(pipe_ends[1], &added, sizeof added) == static_cast<ssize_t>(sizeof added);
        _exit(ok && sent ? 0 : 1);
    }
    close(pipe_ends[1]);
    if (child < 0)
    {
        close(pipe_ends[0]);
        return result;
    }
    const bool got = read(pipe_ends[0], &result.added_mb, sizeof result.added_mb) ==
                     static_cast<ssize_t>(sizeof result.added_mb);
    close(pipe_ends[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return result;
    result.seconds = Seconds_Since(start);
    result.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

void BM_Xlsx_Write(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    static Printing_Shell shell(ANSWER_OK);
    Start_Spreadsheet_Bench(shell);
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    Sheet* sheet = Trial_Sheet(rows);
    if (!sheet)
    {
        state.SkipWithError("no memory for the trial sheet");
        return;
    }
    std::snprintf(sheet->page_name, PAGE_NAME_SIZE, "%s", "Trial");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirelta-bench-xlsx-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string ours_path = (folder / "ours.xlsx").string();
    const std::string peer_path = (folder / "peer.xlsx").string();
    const std::filesystem::path fresh_path = folder / "fresh.xlsx";
    const std::filesystem::path source = folder / "trial.RData";
    if (!Write_Trial_R_Data(rows, source))
    {
        state.SkipWithError("the trial could not be written for the fresh process");
        return;
    }

    for (auto _ : state)
    {
        Timings ours, shared, constant, ours_mb, shared_mb, constant_mb, fresh, fresh_mb;
        for (int round = 0; round < Round_Count(); ++round)
        {
            Begin_Round(round);
            const int core = Round_Core();
            // Warm: in a child forked from this process, which holds the sheet.
            const Child_Result a =
                !In_Fresh_Round()
                    ? Child_Result{0, 0, true}
                    : Run_In_Child(
                          [&]
                          {
                              char path[PATH_SIZE];
                              std::snprintf(path, sizeof path, "%s", ours_path.c_str());
                              return Write_Xlsx_File(sheet->book, path, sizeof path, 0, 0, 0) == 1;
                          },
                          core);
            const Fresh_Result once = Fresh_Write(fresh_path, source, core);
            const Child_Result b =
                Run_In_Child([&] { return Write_With_Libxlsxwriter(sheet, peer_path, false); }, core);
            const Child_Result c =
                Run_In_Child([&] { return Write_With_Libxlsxwriter(sheet, peer_path, true); }, core);
            if (!a.ok || !b.ok || !c.ok || !once.ok)
            {
                state.SkipWithError("a write failed");
                break;
            }
            fresh.push_back(once.seconds);
            fresh_mb.push_back(once.peak_mb - once.before_mb);
            if (In_Fresh_Round())
            {
                ours.push_back(a.seconds);
                ours_mb.push_back(a.added_mb);
            }
            shared.push_back(b.seconds);
            constant.push_back(c.seconds);
            shared_mb.push_back(b.added_mb);
            constant_mb.push_back(c.added_mb);
        }
        End_Rounds();
        if (ours.empty() || fresh.size() != static_cast<std::size_t>(Round_Count()))
            break;
        const double cells = static_cast<double>(rows) * 17.0;
        state.counters["ours_s"] = Median(fresh);
        state.counters["warm_s"] = Median(ours);
        state.counters["lxw_shared_s"] = Median(shared);
        state.counters["lxw_constant_s"] = Median(constant);
        state.counters["ratio_to_shared"] = Median(fresh) / Median(shared);
        state.counters["ns_per_cell"] = Median(fresh) * 1e9 / cells;
        state.counters["ours_added_MB"] = Median(fresh_mb);
        state.counters["warm_added_MB"] = Median(ours_mb);
        state.counters["lxw_shared_added_MB"] = Median(shared_mb);
        state.counters["lxw_constant_added_MB"] = Median(constant_mb);
        state.counters["sheet_MB"] = Status_Mb("VmRSS");
        // The peaks of a write are the memory each writing process added to the sheet it held.
        Print_Table_Row(With_Memory_Starts({"XLSX write vs libxlsxwriter (shared strings; peaks added)", rows,
                                            Median(fresh), Median(shared), 1.0, Median(fresh_mb),
                                            Median(shared_mb), 0, Median(ours)},
                                           fresh, shared));
        Table_Row memory{"XLSX write memory added vs constant mode",
                         rows,
                         Median(fresh_mb),
                         Median(constant_mb),
                         1.5,
                         Median(fresh_mb),
                         Median(constant_mb)};
        memory.unit = "MB";
        Print_Table_Row(With_Memory_Starts(memory, fresh_mb, constant_mb));
        std::fprintf(stderr, "%d rows: ours %s, libxlsxwriter %s\n", rows,
                     std::to_string(std::filesystem::file_size(ours_path)).c_str(),
                     std::to_string(std::filesystem::file_size(peer_path)).c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Deallocate_Sheet(sheet, 1, 0);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
}

} // namespace

BENCHMARK(BM_Xlsx_Write)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

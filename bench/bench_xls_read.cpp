// Excel 97 workbooks against python3-xlrd: the trial data set (docs: the shared benchmark
// description) is made as a sheet, handed to R as an R data file, written by R as CSV and saved
// by gnumeric's ssconvert as an Excel
// 97 workbook (shared strings, RK and MULRK numbers, as spreadsheet programs write them). Each
// round, alternating, reads it with Read_Xls_File into a new sheet in this process (the warm
// figure) and in a fresh process (bench/format_once.cpp) on one core, and times xlrd's
// open_workbook of the same file inside python on that core (python's start-up is not timed).
// The rounds follow Round_Schedule (bench_support.h): the medians of the fresh ones are compared,
// those after an idle and pre-touched stand beside; the cells alone (globals and worksheet records into the
// cell store, without making columns) are timed too, to show where the time goes.
//
// Argument: rows (at most 65,535 fit a worksheet). Counters: our fresh read, the warm one,
// xlrd's, their ratio (target: at most 0.25), our cells-only read, nanoseconds per row (flat
// when the time grows linearly with the rows) and this process's peak resident memory. Prints
// the row of the format table.

#include "bench/bench_support.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/xls_globals.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/excel/xls_records.h"
#include "sheet/formats/excel/xls_worksheet.h"
#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "trial_r_data.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::string Run(const std::string& command, bool* ok)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    *ok = pipe != nullptr;
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    *ok = ::pclose(pipe) == 0;
    return output;
}

// The globals and the first worksheet into the cell store: the reader without the columns.
bool Read_Cells(const std::filesystem::path& path, int64_t* cells)
{
    Xls_Storage storage;
    if (Open_Xls_Storage(storage, path.c_str(), 1) != 0)
        return false;
    Xls_Record_Reader reader(storage);
    Xls_Workbook workbook;
    if (Read_Xls_Globals(reader, workbook) != XLS_GLOBALS_READ)
        return false;
    Seek_Xls_Stream(storage, static_cast<uint64_t>(workbook.worksheets[0].stream_position));
    Xls_Sheet_Cells read;
    if (Read_Xls_Worksheet(reader, workbook, read) != XLS_SHEET_READ || !read.store)
        return false;
    *cells = static_cast<int64_t>(read.store->row_count) * read.store->column_count;
    return true;
}

void XLS_Against_Xlrd(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const int ROUNDS = Round_Count();
    static Printing_Shell shell;
    Start_Spreadsheet_Bench(shell);
    const std::filesystem::path folder = Make_Bench_Folder("xls");
    if (folder.empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path rdata = folder / "trial.RData";
    const std::filesystem::path script = folder / "csv.R";
    const std::filesystem::path csv = folder / "trial.csv";
    const std::filesystem::path xls = folder / "trial.xls";

    for (auto _ : state)
    {
        if (!Write_Trial_R_Data(rows, rdata))
        {
            state.SkipWithError("the trial could not be made");
            break;
        }
        // R writes the CSV file that ssconvert reads (plain CSV with double quotes).
        bool ok = false;
        std::ofstream(script) << "e <- new.env()\nname <- load('" << rdata.string()
                              << "', envir = e)\nwrite.csv(get(name, envir = e), '" << csv.string()
                              << "', row.names = FALSE, na = '')\n";
        const std::string written = Run("/usr/bin/Rscript --vanilla '" + script.string() + "' 2>&1", &ok);
        if (!ok || !std::filesystem::exists(csv))
        {
            state.SkipWithError(("R could not write the CSV file (install r-base-core): " + written).c_str());
            break;
        }
        const std::string made = Run("/usr/bin/ssconvert -T Gnumeric_Excel:excel_biff8 '" + csv.string() +
                                         "' '" + xls.string() + "' 2>&1",
                                     &ok);
        if (!ok || !std::filesystem::exists(xls))
        {
            state.SkipWithError(
                ("ssconvert could not write the workbook (install gnumeric): " + made).c_str());
            break;
        }
        Timings ours, theirs, cells_only, fresh, fresh_peaks, peer_peaks;
        int64_t cells = 0;
        for (int round = 0; round < ROUNDS; ++round)
        {
            Begin_Round(round);
            auto start = std::chrono::steady_clock::now();
            const int read = Read_Xls_File(nullptr, xls.c_str(), nullptr, nullptr, 0);
            ours.push_back(Seconds_Since(start));
            Sheet* sheet = Get_Current_Sheet();
            if (read != 1 || !sheet || sheet->row_count != rows || sheet->column_count != 17)
            {
                state.SkipWithError("the read failed or gave another shape");
                break;
            }
            Deallocate_Sheet(sheet, 1, 0);

            start = std::chrono::steady_clock::now();
            if (!Read_Cells(xls, &cells))
            {
                state.SkipWithError("the cells did not read");
                break;
            }
            cells_only.push_back(Seconds_Since(start));

            // A fresh process and xlrd (timed inside python) on the same one core.
            const int core = Round_Core();
            const Fresh_Result once = Fresh_Read(xls, core);
            if (!once.ok || once.rows != rows || once.columns != 17)
            {
                state.SkipWithError("the read in a fresh process failed or gave another shape");
                break;
            }
            fresh.push_back(once.seconds);
            fresh_peaks.push_back(once.peak_mb);
            const Process_Result timed = Run_Process(
                {"/usr/bin/python3", "-c",
                 "import sys, time, xlrd\nt = time.perf_counter()\nb = xlrd.open_workbook(sys.argv[1])\n"
                 "n = b.sheet_by_index(0).nrows\ns = time.perf_counter() - t\n"
                 "h = [l for l in open('/proc/self/status') if l.startswith('VmHWM')][0].split()[1]\n"
                 "print(s, n, int(h) / 1024)",
                 xls.string()},
                core);
            std::istringstream in(timed.output);
            double seconds = 0;
            long xlrd_rows = 0;
            double peer_peak = 0;
            if (!timed.ok || !(in >> seconds >> xlrd_rows >> peer_peak) || xlrd_rows != rows + 1)
            {
                state.SkipWithError(("xlrd failed (install python3-xlrd): " + timed.output).c_str());
                break;
            }
            theirs.push_back(seconds);
            peer_peaks.push_back(peer_peak);
        }
        End_Rounds();
        if (fresh.size() != static_cast<std::size_t>(ROUNDS) ||
            theirs.size() != static_cast<std::size_t>(ROUNDS))
            break;
        const double read = Median(fresh);
        state.SetIterationTime(read);
        state.counters["our_read_s"] = read;
        state.counters["warm_read_s"] = Median(ours);
        state.counters["xlrd_s"] = Median(theirs);
        state.counters["ratio"] = read / std::max(1e-9, Median(theirs));
        state.counters["cells_only_s"] = Median(cells_only);
        state.counters["read_ns_per_row"] = read * 1e9 / rows;
        state.counters["grid_cells"] = static_cast<double>(cells);
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(xls)) / 1e6;
        Print_Table_Row(With_Memory_Starts({"XLS read vs xlrd", rows, read, Median(theirs), 0.25,
                                            Median(fresh_peaks), Median(peer_peaks), 0, Median(ours)},
                                           fresh, theirs));
    }
    state.counters["peak_rss_mb"] = Peak_Resident_Mb();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
}

BENCHMARK(XLS_Against_Xlrd)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

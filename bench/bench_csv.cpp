// CSV files against R's data.table: the trial data set (docs: the shared benchmark description)
// is made once as a sheet, handed to R as an R data file, and written by R's fwrite as the CSV
// file both sides read. Each round, alternating, reads it with Read_CSV_File and writes the sheet
// read with Save_Sheet_As_Text in a fresh process (bench/format_once.cpp) pinned to one core,
// reads it again in a fresh process on every core, then times, in one Rscript on that same core,
// data.table's single-threaded fread of the same file and fwrite of what it read (in process:
// R's start-up is not timed). The warm figures are the same read and write in this process,
// which has read and freed the sheet before. The rounds follow Round_Schedule
// (bench_support.h): the fresh ones give the verdict, the idle and pre-touched ones stand beside.
//
// Argument: rows. Counters: our fresh read and write seconds (one core; the read on every core
// too), the warm ones, fread's and fwrite's, the ratios (targets: read at most 1, write at most
// 2), nanoseconds per row of our read (flat when the time grows linearly), the bytes per cell of
// a sheet read from the numeric columns alone (target: at most 36), the sizes of the two files
// written and this process's peak resident memory. Prints the rows of the format table.

#include "bench/bench_support.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/text_output/sheet_text_writer.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "trial_r_data.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

Sheet* Read(const std::filesystem::path& file)
{
    CSV_Import_Options options{};
    options.Separators[0] = ',';
    return Read_CSV_File(nullptr, file.c_str(), &options) == 1 ? Get_Current_Sheet() : nullptr;
}

void CSV_Against_Data_Table(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const int ROUNDS = Round_Count();
    static Printing_Shell shell;
    Start_Spreadsheet_Bench(shell);
    const std::filesystem::path folder = Make_Bench_Folder("csv");
    if (folder.empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path rdata = folder / "trial.RData";
    const std::filesystem::path csv = folder / "trial.csv";
    const std::filesystem::path numbers = folder / "numbers.csv";
    const std::filesystem::path ours_out = folder / "ours.csv";
    const std::filesystem::path theirs_out = folder / "theirs.csv";

    for (auto _ : state)
    {
        if (!Write_Trial_R_Data(rows, rdata))
        {
            state.SkipWithError("the trial could not be made");
            break;
        }
        const Process_Result made =
            Run_R_Script(folder, "library(data.table)\ne <- new.env()\nname <- load('" + rdata.string() +
                                     "', envir = e)\nd <- get(name, envir = e)\nfwrite(d, '" + csv.string() +
                                     "')\nfwrite(d[sapply(d, is.numeric) & !sapply(d, inherits, 'Date')], '" +
                                     numbers.string() + "')\ncat('made\\n')\n");
        if (!made.ok || made.output.find("made") == std::string::npos)
        {
            state.SkipWithError(
                ("R could not write the CSV file (install r-cran-data.table): " + made.output).c_str());
            break;
        }
        Timings reads, writes, freads, fwrites;
        Timings fresh_reads, fresh_reads_threads, fresh_writes, read_peaks, write_peaks, peer_peaks;
        for (int round = 0; round < ROUNDS; ++round)
        {
            Begin_Round(round);
            if (In_Fresh_Round())
            {
                // Warm: in this process, which has read and freed the sheet before.
                auto start = std::chrono::steady_clock::now();
                Sheet* sheet = Read(csv);
                reads.push_back(Seconds_Since(start));
                if (!sheet || sheet->row_count != rows || sheet->column_count != 17)
                {
                    state.SkipWithError("the read failed or gave another shape");
                    break;
                }
                start = std::chrono::steady_clock::now();
                if (Save_Sheet_As_Text(sheet, ours_out.c_str(), 1) != 1)
                    state.SkipWithError("the write failed");
                writes.push_back(Seconds_Since(start));
                Deallocate_Sheet(sheet, 1, 0);
                // A fresh process on every core.
                const Fresh_Result fresh_threads = Fresh_Read(csv, -1);
                if (!fresh_threads.ok)
                {
                    state.SkipWithError("the read on every core failed");
                    break;
                }
                fresh_reads_threads.push_back(fresh_threads.seconds);
            }

            // Fresh processes, on the one core the peer gets.
            const int core = Round_Core();
            const Fresh_Result fresh = Fresh_Read(csv, core);
            const Fresh_Result fresh_write = Fresh_Write(ours_out, csv, core);
            if (!fresh.ok || fresh.rows != rows || fresh.columns != 17 || !fresh_write.ok)
            {
                state.SkipWithError("a read or write in a fresh process failed or gave another shape");
                break;
            }
            fresh_reads.push_back(fresh.seconds);
            fresh_writes.push_back(fresh_write.seconds);
            read_peaks.push_back(fresh.peak_mb);
            write_peaks.push_back(fresh_write.peak_mb);

            const Process_Result timed = Run_R_Script(
                folder,
                "suppressMessages(library(data.table))\nsetDTthreads(1)\n"
                "a <- system.time(d <- fread('" +
                    csv.string() + "'))[['elapsed']]\nb <- system.time(fwrite(d, '" + theirs_out.string() +
                    "'))[['elapsed']]\n" + R_PEAK_MB + "cat(a, b, peak_mb, '\\n')\n",
                core);
            std::istringstream in(timed.output);
            double fread_s = 0;
            double fwrite_s = 0;
            double peer_peak = 0;
            if (!timed.ok || !(in >> fread_s >> fwrite_s >> peer_peak))
            {
                state.SkipWithError(("fread failed: " + timed.output).c_str());
                break;
            }
            freads.push_back(fread_s);
            fwrites.push_back(fwrite_s);
            peer_peaks.push_back(peer_peak);
        }
        End_Rounds();
        if (fresh_reads.size() != static_cast<std::size_t>(ROUNDS) ||
            freads.size() != static_cast<std::size_t>(ROUNDS))
            break;

        const std::size_t before = platform::MemBytesInUse();
        Sheet* numeric = Read(numbers);
        const std::size_t after = platform::MemBytesInUse();
        if (!numeric)
        {
            state.SkipWithError("the numeric file did not read");
            break;
        }
        const double cells = static_cast<double>(numeric->row_count) * numeric->column_count;
        Deallocate_Sheet(numeric, 1, 0);

        const double read = Median(fresh_reads);
        const double write = Median(fresh_writes);
        state.SetIterationTime(read + write);
        state.counters["our_read_s"] = read;
        state.counters["our_read_all_cores_s"] = Median(fresh_reads_threads);
        state.counters["warm_read_s"] = Median(reads);
        state.counters["fread_s"] = Median(freads);
        state.counters["read_ratio"] = read / std::max(1e-9, Median(freads));
        state.counters["our_write_s"] = write;
        state.counters["warm_write_s"] = Median(writes);
        state.counters["fwrite_s"] = Median(fwrites);
        state.counters["write_ratio"] = write / std::max(1e-9, Median(fwrites));
        state.counters["read_ns_per_row"] = read * 1e9 / rows;
        Print_Table_Row(With_Memory_Starts({"CSV read vs fread (1 thread)", rows, read, Median(freads), 1.0,
                                            Median(read_peaks), Median(peer_peaks),
                                            Median(fresh_reads_threads), Median(reads)},
                                           fresh_reads, freads));
        Print_Table_Row(With_Memory_Starts({"CSV write vs fwrite (1 thread)", rows, write, Median(fwrites),
                                            2.0, Median(write_peaks), Median(peer_peaks), 0, Median(writes)},
                                           fresh_writes, fwrites));
        state.counters["numeric_bytes_per_cell"] = static_cast<double>(after - before) / cells;
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(csv)) / 1e6;
        // The fixed-width fields of our text file make it larger than fwrite's: the bytes each
        // side writes.
        state.counters["our_out_mb"] = static_cast<double>(std::filesystem::file_size(ours_out)) / 1e6;
        state.counters["fwrite_out_mb"] = static_cast<double>(std::filesystem::file_size(theirs_out)) / 1e6;
    }
    state.counters["peak_rss_mb"] = Peak_Resident_Mb();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
}

BENCHMARK(CSV_Against_Data_Table)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(5000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

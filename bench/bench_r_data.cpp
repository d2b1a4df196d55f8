// R data files against R itself: the trial data set (docs: the shared benchmark description)
// as a sheet of 17 columns is written with Write_R_Data_File and read back with
// Read_R_Data_File in this process (the warm figures); R loads that file and times its own
// save(version = 2, compress = FALSE) of the same data frame, and a fresh R process times its
// load() of what R saved, on one core (R's start-up is not timed); then, on that core, a fresh
// process (bench/format_once.cpp) reads the file R saved and another writes our file from our
// own. Each side is timed in the rounds of Round_Schedule (bench_support.h), alternating, and the
// medians of the fresh rounds are compared; those after an idle and pre-touched stand beside.
//
// Argument: rows. Counters: our fresh write and read seconds, the warm ones, R's save and load
// seconds, the ratios (target: at most 1.5) and this process's peak resident memory. Prints the
// rows of the format table. The write is a safe save (the bytes are flushed to the disk before
// the file replaces the old one), which R's save is not.

#include "bench/bench_support.h"
#include "sheet/formats/r_data/r_data_reader.h"
#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "trial_sheet.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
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

// R's own save of the data frame in our file, timed in the R process that read it, and R's load
// of the file it saved, timed in a fresh R process before anything else (R's start-up is not
// timed), on `core`: seconds, and the loading process's peak memory (MB). A load in the process
// that saved would reuse the memory the frame held, as our warm read does; a user opening the
// file meets the fresh figure. R's file (`own`) is the one our fresh read reads.
bool Time_R(const std::filesystem::path& folder, const std::filesystem::path& ours,
            const std::filesystem::path& own, int core, double* save, double* load, double* peak_mb)
{
    const Process_Result saved = Run_R_Script(
        folder,
        "e <- new.env(); name <- load('" + ours.string() + "', envir = e)\n" +
            "trial <- get(name, envir = e)\n" +
            "attr(trial, 'row.names') <- .set_row_names(nrow(trial))  # R's usual compact row names\n" +
            "s <- system.time(save(trial, file = '" + own.string() +
            "', version = 2, compress = FALSE))[['elapsed']]\n" + "cat(s, '\\n')\n",
        core);
    std::istringstream saved_out(saved.output);
    if (!saved.ok || !(saved_out >> *save))
    {
        std::fprintf(stderr, "%s", saved.output.c_str());
        return false;
    }
    const Process_Result loaded =
        Run_R_Script(folder,
                     "f <- new.env(); l <- system.time(load('" + own.string() +
                         "', envir = f))[['elapsed']]\n" + R_PEAK_MB + "cat(l, peak_mb, '\\n')\n",
                     core);
    std::istringstream loaded_out(loaded.output);
    if (!loaded.ok || !(loaded_out >> *load >> *peak_mb))
    {
        std::fprintf(stderr, "%s", loaded.output.c_str());
        return false;
    }
    return true;
}

void R_Data_Against_R(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const int ROUNDS = Round_Count();
    static Printing_Shell shell;
    Start_Spreadsheet_Bench(shell);
    const std::filesystem::path folder = Make_Bench_Folder("r");
    if (folder.empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path file = folder / "trial.RData";
    const std::filesystem::path r_file = folder / "r_own.RData";
    const std::filesystem::path written = folder / "ours.RData";

    for (auto _ : state)
    {
        Sheet* sheet = Trial_Sheet(rows);
        if (!sheet)
        {
            state.SkipWithError("no memory for the trial");
            break;
        }
        Timings writes, reads, saves, loads, fresh_writes, fresh_reads, write_peaks, read_peaks, r_peaks;
        for (int round = 0; round < ROUNDS; ++round)
        {
            Begin_Round(round);
            // Warm: in this process, which holds the trial and has read it before.
            auto start = std::chrono::steady_clock::now();
            if (Write_R_Data_File(sheet, file.c_str(), 1, 0) != 1)
                state.SkipWithError("the write failed");
            writes.push_back(Seconds_Since(start));
            start = std::chrono::steady_clock::now();
            if (Read_R_Data_File(nullptr, file.c_str(), 0) != 1)
                state.SkipWithError("the read failed");
            reads.push_back(Seconds_Since(start));
            Sheet* read = Get_Current_Sheet();
            if (read && read != sheet)
                Deallocate_Sheet(read, 1, 0);

            const int core = Round_Core();
            double save = 0;
            double load = 0;
            double r_peak = 0;
            if (!Time_R(folder, file, r_file, core, &save, &load, &r_peak))
            {
                state.SkipWithError("Rscript failed (install r-base-core)");
                break;
            }
            saves.push_back(save);
            loads.push_back(load);
            r_peaks.push_back(r_peak);
            // Fresh processes: the file R wrote read, our file written from our own.
            const Fresh_Result fresh_read = Fresh_Read(r_file, core);
            // R's save leaves its file to the system's writeback, which our save's flush to the
            // disk would wait for as well: the files written before go to the disk first, untimed.
            ::sync();
            const Fresh_Result fresh_write = Fresh_Write(written, file, core);
            if (!fresh_read.ok || fresh_read.rows != rows || fresh_read.columns != 17 || !fresh_write.ok)
            {
                state.SkipWithError("a read or write in a fresh process failed or gave another shape");
                break;
            }
            fresh_reads.push_back(fresh_read.seconds);
            fresh_writes.push_back(fresh_write.seconds);
            read_peaks.push_back(fresh_read.peak_mb);
            write_peaks.push_back(fresh_write.peak_mb);
        }
        End_Rounds();
        if (fresh_reads.size() != static_cast<std::size_t>(ROUNDS))
            break;
        Deallocate_Sheet(sheet, 1, 0);
        const double write = Median(fresh_writes);
        const double read = Median(fresh_reads);
        state.SetIterationTime(write + read);
        state.counters["warm_write_s"] = Median(writes);
        state.counters["warm_read_s"] = Median(reads);
        state.counters["our_write_s"] = write;
        state.counters["r_save_s"] = Median(saves);
        state.counters["write_ratio"] = write / std::max(1e-9, Median(saves));
        state.counters["our_read_s"] = read;
        state.counters["r_load_s"] = Median(loads);
        state.counters["read_ratio"] = read / std::max(1e-9, Median(loads));
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
        Print_Table_Row(With_Memory_Starts({"RData read vs load() (R's file)", rows, read, Median(loads), 1.5,
                                            Median(read_peaks), Median(r_peaks), 0, Median(reads)},
                                           fresh_reads, loads));
        Print_Table_Row(With_Memory_Starts({"RData write vs save()", rows, write, Median(saves), 1.5,
                                            Median(write_peaks), Median(r_peaks), 0, Median(writes)},
                                           fresh_writes, saves));
    }
    state.counters["peak_rss_mb"] = Peak_Resident_Mb();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
}

BENCHMARK(R_Data_Against_R)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

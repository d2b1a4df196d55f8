// R data files against R itself: the trial data set (docs: the shared benchmark description)
// as a sheet of 17 columns is written with Write_R_Data_File and read back with
// Read_R_Data_File, and in the same run R loads that file and times its own
// save(version = 2, compress = FALSE) and load() of the same data frame, in process (R's start-up
// is not timed). Each side is timed three times, alternating, and the medians are compared.
//
// Argument: rows. Counters: our write and read seconds, R's save and load seconds, the ratios
// (target: at most 1.5) and our peak resident memory. The write is a safe save (the bytes are
// flushed to the disk before the file replaces the old one), which R's save is not.

#include "bench/bench_support.h"
#include "trial_sheet.h"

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

// R's own save and load of the data frame in our file, timed in process: the medians in seconds.
bool Time_R(const std::filesystem::path& folder, const std::filesystem::path& ours, int rounds, double* save,
            double* load)
{
    const std::filesystem::path script = folder / "peer.R";
    const std::filesystem::path own = folder / "r_own.RData";
    {
        std::ofstream out(script);
        out << "e <- new.env(); name <- load('" << ours.string() << "', envir = e)\n"
            << "trial <- get(name, envir = e)\n"
            << "attr(trial, 'row.names') <- .set_row_names(nrow(trial))  # R's usual compact row names\n"
            << "s <- numeric(0); l <- numeric(0)\n"
            << "for (i in seq_len(" << rounds << ")) {\n"
            << "  s <- c(s, system.time(save(trial, file = '" << own.string()
            << "', version = 2, compress = FALSE))[['elapsed']])\n"
            << "  f <- new.env(); l <- c(l, system.time(load('" << own.string()
            << "', envir = f))[['elapsed']]); rm(f); invisible(gc())\n"
            << "}\n"
            << "cat(median(s), median(l), '\\n')\n";
    }
    const std::string command = "Rscript --vanilla '" + script.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::array<char, 4096> buffer{};
    std::string output;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    if (::pclose(pipe) != 0)
    {
        std::fprintf(stderr, "%s", output.c_str());
        return false;
    }
    std::istringstream in(output);
    return static_cast<bool>(in >> *save >> *load);
}

void R_Data_Against_R(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    constexpr int ROUNDS = 3;
    static Printing_Shell shell;
    Start_Spreadsheet_Bench(shell);
    const std::filesystem::path folder = Make_Bench_Folder("r");
    if (folder.empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path file = folder / "trial.RData";

    for (auto _ : state)
    {
        Sheet* sheet = Trial_Sheet(rows);
        if (!sheet)
        {
            state.SkipWithError("no memory for the trial");
            break;
        }
        std::vector<double> writes;
        std::vector<double> reads;
        std::vector<double> saves;
        std::vector<double> loads;
        for (int round = 0; round < ROUNDS; ++round)
        {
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
            double save = 0;
            double load = 0;
            if (!Time_R(folder, file, 1, &save, &load))
                state.SkipWithError("Rscript failed (install r-base-core)");
            saves.push_back(save);
            loads.push_back(load);
        }
        Deallocate_Sheet(sheet, 1, 0);
        const double write = Median(writes);
        const double read = Median(reads);
        state.SetIterationTime(write + read);
        state.counters["our_write_s"] = write;
        state.counters["r_save_s"] = Median(saves);
        state.counters["write_ratio"] = write / std::max(1e-9, Median(saves));
        state.counters["our_read_s"] = read;
        state.counters["r_load_s"] = Median(loads);
        state.counters["read_ratio"] = read / std::max(1e-9, Median(loads));
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    }
    state.counters["peak_rss_mb"] = Peak_Resident_Mb();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
}

BENCHMARK(R_Data_Against_R)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

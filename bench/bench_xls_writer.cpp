// The XLS writer against python3-xlwt: the trial data set (the shared benchmark description) of
// 60,000 rows, the most an Excel 97 worksheet holds of it, is written as a BIFF8 workbook with
// Write_XLS_File; in the same run xlwt writes the same cells (read from our file with xlrd) in
// process, and xlrd reads xlwt's file back to the same values as ours. Our timed write runs in a
// fresh process (bench/format_once.cpp) that reads the trial from an R data file first, on the
// one core xlwt gets; the warm figure is the write in this process, which built the trial.
// Each side is timed in the rounds of Round_Schedule (bench_support.h), alternating, and the
// medians of the fresh rounds are compared; those after an idle and pre-touched stand beside.
//
// Argument: rows. Counters: our fresh write, the warm one and xlwt's write in seconds, the ratio
// (target: at most 0.25), the file size, whether xlrd read the same values from both files, and
// this process's peak resident memory. Prints the row of the format table. Our write is a safe save (flushed
// to the disk before it replaces the old file), which xlwt's is not.

#include "bench/bench_support.h"
#include "sheet/formats/excel/xls_writer.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "trial_r_data.h"
#include "trial_sheet.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

struct Peer_Result
{
    double seconds = 0;
    long rows = 0;
    long columns = 0;
    int same = 0;
    double peak_mb = 0;
};

bool Run_Xlwt(const std::filesystem::path& ours, const std::filesystem::path& theirs, int core,
              Peer_Result* result)
{
    const Process_Result run = Run_Process(
        {"/usr/bin/python3", MIRELTA_SOURCE_DIR "/bench/xls_peer_write.py", ours.string(), theirs.string()},
        core);
    std::istringstream in(run.output);
    return run.ok && static_cast<bool>(in >> result->seconds >> result->rows >> result->columns >>
                                       result->same >> result->peak_mb);
}

void Xls_Write_Against_Xlwt(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const int ROUNDS = Round_Count();
    static Printing_Shell shell;
    Start_Spreadsheet_Bench(shell);
    Get_Spreadsheet_Options()->xls_version = 7;
    const std::filesystem::path folder = Make_Bench_Folder("xls");
    if (folder.empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path ours = folder / "trial.xls";
    const std::filesystem::path theirs = folder / "xlwt.xls";
    const std::filesystem::path fresh_out = folder / "fresh.xls";
    const std::filesystem::path source = folder / "trial.RData";

    for (auto _ : state)
    {
        Sheet* sheet = Write_Trial_R_Data(rows, source) ? Trial_Sheet(rows) : nullptr;
        if (!sheet)
        {
            state.SkipWithError("no memory for the trial");
            break;
        }
        Timings writes, peers, fresh, fresh_peaks, peer_peaks;
        Peer_Result peer;
        bool same = true;
        for (int round = 0; round < ROUNDS; ++round)
        {
            Begin_Round(round);
            std::string path = ours.string();
            const auto start = std::chrono::steady_clock::now();
            if (Write_XLS_File(sheet, path, 1, 0, 0, 0) != 1)
                state.SkipWithError("the write failed");
            writes.push_back(Seconds_Since(start));
            const int core = Round_Core();
            const Fresh_Result once = Fresh_Write(fresh_out, source, core);
            if (!once.ok)
            {
                state.SkipWithError("the write in a fresh process failed");
                break;
            }
            fresh.push_back(once.seconds);
            fresh_peaks.push_back(once.peak_mb);
            if (!Run_Xlwt(ours, theirs, core, &peer))
            {
                state.SkipWithError("the xlwt peer failed (install python3-xlwt and python3-xlrd)");
                break;
            }
            peers.push_back(peer.seconds);
            peer_peaks.push_back(peer.peak_mb);
            same = same && peer.same == 1 && peer.rows == rows + 1 && peer.columns == 17;
        }
        Deallocate_Sheet(sheet, 1, 0);
        if (!same)
            state.SkipWithError("xlrd did not read the same values from both files");
        End_Rounds();
        if (fresh.size() != static_cast<std::size_t>(ROUNDS) ||
            peers.size() != static_cast<std::size_t>(ROUNDS))
            break;
        const double write = Median(fresh);
        state.SetIterationTime(write);
        state.counters["our_write_s"] = write;
        state.counters["warm_write_s"] = Median(writes);
        state.counters["xlwt_write_s"] = Median(peers);
        state.counters["write_ratio"] = write / std::max(1e-9, Median(peers));
        state.counters["same_values"] = same ? 1 : 0;
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(ours)) / 1e6;
        Print_Table_Row(With_Memory_Starts({"XLS write vs xlwt", rows, write, Median(peers), 0.25,
                                            Median(fresh_peaks), Median(peer_peaks), 0, Median(writes)},
                                           fresh, peers));
    }
    state.counters["peak_rss_mb"] = Peak_Resident_Mb();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
}

BENCHMARK(Xls_Write_Against_Xlwt)
    ->Arg(10000)
    ->Arg(60000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

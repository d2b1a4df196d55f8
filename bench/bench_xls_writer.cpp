// The XLS writer against python3-xlwt: the trial data set (the shared benchmark description) of
// 60,000 rows, the most an Excel 97 worksheet holds of it, is written as a BIFF8 workbook with
// Write_XLS_File; in the same run xlwt writes the same cells (read from our file with xlrd) in
// process, and xlrd reads xlwt's file back to the same values as ours. Each side is timed three
// times, alternating, and the medians are compared.
//
// Argument: rows. Counters: our write and xlwt's write in seconds, the ratio (target: at most
// 0.25), the file size, whether xlrd read the same values from both files, and our peak
// resident memory. Our write is a safe save (flushed to the disk before it replaces the old
// file), which xlwt's is not.

#include "bench/bench_support.h"
#include "trial_sheet.h"

#include "sheet/formats/excel/xls_writer.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"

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
};

bool Run_Xlwt(const std::filesystem::path& ours, const std::filesystem::path& theirs, Peer_Result* result)
{
    const std::string command = "/usr/bin/python3 '" MIRELTA_SOURCE_DIR "/bench/xls_peer_write.py' '" +
                                ours.string() + "' '" + theirs.string() + "' 2>&1";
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
    return static_cast<bool>(in >> result->seconds >> result->rows >> result->columns >> result->same);
}

void Xls_Write_Against_Xlwt(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    constexpr int ROUNDS = 3;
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

    for (auto _ : state)
    {
        Sheet* sheet = Trial_Sheet(rows);
        if (!sheet)
        {
            state.SkipWithError("no memory for the trial");
            break;
        }
        std::vector<double> writes;
        std::vector<double> peers;
        Peer_Result peer;
        bool same = true;
        for (int round = 0; round < ROUNDS; ++round)
        {
            std::string path = ours.string();
            const auto start = std::chrono::steady_clock::now();
            if (Write_XLS_File(sheet, path, 1, 0, 0, 0) != 1)
                state.SkipWithError("the write failed");
            writes.push_back(Seconds_Since(start));
            if (!Run_Xlwt(ours, theirs, &peer))
                state.SkipWithError("the xlwt peer failed (install python3-xlwt and python3-xlrd)");
            peers.push_back(peer.seconds);
            same = same && peer.same == 1 && peer.rows == rows + 1 && peer.columns == 17;
        }
        Deallocate_Sheet(sheet, 1, 0);
        if (!same)
            state.SkipWithError("xlrd did not read the same values from both files");
        const double write = Median(writes);
        state.SetIterationTime(write);
        state.counters["our_write_s"] = write;
        state.counters["xlwt_write_s"] = Median(peers);
        state.counters["write_ratio"] = write / std::max(1e-9, Median(peers));
        state.counters["same_values"] = same ? 1 : 0;
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(ours)) / 1e6;
    }
    state.counters["peak_rss_mb"] = Peak_Resident_Mb();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
}

BENCHMARK(Xls_Write_Against_Xlwt)->Arg(10000)->Arg(60000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

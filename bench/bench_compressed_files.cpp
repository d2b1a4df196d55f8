// Compressed book files against gzip itself: the trial data set saved as a book file is
// compressed with Compress_File (level 9, as the writers compress) and `gzip -9`, and the one
// compressed file is uncompressed with Decompress_File and `gzip -dc`, each into a new file, in
// the same run, both held to one core (our compression on every core is printed beside). Each
// side is timed five times, alternating, and the medians are compared
// (target: the throughput of gzip at the same level, a ratio near 1).
//
// Argument: rows of the trial (1,000,000 make a book of about 100 MB). Counters: the book's MB,
// our and gzip's seconds and MB/s (over the uncompressed size) both ways, and the ratios of
// gzip's time to ours (1 is gzip's speed, above 1 faster). Files go to the private temporary
// folder; run a release build (RelWithDebInfo or Release), not the sanitizer build.

#include "bench/bench_support.h"
#include "platform/special_folders.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/compressed_files.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "trial_sheet.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <string>
#include <vector>

namespace
{

template <typename Step> double Seconds_Of(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    if (!step())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Runs `step` with this process (and what it starts) held to one core, as gzip has one.
template <typename Step> double On_One_Core(int core, Step step)
{
    cpu_set_t all;
    if (::sched_getaffinity(0, sizeof all, &all) != 0)
        return -1;
    Pin_To_Core(core);
    const double seconds = step();
    (void)::sched_setaffinity(0, sizeof all, &all);
    return seconds;
}

void BM_Compressed_Book(benchmark::State& state)
{
    static Printing_Shell shell(ANSWER_NO);
    Set_Spreadsheet_Shell(&shell);
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
    const std::string folder = platform::PrivateTempFolder();
    const std::string book = folder + "/bench-trial.qwb";
    const std::string ours = folder + "/bench-ours.qwb.gz";
    const std::string theirs = folder + "/bench-gzip.qwb.gz";
    const std::string back = folder + "/bench-back.qwb";
    Sheet* sheet = Trial_Sheet(static_cast<int32_t>(state.range(0)));
    std::string path = book;
    if (!sheet || !Save_Book(sheet->book, path, 0, nullptr, 0, 0))
    {
        state.SkipWithError("the trial book could not be saved");
        return;
    }
    Close_Book(sheet->book, 0);
    const double bytes = static_cast<double>(std::filesystem::file_size(book));

    // Both sides on one core; our compression on every core beside it. File to file through
    // buffers of a fixed size: the memory a round starts with plays no part, so the fresh rounds
    // alone are run (no idle or pre-touched figures).
    std::vector<double> our_pack, our_pack_cores, gzip_pack, our_unpack, gzip_unpack;
    const int rounds = Rounds_From_Environment("BENCH_FRESH_ROUNDS", 5, 5);
    for (auto _ : state)
        for (int round = 0; round < rounds; ++round)
        {
            const int core = Round_Core();
            const auto pack = [&] { return Compress_File(book.c_str(), ours.c_str()) == 1; };
            std::remove(ours.c_str());
            our_pack.push_back(On_One_Core(core, [&] { return Seconds_Of(pack); }));
            std::remove(ours.c_str());
            our_pack_cores.push_back(Seconds_Of(pack));
            gzip_pack.push_back(On_One_Core(
                core, [&]
                { return Seconds_Of([&] { return Run("gzip -9 -c '" + book + "' > '" + theirs + "'"); }); }));
            std::remove(back.c_str());
            our_unpack.push_back(On_One_Core(
                core, [&]
                { return Seconds_Of([&] { return Decompress_File(ours.c_str(), back.c_str()) == 1; }); }));
            gzip_unpack.push_back(On_One_Core(
                core,
                [&] {
                    return Seconds_Of([&] { return Run("gzip -dc '" + ours + "' > '" + back + ".peer'"); });
                }));
        }
    for (const std::vector<double>* times :
         {&our_pack, &our_pack_cores, &gzip_pack, &our_unpack, &gzip_unpack})
        if (std::find_if(times->begin(), times->end(), [](double t) { return t <= 0; }) != times->end())
        {
            state.SkipWithError("a step failed");
            return;
        }
    if (std::filesystem::file_size(back) != std::filesystem::file_size(book))
        state.SkipWithError("the uncompressed copy differs in size from the book");
    const double mb = bytes / 1e6;
    state.counters["book_MB"] = mb;
    state.counters["compressed_MB"] = static_cast<double>(std::filesystem::file_size(ours)) / 1e6;
    state.counters["ours_pack_s"] = Median(our_pack);
    state.counters["ours_pack_every_core_s"] = Median(our_pack_cores);
    state.counters["gzip9_pack_s"] = Median(gzip_pack);
    state.counters["ours_pack_MB_per_s"] = mb / Median(our_pack);
    state.counters["gzip9_pack_MB_per_s"] = mb / Median(gzip_pack);
    state.counters["pack_speed_vs_gzip"] = Median(gzip_pack) / Median(our_pack);
    state.counters["ours_unpack_s"] = Median(our_unpack);
    state.counters["gunzip_s"] = Median(gzip_unpack);
    state.counters["ours_unpack_MB_per_s"] = mb / Median(our_unpack);
    state.counters["gunzip_MB_per_s"] = mb / Median(gzip_unpack);
    state.counters["unpack_speed_vs_gunzip"] = Median(gzip_unpack) / Median(our_unpack);
    // File to file, through buffers of a fixed size: the process's memory plays no part (peaks
    // not measured).
    const long rows = static_cast<long>(state.range(0));
    Print_Table_Row({"Compressed book save vs gzip -9 (level 9)", rows, Median(our_pack), Median(gzip_pack),
                     1.0, 0, 0, Median(our_pack_cores)});
    Print_Table_Row({"Compressed book open vs gzip -dc", rows, Median(our_unpack), Median(gzip_unpack), 1.0});
    for (const std::string& file : {book, ours, theirs, back, back + ".peer"})
        std::remove(file.c_str());
}

} // namespace

BENCHMARK(BM_Compressed_Book)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

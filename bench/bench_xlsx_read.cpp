// Xlsx workbooks against R's readxl: the trial data set (docs: the shared benchmark description)
// is made once as a sheet, handed to R as an R data file and written by R's fwrite as CSV, which
// bench/make_trial_xlsx.py turns into the workbook both sides read (texts in the shared-string
// table, the date in a date style). Each round, alternating, reads it with q5s_read_xlsx in a
// child forked from this process (the warm figure) and in a fresh process (bench/format_once.cpp)
// on one core, then times, in one Rscript on that core, readxl's read_excel of the same file (in
// process: R's start-up is not timed) and takes R's peak memory. The floor is inflating the worksheet part
// alone (`unzip -p`); the parse alone (the worksheet into the cell store, without building the sheet) shows
// where the rest goes. The rounds follow Round_Schedule (bench_support.h): the fresh ones give the verdict,
// the idle and pre-touched ones stand beside; the warm read, the parse and the floor are taken in the fresh
// rounds.
//
// Argument: rows. Counters: our fresh seconds, readxl's, their ratio (target: at most 0.25), our
// peak memory, R's, their ratio (target: at most 0.15), the floor's seconds, the parse's
// seconds, nanoseconds per row of our read (flat when the time grows linearly), the warm
// seconds. Prints the rows of the format table.

#include "bench/bench_support.h"
#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/formats/xlsx/xlsx_package_reading.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/formats/xlsx/xlsx_reader.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "trial_r_data.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <minizip/unzip.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

std::string Run_Command(const std::string& command, bool* ok)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    *ok = pipe != nullptr;
    if (!pipe)
        return output;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    *ok = ::pclose(pipe) == 0;
    return output;
}

std::string Run_R(const std::filesystem::path& folder, const std::string& script, bool* ok)
{
    const std::filesystem::path file = folder / "script.R";
    std::ofstream(file) << script;
    return Run_Command("/usr/bin/Rscript --vanilla '" + file.string() + "' 2>&1", ok);
}

// The worksheet into the cell store only: the shared strings, the styles, the worksheet part.
bool Parse_Only(const char* path)
{
    unzFile zip = unzOpen64(path);
    if (!zip)
        return false;
    std::vector<char> buffer(XLSX_READ_BUFFER);
    Xlsx_Read_State state;
    state.text_limit = Get_Spreadsheet_Options()->maximum_text_length;
    bool ok = unzLocateFile(zip, "xl/sharedStrings.xml", 0) == UNZ_OK &&
              Parse_Zip_Entry_Xml(state, zip, buffer.data(), "", Shared_Strings_Start, Shared_Strings_End,
                                  Shared_Strings_Text) &&
              unzLocateFile(zip, "xl/styles.xml", 0) == UNZ_OK &&
              Parse_Zip_Entry_Xml(state, zip, buffer.data(), "", Styles_Start, Styles_End, nullptr) &&
              unzLocateFile(zip, "xl/worksheets/sheet1.xml", 0) == UNZ_OK &&
              Scan_Zip_Entry_Worksheet(state, zip, buffer.data(), "");
    ok = ok && state.store != nullptr;
    unzClose(zip);
    return ok;
}

// Runs `work` in a child process: its seconds and its peak memory (MB); false when it failed.
template <typename Work> bool In_Child(Work work, double* seconds, double* peak_mb)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(pipe_ends[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = work();
        double result[3] = {Seconds_Since(start), Peak_Resident_Mb(), ok ? 1.0 : 0.0};
        const ssize_t written = ::write(pipe_ends[1], result, sizeof result);
        ::_exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    double result[3] = {0, 0, 0};
    const ssize_t got = ::read(pipe_ends[0], result, sizeof result);
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    *seconds = result[0];
    *peak_mb = result[1];
    return got == static_cast<ssize_t>(sizeof result) && result[2] == 1.0 && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void Xlsx_Against_Readxl(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    const int ROUNDS = Round_Count();
    static Printing_Shell shell;
    Start_Spreadsheet_Bench(shell);
    const std::filesystem::path folder = Make_Bench_Folder("xlsx");
    if (folder.empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path rdata = folder / "trial.RData";
    const std::filesystem::path csv = folder / "trial.csv";
    const std::filesystem::path xlsx = folder / "trial.xlsx";

    for (auto _ : state)
    {
        if (!Write_Trial_R_Data(rows, rdata))
        {
            state.SkipWithError("the trial could not be made");
            break;
        }
        bool ok = false;
        const std::string made =
            Run_R(folder,
                  "library(data.table)\ne <- new.env()\nname <- load('" + rdata.string() +
                      "', envir = e)\nfwrite(get(name, envir = e), '" + csv.string() + "')\ncat('made\\n')\n",
                  &ok);
        if (!ok || made.find("made") == std::string::npos)
        {
            state.SkipWithError(
                ("R could not write the CSV file (install r-cran-data.table): " + made).c_str());
            break;
        }
        const std::string converted =
            Run_Command("/usr/bin/python3 '" MIRELTA_BENCH_DIR "/make_trial_xlsx.py' '" + csv.string() +
                            "' '" + xlsx.string() + "' 2>&1",
                        &ok);
        if (!ok)
        {
            state.SkipWithError(("the workbook could not be made: " + converted).c_str());
            break;
        }
        std::filesystem::remove(csv);
        std::filesystem::remove(rdata);

        Timings ours, ours_mb, theirs, theirs_mb, floors, parses, warm;
        for (int round = 0; round < ROUNDS; ++round)
        {
            Begin_Round(round);
            double seconds = 0, peak = 0;
            const std::string path = xlsx.string();
            // Warm: a child forked from this process, which built the trial before.
            const bool read = !In_Fresh_Round() ||
                              In_Child(
                                  [&]
                                  {
                                      char buffer[XLSX_PATH_SIZE] = {};
                                      std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
                                      if (q5s_read_xlsx(nullptr, buffer, nullptr, nullptr, 0) != 1)
                                          return false;
                                      const Sheet* sheet = Get_Current_Sheet();
                                      return sheet && sheet->row_count == rows && sheet->column_count == 17;
                                  },
                                  &seconds, &peak);
            if (!read)
            {
                state.SkipWithError("our read failed or gave another shape");
                break;
            }
            if (In_Fresh_Round())
                warm.push_back(seconds);
            // Fresh: a new process on the one core readxl gets next.
            const int core = Round_Core();
            const Fresh_Result once = Fresh_Read(xlsx, core);
            if (!once.ok || once.rows != rows || once.columns != 17)
            {
                state.SkipWithError("the read in a fresh process failed or gave another shape");
                break;
            }
            ours.push_back(once.seconds);
            ours_mb.push_back(once.peak_mb);
            if (In_Fresh_Round())
            {
                if (!In_Child([&] { return Parse_Only(path.c_str()); }, &seconds, &peak))
                {
                    state.SkipWithError("the parse alone failed");
                    break;
                }
                parses.push_back(seconds);
            }

            const Process_Result timed =
                Run_R_Script(folder,
                             "suppressMessages(library(readxl))\na <- system.time(d <- read_excel('" + path +
                                 "'))[['elapsed']]\nstopifnot(nrow(d) == " + std::to_string(rows) + ")\n" +
                                 R_PEAK_MB + "cat(a, peak_mb, '\\n')\n",
                             core);
            std::istringstream in(timed.output);
            double readxl_s = 0, readxl_mb = 0;
            if (!timed.ok || !(in >> readxl_s >> readxl_mb))
            {
                state.SkipWithError(("readxl failed (install r-cran-readxl): " + timed.output).c_str());
                break;
            }
            theirs.push_back(readxl_s);
            theirs_mb.push_back(readxl_mb);

            if (!In_Fresh_Round())
                continue;
            const auto start = std::chrono::steady_clock::now();
            Run_Command("unzip -p '" + path + "' xl/worksheets/sheet1.xml > /dev/null", &ok);
            if (!ok)
            {
                state.SkipWithError("unzip -p failed (install unzip)");
                break;
            }
            floors.push_back(Seconds_Since(start));
        }
        End_Rounds();
        if (ours.size() != static_cast<std::size_t>(ROUNDS) ||
            theirs.size() != static_cast<std::size_t>(ROUNDS) || floors.empty())
            break;
        const double our_s = Median(ours);
        state.SetIterationTime(our_s);
        state.counters["our_s"] = our_s;
        state.counters["readxl_s"] = Median(theirs);
        state.counters["time_ratio"] = our_s / std::max(1e-9, Median(theirs));
        state.counters["our_peak_mb"] = Median(ours_mb);
        state.counters["readxl_peak_mb"] = Median(theirs_mb);
        state.counters["memory_ratio"] = Median(ours_mb) / std::max(1e-9, Median(theirs_mb));
        state.counters["unzip_floor_s"] = Median(floors);
        state.counters["parse_only_s"] = Median(parses);
        state.counters["ns_per_row"] = our_s * 1e9 / rows;
        state.counters["warm_s"] = Median(warm);
        state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(xlsx)) / 1e6;
        Print_Table_Row(With_Memory_Starts({"XLSX read vs readxl", rows, our_s, Median(theirs), 0.25,
                                            Median(ours_mb), Median(theirs_mb), 0, Median(warm)},
                                           ours, theirs));
        Table_Row memory{"XLSX read peak memory vs readxl",
                         rows,
                         Median(ours_mb),
                         Median(theirs_mb),
                         0.15,
                         Median(ours_mb),
                         Median(theirs_mb)};
        memory.unit = "MB";
        Print_Table_Row(With_Memory_Starts(memory, ours_mb, theirs_mb));
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
}

BENCHMARK(Xlsx_Against_Readxl)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

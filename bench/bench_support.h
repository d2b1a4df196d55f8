#pragma once

// What the format benchmarks share: timing, medians of alternating rounds, peak memory, a
// spreadsheet shell that prints messages instead of showing them, the fresh processes the timed
// reads and writes run in, and the rows of the table bench/run_format_benchmarks.sh ends with.

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline double Seconds_Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A line of /proc/self/status in MB ("VmHWM", "VmRSS"); 0 when it cannot be read.
inline double Status_Mb(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double kb = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
        {
            kb = std::atof(line + length + 1);
            break;
        }
    std::fclose(status);
    return kb / 1024.0;
}

// The process's peak resident set so far, in MB: VmHWM, which starts again at exec (the
// rusage maximum keeps the parent's across fork and exec).
inline double Peak_Resident_Mb()
{
    return Status_Mb("VmHWM");
}

// Starts the peak resident set again from the present one (Linux 4.0 on: "5" to clear_refs), so
// that the peak of the operation that follows is its own; the present resident set in MB.
inline double Restart_Peak_Resident()
{
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", refs);
        std::fclose(refs);
    }
    return Status_Mb("VmRSS");
}

// R code that sets `peak_mb` to the R process's peak resident set (MB), as Peak_Resident_Mb.
inline constexpr const char* R_PEAK_MB = "peak_mb <- as.numeric(gsub('[^0-9]', '', grep('^VmHWM', "
                                         "readLines('/proc/self/status'), value = TRUE))) / 1024\n";

// Prints every message to stderr and gives every question the same answer.
class Printing_Shell : public Spreadsheet_Shell
{
public:
    explicit Printing_Shell(int answer = ANSWER_CANCEL) : m_answer(answer) {}
    void ShowMessage(const char* text, int, Native_Window) override { std::fprintf(stderr, "%s\n", text); }
    int AskQuestion(const char*, int, int, Native_Window) override { return m_answer; }

private:
    int m_answer;
};

// A new private folder for a benchmark's files, /tmp/mirelta-bench-<name>-XXXXXX; empty when it
// cannot be made.
inline std::filesystem::path Make_Bench_Folder(const char* name)
{
    std::string pattern = std::string("/tmp/mirelta-bench-") + name + "-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

// The spreadsheet as the format benchmarks run it: the program's memory policy, messages
// printed by `shell`, the default options, no windows.
inline void Start_Spreadsheet_Bench(Printing_Shell& shell)
{
    platform::MemKeepFreedBlocks();
    Set_Spreadsheet_Shell(&shell);
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Windowless_Build(1);
}

// Holds this process (and what it starts from now on) to `core`, so that our side and a
// single-threaded peer get the same one.
inline void Pin_To_Core(int core)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    (void)::sched_setaffinity(0, sizeof one, &one);
}

// The memory a timed child starts with; every side of a round meets the same.
//  FRESH        nothing done before it: what a user meets who opens a file in a program just
//               started, the memory of what exited before it freed a moment ago. The verdict.
//  AFTER_IDLE   15 s of idle first. A virtual machine's host takes back the memory its guest has
//               left free for a few seconds (free page reporting), and the first touch of such a
//               page then costs the host's fault too (about 1.1 ms a MB here): what a user meets
//               who opens a file after a pause.
//  PRE_TOUCHED  up to 8 GB touched and freed first (Pre_Touch_Memory), so that no side pays the
//               host: each still pays the kernel's fault and clearing of every page it takes. An
//               extra figure, never the verdict: only a side that takes many fresh pages gains.
enum class Memory_Start
{
    FRESH,
    AFTER_IDLE,
    PRE_TOUCHED
};
inline constexpr int MEMORY_STARTS = 3;

inline Memory_Start& Current_Memory_Start()
{
    static Memory_Start start = Memory_Start::FRESH;
    return start;
}

// A count of rounds from the environment variable `name` (the script passes its own), or
// `default_count` when it is not set; at least `least`.
inline int Rounds_From_Environment(const char* name, int default_count, int least)
{
    const char* text = std::getenv(name);
    const int count = text && *text ? std::atoi(text) : default_count;
    return std::max(count, least);
}

// The rounds of a comparison, in order: BENCH_FRESH_ROUNDS fresh (5, at least 5: the verdict),
// BENCH_IDLE_ROUNDS after an idle (3) and BENCH_PRE_TOUCHED_ROUNDS pre-touched (1; 0 leaves the
// column out).
inline const std::vector<Memory_Start>& Round_Schedule()
{
    static const std::vector<Memory_Start> schedule = []
    {
        std::vector<Memory_Start> rounds(
            static_cast<std::size_t>(Rounds_From_Environment("BENCH_FRESH_ROUNDS", 5, 5)),
            Memory_Start::FRESH);
        rounds.insert(rounds.end(),
                      static_cast<std::size_t>(Rounds_From_Environment("BENCH_IDLE_ROUNDS", 3, 0)),
                      Memory_Start::AFTER_IDLE);
        rounds.insert(rounds.end(),
                      static_cast<std::size_t>(Rounds_From_Environment("BENCH_PRE_TOUCHED_ROUNDS", 1, 0)),
                      Memory_Start::PRE_TOUCHED);
        return rounds;
    }();
    return schedule;
}

inline int Round_Count()
{
    return static_cast<int>(Round_Schedule().size());
}

// Starts round `round` of Round_Schedule: the children timed from now on start as it says.
inline void Begin_Round(int round)
{
    Current_Memory_Start() = Round_Schedule()[static_cast<std::size_t>(round)];
}

// After the rounds: children start with nothing done before them again.
inline void End_Rounds()
{
    Current_Memory_Start() = Memory_Start::FRESH;
}

// Whether the current round is one of the fresh ones: the figures that only explain (a warm
// read, a part of the work alone) are taken in those alone, which keeps the long runs short.
inline bool In_Fresh_Round()
{
    return Current_Memory_Start() == Memory_Start::FRESH;
}

// Touches and frees up to 8 GB (at most half of what the machine has free), in huge pages where
// the kernel gives them.
inline void Pre_Touch_Memory()
{
    // Enough for the largest side (readxl takes 7.1 GB at a million rows).
    constexpr std::size_t WANTED = std::size_t{8} << 30;
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    std::size_t bytes = WANTED;
    if (pages > 0 && page_size > 0)
        bytes = std::min(bytes, static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size) / 2);
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return;
    (void)::madvise(memory, bytes, MADV_HUGEPAGE);
    auto* bytes_of = static_cast<volatile char*>(memory);
    for (std::size_t at = 0; at < bytes; at += 4096)
        bytes_of[at] = 1;
    ::munmap(memory, bytes);
}

inline constexpr unsigned IDLE_SECONDS = 15;

// Called just before a timed child starts (or a timed step of this process where the memory
// plays a part): readies the memory as the current round says.
inline void Ready_Child_Memory()
{
    switch (Current_Memory_Start())
    {
    case Memory_Start::FRESH:
        break;
    case Memory_Start::AFTER_IDLE:
        ::sleep(IDLE_SECONDS);
        break;
    case Memory_Start::PRE_TOUCHED:
        Pre_Touch_Memory();
        break;
    }
}

// The figures of one side, kept apart by the memory each round started with (the current one at
// each push_back). Median gives the fresh rounds' median, the verdict.
class Timings
{
public:
    void push_back(double value) { m_values[Index(Current_Memory_Start())].push_back(value); }
    std::size_t size() const
    {
        std::size_t count = 0;
        for (const std::vector<double>& values : m_values)
            count += values.size();
        return count;
    }
    bool empty() const { return size() == 0; }
    // 0 when no round started so.
    double Median_Of(Memory_Start start) const
    {
        const std::vector<double>& values = m_values[Index(start)];
        return values.empty() ? 0 : Median(values);
    }
    const std::vector<double>& Values(Memory_Start start) const { return m_values[Index(start)]; }

private:
    static std::size_t Index(Memory_Start start) { return static_cast<std::size_t>(start); }
    std::vector<double> m_values[MEMORY_STARTS];
};

inline double Median(const Timings& timings)
{
    return timings.Median_Of(Memory_Start::FRESH);
}

// What a program run by Run_Process printed on its standard output and whether it exited 0.
struct Process_Result
{
    bool ok = false;
    std::string output;
};

// Runs `argv` (no shell) with the memory the round says (Ready_Child_Memory) and waits for it;
// its standard error goes to ours. `core` >= 0 pins the program to that one core, so that our side
// and a single-threaded peer get the same one.
inline Process_Result Run_Process(const std::vector<std::string>& argv, int core = -1)
{
    Process_Result result;
    int pipe_ends[2];
    if (argv.empty() || ::pipe(pipe_ends) != 0)
        return result;
    Ready_Child_Memory();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return result;
    }
    if (child == 0)
    {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        if (core >= 0)
        {
            Pin_To_Core(core);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) == child)
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// The core a round pins both sides to: the one this process runs on now.
inline int Round_Core()
{
    const int core = ::sched_getcpu();
    return core < 0 ? 0 : core;
}

// Runs an R script (in `folder`, as peer.R) with Rscript; see Run_Process.
inline Process_Result Run_R_Script(const std::filesystem::path& folder, const std::string& script,
                                   int core = -1)
{
    const std::filesystem::path file = folder / "peer.R";
    if (std::FILE* out = std::fopen(file.c_str(), "w"))
    {
        std::fputs(script.c_str(), out);
        std::fclose(out);
    }
    return Run_Process({"/usr/bin/Rscript", "--vanilla", file.string()}, core);
}

// One read or write of ours in a fresh process (bench/format_once.cpp): what a user meets when
// the program has just started.
struct Fresh_Result
{
    bool ok = false;
    double seconds = 0;
    double peak_mb = 0;
    double before_mb = 0; // resident just before the timed operation: a write's source sheet
    int rows = 0;
    int columns = 0;
};

inline Fresh_Result Parse_Fresh(const Process_Result& run)
{
    Fresh_Result result;
    result.ok =
        run.ok &&
        std::sscanf(run.output.c_str(), "seconds=%lf peak_mb=%lf before_mb=%lf rows=%d columns=%d",
                    &result.seconds, &result.peak_mb, &result.before_mb, &result.rows, &result.columns) == 5;
    return result;
}

inline std::string Format_Once_Program()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / "mirelta_format_once").string();
}

// Reads `file` in a fresh process, pinned to `core` when it is >= 0.
inline Fresh_Result Fresh_Read(const std::filesystem::path& file, int core)
{
    return Parse_Fresh(Run_Process({Format_Once_Program(), "read", file.string()}, core));
}

// Reads `source` (not timed) and writes `out` in a fresh process, pinned to `core` when >= 0.
inline Fresh_Result Fresh_Write(const std::filesystem::path& out, const std::filesystem::path& source,
                                int core)
{
    return Parse_Fresh(Run_Process({Format_Once_Program(), "write", out.string(), source.string()}, core));
}

// One row of the table that bench/run_format_benchmarks.sh ends with, printed as a line that
// starts with "TABLE|". Times in seconds, memory in MB; the ratio is ours / the peer's, "met"
// when it is at most the target (Verdict). `ours` and `peer` are the fresh rounds' figures, the verdict;
// the idle and pre-touched ones stand beside them (0: not measured). `ours_threads` is our
// figure on every core (0: not measured), `warm` the same operation in a process that has built
// or read the data before (0: none).
struct Table_Row
{
    std::string job;
    long rows = 0;
    double ours = 0;
    double peer = 0;
    double target = 0;
    double our_peak_mb = 0;
    double peer_peak_mb = 0;
    double ours_threads = 0;
    double warm = 0;
    const char* unit = "s";
    double idle_ours = 0;
    double idle_peer = 0;
    double touched_ours = 0;
    double touched_peer = 0;
};

// `row` with its figures taken from the rounds of both sides: ours and the peer's from the fresh
// rounds, and beside them those after the idle and pre-touched.
inline Table_Row With_Memory_Starts(Table_Row row, const Timings& ours, const Timings& peer)
{
    row.ours = ours.Median_Of(Memory_Start::FRESH);
    row.peer = peer.Median_Of(Memory_Start::FRESH);
    row.idle_ours = ours.Median_Of(Memory_Start::AFTER_IDLE);
    row.idle_peer = peer.Median_Of(Memory_Start::AFTER_IDLE);
    row.touched_ours = ours.Median_Of(Memory_Start::PRE_TOUCHED);
    row.touched_peer = peer.Median_Of(Memory_Start::PRE_TOUCHED);
    return row;
}

// "met" when the ratio as the table prints it, to two decimals, is at most the target: a side
// that takes 1.003 times the other's time is at that side's speed.
inline const char* Verdict(double ratio, double target)
{
    return std::lround(ratio * 100) <= std::lround(target * 100) ? "met" : "missed";
}

// Columns: job, rows, ours, peer, ratio, target, result (all fresh), ours, peer, ratio and result
// after the idle, the pre-touched ratio, both peaks (fresh), ours on every core, warm.
inline void Print_Table_Row(const Table_Row& row)
{
    const auto ratio = [](double ours, double peer) { return ours / std::max(1e-9, peer); };
    const double fresh = ratio(row.ours, row.peer);
    std::printf("TABLE|%s|%ld|%.3f %s|%.3f %s|%.2f|%.2f|%s|", row.job.c_str(), row.rows, row.ours, row.unit,
                row.peer, row.unit, fresh, row.target, Verdict(fresh, row.target));
    if (row.idle_ours > 0 && row.idle_peer > 0)
    {
        const double idle = ratio(row.idle_ours, row.idle_peer);
        std::printf("%.3f %s|%.3f %s|%.2f|%s|", row.idle_ours, row.unit, row.idle_peer, row.unit, idle,
                    Verdict(idle, row.target));
    }
    else
        std::printf("-|-|-|-|");
    if (row.touched_ours > 0 && row.touched_peer > 0)
        std::printf("%.2f|", ratio(row.touched_ours, row.touched_peer));
    else
        std::printf("-|");
    std::printf("%.0f|%.0f|", row.our_peak_mb, row.peer_peak_mb);
    if (row.ours_threads > 0)
        std::printf("%.3f %s|", row.ours_threads, row.unit);
    else
        std::printf("-|");
    if (row.warm > 0)
        std::printf("%.3f %s\n", row.warm, row.unit);
    else
        std::printf("-\n");
    std::fflush(stdout);
}

#pragma once

// What the format benchmarks share: timing, medians of alternating rounds, peak memory, and a
// spreadsheet shell that prints messages instead of showing them.

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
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

// The process's peak resident set so far, in MB.
inline double Peak_Resident_Mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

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

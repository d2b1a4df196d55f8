// The restart that puts the C library's heap in huge pages: it happens once, keeps the program's
// arguments, respects a user's own setting and leaves the environment as the program was given
// it. The child is the small program huge_page_heap_child.cpp, started with an environment of
// the test's making.

#include "platform/hierarchical_memory.h"
#include "tests/platform/forked_child.h"
#include "tests/case_names.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const char* const kChild = HUGE_PAGE_HEAP_CHILD;

struct Child_Report
{
    int exit_code = -1;
    std::map<std::string, std::string> facts;
    std::vector<std::string> arguments;
};

// Runs the child with exactly `environment` (NAME=value entries) and the arguments given.
Child_Report Run_Child(const std::vector<std::string>& environment, const std::vector<std::string>& arguments)
{
    char pattern[] = "/tmp/mirelta-huge-heap-XXXXXX";
    const int output = ::mkstemp(pattern);
    Child_Report report;
    if (output < 0)
        return report;
    const pid_t pid = test_support::ForkChild([&] {
        ::dup2(output, STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(kChild)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        ::execve(kChild, argv.data(), envp.data());
        return 127;
    });
    report.exit_code = test_support::WaitForChild(pid);
    ::close(output);
    std::ifstream in(pattern);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (name == "argument")
            report.arguments.push_back(value);
        else
            report.facts[name] = value;
    }
    std::remove(pattern);
    return report;
}

using case_names::operator<<;

struct Restart_Case
{
    const char* name;
    std::vector<std::string> environment;
    bool restarts;         // where the kernel offers huge pages
    bool huge_heap;        // the heap takes huge pages, where the kernel offers them
    const char* tunables;  // GLIBC_TUNABLES in the running program, "<none>" when unset
};

// Whether the kernel gives huge pages only to memory that asks for them ("madvise"): then a heap
// that does not ask keeps small pages. Under "always" it gets them unasked.
bool Huge_Pages_Only_When_Asked()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(setting, text);
    return text.find("[madvise]") != std::string::npos;
}

class Huge_Page_Heap : public ::testing::TestWithParam<Restart_Case>
{
};

TEST_P(Huge_Page_Heap, RestartsOnceAndLeavesTheEnvironmentAsGiven)
{
    const Restart_Case& c = GetParam();
    const std::vector<std::string> arguments{"two words", "", "-project=/a b/\"q\".xml"};
    const Child_Report report = Run_Child(c.environment, arguments);
    ASSERT_EQ(report.exit_code, 0);
    const bool offered = platform::MemHugePagesOffered();
    EXPECT_EQ(report.facts.at("restarted"), c.restarts && offered ? "1" : "0");
    EXPECT_EQ(report.facts.at("tunables"), c.tunables) << "the programs it starts get the caller's environment";
    EXPECT_EQ(report.facts.at("left"), "0");
    EXPECT_EQ(report.arguments, arguments) << "the restarted program has the same arguments";
    const long huge_kb = std::stol(report.facts.at("huge_kb"));
    if (c.huge_heap && offered)
    {
        EXPECT_GE(huge_kb, 2048) << "the heap takes huge pages";
    }
    else if (!offered || Huge_Pages_Only_When_Asked())
    {
        EXPECT_EQ(huge_kb, 0) << "without the tunable the heap keeps small pages";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Huge_Page_Heap,
    ::testing::Values(Restart_Case{"no_tunables", {"PATH=/usr/bin:/bin"}, true, true, "<none>"},
                      Restart_Case{"other_tunables",
                                   {"GLIBC_TUNABLES=glibc.malloc.arena_max=2", "LANG=C"},
                                   true,
                                   true,
                                   "glibc.malloc.arena_max=2"},
                      Restart_Case{"empty_tunables", {"GLIBC_TUNABLES="}, true, true, ""},
                      // A user's own choice of the setting, either way, is not overridden.
                      Restart_Case{"users_own_off", {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}, false, false,
                                   "glibc.malloc.hugetlb=0"},
                      Restart_Case{"users_own_on", {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}, false, true,
                                   "glibc.malloc.hugetlb=1"}),
    [](const ::testing::TestParamInfo<Restart_Case>& restart) { return std::string(restart.param.name); });

} // namespace

#include "platform/special_folders.h"
#include "platform/temp_files.h"
#include "tests/platform/file_test_support.h"
#include "tests/platform/scratch_environment.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using test_support::EndedProcessId;
using test_support::FileNamesIn;
using test_support::MakeFileWrittenAt;
using test_support::WriteFile;

TEST(TempFiles, NamesAreNewPrivateFilesInThePrivateTempFolder)
{
    test_support::IsolatedUserFolders folders;
    std::set<std::string> paths;
    for (int count = 0; count < 200; ++count)
    {
        std::string path;
        const platform::FileResult result = platform::CreateTempFile("qx", ".tmp", path);
        ASSERT_TRUE(result.Succeeded()) << result.errorText;
        EXPECT_TRUE(paths.insert(path).second) << "name handed out twice: " << path;
    }
    const std::string& first = *paths.begin();
    EXPECT_EQ(fs::path(first).parent_path().string(), platform::PrivateTempFolder());
    EXPECT_EQ(first.rfind(folders.scratch().path(), 0), 0u) << first;
    EXPECT_EQ(fs::path(first).filename().string().rfind("qx" + std::to_string(::getpid()) + "-", 0), 0u);
    EXPECT_EQ(fs::path(first).extension(), ".tmp");
    struct stat info;
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(FileNamesIn(platform::PrivateTempFolder()).size(), 200u);
}

TEST(TempFiles, NamePartsWithASeparatorAreRefused)
{
    test_support::IsolatedUserFolders folders;
    std::string path = "untouched";
    const platform::FileResult result = platform::CreateTempFile("../x", "", path);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.errorNumber, EINVAL);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(platform::CreateTempFile("x", "/y", path).Succeeded());
    // A prefix ending in a digit would run into the process id that the name carries.
    EXPECT_EQ(platform::CreateTempFile("Q71", ".tmp", path).errorNumber, EINVAL);
}

// Temporary files of processes that ended go at start; those of live processes stay, and so
// does every file whose name is no temporary file name of the program.
TEST(TempFiles, TheSweepAtStartRemovesOnlyTheFilesOfEndedProcesses)
{
    test_support::IsolatedUserFolders folders;
    const std::string folder = platform::PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string ended = std::to_string(EndedProcessId());
    std::string live;
    ASSERT_TRUE(platform::CreateTempFile("Q71D", ".QWB", live).Succeeded());
    struct Case
    {
        std::string name;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"Q71D" + ended + "-3-0123abcd.QWB", false},
        {"fuzz-csv-" + ended + "-12-ffffffff.csv", false},
        {"Q71D" + ended + "-3-0123abcd", false},    // no extension
        {"Q71C1a.TMP", true},                       // the engine's names carry no process
        {"Q71D" + ended + "-3-0123abc.QWB", true},  // seven digits of random
        {"Q71D" + ended + "-x-0123abcd.QWB", true}, // no counter
        {"Q71D1-3-0123abcd.QWB", true},             // process 1 lives and is older
    };
    for (const Case& c : cases)
        WriteFile(folder + "/" + c.name, "x");
    // A live process id (1, started at boot) that was the id of a process that wrote the file
    // before it started.
    const std::string reused = "Q71D1-1-00000000.QSH";
    MakeFileWrittenAt(folder + "/" + reused, 946684800); // 2000-01-01

    EXPECT_EQ(platform::SweepStaleTempFiles(), 4);
    const std::set<std::string> names = FileNamesIn(folder);
    for (const Case& c : cases)
        EXPECT_EQ(names.count(c.name), c.stays ? 1u : 0u) << c.name;
    EXPECT_EQ(names.count(fs::path(live).filename().string()), 1u) << "this process's own file stays";
    EXPECT_EQ(names.count(reused), 0u) << "a file older than the process that now has its id";
}

} // namespace

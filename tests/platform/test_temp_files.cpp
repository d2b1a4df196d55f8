#include "platform/special_folders.h"
#include "platform/temp_files.h"
#include "tests/platform/forked_child.h"
#include "tests/platform/scratch_environment.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> FileNamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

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
}

TEST(SafeSave, CreatesOrReplacesTheTargetAndLeavesNoScratchFile)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / "book.qwb";

    ASSERT_TRUE(platform::SaveFileReplacing(target, "first").Succeeded());
    EXPECT_EQ(ReadFile(target), "first");

    ::chmod(target.c_str(), 0640);
    const std::string binary("a\0b\r\n\xff", 6);
    const platform::FileResult result = platform::SaveFileReplacing(target, binary);
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    EXPECT_EQ(ReadFile(target), binary);
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the permissions of the replaced file carry over";

    EXPECT_TRUE(platform::SaveFileReplacing(target, "").Succeeded());
    EXPECT_EQ(ReadFile(target), "");
    EXPECT_EQ(FileNamesIn(scratch.path()), std::set<std::string>{"book.qwb"});
}

TEST(SafeSave, LongTargetNameStillGetsAScratchFileName)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / std::string(250, 'n');
    const platform::FileResult result = platform::SaveFileReplacing(target, "data");
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    EXPECT_EQ(ReadFile(target), "data");
}

TEST(SafeSave, FailureLeavesTheTargetAsItWasAndReportsTheError)
{
    test_support::ScratchFolder scratch;
    fs::create_directory(scratch / "folder");
    WriteFile(scratch / "folder/keep", "kept");

    const platform::FileResult overFolder = platform::SaveFileReplacing(scratch / "folder", "data");
    EXPECT_FALSE(overFolder.Succeeded());
    EXPECT_EQ(overFolder.errorNumber, EISDIR);
    EXPECT_NE(overFolder.errorText.find(scratch / "folder"), std::string::npos) << overFolder.errorText;
    EXPECT_EQ(ReadFile(scratch / "folder/keep"), "kept");

    const platform::FileResult noFolder = platform::SaveFileReplacing(scratch / "missing/file", "data");
    EXPECT_EQ(noFolder.errorNumber, ENOENT);
    EXPECT_FALSE(noFolder.errorText.empty());

    EXPECT_EQ(platform::SaveFileReplacing("", "data").errorNumber, EINVAL);
    EXPECT_EQ(FileNamesIn(scratch.path()), std::set<std::string>{"folder"});
}

TEST(SafeSave, WriteFailureMidwayLeavesTheTargetByteIdentical)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / "sheet.qsh";
    const std::string old = "old contents\r\n";
    WriteFile(target, old);

    // A file size limit makes the write fail after a few bytes, as a full disk would.
    const pid_t child = test_support::ForkChild(
        [&]
        {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8, 8};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 98;
            return platform::SaveFileReplacing(target, std::string(1000, 'x')).errorNumber;
        });
    EXPECT_EQ(test_support::WaitForChild(child), EFBIG);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(FileNamesIn(scratch.path()), std::set<std::string>{"sheet.qsh"});
}

} // namespace

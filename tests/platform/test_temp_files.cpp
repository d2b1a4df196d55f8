#include "platform/special_folders.h"
#include "platform/temp_files.h"
#include "tests/platform/forked_child.h"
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
    // A prefix ending in a digit would run into the process id that the name carries.
    EXPECT_EQ(platform::CreateTempFile("Q71", ".tmp", path).errorNumber, EINVAL);
}

// The process id of a process that has ended (and was waited for).
pid_t EndedProcessId()
{
    const pid_t child = test_support::ForkChild([] { return 0; });
    test_support::WaitForChild(child);
    return child;
}

void MakeFileWrittenAt(const std::string& path, std::time_t when)
{
    WriteFile(path, "left over");
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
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

// A save that died left its scratch file: the next save of the same target removes it, and
// leaves the scratch files of saves still running and every other file alone.
TEST(SafeSave, TheNextSaveRemovesTheScratchFilesOfEndedSaves)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / "book.qwb";
    const std::string ended = std::to_string(EndedProcessId());
    const std::string self = std::to_string(::getpid());
    struct Case
    {
        std::string name;
        bool stays;
    };
    const std::vector<Case> cases = {
        {".book.qwb." + ended + "-1-0123abcd.tmp", false},
        {".book.qwb." + ended + "-77-ffffffff.tmp", false},
        {".book.qwb." + self + "-9-0123abcd.tmp", true}, // a save of this process under way
        {".book.qwb.1-1-0123abcd.tmp", true},            // process 1 lives
        {".book.qwb.notes.tmp", true},                   // not a scratch name
        {".book.qwb." + ended + "-1-0123abcd.tmp.keep", true},
        {".other.qwb." + ended + "-1-0123abcd.tmp", true}, // another target's
        {"book.qwb." + ended + "-1-0123abcd.tmp", true},   // not hidden: the user's own file
    };
    for (const Case& c : cases)
        WriteFile(scratch / c.name, "x");
    const std::string reused = ".book.qwb.1-2-00000000.tmp";
    MakeFileWrittenAt(scratch / reused, 946684800); // 2000-01-01, before process 1 started

    ASSERT_TRUE(platform::SaveFileReplacing(target, "new").Succeeded());
    EXPECT_EQ(ReadFile(target), "new");
    const std::set<std::string> names = FileNamesIn(scratch.path());
    for (const Case& c : cases)
        EXPECT_EQ(names.count(c.name), c.stays ? 1u : 0u) << c.name;
    EXPECT_EQ(names.count(reused), 0u) << "written before the process that now has its id started";
    EXPECT_EQ(names.size(), 1 + 6u);
}

// Through a symbolic link (a chain of them, relative and absolute) the file the links lead to is
// replaced: the links stay links and the scratch file goes beside the real file.
TEST(SafeSave, ThroughASymbolicLinkTheFileItLeadsToIsReplaced)
{
    test_support::ScratchFolder scratch;
    fs::create_directory(scratch / "data");
    const std::string real = scratch / "data/real.xml";
    WriteFile(real, "old");
    fs::create_symlink("data/real.xml", scratch / "relative.xml");
    fs::create_symlink(scratch / "relative.xml", scratch / "absolute.xml");

    for (const char* link : {"relative.xml", "absolute.xml"})
    {
        const std::string bytes = std::string("saved through ") + link;
        const platform::FileResult result = platform::SaveFileReplacing(scratch / link, bytes);
        ASSERT_TRUE(result.Succeeded()) << result.errorText;
        EXPECT_EQ(ReadFile(real), bytes);
        EXPECT_TRUE(fs::is_symlink(scratch / "relative.xml"));
        EXPECT_TRUE(fs::is_symlink(scratch / "absolute.xml"));
    }
    EXPECT_EQ(FileNamesIn(scratch / "data"), std::set<std::string>{"real.xml"});
    EXPECT_EQ(platform::ResolveSaveTarget(scratch / "absolute.xml"), scratch / "data/real.xml");

    // A link whose file does not exist yet creates it; a loop of links is saved over itself.
    fs::create_symlink("data/new.xml", scratch / "dangling.xml");
    ASSERT_TRUE(platform::SaveFileReplacing(scratch / "dangling.xml", "first").Succeeded());
    EXPECT_EQ(ReadFile(scratch / "data/new.xml"), "first");
    fs::create_symlink("loop-b", scratch / "loop-a");
    fs::create_symlink("loop-a", scratch / "loop-b");
    EXPECT_EQ(platform::ResolveSaveTarget(scratch / "loop-a"), scratch / "loop-a");
}

// The replaced file keeps its owner, group and mode. As root any owner can be kept; another
// user keeps a group of their own.
TEST(SafeSave, AReplacedFileKeepsItsOwnerGroupAndMode)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / "kept.qwb";
    WriteFile(target, "old");
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (::geteuid() == 0)
    {
        owner = 65534;
        group = 65534;
    }
    else
    {
        gid_t groups[64];
        const int count = ::getgroups(64, groups);
        for (int i = 0; i < count; ++i)
            if (groups[i] != group)
            {
                group = groups[i];
                break;
            }
    }
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(platform::SaveFileReplacing(target, "new").Succeeded());
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadFile(target), "new");
}

// A target that the user may not write is refused before anything is written; a missing one
// may be made.
TEST(SafeSave, OnlyAWritableOrMissingFileMayBeReplaced)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / "ro.xml";
    WriteFile(target, "old");
    EXPECT_EQ(platform::SaveTargetWritable(target), 1);
    ::chmod(target.c_str(), 0444);
    EXPECT_EQ(platform::SaveTargetWritable(target), 0) << "no write bit, even for root";
    EXPECT_EQ(platform::SaveTargetWritable(scratch / "missing.xml"), 1);
    EXPECT_EQ(platform::SaveTargetWritable(scratch.path()), 0) << "a folder";
}

// The reason a refusal gives, for the message that names the file.
TEST(SafeSave, ARefusalSaysWhy)
{
    test_support::ScratchFolder scratch;
    const std::string writable = scratch / "rw.xml";
    const std::string readOnly = scratch / "ro.xml";
    const std::string pipe = scratch / "pipe";
    WriteFile(writable, "old");
    WriteFile(readOnly, "old");
    ::chmod(readOnly.c_str(), 0444);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {writable, ""},
        {scratch / "missing.xml", ""},
        {readOnly, "the file has no write permission"},
        {scratch.path(), "it is a folder"},
        {pipe, "it is not a regular file"},
        {writable + "/under.xml", "Not a directory"},
    };
    for (const auto& [path, reason] : cases)
    {
        std::string said = "stale";
        EXPECT_EQ(platform::SaveTargetWritable(path, &said), reason.empty() ? 1 : 0) << path;
        EXPECT_EQ(said, reason) << path;
    }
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
    EXPECT_EQ(overFolder.errorText.find(".tmp"), std::string::npos)
        << "names the user's file, not the scratch file";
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

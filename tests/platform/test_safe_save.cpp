/*
 * Checks saves that write a new file beside the target and rename it into place, so that a failure
 * leaves the old contents alone. The first tests hand complete bytes to SaveFileReplacing;
 * SafeSaveSteps drives the separate steps for writers that stream. Those go in order:
 * CheckFileWritable, MakeSaveTempName, the writer, then FinishSafeSave, which either puts the
 * temporary file in place or deals with what is left. Messages go to a callback that the tests
 * record, and errno carries the reason for a failure from step to step, so both are checked.
 */
#include "platform/safe_save.h"
#include "tests/platform/file_test_support.h"
#include "tests/platform/scratch_environment.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using test_support::EndedProcessId;
using test_support::FileNamesIn;
using test_support::MakeFileWrittenAt;
using test_support::ReadFile;
using test_support::WriteFile;

TEST(SafeSave, CreatesOrReplacesTheTargetAndLeavesNoScratchFile)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / "book.qwb";

    ASSERT_TRUE(platform::SaveFileReplacing(target, "first").Succeeded());
    EXPECT_EQ(ReadFile(target), "first");

    ::chmod(target.c_str(), 0640);
    // The explicit length 6 keeps the bytes after the zero. The line ends and the byte FF would
    // reveal any text conversion on the way.
    const std::string binary("a\0b\r\n\xff", 6);
    const platform::FileResult result = platform::SaveFileReplacing(target, binary);
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    EXPECT_EQ(ReadFile(target), binary);
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The target is replaced by a newly created file, so its mode survives only if the save copies
    // it over.
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the permissions of the replaced file carry over";

    // Empty contents are a valid save and leave a file of length zero, not an error or the old
    // bytes.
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
    // A scratch name is a dot, the target's name, a dot, the process id, a number, eight
    // hexadecimal digits and ".tmp". The id decides: the file goes when that process has ended. A
    // name that differs in any part, even by a suffix, must stay.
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
    // Process 1 is alive, so the id alone would keep this file. Its age shows that an earlier
    // process with the same id wrote it.
    const std::string reused = ".book.qwb.1-2-00000000.tmp";
    MakeFileWrittenAt(scratch / reused, 946684800); // 2000-01-01, before process 1 started

    ASSERT_TRUE(platform::SaveFileReplacing(target, "new").Succeeded());
    EXPECT_EQ(ReadFile(target), "new");
    const std::set<std::string> names = FileNamesIn(scratch.path());
    for (const Case& c : cases)
        EXPECT_EQ(names.count(c.name), c.stays ? 1u : 0u) << c.name;
    EXPECT_EQ(names.count(reused), 0u) << "written before the process that now has its id started";
    // The new target plus the six cases that stay; the two files of ended saves and the reused id
    // are gone.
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
    // A relative link counts from the folder that holds it, not from the current folder. The
    // second link leads to this one, which makes a chain of two.
    fs::create_symlink("data/real.xml", scratch / "relative.xml");
    fs::create_symlink(scratch / "relative.xml", scratch / "absolute.xml");

    for (const char* link : {"relative.xml", "absolute.xml"})
    {
        // Different bytes for each link, so the second round cannot pass on what the first one
        // saved.
        const std::string bytes = std::string("saved through ") + link;
        const platform::FileResult result = platform::SaveFileReplacing(scratch / link, bytes);
        ASSERT_TRUE(result.Succeeded()) << result.errorText;
        EXPECT_EQ(ReadFile(real), bytes);
        // Renaming onto the link's own name would turn it into a regular file and leave the real
        // one old.
        EXPECT_TRUE(fs::is_symlink(scratch / "relative.xml"));
        EXPECT_TRUE(fs::is_symlink(scratch / "absolute.xml"));
    }
    EXPECT_EQ(FileNamesIn(scratch / "data"), std::set<std::string>{"real.xml"});
    // The whole chain is followed: absolute.xml to relative.xml to data/real.xml.
    EXPECT_EQ(platform::ResolveSaveTarget(scratch / "absolute.xml"), scratch / "data/real.xml");

    // A link whose file does not exist yet creates it; a loop of links is saved over itself.
    fs::create_symlink("data/new.xml", scratch / "dangling.xml");
    ASSERT_TRUE(platform::SaveFileReplacing(scratch / "dangling.xml", "first").Succeeded());
    EXPECT_EQ(ReadFile(scratch / "data/new.xml"), "first");
    fs::create_symlink("loop-b", scratch / "loop-a");
    fs::create_symlink("loop-a", scratch / "loop-b");
    // Following the loop would not end, so the path comes back as it was given.
    EXPECT_EQ(platform::ResolveSaveTarget(scratch / "loop-a"), scratch / "loop-a");
}

// The replaced file keeps its owner, group and mode. As root any owner can be kept; another
// user keeps a group of their own.
TEST(SafeSave, AReplacedFileKeepsItsOwnerGroupAndMode)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / "kept.qwb";
    WriteFile(target, "old");
    // The fallback is this user's own ids, to which the file may be set without special rights.
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (::geteuid() == 0)
    {
        // Root may give the file to any id. One other than 0 is needed, since a new file made by
        // root would belong to root anyway and prove nothing.
        owner = 65534;
        group = 65534;
    }
    else
    {
        gid_t groups[64];
        // An ordinary user may pass a file only to a group they belong to, so another one of
        // theirs is sought. If the call fails it returns -1, the loop does not run and the user's
        // own group is used.
        const int count = ::getgroups(64, groups);
        for (int i = 0; i < count; ++i)
            if (groups[i] != group)
            {
                group = groups[i];
                break;
            }
    }
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    // A mode that new files do not normally get: with the common mask 022 a plain new file would
    // have 0644, so 0604 must have been copied.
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
    // An access check made as root would allow writing, so the permission bits themselves have to
    // be examined.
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
    // Opening a pipe for writing can block until a reader comes, so a check that did so would hang
    // here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // An empty reason means that the target may be replaced. The last path treats a regular file
    // as a folder, and there the system's own error text is the reason.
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
        // Filled beforehand so that a permitted target is seen to clear the text rather than leave
        // it alone.
        std::string said = "stale";
        EXPECT_EQ(platform::SaveTargetWritable(path, &said), reason.empty() ? 1 : 0) << path;
        EXPECT_EQ(said, reason) << path;
    }
}

TEST(SafeSave, LongTargetNameStillGetsAScratchFileName)
{
    test_support::ScratchFolder scratch;
    // A name of 250 bytes is within the usual limit of 255, but the two dots, process id, number,
    // hexadecimal digits and ".tmp" would push the scratch name over it. It has to be shortened.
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
    // A file cannot be renamed over a folder, and the error number says so directly.
    EXPECT_EQ(overFolder.errorNumber, EISDIR);
    EXPECT_NE(overFolder.errorText.find(scratch / "folder"), std::string::npos) << overFolder.errorText;
    EXPECT_EQ(overFolder.errorText.find(".tmp"), std::string::npos)
        << "names the user's file, not the scratch file";
    EXPECT_EQ(ReadFile(scratch / "folder/keep"), "kept");

    const platform::FileResult noFolder = platform::SaveFileReplacing(scratch / "missing/file", "data");
    EXPECT_EQ(noFolder.errorNumber, ENOENT);
    EXPECT_FALSE(noFolder.errorText.empty());

    // An empty path is refused as an invalid argument.
    EXPECT_EQ(platform::SaveFileReplacing("", "data").errorNumber, EINVAL);
    // None of the three failed saves left a scratch file behind.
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
            // By default this signal ends the process when the limit is passed. Ignored, it lets
            // the write fail with EFBIG instead, which the save can handle.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit is 8 bytes and the save has 1000, so the write fails partway. It is set in
            // a forked child because it applies to the whole process and would hinder later tests.
            const rlimit limit{8, 8};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 98;
            // The error number travels as the exit code, which holds values up to 255. EFBIG is
            // 27, and 98 marks a limit that could not be set.
            return platform::SaveFileReplacing(target, std::string(1000, 'x')).errorNumber;
        });
    EXPECT_EQ(test_support::WaitForChild(child), EFBIG);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(FileNamesIn(scratch.path()), std::set<std::string>{"sheet.qsh"});
}

// The bytes of a save in memory never replace a file the user may not write.
TEST(SafeSave, AFileThatMayNotBeWrittenIsNotReplaced)
{
    test_support::ScratchFolder scratch;
    const std::string target = scratch / "ro.xml";
    WriteFile(target, "old");
    ::chmod(target.c_str(), 0444);
    fs::create_symlink("ro.xml", scratch / "link.xml");
    for (const std::string& path : {target, scratch / "link.xml"})
    {
        // Renaming needs write permission on the folder, not on the file replaced, so the system
        // would let this through. The refusal has to come from the save's own check.
        const platform::FileResult refused = platform::SaveFileReplacing(path, "new");
        EXPECT_FALSE(refused.Succeeded()) << path;
        // The message names the path the caller gave, so for the link it is the link and not the
        // file behind it.
        EXPECT_EQ(refused.errorText,
                  "Cannot replace the file " + path + ": the file has no write permission");
        EXPECT_EQ(ReadFile(target), "old");
    }
    EXPECT_EQ(FileNamesIn(scratch.path()), (std::set<std::string>{"ro.xml", "link.xml"}));
}

// The steps of a writer that streams into its file, run as the spreadsheet's writers run them;
// the error boxes are recorded.
class SafeSaveSteps : public ::testing::Test
{
protected:
    std::string Target(const char* name = "book.qwb") const { return scratch / name; }
    // Runs the steps as a writer does; `write` stands for the writer. 1 when the target holds
    // the new file.
    int Save(const std::string& target, const std::function<bool(const std::string&)>& write)
    {
        // A refusal has already been shown in the box by the check, so nothing more is reported
        // here.
        if (!platform::CheckFileWritable(target, box))
            return 0;
        std::string temporary;
        if (!platform::MakeSaveTempName(temporary, target))
            return 0;
        const bool written = write(temporary);
        // Taken at once after the writer, before another call can change errno.
        const int savedErrno = errno;
        // ReportFileError returns 0 when it has shown a text and 1 when it knows none. The
        // comparison thus tells FinishSafeSave whether a message is still owed: 28 is shown at
        // once and passes false, while 13 passes true and is reported there.
        return platform::FinishSafeSave(temporary, target, written,
                                        platform::ReportFileError(savedErrno, box) == 1, box);
    }

    test_support::ScratchFolder scratch;
    std::vector<std::string> boxes;
    // Bound to this fixture object. GoogleTest builds a new one for each test, so the record of
    // messages starts empty.
    const platform::SaveErrorBox box = [this](const std::string& text) { boxes.push_back(text); };
};

TEST_F(SafeSaveSteps, ASuccessfulSaveReplacesTheTargetAndKeepsItsPermissions)
{
    WriteFile(Target(), "old contents");
    ::chmod(Target().c_str(), 0640);
    EXPECT_EQ(Save(Target(),
                   [](const std::string& path)
                   {
                       WriteFile(path, "new contents");
                       return true;
                   }),
              1);
    EXPECT_EQ(ReadFile(Target()), "new contents");
    // These three bits are 0640, the mode set before the save; the writer's file was created with
    // a mode of its own.
    EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FileNamesIn(scratch.path()), std::set<std::string>{"book.qwb"}) << "no temporary file is left";
    EXPECT_TRUE(boxes.empty());
    // A successful save leaves errno at 0, so a caller that looks at it finds no failure.
    EXPECT_EQ(errno, 0);
}

// Through a link the steps replace the file it leads to, and the link stays.
TEST_F(SafeSaveSteps, ASaveThroughALinkReplacesTheFileItLeadsTo)
{
    fs::create_directory(scratch / "data");
    WriteFile(scratch / "data/real.qwb", "old");
    fs::create_symlink("data/real.qwb", Target("link.qwb"));
    std::string used;
    EXPECT_EQ(Save(Target("link.qwb"),
                   [&](const std::string& path)
                   {
                       used = path;
                       WriteFile(path, "new");
                       return true;
                   }),
              1);
    // Renaming works only within one file system, and the folder of the link may lie on another
    // than the real file.
    EXPECT_EQ(fs::path(used).parent_path(), scratch / "data")
        << "the temporary file lies beside the real file";
    EXPECT_TRUE(fs::is_symlink(Target("link.qwb")));
    EXPECT_EQ(ReadFile(scratch / "data/real.qwb"), "new");
    EXPECT_EQ(FileNamesIn(scratch / "data"), std::set<std::string>{"real.qwb"});
}

TEST_F(SafeSaveSteps, AFailedWriteLeavesTheTargetByteIdentical)
{
    const std::string old = std::string("line 1\r\nline 2\0tail", 19);
    WriteFile(Target(), old);
    std::string used;
    EXPECT_EQ(Save(Target(),
                   [&](const std::string& path)
                   {
                       used = path;
                       // Leaves real bytes in the temporary file, so that removing a partly
                       // written file is tested and not just an empty one.
                       WriteFile(path, "half");
                       errno = EACCES; // a failure without a text of its own
                       return false;
                   }),
              0);
    EXPECT_NE(used, Target()) << "the writer wrote beside the target";
    EXPECT_EQ(ReadFile(Target()), old);
    EXPECT_FALSE(fs::exists(used)) << "the temporary file is removed";
    // The shared error texts have none for EACCES, so this one message is put together from the
    // target's name and the system's text.
    EXPECT_EQ(boxes, std::vector<std::string>{"Document not saved.\n" + Target() + ": Permission denied."});
}

TEST_F(SafeSaveSteps, AFullDiskIsReportedOnceWithItsOwnText)
{
    WriteFile(Target(), "old");
    // The writer touches nothing, yet an empty temporary file is there already from the naming
    // step and still has to be removed.
    Save(Target(),
         [](const std::string&)
         {
             errno = ENOSPC;
             return false;
         });
    // Comparing the whole list shows that the general "Document not saved" message is not added
    // after the specific one.
    EXPECT_EQ(boxes, std::vector<std::string>{"The disk is full."});
    EXPECT_EQ(ReadFile(Target()), "old");
    EXPECT_EQ(FileNamesIn(scratch.path()), std::set<std::string>{"book.qwb"});
}

TEST_F(SafeSaveSteps, ARefusedRenameKeepsTheTargetAndSaysWhereTheDataAre)
{
    // A folder where the file should go cannot be replaced by a file.
    fs::create_directory(Target());
    std::string temporary;
    // The steps are called directly because Save() begins with the writable check, which refuses a
    // folder and would end before the rename.
    ASSERT_EQ(platform::MakeSaveTempName(temporary, Target()), 1);
    WriteFile(temporary, "data");
    EXPECT_EQ(platform::FinishSafeSave(temporary, Target(), true, true, box), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cannot rename temporary file " + temporary + " to " + Target() +
                            "\nDocument is saved in the temporary file only.");
    // The rename failed after a complete write, so this file holds the only copy of the new data
    // and must be kept for the user.
    EXPECT_EQ(ReadFile(temporary), "data");
    EXPECT_TRUE(fs::is_directory(Target()));
    // The failure has been shown in the box, so errno is cleared and the caller does not report it
    // again.
    EXPECT_EQ(errno, 0);

    // A quiet save tells nobody where the data are, so it keeps no file of them.
    std::string quiet;
    ASSERT_EQ(platform::MakeSaveTempName(quiet, Target()), 1);
    WriteFile(quiet, "data");
    EXPECT_EQ(platform::FinishSafeSave(quiet, Target(), true, true, nullptr), 0);
    EXPECT_EQ(errno, EISDIR) << "for the caller's own message";
    EXPECT_FALSE(fs::exists(quiet));
    // Still the one message of the first attempt; the quiet one added none.
    EXPECT_EQ(boxes.size(), 1u);
}

// The temporary file of a save is a new file beside the file replaced, named so that the next
// save of the target removes it when the save that made it has died.
TEST_F(SafeSaveSteps, TemporaryNamesAreNewFilesBesideTheFileReplaced)
{
    std::string first;
    std::string second;
    ASSERT_EQ(platform::MakeSaveTempName(first, Target("book.qwb")), 1);
    ASSERT_EQ(platform::MakeSaveTempName(second, Target("book.qwb")), 1);
    // Both are requested before either is used, as two saves of the same target at once would do.
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second})
    {
        EXPECT_EQ(fs::path(name).parent_path(), fs::path(scratch.path()));
        // This beginning is what the cleanup of a later save looks for; a different prefix would
        // leave files of ended saves lying about.
        EXPECT_EQ(fs::path(name).filename().string().rfind(".book.qwb.", 0), 0u) << name;
        // Asking for a name already creates the file, so the name is taken before the writer
        // starts.
        EXPECT_TRUE(fs::exists(name));
        EXPECT_EQ(fs::file_size(name), 0u);
    }

    // Filled beforehand to show that a failed request empties the name. The empty name is also how
    // FinishSafeSave recognises that there is nothing to do.
    std::string none = "x";
    // Cleared so that the number seen afterwards must come from this call.
    errno = 0;
    EXPECT_EQ(platform::MakeSaveTempName(none, Target("missing/book.qwb")), 0);
    EXPECT_EQ(none, "");
    EXPECT_EQ(errno, ENOENT) << "the writer says why it wrote nothing";
    EXPECT_EQ(platform::FinishSafeSave(none, Target("missing/book.qwb"), true, true, box), 0);
    EXPECT_TRUE(boxes.empty()) << "a save without a temporary file has nothing to commit";
}

TEST_F(SafeSaveSteps, WritableCheckRefusesReadOnlyAndLockedFiles)
{
    // An empty name and a file that does not exist yet both pass, without a message.
    EXPECT_EQ(platform::CheckFileWritable("", box), 1);
    EXPECT_EQ(platform::CheckFileWritable(Target("new.qwb"), box), 1);

    WriteFile(Target("ro.qwb"), "x");
    ::chmod(Target("ro.qwb").c_str(), 0444);
    // A value other than 0, so that the reset to 0 by the refused check can be seen.
    errno = EINVAL;
    EXPECT_EQ(platform::CheckFileWritable(Target("ro.qwb"), box), 0);
    EXPECT_EQ(errno, 0);
    fs::create_symlink("ro.qwb", Target("ro-link.qwb"));
    EXPECT_EQ(platform::CheckFileWritable(Target("ro-link.qwb"), box), 0);
    EXPECT_EQ(platform::CheckFileWritable(scratch.path(), box), 0);

    WriteFile(Target("held.qwb"), "x");
    // A flock belongs to the opened file and not to the process, so a separate opening inside the
    // check meets this lock even though both are in one process. Read access is enough for an
    // exclusive lock.
    const int fd = ::open(Target("held.qwb").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(platform::CheckFileWritable(Target("held.qwb"), box), 0);
    ::close(fd);
    // Closing the only descriptor released the lock, so the same file now passes.
    EXPECT_EQ(platform::CheckFileWritable(Target("held.qwb"), box), 1);

    // One message for each of the four refusals, in the order of the calls; the checks that passed
    // added none. The link is named as given.
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Document not saved.\nFile is read-only.\n" + Target("ro.qwb") +
                             ": the file has no write permission.",
                         "Document not saved.\nFile is read-only.\n" + Target("ro-link.qwb") +
                             ": the file has no write permission.",
                         "Document not saved.\nFile is read-only.\n" + scratch.path() + ": it is a folder.",
                         "File not saved.\nFile is currently open within another application."}));
    boxes.clear();
    // Without a box the answer stays the same and only the message is dropped.
    EXPECT_EQ(platform::CheckFileWritable(Target("ro.qwb"), nullptr), 0) << "a quiet check";
    EXPECT_TRUE(boxes.empty());
}

TEST(ReportFileError, KnownNumbersShowTheirTextOthersNothing)
{
    // These are the Linux values of ENOENT, EEXIST, EXDEV, EMFILE and ENOSPC.
    const std::vector<std::pair<int, const char*>> known = {{2, "No such file or directory."},
                                                            {17, "File already exists."},
                                                            {18, "Cross-linked file on device."},
                                                            {24, "Too many open files."},
                                                            {28, "The disk is full."}};
    std::vector<std::string> boxes;
    const platform::SaveErrorBox box = [&](const std::string& text) { boxes.push_back(text); };
    for (const auto& [number, text] : known)
    {
        EXPECT_EQ(platform::ReportFileError(number, box), 0) << number;
        // Stops the test here if nothing was shown, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(boxes.empty()) << number;
        EXPECT_EQ(boxes.back(), text) << number;
    }
    boxes.clear();
    // The result 1 hands the reporting back to the caller: EACCES has no text here, and 0 is no
    // error at all.
    EXPECT_EQ(platform::ReportFileError(13, box), 1);
    EXPECT_EQ(platform::ReportFileError(0, box), 1);
    EXPECT_TRUE(boxes.empty());
}

} // namespace

/*
 * Exercises saving a document through a temporary file in the target's folder, which is then
 * renamed over the target. The order is fixed: CheckFileWritable, MakeSaveTempName, the writer,
 * then FinishSafeSave, which commits the temporary file or removes it after a failed write. The
 * fixture's Save runs this chain with a lambda as the writer, which reports failure by returning
 * false with errno set. The tests then compare the files in a temporary folder and the message
 * boxes the host recorded.
 */
#include "app/safe_save.h"
#include "tests/toolkit/gui_test_support.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

void Write(const std::string& path, const std::string& text)
{
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the caller reads or renames it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SafeSaveTest : public ::testing::Test
{
protected:
    std::string Target(const char* name = "book.qwb") const { return folder.File(name); }
    // Runs the save protocol as the file writers do; `write` stands for the writer.
    void Save(const std::string& target, const std::function<bool(const std::string&)>& write)
    {
        // A failed assertion here returns from Save only; the calling test carries on with its own
        // checks.
        ASSERT_EQ(CheckFileWritable(target), 1);
        std::string temporary;
        const bool beside = MakeSaveTempName(temporary, target) == 1;
        // Without a temporary name the writer gets the target itself, and the empty name passed
        // below tells FinishSafeSave that there is nothing to rename.
        const bool written = write(beside ? temporary : target);
        // Taken straight after the writer, because later calls may overwrite errno.
        // ReportFileError returns 1 when it has no text for the number, and only then is
        // FinishSafeSave asked to show its own box, so a failure is reported once.
        const int savedErrno = errno;
        FinishSafeSave(beside ? temporary : "", target, written, ReportFileError(savedErrno) == 1);
    }

    testsupport::TemporaryFolder folder;
    testsupport::RecordingModalHost host;
};

} // namespace

TEST_F(SafeSaveTest, ASuccessfulSaveReplacesTheTargetAndKeepsItsPermissions)
{
    Write(Target(), "old contents");
    ::chmod(Target().c_str(), 0640);
    Save(Target(),
         [](const std::string& path)
         {
             Write(path, "new contents");
             return true;
         });
    EXPECT_EQ(Read(Target()), "new contents");
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a rename that
    // did not carry the old permissions over would show here.
    EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(SafeSaveTest, AFailedWriteLeavesTheTargetByteIdentical)
{
    // The length is explicit because the text holds a zero byte: 6 + 2 + 6 + 1 + 4 = 19. Without
    // it the string would end after 14 bytes.
    const std::string old = std::string("line 1\r\nline 2\0tail", 19);
    Write(Target(), old);
    std::string used;
    Save(Target(),
         [&](const std::string& path)
         {
             used = path;
             Write(path, "half");
             errno = EACCES; // a failure without a text of its own
             return false;
         });
    EXPECT_NE(used, Target()) << "the writer wrote beside the target";
    EXPECT_EQ(Read(Target()), old);
    EXPECT_FALSE(fs::exists(used)) << "the temporary file is removed";
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"Document not saved.\n" + Target() + ": Permission denied."});
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
}

TEST_F(SafeSaveTest, AFullDiskIsReportedOnceWithItsOwnText)
{
    Write(Target(), "old");
    Save(Target(),
         [](const std::string&)
         {
             errno = ENOSPC;
             return false;
         });
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"The disk is full."});
    EXPECT_EQ(Read(Target()), "old");
}

TEST_F(SafeSaveTest, ARefusedRenameKeepsTheTargetAndSaysWhereTheDataAre)
{
    // A folder where the file should go cannot be replaced by a file.
    fs::create_directory(Target());
    std::string temporary;
    ASSERT_EQ(MakeSaveTempName(temporary, Target()), 1);
    Write(temporary, "data");
    // Called directly with the write marked as successful, so that the rename is what fails.
    FinishSafeSave(temporary, Target(), true, true);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "Cannot rename temporary file " + temporary + " to " + Target() +
                                        "\nDocument is saved in the temporary file only.");
    EXPECT_EQ(Read(temporary), "data");
    EXPECT_TRUE(fs::is_directory(Target()));
    EXPECT_EQ(errno, 0);
}

TEST_F(SafeSaveTest, TemporaryNamesAreNewFilesBesideTheTargetWithItsExtension)
{
    std::string first;
    std::string second;
    ASSERT_EQ(MakeSaveTempName(first, Target("book.qwb")), 1);
    ASSERT_EQ(MakeSaveTempName(second, Target("book.qwb")), 1);
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second})
    {
        EXPECT_EQ(fs::path(name).parent_path(), fs::path(folder.Path()));
        EXPECT_EQ(fs::path(name).filename().string().substr(0, 2), "Q5");
        // Eight characters beginning with Q5, plus the four of ".qwb", make 12; the name without
        // an extension below has just the eight.
        EXPECT_EQ(fs::path(name).filename().string().size(), 12u) << name;
        EXPECT_EQ(fs::path(name).extension(), ".qwb");
        EXPECT_TRUE(fs::exists(name));
    }
    std::string bare;
    ASSERT_EQ(MakeSaveTempName(bare, Target("README")), 1);
    EXPECT_EQ(fs::path(bare).filename().string().size(), 8u) << "no extension, none added";
    std::string backslashed;
    // The backslash must count as a separator. Taken as part of the file name, it would make the
    // parent the folder above this one.
    ASSERT_EQ(MakeSaveTempName(backslashed, folder.Path() + "\\sheet.qsh"), 1);
    EXPECT_EQ(fs::path(backslashed).parent_path(), fs::path(folder.Path()));

    // Starts non-empty to prove that a failed call clears the name.
    std::string none = "x";
    EXPECT_EQ(MakeSaveTempName(none, folder.File("missing/book.qwb")), 0);
    EXPECT_EQ(none, "") << "the caller then writes the target itself";
    FinishSafeSave(none, folder.File("missing/book.qwb"), true, true);
    EXPECT_TRUE(host.Boxes().empty()) << "a save in place has nothing to commit";
}

TEST_F(SafeSaveTest, WritableCheckRefusesReadOnlyAndLockedFiles)
{
    // An empty name and a file that does not exist yet both pass the check.
    EXPECT_EQ(CheckFileWritable(""), 1);
    EXPECT_EQ(CheckFileWritable(folder.File("new.qwb")), 1);

    Write(Target("ro.qwb"), "x");
    ::chmod(Target("ro.qwb").c_str(), 0444);
    // A non-zero start value, so the zero found afterwards shows that the refusal itself resets
    // errno.
    errno = EINVAL;
    EXPECT_EQ(CheckFileWritable(Target("ro.qwb")), 0);
    EXPECT_EQ(errno, 0);

    Write(Target("held.qwb"), "x");
    // flock locks belong to the open file description, so this one conflicts with another open of
    // the file even within the same process. Closing the descriptor releases it, and the same file
    // then passes.
    const int fd = ::open(Target("held.qwb").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(CheckFileWritable(Target("held.qwb")), 0);
    ::close(fd);
    EXPECT_EQ(CheckFileWritable(Target("held.qwb")), 1);

    EXPECT_EQ(host.BoxTexts(), (std::vector<std::string>{
                                   "Document not saved.\nFile is read-only.\n" + Target("ro.qwb") +
                                       ": the file has no write permission.",
                                   "File not saved.\nFile is currently open within another application."}));
}

TEST(ReportFileError, KnownNumbersShowTheirTextOthersNothing)
{
    const std::vector<std::pair<int, const char*>> known = {{2, "No such file or directory."},
                                                            {17, "File already exists."},
                                                            {18, "Cross-linked file on device."},
                                                            {24, "Too many open files."},
                                                            {28, "The disk is full."}};
    testsupport::RecordingModalHost host;
    for (const auto& [number, text] : known)
    {
        EXPECT_EQ(ReportFileError(number), 0);
        EXPECT_EQ(host.Boxes().back().text, text);
    }
    host.Clear();
    // 13 is EACCES, which has no text here; the 1 leaves the message to the caller, as in the
    // failed write above.
    EXPECT_EQ(ReportFileError(13), 1);
    EXPECT_EQ(ReportFileError(0), 1);
    EXPECT_TRUE(host.Boxes().empty());
}

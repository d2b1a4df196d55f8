/*
 * Checks the helpers that read, write, find, create and remove files and folders, and the one that
 * prints a line. Each file test gets a new temporary folder from the fixture, which is deleted
 * afterwards, so tests share no files. Contents are prepared and inspected through the raw byte
 * functions, so that the line end conversion of the helpers cannot hide its own mistakes.
 */
#include "core/file_helpers.h"
#include "core/string_helpers.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdlib.h>

namespace
{

namespace fs = std::filesystem;

class FileHelpers : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mirelta-file-helpers-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and creates the folder, so it needs the
        // writable buffer of the string. The name is stored only after that has worked.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    static std::string RawBytes(const std::string& path)
    {
        // Binary mode keeps each CR and LF as it is on disk.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteRaw(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the test goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path m_folder;
};

TEST_F(FileHelpers, WriteUsesCrLfAndReadGivesTheTextBack)
{
    const std::string path = PathOf("page.html");
    const std::string text = "<p>\n\nline\r\nend\rx\n";
    ASSERT_TRUE(WriteTextFile(text, path));
    // A CR is put before each LF, even where one already stands: "line\r\n" becomes "line\r\r\n".
    // A CR on its own is left as it is.
    EXPECT_EQ(RawBytes(path), "<p>\r\n\r\nline\r\r\nend\rx\r\n");

    std::string readBack;
    ASSERT_TRUE(ReadTextFile(readBack, path));
    // Reading takes away one CR before each LF, so "\r\r\n" turns back into "\r\n" and the text
    // survives unchanged.
    EXPECT_EQ(readBack, text);
}

// Both line ends give the same text, but a CR without an LF is not treated as a line end.
TEST_F(FileHelpers, ReadAcceptsLfAndCrLf)
{
    WriteRaw(PathOf("lf.txt"), "a\nb\n");
    WriteRaw(PathOf("crlf.txt"), "a\r\nb\r\n");
    WriteRaw(PathOf("lone-cr.txt"), "a\rb\r");
    std::string text;
    ASSERT_TRUE(ReadTextFile(text, PathOf("lf.txt")));
    EXPECT_EQ(text, "a\nb\n");
    ASSERT_TRUE(ReadTextFile(text, PathOf("crlf.txt")));
    EXPECT_EQ(text, "a\nb\n");
    ASSERT_TRUE(ReadTextFile(text, PathOf("lone-cr.txt")));
    EXPECT_EQ(text, "a\rb\r");
}

TEST_F(FileHelpers, FailedReadLeavesTextAlone)
{
    std::string text = "kept";
    EXPECT_FALSE(ReadTextFile(text, PathOf("missing.txt")));
    // A folder is refused like a missing file, and neither attempt clears the caller's string.
    EXPECT_FALSE(ReadTextFile(text, m_folder.string()));
    EXPECT_EQ(text, "kept");
}

TEST_F(FileHelpers, WriteReplacesWholeFileAndFailureKeepsOldOne)
{
    const std::string path = PathOf("out.txt");
    ASSERT_TRUE(WriteTextFile("a much longer first text\n", path));
    ASSERT_TRUE(WriteTextFile("short", path));
    // Five bytes and no rest of the longer first text.
    EXPECT_EQ(RawBytes(path), "short");

    // The two failing targets are an existing folder and a file in a folder that does not exist;
    // writing does not create the folder. The count of 2 is out.txt and this folder.
    fs::create_directory(PathOf("folder"));
    EXPECT_FALSE(WriteTextFile("x", PathOf("folder")));
    EXPECT_FALSE(WriteTextFile("x", PathOf("no-such-folder/out.txt")));
    // Nothing is left behind beside the targets.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 2);
    EXPECT_TRUE(fs::is_directory(PathOf("folder")));
}

// A text file is saved as every file the user keeps: through a link the file it leads to is
// replaced and the link stays, the old file's mode stays, and a read-only file is left alone.
TEST_F(FileHelpers, WriteFollowsLinksKeepsTheModeAndRefusesReadOnlyFiles)
{
    fs::create_directory(PathOf("real"));
    const std::string real = PathOf("real/report.html");
    WriteRaw(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The target is relative to the folder of the link, not to the working directory.
    fs::create_symlink("real/report.html", PathOf("link.html"));

    ASSERT_TRUE(WriteTextFile("new\n", PathOf("link.html")));
    EXPECT_TRUE(fs::is_symlink(PathOf("link.html")));
    EXPECT_EQ(RawBytes(real), "new\r\n");
    // Owner read and write plus group read, mode 640, must survive the replacement of the file.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(PathOf("real")), fs::directory_iterator()), 1);

    // Only the file is made read-only; its folder stays writable, so the refusal has to come from
    // the file's own mode. It holds for the link as well.
    fs::permissions(real, fs::perms::owner_read);
    EXPECT_FALSE(WriteTextFile("newer", real));
    EXPECT_FALSE(WriteTextFile("newer", PathOf("link.html")));
    EXPECT_EQ(RawBytes(real), "new\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(PathOf("real")), fs::directory_iterator()), 1);
}

// Backslashes are accepted as separators, and each function refuses the other kind: a folder is no
// file and a file is no folder.
TEST_F(FileHelpers, ExistenceTests)
{
    WriteRaw(PathOf("data.csv"), "x");
    fs::create_directory(PathOf("sub"));
    EXPECT_TRUE(FileExists(PathOf("data.csv")));
    EXPECT_TRUE(FileExists(ReplaceChar(PathOf("data.csv"), '/', '\\')));
    EXPECT_FALSE(FileExists(PathOf("missing.csv")));
    EXPECT_FALSE(FileExists(PathOf("sub")));

    EXPECT_TRUE(DirectoryExists(PathOf("sub")));
    EXPECT_TRUE(DirectoryExists(PathOf("sub") + "\\"));
    // The empty path counts as an existing folder.
    EXPECT_TRUE(DirectoryExists(""));
    EXPECT_FALSE(DirectoryExists(PathOf("data.csv")));
    EXPECT_FALSE(DirectoryExists(PathOf("missing")));
}

TEST_F(FileHelpers, CreateFoldersMakesEveryMissingLevel)
{
    EXPECT_TRUE(CreateFolders(PathOf("new/deeper")));
    EXPECT_TRUE(fs::is_directory(PathOf("new/deeper")));
    // Folders that already exist are a success, so callers need not test first.
    EXPECT_TRUE(CreateFolders(PathOf("new/deeper")));

    // Every separator is a backslash here, with one at the end, and the same levels must result.
    EXPECT_TRUE(CreateFolderTree(ReplaceChar(PathOf("win\\style\\"), '/', '\\')));
    EXPECT_TRUE(fs::is_directory(PathOf("win/style")));

    WriteRaw(PathOf("file"), "x");
    // A level that is taken by a file cannot become a folder.
    EXPECT_FALSE(CreateFolders(PathOf("file/below")));
}

TEST_F(FileHelpers, RemoveFile)
{
    WriteRaw(PathOf("gone.txt"), "x");
    EXPECT_TRUE(RemoveFile(PathOf("gone.txt")));
    EXPECT_FALSE(fs::exists(PathOf("gone.txt")));
    // Removing a file that is no longer there reports failure.
    EXPECT_FALSE(RemoveFile(PathOf("gone.txt")));
}

// A line feed is added only where the text does not end with one, so "def\n" gets no second one
// and an empty text prints an empty line.
TEST(PrintLine, EndsWithExactlyOneLineFeed)
{
    testing::internal::CaptureStdout();
    PrintLine("abc");
    PrintLine("def\n");
    PrintLine("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\ndef\n\n");
}

} // namespace

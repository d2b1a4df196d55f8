/*
 * Checks temporary names built from a prefix, a counter in hexadecimal and an extension, and the
 * deletion of such files by prefix and extension. The tests set up a program environment with its
 * own temporary folder first. The counter belongs to the process and not to that environment, so a
 * test takes the number one call returns and works out the following names from it.
 */
#include "core/temp_names.h"
#include "platform/server_temp_names.h"
#include "tests/app/app_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// One byte is written, so the file can later be told from an empty one that a name request might
// have created in its place.
void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Lower case without leading zeros, as the names carry it: 10 becomes "a" and 255 becomes "ff".
std::string Hex(long number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lx", number);
    return text;
}

} // namespace

TEST(UniqueTempNames, AreNewFilesOfTheProcessesOneCounterNeverHandedOutTwice)
{
    testsupport::ProgramEnvironment environment;
    const std::string folder = GetProgramTempFolder();
    std::string first;
    std::string second;
    const long n = MakeUniqueTempName(first, "Q17C", "TMP");
    ASSERT_GE(n, 0);
    // The checks below go up to n + 5, which must not pass 0xFFFF.
    ASSERT_LT(n, 0xFFF0) << "the counter is not near its wrap in a fresh test program";
    EXPECT_EQ(MakeUniqueTempName(second, "Q17C", "TMP"), n + 1);
    EXPECT_EQ(first, folder + "Q17C" + Hex(n) + ".TMP");
    EXPECT_EQ(second, folder + "Q17C" + Hex(n + 1) + ".TMP");
    EXPECT_TRUE(fs::exists(first)) << "the name is taken by creating its file";

    // The engine's script files count on the same counter, so the two never give one number twice.
    const std::optional<platform::UniqueTempFile> script = platform::CreateUniqueTempFile("Q17C", "TMP");
    // The file comes back open, and its descriptor is the caller's to close.
    ASSERT_TRUE(script.has_value());
    ::close(script->fd);
    // The two names above took n and n + 1.
    EXPECT_EQ(script->number, static_cast<std::uint32_t>(n + 2));

    // Another process's file is never handed out: its name is skipped.
    Touch(folder + "Q17C" + Hex(n + 3) + ".TMP");
    Touch(folder + "Q17C" + Hex(n + 4) + ".TMP");
    std::string third;
    // The numbers n + 3 and n + 4 are occupied, so the call goes on to n + 5. The returned number
    // is the one used, not the one first tried.
    EXPECT_EQ(MakeUniqueTempName(third, "Q17C", "TMP"), n + 5);
    EXPECT_EQ(third, folder + "Q17C" + Hex(n + 5) + ".TMP");
    EXPECT_EQ(fs::file_size(folder + "Q17C" + Hex(n + 3) + ".TMP"), 1u)
        << "the skipped file is left as it was";
}

TEST(UniqueTempNames, TheCounterWrapsToZeroInLowerCaseHex)
{
    testsupport::ProgramEnvironment environment;
    std::string name;
    long last = MakeUniqueTempName(name, "Q17S", "out");
    ASSERT_GE(last, 0);
    // Removed at once, so that thousands of files do not pile up before the wrap.
    fs::remove(name);
    // One full round of 0x10000 numbers meets 0xFFFF from any start. The bound ends the loop if
    // the counter never gets there.
    for (long calls = 0; calls < 0x10000 && last != 0xFFFF; ++calls)
    {
        last = MakeUniqueTempName(name, "Q17S", "out");
        fs::remove(name);
    }
    ASSERT_EQ(last, 0xFFFF);
    EXPECT_EQ(name, GetProgramTempFolder() + "Q17Sffff.out");
    EXPECT_EQ(MakeUniqueTempName(name, "Q17S", "out"), 0);
    EXPECT_EQ(name, GetProgramTempFolder() + "Q17S0.out");
}

TEST(UniqueTempNames, AFolderThatCannotBeMadeGivesNoName)
{
    testsupport::ProgramEnvironment environment;
    // The temporary folder would lie below a file, so it cannot be made.
    const std::string file = environment.Folder().File("not-a-folder");
    Touch(file);
    ::setenv("TMPDIR", file.c_str(), 1);
    // Filled beforehand to show that a failure empties the name as well as returning -1.
    std::string name = "old";
    EXPECT_EQ(MakeUniqueTempName(name, "Q", "TMP"), -1);
    EXPECT_EQ(name, "");
}

TEST(TempNames, TheProgramsFolderIsThePrivateOneAndDeletionKeepsOtherFiles)
{
    testsupport::ProgramEnvironment environment;
    const std::string folder = GetProgramTempFolder();
    EXPECT_EQ(folder, environment.ProgramTempFolder());
    EXPECT_TRUE(fs::is_directory(folder));
    PublishProgramTempFolder(folder);
    // The published variable has no slash at its end, while the folder text does.
    EXPECT_EQ(std::string(std::getenv("TMP")) + "/", folder);

    // Near misses on purpose: a longer name with the same beginning, another extension, the prefix
    // in the middle of a name, and a name without an extension.
    for (const char* file : {"qtl_data.qsv", "qtl_data7.qsv", "qtl_data.txt", "xqtl_data.qsv", "Q00S1.TMP",
                             "Q00S2.out", "Q00SX", "Q00T1.TMP"})
        Touch(folder + file);
    // The first argument is a prefix, so qtl_data7.qsv goes too. It must stand at the beginning,
    // which spares xqtl_data.qsv, and the extension must match, which spares qtl_data.txt.
    DeleteTempFiles("qtl_data", "qsv");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"qtl_data.txt", "xqtl_data.qsv", "Q00S1.TMP",
                                                      "Q00S2.out", "Q00SX", "Q00T1.TMP"}));
    errno = 42;
    // The star stands for any extension or none: Q00SX is deleted along with Q00S1.TMP and
    // Q00S2.out.
    DeleteTempFiles("Q00S", "*");
    EXPECT_EQ(errno, 42) << "errno is kept";
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"qtl_data.txt", "xqtl_data.qsv", "Q00T1.TMP"}));
}

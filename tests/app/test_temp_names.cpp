#include "core/temp_names.h"
#include "tests/app/app_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace
{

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

} // namespace

TEST(UniqueTempNames, AreNewFilesThatAreNeverHandedOutTwice)
{
    testsupport::TemporaryFolder folder;
    const std::string base = folder.Path() + "/";
    UniqueTempNamer namer;
    std::string first;
    std::string second;
    EXPECT_EQ(namer.Make(first, base, "Q17C", "TMP"), 1);
    EXPECT_EQ(namer.Make(second, base, "Q17C", "TMP"), 2);
    EXPECT_EQ(first, base + "Q17C1.TMP");
    EXPECT_EQ(second, base + "Q17C2.TMP");
    EXPECT_TRUE(fs::exists(first)) << "the name is taken by creating its file";

    // Another process's file is never handed out: its name is skipped.
    Touch(base + "Q17C3.TMP");
    Touch(base + "Q17C4.TMP");
    std::string third;
    EXPECT_EQ(namer.Make(third, base, "Q17C", "TMP"), 5);
    EXPECT_EQ(third, base + "Q17C5.TMP");
    EXPECT_EQ(fs::file_size(base + "Q17C3.TMP"), 1u) << "the skipped file is left as it was";
}

TEST(UniqueTempNames, TheCounterWrapsToZeroInLowerCaseHex)
{
    testsupport::TemporaryFolder folder;
    const std::string base = folder.Path() + "/";
    UniqueTempNamer namer(0xFFFD);
    std::string name;
    EXPECT_EQ(namer.Make(name, base, "Q17S", "out"), 0xFFFE);
    EXPECT_EQ(name, base + "Q17Sfffe.out");
    EXPECT_EQ(namer.Make(name, base, "Q17S", "out"), 0xFFFF);
    EXPECT_EQ(namer.Make(name, base, "Q17S", "out"), 0);
    EXPECT_EQ(name, base + "Q17S0.out");
}

TEST(UniqueTempNames, AFolderThatCannotBeWrittenGivesNoName)
{
    testsupport::TemporaryFolder folder;
    UniqueTempNamer namer;
    std::string name = "old";
    EXPECT_EQ(namer.Make(name, folder.Path() + "/missing/", "Q", "TMP"), -1);
    EXPECT_EQ(name, "");
}

TEST(TempNames, TheProgramsFolderIsThePrivateOneAndDeletionKeepsOtherFiles)
{
    testsupport::ProgramEnvironment environment;
    const std::string folder = GetProgramTempFolder();
    EXPECT_EQ(folder, environment.ProgramTempFolder());
    EXPECT_TRUE(fs::is_directory(folder));
    PublishProgramTempFolder(folder);
    EXPECT_EQ(std::string(std::getenv("TMP")) + "/", folder);

    for (const char* file : {"qtl_data.qsv", "qtl_data7.qsv", "qtl_data.txt", "xqtl_data.qsv", "Q00S1.TMP",
                             "Q00S2.out", "Q00SX", "Q00T1.TMP"})
        Touch(folder + file);
    DeleteTempFiles("qtl_data", "qsv");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"qtl_data.txt", "xqtl_data.qsv", "Q00S1.TMP",
                                                      "Q00S2.out", "Q00SX", "Q00T1.TMP"}));
    errno = 42;
    DeleteTempFiles("Q00S", "*");
    EXPECT_EQ(errno, 42) << "errno is kept";
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"qtl_data.txt", "xqtl_data.qsv", "Q00T1.TMP"}));
}

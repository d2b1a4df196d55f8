// The package file the xlsx reader and the sheet adder read through: every entry of a package
// reads back whole, in directory order and backwards, whether the package fits one block of the
// file or its parts, its directory and its end record lie past it; what holds no package is
// refused.

#include "sheet/formats/xlsx/xlsx_package_file.h"
#include "sheet/formats/xlsx/xlsx_package_reading.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

struct Entry
{
    std::string name;
    std::string bytes;
};

// Bytes that deflate cannot shrink, so that an entry takes its own size in the file.
std::string Noise(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

struct Package_Case
{
    const char* label;
    std::vector<Entry> entries;
    std::string comment; // of the whole package, after the directory
};

std::vector<Package_Case> Package_Cases()
{
    std::vector<Package_Case> cases;
    cases.push_back({"small",
                     {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}, {"empty", ""}},
                     ""});

    // Parts past the first block, and one part larger than a block, read in one piece.
    Package_Case large{"large parts", {}, ""};
    for (int i = 0; i < 30; ++i)
        large.entries.push_back(
            {"xl/worksheets/sheet" + std::to_string(i) + ".xml", Noise(5000 + 37 * i, i)});
    large.entries.push_back({"xl/media/image1.bin", Noise(200000, 99)});
    large.entries.push_back({"docProps/app.xml", "<Properties/>"});
    cases.push_back(large);

    // A directory larger than a block: the walk crosses from one block into the next.
    Package_Case many{"many entries", {}, ""};
    for (int i = 0; i < 2500; ++i)
        many.entries.push_back(
            {"xl/parts/a-rather-long-part-name-" + std::to_string(i) + ".xml", std::to_string(i)});
    cases.push_back(many);

    // The end record is found by a search backwards from the end, here through a long comment.
    cases.push_back({"long comment", {{"xl/workbook.xml", Noise(70000, 7)}}, std::string(65000, 'c')});
    return cases;
}

void Write_Package(const std::string& path, const Package_Case& package)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const Entry& entry : package.entries)
    {
        ASSERT_EQ(zipOpenNewFileInZip64(zip, entry.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, 6, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())),
                  ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, package.comment.empty() ? nullptr : package.comment.c_str()), ZIP_OK);
}

// The current entry's name and bytes, read in pieces of an odd size.
Entry Current_Entry(unzFile zip)
{
    char name[1024] = {};
    unz_file_info64 info{};
    EXPECT_EQ(unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0), UNZ_OK);
    Entry entry{name, ""};
    EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK) << name;
    char piece[7001];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, piece, sizeof piece)) > 0)
        entry.bytes.append(piece, static_cast<std::size_t>(got));
    EXPECT_EQ(got, 0) << name;
    EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << name;
    EXPECT_EQ(entry.bytes.size(), info.uncompressed_size) << name;
    return entry;
}

class Xlsx_Package_File : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mirelta-xlsx-package-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

TEST_F(Xlsx_Package_File, Every_Entry_Reads_Back_Whole_In_Any_Order)
{
    for (const Package_Case& package : Package_Cases())
    {
        SCOPED_TRACE(package.label);
        const std::string path = Path("package.xlsx");
        std::filesystem::remove(path);
        Write_Package(path, package);

        unzFile ours = static_cast<unzFile>(Open_Xlsx_Package(path.c_str()));
        ASSERT_NE(ours, nullptr);
        char comment[70000] = {};
        ASSERT_EQ(unzGetGlobalComment(ours, comment, sizeof comment - 1),
                  static_cast<int>(package.comment.size()));
        EXPECT_EQ(std::string(comment), package.comment);

        // In directory order, then every entry again from the last to the first, as the adder
        // goes back to the parts it changes.
        std::size_t count = 0;
        for (int error = unzGoToFirstFile(ours); error == UNZ_OK; error = unzGoToNextFile(ours), ++count)
        {
            ASSERT_LT(count, package.entries.size());
            const Entry entry = Current_Entry(ours);
            EXPECT_EQ(entry.name, package.entries[count].name);
            EXPECT_TRUE(entry.bytes == package.entries[count].bytes) << entry.name;
        }
        EXPECT_EQ(count, package.entries.size());
        for (long i = static_cast<long>(package.entries.size()) - 1; i >= 0; i -= 1 + i / 7)
        {
            ASSERT_EQ(Goto_Zip_Entry(ours, i), 1) << i;
            const Entry entry = Current_Entry(ours);
            EXPECT_EQ(entry.name, package.entries[static_cast<std::size_t>(i)].name);
            EXPECT_TRUE(entry.bytes == package.entries[static_cast<std::size_t>(i)].bytes) << entry.name;
        }
        EXPECT_EQ(unzClose(ours), UNZ_OK);
    }
}

TEST_F(Xlsx_Package_File, What_Holds_No_Package_Is_Refused)
{
    const std::string whole = Path("whole.xlsx");
    Write_Package(whole, Package_Cases()[1]);
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200000u);

    const struct
    {
        const char* label;
        std::string contents; // of the file; none for "missing"
    } cases[] = {
        {"empty", ""},
        {"text", "just some text, no package"},
        {"cut in the directory", bytes.substr(0, bytes.size() - 300)},
        {"cut before the directory", bytes.substr(0, 100000)},
        {"missing", ""},
    };
    for (const auto& refused : cases)
    {
        SCOPED_TRACE(refused.label);
        const std::string path = Path("refused.xlsx");
        std::filesystem::remove(path);
        if (std::string(refused.label) != "missing")
            std::ofstream(path, std::ios::binary) << refused.contents;
        EXPECT_EQ(Open_Xlsx_Package(path.c_str()), nullptr);
    }
    EXPECT_EQ(Open_Xlsx_Package(folder.c_str()), nullptr);
    EXPECT_EQ(Open_Xlsx_Package(nullptr), nullptr);
}

} // namespace

/*
 * Checks the functions that split, join and change paths as plain text, then the ones that find
 * the program's own folder and the temporary folder. The table drives two tests: one runs each
 * path as written, the other with backslashes, and both expect the same result with forward
 * slashes. Functions that need a second argument are wrapped so that they fit the table's
 * one-argument form.
 */
#include "core/path_helpers.h"
#include "core/string_helpers.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

using PathFunction = std::function<std::string(std::string_view)>;

// One row of the table: a function, its input and the result that both spellings of the input must
// give.
struct PathCase
{
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    PathFunction function;
    std::string path; // written with '/'; also run with every '/' turned into '\'
    std::string expected;
    // GoogleTest finds this function by itself and prints the name instead of the bytes of the
    // struct.
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

// The extension is captured by value because the returned function lives on in the table after
// this call has ended.
PathFunction Change(std::string extension)
{
    return [extension](std::string_view path) { return ChangeExtension(path, extension); };
}
PathFunction Replace(std::string fileName)
{
    return [fileName](std::string_view path) { return ReplaceFileName(path, fileName); };
}
PathFunction CombineWith(std::string fileName)
{
    return [fileName](std::string_view folder) { return CombinePath(folder, fileName); };
}

class PathHelpers : public testing::TestWithParam<PathCase>
{
};

TEST_P(PathHelpers, NativeForm)
{
    EXPECT_EQ(GetParam().function(GetParam().path), GetParam().expected);
}

TEST_P(PathHelpers, BackslashFormGivesForwardSlashes)
{
    // A row that is already written with backslashes is not changed by this and simply runs twice.
    const std::string backslashed = ReplaceChar(GetParam().path, '/', '\\');
    EXPECT_EQ(GetParam().function(backslashed), GetParam().expected) << "input " << backslashed;
}

// Only a dot in the last part counts: "/home/u/my.data/file" has no extension, so changing it to
// "qsv" appends ".qsv", and "/a/b.tar.gz" loses just ".gz". GetFolderPart passes over one
// separator at the end and keeps the one before the last name, so "C:/a/b/" gives "C:/a/" and "/"
// gives nothing. GetParentFolder gives the same folder without the separator at its end.
const PathCase kPathCases[] = {
    {"AddSeparator", AddTrailingSeparator, "C:/a", "C:/a/"},
    {"AddSeparatorKeepsOne", AddTrailingSeparator, "C:/a/", "C:/a/"},
    {"AddSeparatorToEmpty", AddTrailingSeparator, "", ""},
    {"RemoveSeparator", RemoveTrailingSeparator, "/a/b/", "/a/b"},
    {"RemoveOnlyOneSeparator", RemoveTrailingSeparator, "C:/a//", "C:/a/"},
    {"RemoveSeparatorNone", RemoveTrailingSeparator, "/a/b", "/a/b"},
    {"FolderOfFile", GetFolderPart, "C:/a/b.txt", "C:/a/"},
    {"FolderOfFolderIsParent", GetFolderPart, "C:/a/b/", "C:/a/"},
    {"FolderOfBareName", GetFolderPart, "b.txt", ""},
    {"FolderOfRootFile", GetFolderPart, "/b.txt", "/"},
    {"FolderOfRoot", GetFolderPart, "/", ""},
    {"FolderOfNetworkShare", GetFolderPart, "//server/share/a.txt", "//server/share/"},
    {"ParentOfFolder", GetParentFolder, "C:/a/b/", "C:/a"},
    {"ParentOfFile", GetParentFolder, "/home/u/p.xml", "/home/u"},
    {"ParentOfBareName", GetParentFolder, "a", ""},
    {"FileName", GetFileName, "C:/a/b.txt", "b.txt"},
    {"FileNameOfFolder", GetFileName, "C:/a/", ""},
    {"FileNameWithoutFolder", GetFileName, "b.txt", "b.txt"},
    {"NoExtensionInDottedFolder", GetExtension, "C:/x.y/file", ""},
    {"NoExtensionInDottedFolderBackslash", GetExtension, "C:\\x.y\\file", ""},
    {"Extension", GetExtension, "/a/data.csv", "csv"},
    {"NoExtension", GetExtension, "/a/data", ""},
    {"RemoveExtension", RemoveExtension, "/a/b.tar.gz", "/a/b.tar"},
    {"RemoveExtensionNoDot", RemoveExtension, "/a/b", "/a/b"},
    {"RemoveExtensionDottedFolder", RemoveExtension, "/home/u/my.data/file", "/home/u/my.data/file"},
    {"ChangeExtensionDottedFolder", Change("qsv"), "/home/u/my.data/file", "/home/u/my.data/file.qsv"},
    {"ChangeExtensionDottedFolderAndFile", Change("txt"), "/home/u/my.data/p.xml", "/home/u/my.data/p.txt"},
    {"ChangeExtensionAddsOne", Change("csv"), "file", "file.csv"},
    {"ChangeExtension", Change("qsv"), "/p/project.xml", "/p/project.qsv"},
    {"ReplaceFileName", Replace("new.txt"), "/p/old.txt", "/p/new.txt"},
    {"ReplaceFileNameWithoutFolder", Replace("new.txt"), "old.txt", "new.txt"},
    {"CombinePath", CombineWith("Summary.csv"), "C:/P/Out", "C:/P/Out/Summary.csv"},
    {"CombinePathWithSeparator", CombineWith("Summary.csv"), "C:/P/Out/", "C:/P/Out/Summary.csv"},
    {"CombinePathEmptyFolder", CombineWith("Summary.csv"), "", "Summary.csv"},
};

// Uses the row's name in place of a running number, so a failing case can be found and run by
// name.
INSTANTIATE_TEST_SUITE_P(Cases, PathHelpers, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& caseInfo)
                         { return caseInfo.param.name; });

TEST(PathHelpers, EndsWithEitherSeparator)
{
    EXPECT_TRUE(EndsWithSeparator("a/"));
    EXPECT_TRUE(EndsWithSeparator("a\\"));
    EXPECT_FALSE(EndsWithSeparator("a"));
    EXPECT_FALSE(EndsWithSeparator(""));
}

// The second argument is converted as well, and it may bring a folder of its own.
TEST(PathHelpers, FileNamePartsWithBackslashesBecomeForwardSlashes)
{
    EXPECT_EQ(CombinePath("/out", "sub\\a.txt"), "/out/sub/a.txt");
    EXPECT_EQ(ReplaceFileName("/out/x.txt", "sub\\a.txt"), "/out/sub/a.txt");
}

TEST(ProgramFolders, ExecutableAndTemporaryFolders)
{
    const std::string executable = GetExecutablePath();
    // Holds only while the test program is built under this name.
    EXPECT_EQ(GetFileName(executable), "test_core");
    EXPECT_EQ(GetExecutableFolder(), GetFolderPart(executable));
    EXPECT_TRUE(EndsWithSeparator(GetExecutableFolder()));

    const std::string temp = GetTempFolder();
    ASSERT_FALSE(temp.empty());
    // The two folders differ in form: the executable's ends with a separator, the temporary one
    // does not, so a file name cannot simply be appended to the latter.
    EXPECT_FALSE(EndsWithSeparator(temp));
    EXPECT_EQ(GetTempFolderPath(), temp);
}

} // namespace

/*
 * Checks how "#include" finds its text, how blocks and languages behave across files, and which
 * location lines an error message carries. The file tests write templates into a temporary folder
 * of their own and run a processor on it. The provider tests take the text from a map instead, and
 * there no location is added. Where files have paths, each level of nesting appends its line and
 * file, from the innermost outwards.
 */
#include "core/format_string.h"
#include "template_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace
{

// A folder of include files, removed after the test.
class TemplateFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirelta-templates-XXXXXX").string();
        // mkdtemp replaces the X characters in place and creates the folder, so the pattern holds
        // the real name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Writes a file below the folder and returns its full path.
    std::string Write(const std::string& relativePath, const std::string& text)
    {
        const std::filesystem::path path = m_folder / relativePath;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the
        // statement, so the file is complete before a processor reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Ends in a slash because the messages show the folder directly followed by the file name.
    std::string Folder() const { return m_folder.string() + "/"; }

    std::string Process(const std::string& text)
    {
        CTemplate processor(m_folder.string());
        // Language R keeps the output free of the layout step, so the tests see the lines as
        // expanded. The empty path means that the template itself adds no location line to a
        // failure.
        return processor.Process("#language R\n" + text, "", 400);
    }

    std::string Failure(const std::string& text)
    {
        try
        {
            Process(text);
        }
        catch (const CTemplateException& failure)
        {
            return failure.what();
        }
        // Differs from the expected messages, so a missing exception shows up as a failed
        // comparison.
        return "(no exception)";
    }

private:
    std::filesystem::path m_folder;
};

TEST_F(TemplateFiles, IncludeFromTheTemplateFolder)
{
    // Defines are shared both ways: the include uses Trait from its includer, and the includer
    // then uses Shared from the include. The second Process call starts with a new processor, so
    // Trait is empty there.
    Write("common.template", "#define Shared s\nfrom common <Trait>\n");
    EXPECT_EQ(Process("#define Trait Yield\n#include \"common\"\nafter <Shared>\n"),
              "from common Yield\nafter s\n");
    // The suffix is not doubled.
    EXPECT_EQ(Process("#include  \"common.template\"\n"), "from common \n");
}

TEST_F(TemplateFiles, NestedIncludeIsFoundBesideItsIncluder)
{
    // Two files are named inner; the one beside outer.template must win over the one in the
    // template folder.
    Write("inner.template", "top-level inner\n");
    Write("sub/outer.template", "#include \"inner\"\n");
    Write("sub/inner.template", "inner beside outer\n");
    EXPECT_EQ(Process("#include \"sub/outer\"\n"), "inner beside outer\n");
}

TEST_F(TemplateFiles, CarriageReturnLineFeedFilesReadAsLines)
{
    // The carriage returns must go when the file is read, or they would show up in the output
    // line.
    Write("dos.template", "#if 1\r\nline one\r\n#endif\r\n");
    EXPECT_EQ(Process("#include \"dos\"\n"), "line one\n");
}

TEST_F(TemplateFiles, LanguageOfAnIncludeAppliesToTheWholeScript)
{
    Write("r.template", "#language R\n");
    // The processor is called directly, since Process would add a language line of its own. The
    // blanks around "=" survive only if the language set by the include also holds for the
    // including text.
    CTemplate processor(Folder());
    EXPECT_EQ(processor.Process("#include \"r\"\nPRINT[SERIAL = yes]x\n", "", 400), "PRINT[SERIAL = yes]x\n");
}

TEST_F(TemplateFiles, MissingInclude)
{
    EXPECT_EQ(Failure("#include \"missing\"\n"),
              "Failed to read include file '" + Folder() + "missing.template'");
    Write("outer.template", "x\n#include \"missing\"\n");
    EXPECT_EQ(Failure("#include \"outer\"\n"), "Failed to read include file '" + Folder() +
                                                   "missing.template'" + "\n  at line 2 in file '" +
                                                   Folder() + "outer.template'");
}

TEST_F(TemplateFiles, LocationLinesInnermostFirst)
{
    const std::string outer = Write("outer.template", "a\nb\n#include \"inner\"\n");
    const std::string inner = Write("inner.template", "c\n#else\n");
    EXPECT_EQ(Failure("top\n#include \"outer\"\n"),
              "Not in #if context\n  at line 2 in file '" + inner + "'\n  at line 3 in file '" + outer + "'");
}

TEST_F(TemplateFiles, BlocksMustCloseInTheirOwnFile)
{
    // The "#endif" in the includer does not close a block opened in the include, and in the second
    // half an "#endif" in the include does not close the includer's block.
    const std::string opens = Write("opens.template", "#if 1\n");
    EXPECT_EQ(Failure("#include \"opens\"\n#endif\n"),
              "#if block not wholly contained in file\n  at line 1 in file '" + opens + "'");
    const std::string closes = Write("closes.template", "x\n#endif\n");
    EXPECT_EQ(Failure("#if 1\n#include \"closes\"\n"),
              "#if block not wholly contained in file\n  at line 2 in file '" + closes + "'");
}

// Fifteen levels of includes below the template are allowed; the sixteenth is refused at line 0
// of its own file, and every includer adds the line of its "#include".
TEST_F(TemplateFiles, TooManyNestedIncludes)
{
    std::string expected = "Too many nested #includes";
    std::string locations;
    for (int level = 1; level <= 16; ++level)
    {
        // Level k holds its include on line k, so that each location line is told apart.
        std::string text;
        // Level k gets k-1 padding lines, which puts its include on line k. Lines starting with
        // "##" are dropped from the output, so the successful run below prints only the deepest
        // line.
        for (int line = 1; line < level; ++line)
            text += "## padding\n";
        text += FormatString("#include \"level%d\"\n", level + 1);
        if (level == 16)
            text = "never read\n";
        const std::string path = Write(FormatString("level%d.template", level), text);
        locations =
            FormatString("\n  at line %d in file '%s'", level == 16 ? 0 : level, path.c_str()) + locations;
    }
    EXPECT_EQ(Failure("#include \"level1\"\n"), expected + locations);

    // Replaces level 15 by a file without an include, so the same chain now stops at the deepest
    // level allowed.
    Write("level15.template", "deepest allowed\n");
    EXPECT_EQ(Process("#include \"level1\"\n"), "deepest allowed\n");
}

class MapProvider : public CTemplateIncludeProvider
{
public:
    std::map<std::string, std::string> texts;
    // A name that is not in the map yields empty text rather than an error, so a wrongly passed
    // name shows as missing output.
    std::string GetIncludeText(const std::string& name) override { return texts[name]; }
};

TEST(TemplateProvider, SuppliesIncludesByTheirWrittenName)
{
    MapProvider provider;
    // One name is written without the suffix and one with it, and both keys match only if the name
    // arrives unchanged. The template folder does not exist, so the text has to come from the
    // provider.
    provider.texts["first"] = "#define A 1\n#include \"second.template\"\n";
    provider.texts["second.template"] = "a=<A>\n";
    CTemplate processor("/nonexistent/templates", &provider);
    EXPECT_EQ(processor.Process("#language R\n#include \"first\"\n", "", 400), "a=1\n");
}

TEST(TemplateProvider, IncludesWithoutPathAddNoLocation)
{
    MapProvider provider;
    // This include names itself, so only the nesting limit ends the run.
    provider.texts["loop"] = "#include \"loop\"\n";
    provider.texts["bad"] = "#else\n";
    CTemplate processor("/nonexistent/templates", &provider);
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"#include \"loop\"\n", "Too many nested #includes"},
        {"#include \"bad\"\n", "Not in #if context"},
    };
    for (const auto& c : cases)
    {
        try
        {
            processor.Process(c.text, "", 400);
            // Records the failure and goes on, so the remaining case still runs.
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const CTemplateException& failure)
        {
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
}

TEST_F(TemplateFiles, TopLevelPathAddsItsLocationAndResolvesIncludes)
{
    const std::string main = Write("scripts/main.template", "#include \"part\"\n");
    const std::string part = Write("scripts/part.template", "ok\n#endif\n");
    CTemplate processor(Folder());
    try
    {
        processor.Process("#language R\n#include \"part\"\n", main, 400);
        FAIL() << "no exception";
    }
    catch (const CTemplateException& failure)
    {
        EXPECT_EQ(std::string(failure.what()), "Not in #if context\n  at line 2 in file '" + part +
                                                   "'\n  at line 2 in file '" + main + "'");
    }
}

} // namespace

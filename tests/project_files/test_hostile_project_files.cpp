#include "core/text_conversion.h"
#include "project_files_test_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace project_files_test;

namespace
{

class HostileProjectFileTest : public ProjectFilesTest
{
};

// Project and session files whose names, labels or paths hold control characters (written as
// character references, which the XML reader turns into the real characters). Each is refused
// on reading, with a message naming the element and showing the value, and leaves no project.
TEST_F(HostileProjectFileTest, NamesWithControlCharactersAreRefusedNamingTheElement)
{
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"environment_line_feed.xml",
         "The attribute 'name' of element 'Environment' holds a control character: "
         "'E1\\nfile.create('injected')\\n#'"},
        {"covariate_line_feed.xml", "The attribute 'name' of element 'Covariate' holds a control character: "
                                    "'Height\\nDELETE [REDEFINE=yes] Yield\\n#'"},
        {"trait_carriage_return.xml",
         "The attribute 'name' of element 'Trait' holds a control character: 'Height\\r'"},
        {"genotype_entry_tab.xml",
         "The attribute 'entry' of element 'Genotypes' holds a control character: 'Entry\\tNo'"},
        {"design_block_line_feed.xml",
         "The attribute 'name' of element 'Blocks' holds a control character: 'Block\\nx'"},
        {"project_name_line_feed.xml", "The attribute 'name' of element 'MireltaProject' holds a control "
                                       "character: 'Wageningen\\n#define Trait x'"},
        {"session_data_file_line_feed.xml",
         "The attribute 'name' of element 'Datafile' holds a control character: "
         "'/data/trial\\nfile.create('injected')\\n#.csv'"},
        {"session_output_directory_line_end.xml",
         "The attribute 'OutputDirectory' of element 'KORB' holds a control character: 'results\\r\\nx'"},
        {"session_genotype_file_line_feed.xml",
         "The attribute 'name' of element 'Genofile' holds a control character: 'geno\\nx.txt'"},
        {"sort_trait_line_feed.xml", "The attribute 'value' of element 'Property' holds a control character: "
                                     "'Yield\\nfile.create('injected')\\n#'"},
        {"export_file_line_feed.xml",
         "The attribute 'exportfile' of element 'Pipeline' holds a control character: 'means\\nx.csv'"},
    };
    const std::filesystem::path folder =
        std::filesystem::path(MIRELTA_FIXTURES_DIR) / "project_files" / "hostile";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        Messages().clear();
        EXPECT_EQ(OpenProjectFile((folder / c.file).string()), eProjectFileRefused);
        EXPECT_EQ(GetCurrentProject(), nullptr);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, c.message);
    }
}

// Quotes, a backslash, a placeholder, a directive and command separators are ordinary characters
// of a name: the session is read, every text comes back exactly, and the relative paths lie in
// the session file's folder.
TEST_F(HostileProjectFileTest, QuotedNamesAreReadExactlyAndRelativePathsLieBesideTheSession)
{
    const std::string folder = std::string(MIRELTA_FIXTURES_DIR) + "/project_files/hostile/";
    ASSERT_EQ(ParseProjectFile(folder + "session_quoted_names.xml"), eProjectFileRead);
    const CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetDataFile(), folder + "data/trial 'a' \"b\" <FileName> #define X ;%CD%.csv");
    EXPECT_EQ(project->GetTVXInformation().GetOutputDirectory(), folder + "results 'a' \"b\"");
    EXPECT_EQ(project->GetGenotypeFile(), "/abs/geno <x>.txt");
    EXPECT_TRUE(Messages().empty());
}

// The project file of the control-character cases with one attribute text (as it stands in the
// file, between its quotes) replaced, and the declaration replaced by another one.
std::string VariantOfProjectFile(const std::string& from, const std::string& to,
                                 const std::string& declaration = "<?xml version=\"1.0\"?>")
{
    std::string text =
        ReadBytes(std::string(MIRELTA_FIXTURES_DIR) + "/project_files/hostile/environment_line_feed.xml");
    const std::string environment = "E1&#10;file.create(&apos;injected&apos;)&#10;#";
    text.replace(text.find(environment), environment.size(), "E1");
    text.replace(0, text.find('\n'), declaration);
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Names in 8-bit files (a Latin-1 project file from the other platform) arrive in UTF-8, read
// by the declared encoding or, without one, as the ANSI code page (Windows-1252); a file that
// declares UTF-8 and holds other bytes is refused naming the element. No name keeps invalid UTF-8.
TEST_F(HostileProjectFileTest, EightBitNamesArriveAsUtf8OrAreRefusedNamingTheElement)
{
    const struct
    {
        const char* label;
        std::string declaration;
        std::string name; // the environment's name as the file's bytes hold it
        std::string read; // the name read; empty when the file is refused
        std::string message;
    } cases[] = {
        {"no encoding declared", "<?xml version=\"1.0\"?>", "Caf\xe9", "Caf\xc3\xa9", ""},
        {"no declaration at all", "", "Caf\xe9 \x80", "Caf\xc3\xa9 \xe2\x82\xac", ""},
        {"Windows-1252 declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
         "\x93"
         "Caf\xe9\x94",
         "\xe2\x80\x9c"
         "Caf\xc3\xa9\xe2\x80\x9d",
         ""},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Caf\xe9", "Caf\xc3\xa9",
         ""},
        {"UTF-8 without declaration", "<?xml version=\"1.0\"?>", "Caf\xc3\xa9", "Caf\xc3\xa9", ""},
        {"UTF-8 declared, Latin-1 bytes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Caf\xe9", "",
         "The attribute 'name' of element 'Environment' is not valid UTF-8: 'Caf\xc3\xa9'"},
        {"UTF-8 declared, a cut sequence", "<?xml version='1.0' encoding='utf-8'?>", "Caf\xc3", "",
         "The attribute 'name' of element 'Environment' is not valid UTF-8: 'Caf\xc3\x83'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Messages().clear();
        DeleteCurrentProject();
        const std::string path = Scratch("latin1.xml");
        WriteBytes(path, VariantOfProjectFile("<Environment name=\"E1\"",
                                              "<Environment name=\"" + c.name + "\"", c.declaration));
        if (c.read.empty())
        {
            EXPECT_EQ(ParseProjectFile(path), eProjectFileRefused);
            EXPECT_EQ(GetCurrentProject(), nullptr);
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0].text, c.message);
            continue;
        }
        ASSERT_EQ(ParseProjectFile(path), eProjectFileRead) << (Messages().empty() ? "" : Messages()[0].text);
        const CEnvironments& environments = GetCurrentProject()->GetSEAPipeline()->environments;
        ASSERT_EQ(environments.GetCount(), 1);
        const std::string name = environments.GetEnvironment(0, false).GetName();
        EXPECT_EQ(name, c.read);
        EXPECT_TRUE(IsValidUtf8(name));
        EXPECT_EQ(GetCurrentProject()->GetName(), "Wageningen trial");
    }
}

// Names, labels and paths have limits, and a name over its limit is refused with a message
// naming the element, before the project is made.
TEST_F(HostileProjectFileTest, NamesOverTheirLimitsAreRefusedNamingTheElement)
{
    const struct
    {
        const char* label;
        std::string from;    // the attribute as the file holds it
        std::string before;  // what stands before the name in its place
        std::size_t fits;    // the longest name that is read
        bool structure;      // a data-structure name, held to the engine's identifier rule too
        std::string message; // the refusal of one character more
    } cases[] = {
        {"environment", "<Environment name=\"E1\"", "<Environment name=\"", 255, false,
         "The attribute 'name' of element 'Environment' is longer than 255 characters."},
        {"environment factor", "<Environments name=\"Site\"", "<Environments name=\"", 128, true,
         "The attribute 'name' of element 'Environments' is longer than 128 characters."},
        {"covariate", "<Covariate name=\"Stand\"", "<Covariate name=\"", 128, false,
         "The attribute 'name' of element 'Covariate' is longer than 128 characters."},
        {"trait", "<Trait name=\"Height\"", "<Trait name=\"", 128, true,
         "The trait name is longer than 128 characters."},
        {"genotype entry", "entry=\"Entry\"", "entry=\"", 128, true,
         "The attribute 'entry' of element 'Genotypes' is longer than 128 characters."},
        {"design factor", "<Blocks name=\"Block\"", "<Blocks name=\"", 128, true,
         "The attribute 'name' of element 'Blocks' is longer than 128 characters."},
        {"project name", "name=\"Wageningen trial\"", "name=\"", 255, false,
         "The attribute 'name' of element 'MireltaProject' is longer than 255 characters."},
        {"export file", "<Pipeline type=\"SEA\"", "<Pipeline type=\"SEA\" exportfile=\"/", 4095, false,
         "The attribute 'exportfile' of element 'Pipeline' is longer than 4096 characters."},
    };
    UseREngine(); // no identifier rule of 32 characters in the way
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = Scratch("long.xml");
        for (const std::size_t length : {c.fits, c.fits + 1})
        {
            Messages().clear();
            DeleteCurrentProject();
            // Two-byte characters where the name may hold them: the limit counts characters.
            std::string name;
            for (std::size_t i = 0; i < length; ++i)
                name += i % 2 == 0 || c.structure ? "a" : "\xc3\xa9";
            WriteBytes(path, VariantOfProjectFile(c.from, c.before + name + "\""));
            if (length == c.fits)
            {
                EXPECT_EQ(ParseProjectFile(path), eProjectFileRead)
                    << (Messages().empty() ? "" : Messages()[0].text);
                continue;
            }
            EXPECT_EQ(ParseProjectFile(path), eProjectFileRefused);
            EXPECT_EQ(GetCurrentProject(), nullptr);
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0].text, c.message);
        }
    }
}

// A file far larger than any project is refused before it is read, naming the file.
TEST_F(HostileProjectFileTest, AProjectFileOverItsSizeIsRefusedBeforeItIsRead)
{
    const std::string path = Scratch("huge.xml");
    WriteBytes(path, VariantOfProjectFile("<Environment name=\"E1\"", "<Environment name=\"E1\""));
    // Sparse: the size is what counts, no memory or disk is used for it.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxProjectFileBytes) + 1), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenProjectFile(path), eProjectFileRefused);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the file was read";
    EXPECT_EQ(GetCurrentProject(), nullptr);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text,
              "Project file " + path +
                  " is larger than 16 MB, more than any project or session holds; it is not opened.");
    EXPECT_EQ(Messages()[0].kind, 2);
}

} // namespace

#include "project_files_test_support.h"

#include <filesystem>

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

} // namespace

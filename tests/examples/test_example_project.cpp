/*
 * Checks the checked-in single-environment example from both sides. The writer program, run
 * through the shell, must reproduce trial.xml byte for byte as well-formed XML, and the parser
 * must turn that same file into a project whose used columns match the header of trial.csv.
 * Parsing fills the global current project, so the second test resets the options first, then
 * deletes the project and resets them again.
 */
#include "core/file_helpers.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "project_files/project_files.h"
#include "tests/core/scratch_folder.h"
#include "tests/examples/csv_header.h"
#include "tests/outside_programs.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::string kExample = std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/";

TEST(ExampleProject, TheCheckedInProjectFileIsWhatTheProgramWrites)
{
    const ScratchFolder scratch;
    const std::string written = scratch.PathOf("trial.xml");
    const std::string command =
        std::string("'") + MIRELTA_BIN_DIR + "/write_example_project' '" + written + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string checkedIn = ScratchFolder::ReadBytes(kExample + "trial.xml");
    // Two empty reads would compare equal, so an empty checked-in file is ruled out before the
    // comparison.
    ASSERT_FALSE(checkedIn.empty());
    EXPECT_EQ(ScratchFolder::ReadBytes(written), checkedIn);
    ASSERT_TRUE(HaveProgram("/usr/bin/xmllint", "libxml2-utils"));
    EXPECT_EQ(std::system(("/usr/bin/xmllint --noout '" + written + "'").c_str()), 0);
}

TEST(ExampleProject, TheProjectFileReadsAsASingleEnvironmentProjectOfTheDataColumns)
{
    InitAnalysisOptions();
    ASSERT_EQ(ParseProjectFile(kExample + "trial.xml"), eProjectFileRead);
    const CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetKind(), CProject::eSEA);
    const CSEAPipeline* pipeline = project->GetSEAPipeline();
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->GetNodeCount(), 4);

    // The data configuration names every column of the data file, and nothing else.
    std::vector<std::string> columns = CsvHeader(kExample + "trial.csv");
    std::vector<std::string> used = pipeline->GetUsedColumnNames();
    // Sorting takes column order out of the check; a missing, extra or repeated name still makes
    // the vectors differ.
    std::sort(columns.begin(), columns.end());
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, columns);
    EXPECT_EQ(pipeline->environments.GetAll().front().GetName(), "WAG24");
    DeleteCurrentProject();
    InitAnalysisOptions();
}

} // namespace

// Project > Add Data as a user does it under R, and what follows: the file chooser picks a CSV
// file, the program converts it and lists its columns under its own names ("Plant height" as
// "Plant_height"), the field-trial dialog imports the chosen columns through the real Rscript with
// the ZIRAD stand-in, and "Run pipeline" runs every step on the imported data to "Pipeline
// complete.". The files are written as users have them: by R's write.csv with its defaults and by
// LibreOffice. A level of the data that a project file cannot keep as a name is refused at the
// import, and a column whose name R does not take as a data structure is refused at OK; the
// project keeps its configuration and its data store, and the project saved afterwards opens
// again.

#include "app/add_data.h"
#include "app/app_state.h"
#include "app/field_trial_data_dialog.h"
#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "core/environments.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "project_files/project_files.h"
#include "runs/run_commands.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "tests/app/app_test_support.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/outside_programs.h"
#include "tests/toolkit/gui_test_support.h"

#include <QFileDialog>
#include <QListWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using data_selection_test::ChooseText;
using data_selection_test::Pick;
using Strings = std::vector<std::string>;

constexpr int kOk = 1;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The trial as an R data frame: column names that are no identifiers (a blank, brackets and a
// slash, a double quote, a non-ASCII letter) and six plots of three genotypes in two replicates.
const std::string kTrialFrame =
    "data.frame(Geno=c('G1','G2','G3','G1','G2','G3'), Rep=c(1,1,1,2,2,2),"
    " 'Plant height'=c(90,85,92,88,91,87), 'Yield (t/ha)'=c(5.1,4.8,5.3,4.9,5.0,4.7),"
    " 'Score \"A\"'=c(1.5,2.5,1.0,2.0,1.5,3.0),"
    " 'H\\u00f6he'=c(10,12,11,13,12,10), check.names=FALSE)";

class AddDataUnderR : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        Spreadsheet_Root();
        Reset_Spreadsheet_Options();
        Apply_Spreadsheet_Options();
        Set_Windowless_Build(1);
        ResetDataFileChooser();
        InstallShellParts(&m_parts);
        m_parts.InitAnalysisOptions();
        CreateAppState()->workingFolder = m_folder.Path();
        SetRInstallationPath(MIRELTA_R_FOLDER);
        SetStatsEngine(std::make_unique<CRStatsEngine>());
        SetPipelineStage(0);
    }

    void TearDown() override
    {
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        SetPipelineStage(0);
        InstallShellParts(nullptr);
        ReleaseAppState();
        ResetDataFileChooser();
    }

    // A new single-environment project of randomized blocks with its output folder, data store
    // and project file in the scratch folder.
    CProject& NewProject()
    {
        m_output = m_folder.File("out");
        fs::create_directories(m_output);
        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetOutputFolder(m_output);
        project.SetDataStoreFile(m_folder.File("store.RData"));
        project.SetProjectFile(m_folder.File("trial.xml"));
        project.MakeTimeStamp();
        project.GetSEAPipeline()->design.SetType(CDesign::eRandomizedBlock);
        project.GetSEAPipeline()->environments.Add(CEnvironment("Ede", "", true));
        return project;
    }

    void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // The data frame written by R's write.csv with its defaults (row names aside), in UTF-8.
    std::string WriteWithR(const std::string& frame, const std::string& name)
    {
        const std::string path = m_folder.File(name);
        std::ofstream(m_folder.File("write.R"))
            << "write.csv(" << frame << ", '" << path << "', row.names=FALSE, fileEncoding='UTF-8')\n";
        Run(std::string(MIRELTA_R_FOLDER "/Rscript '") + m_folder.File("write.R") + "' >/dev/null 2>&1");
        return path;
    }

    // The CSV file as LibreOffice writes it when it saves the file read from the R file, with its
    // text cells quoted: unquoted, a heading such as "2nd score" would make the program's text
    // import take the first line for data, since an item there that begins with a digit marks data.
    std::string WriteWithLibreOffice(const std::string& fromR)
    {
        const std::string folder = m_folder.File("libreoffice");
        fs::create_directories(folder);
        Run("cd '" + folder + "' && HOME='" + folder + "' /usr/bin/soffice -env:UserInstallation=file://" +
            folder +
            "/profile --headless --infilter=CSV:44,34,76,1 --convert-to 'csv:Text - txt - csv "
            "(StarCalc):44,34,76,1,,0,true' --outdir '" +
            folder + "' '" + fromR + "' >/dev/null 2>&1");
        return folder + "/" + fs::path(fromR).filename().string();
    }

    // Add Data with the file, the dialog filled as a user fills it: every column but the
    // genotypes, the replicates "Rep" and the environment becomes a trait.
    void AddData(const std::string& file, const std::string& genotype, const std::string& environment = "")
    {
        m_host.QueueFileDialog(
            [file](QFileDialog& chooser, const toolkit::FileDialogRequest&)
            {
                chooser.selectFile(QString::fromStdString(file));
                return true;
            });
        m_host.QueueDialog(
            [genotype, environment](toolkit::Dialog& dialog)
            {
                if (dialog.HasEnded())
                    return 0;
                auto* candidates = dialog.FindControlAs<QListWidget>(kFieldCandidates);
                EXPECT_NE(candidates, nullptr);
                if (candidates == nullptr)
                    return 0;
                Strings traits;
                for (int i = 0; i < candidates->count(); ++i)
                {
                    const std::string name = candidates->item(i)->text().toStdString();
                    if (name != genotype && name != "Rep" && name != environment)
                        traits.push_back(name);
                }
                Pick(dialog, kFieldCandidates, traits, kFieldAddTrait);
                ChooseText(dialog, kFieldLines, genotype);
                ChooseText(dialog, kFieldReplicates, "Rep");
                if (!environment.empty())
                    ChooseText(dialog, kFieldEnvironment, environment);
                testsupport::Press(dialog, kOk);
                if (!dialog.HasEnded())
                    testsupport::Press(dialog, 2);
                return 0;
            });
        AddFieldTrialData();
    }

    std::string CallLog() const
    {
        std::string log;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_output))
            if (entry.path().filename() == "ZIRAD_calls.log")
                log += ReadText(entry.path());
        return log;
    }

    testsupport::ProgramEnvironment m_environment;
    testsupport::TemporaryFolder m_folder;
    testsupport::RecordingModalHost m_host;
    ProgramShellParts m_parts;
    std::string m_output;
};

TEST_F(AddDataUnderR, ColumnNamesThatAreNoIdentifiersAreImportedUnderTheProgramsNamesAndRunToTheEnd)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    const std::string fromR = WriteWithR(kTrialFrame, "trial.csv");
    const std::string fromLibreOffice = WriteWithLibreOffice(fromR);
    ASSERT_TRUE(fs::exists(fromLibreOffice));

    for (const std::string& file : {fromR, fromLibreOffice})
    {
        SCOPED_TRACE(ReadText(file));
        m_host.Clear();
        CProject& project = NewProject();
        project.SetName("Trial");
        AddData(file, "Geno");
        ASSERT_EQ(m_host.BoxTexts(), Strings{}) << CallLog();
        EXPECT_FALSE(fs::exists(m_output + "/tnamedcolumns.csv")) << "the renamed copy goes once it is read";
        const CSEAPipeline& sea = *project.GetSEAPipeline();
        Strings traits;
        for (const CTrait* trait = sea.traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
            traits.push_back(trait->GetName());
        // The names the program gives the columns by its own rules, which R now uses too.
        ASSERT_EQ(traits, (Strings{"Plant_height", "Yield_t_ha", "Score_A", "Hohe"}));

        for (CTrait* trait = project.GetSEAPipeline()->traits.GetFirst(); trait != nullptr;
             trait = trait->GetNext())
            trait->SetActive(true);
        RunPipelineFromButton(0);
        EXPECT_EQ(m_host.BoxTexts(), Strings{"Pipeline complete."}) << CallLog();
        EXPECT_EQ(GetPipelineStage(), kPipelineComplete);
        // Every trait reached the steps under the name the program lists.
        const std::string results = m_output + "/" + project.GetTimeStamp();
        for (const std::string& trait : traits)
            EXPECT_TRUE(fs::exists(results + "/summary_statistics_" + trait + ".txt")) << trait << "\n"
                                                                                       << CallLog();
        DeleteCurrentProject();
        fs::remove_all(m_output);
    }
}

TEST_F(AddDataUnderR, AnEnvironmentLevelWithALineFeedIsRefusedAndTheSavedProjectOpensAgain)
{
    const std::string file = WriteWithR(
        "data.frame(Genotype=c('G1','G2','G1','G2'), Rep=c(1,1,2,2), Site=c('Wag','E1\\nx','Wag','E1\\nx'),"
        " Yield=c(5.1,4.8,5.3,4.9))",
        "sites.csv");
    ASSERT_NE(ReadText(file).find("\"E1\nx\""), std::string::npos)
        << "R writes the line feed inside the quotes";
    // A project with data before: what it held must stay.
    CProject& project = NewProject();
    project.SetName("Sites");
    CSEAPipeline& before = *project.GetSEAPipeline();
    before.design = CDesign(CDesign::eRandomizedBlock, "Block", "", "", "", "", "", "");
    before.genotypes.SetName("Variety");
    before.traits.Append("Weight", true);
    std::ofstream(project.GetDataStoreFile(), std::ios::binary) << "the store before";

    AddData(file, "Genotype", "Site");
    EXPECT_EQ(
        m_host.BoxTexts(),
        (Strings{"The environment column 'Site' holds the level 'E1\\nx', which has a control character: a "
                 "project cannot keep it as an environment name. Change the level in the data file and add "
                 "the data again.",
                 "Cannot import data."}))
        << CallLog();
    const CSEAPipeline& sea = *project.GetSEAPipeline();
    EXPECT_EQ(sea.environments.GetEnvironmentFactor(), "");
    ASSERT_EQ(sea.environments.GetAll().size(), 1u);
    EXPECT_EQ(sea.environments.GetAll().front().GetName(), "Ede");
    EXPECT_EQ(ReadText(project.GetDataStoreFile()), "the store before")
        << "the data the configuration belongs to";

    m_host.Clear();
    ASSERT_TRUE(WriteProjectFile(project.GetProjectFile()));
    EXPECT_EQ(ReadText(project.GetProjectFile()).find("E1\nx"), std::string::npos)
        << ReadText(project.GetProjectFile());
    const std::string saved = project.GetProjectFile();
    DeleteCurrentProject();
    EXPECT_EQ(ParseProjectFile(saved), eProjectFileRead);
    EXPECT_EQ(m_host.BoxTexts(), Strings{});
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_EQ(GetCurrentProject()->GetSEAPipeline()->environments.GetAll().front().GetName(), "Ede");
}

// The sheet names the column "2nd score" "%2nd_score", which R does not take as the name of a data
// structure: OK refuses it with the message that opening a project holding it would give, the
// dialog stays open for another choice, and the project saved after Cancel opens again with
// what it held. Chosen as a trait and as the replicates factor.
TEST_F(AddDataUnderR, AColumnNameThatRDoesNotTakeIsRefusedAtOkAndTheSavedProjectOpensAgain)
{
    const std::string file =
        WriteWithR("data.frame(Genotype=c('G1','G2','G1','G2'), Rep=c(1,1,2,2),"
                   " '2nd score'=c(3,4,2,3), Yield=c(5.1,4.8,5.3,4.9), check.names=FALSE)",
                   "scores.csv");
    const std::string rule = "\n\nA name must start with a non-numeric character.\n"
                             "It can include alpha-numeric characters plus the '_' and '.' characters.";
    struct Case
    {
        const char* what;
        Strings traits;
        std::string replicates;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"as a trait",
         {"Yield", "%2nd_score"},
         "Rep",
         "Illegal characters in trait data structure name: %2nd_score"},
        {"as the replicates",
         {"Yield"},
         "%2nd_score",
         "Illegal characters in replicates data structure name: %2nd_score"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_host.Clear();
        CProject& project = NewProject();
        project.SetName("Scores");
        CSEAPipeline& configured = *project.GetSEAPipeline();
        configured.design.SetReplicates("Block");
        configured.genotypes.SetName("Variety");
        configured.traits.Append("Weight", true);
        std::ofstream(project.GetDataStoreFile(), std::ios::binary) << "the store before";
        const CSEAPipeline before(configured);

        bool stayedOpen = false;
        m_host.QueueFileDialog(
            [file](QFileDialog& chooser, const toolkit::FileDialogRequest&)
            {
                chooser.selectFile(QString::fromStdString(file));
                return true;
            });
        m_host.QueueDialog(
            [&c, &stayedOpen](toolkit::Dialog& dialog)
            {
                Pick(dialog, kFieldCandidates, c.traits, kFieldAddTrait);
                ChooseText(dialog, kFieldLines, "Genotype");
                ChooseText(dialog, kFieldReplicates, c.replicates);
                testsupport::Press(dialog, kOk);
                stayedOpen = !dialog.HasEnded();
                if (stayedOpen)
                    testsupport::Press(dialog, 2);
                return 0;
            });
        AddFieldTrialData();
        EXPECT_EQ(m_host.BoxTexts(), Strings{c.refusal + rule});
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(*project.GetSEAPipeline() == before);
        EXPECT_EQ(ReadText(project.GetDataStoreFile()), "the store before") << "nothing was imported";

        m_host.Clear();
        ASSERT_TRUE(WriteProjectFile(project.GetProjectFile()));
        const std::string saved = project.GetProjectFile();
        DeleteCurrentProject();
        EXPECT_EQ(ParseProjectFile(saved), eProjectFileRead);
        EXPECT_EQ(m_host.BoxTexts(), Strings{});
        ASSERT_NE(GetCurrentProject(), nullptr);
        EXPECT_TRUE(*GetCurrentProject()->GetSEAPipeline() == before);
        DeleteCurrentProject();
        fs::remove_all(m_output);
    }
}

} // namespace

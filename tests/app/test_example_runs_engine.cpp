// The examples as a new user meets them: a copy of each example folder, set up as scripts/run.sh
// sets it up (its "<project>.qsv" written by write_example_data_store through the program's own
// import and save, against the stand-in engine server; under R its "<project>.Rdata"), opened with
// the program's Open command or by the program's start with "-project=<file>", and run with "Run
// pipeline" against the stand-in engine server that the program starts itself (or the real
// Rscript with the ZIRAD and pellix stand-ins), offscreen: the opening shows no box, and the run
// ends with "Pipeline complete." as its only box, no fault or warning in the engine's output, and
// every report page it shows written. The project with legal hostile names of
// tests/fixtures/project_files/hostile is set up and run the same way, in a folder and under a
// file name that hold such names too. A CSV file whose headings are no identifiers is added with
// Project > Add Data and run the same way.

#include "app/add_data.h"
#include "app/app_state.h"
#include "app/field_trial_data_dialog.h"
#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "app/project_commands.h"
#include "core/component_config.h"
#include "core/environments.h"
#include "core/registry_settings.h"
#include "core/text_conversion.h"
#include "engine/engine_run.h"
#include "engine/engine_shell.h"
#include "engine/engine_windows.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "platform/process.h"
#include "runs/flapjack_export.h"
#include "runs/run_commands.h"
#include "tests/app/app_test_support.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/app/engine_session_test_support.h"
#include "tests/app/watched_engine_shell.h"
#include "tests/case_names.h"
#include "tests/engine/server_stopper.h"
#include "tests/outside_programs.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/application.h"

#include <QFileDialog>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using case_names::operator<<;

struct Example
{
    const char* name;
    // The folder below the source tree whose files are copied.
    const char* folder;
    const char* project;
    // The data file, then the marker files of a QTL example, as scripts/run.sh hands them over.
    std::vector<const char*> dataFiles;
    const char* reportPage;
    // The report page of a run under R; empty for an example that runs under the engine only.
    const char* reportPageUnderR;
    // Where the copy goes in the scratch folder, and the project file's name there; empty for the
    // scratch folder itself and the project's own name.
    std::string place = "";
    std::string projectCopy = "";
};

const Example kExamples[] = {
    {"SingleEnvironment",
     "examples/single-environment",
     "trial.xml",
     {"trial.csv"},
     "FieldTrial_report.htm",
     "FieldTrial_Report.html"},
    {"GxE", "examples/gxe", "trials.xml", {"trials.csv"}, "GxE_report.htm", "GxE_report.html"},
    {"Qtl", "examples/qtl", "mapping.xml", {"phenotypes.csv", "genotypes.txt", "map.txt"}, "Report.htm", ""},
    // A project whose name and environment hold quotes, blanks, a slash, a backslash, "$", "#",
    // "<", ">", semicolons, text written to end a string and non-ASCII letters, in a folder and
    // under a file name that hold them too: every such text reaches the engine inside its
    // strings, so the honest stand-in reads the same statements as for plain names.
    {"HostileNames",
     "tests/fixtures/project_files/hostile",
     "project_legal_hostile_names.xml",
     {"project_legal_hostile_names.csv"},
     "FieldTrial_report.htm",
     "",
     "trials 'a' \"b\"); file.create(\"injected\"); (\" $HOME #1; \xc3\xa9",
     "trial 'a' \"b\" <x> ; $(touch injected) %CD% \xc3\xa9.xml"},
};

// The program's main window, started as the program starts it with the program's own parts, so
// that the engine server's messages reach the frame's endpoint and the Output window and the
// tabs are the program's.
class ExampleRunUnderTheEngineLanguage : public testsupport::EngineSessionTest,
                                         public testing::WithParamInterface<Example>
{
protected:
    void SetUp() override
    {
        CopyExample();
        StartSession("");
        // No Flapjack installation is looked for outside the test: the QTL export is skipped.
        SetFlapjackSearchPlaces({m_folder.File("no-flapjack")}, "");
    }

    void TearDown() override
    {
        ResetFlapjackSearchPlaces();
        EngineSessionTest::TearDown();
    }

    void CopyExample() const
    {
        const Example& example = GetParam();
        fs::create_directories(Place());
        for (const fs::directory_entry& file :
             fs::directory_iterator(std::string(MIRELTA_SOURCE_DIR) + "/" + example.folder))
        {
            if (!file.is_regular_file())
                continue;
            const std::string name = file.path().filename().string();
            fs::copy_file(file.path(), name == example.project ? fs::path(Project()) : Place() / name);
        }
    }

    // Where the example's copy is: the folder scripts/run.sh sets it up in, when it did.
    fs::path Place() const
    {
        if (m_setUpByRunScript)
            return fs::path(m_folder.Path()) / fs::path(GetParam().folder).filename();
        return fs::path(m_folder.Path()) / GetParam().place;
    }
    std::string Project() const
    {
        const Example& example = GetParam();
        return (Place() / (example.projectCopy.empty() ? std::string(example.project) : example.projectCopy))
            .string();
    }

    // What scripts/run.sh runs for the engine-language data store when it sets the example up;
    // its output goes into the failure message.
    testing::AssertionResult WriteDataStore() const
    {
        platform::ProcessOptions options;
        options.program = MIRELTA_BIN_DIR "/write_example_data_store";
        options.arguments = {"--engine-language", Project()};
        for (const char* file : GetParam().dataFiles)
            options.arguments.push_back((Place() / file).string());
        options.outputFile = m_folder.File("store-writer.txt");
        platform::Process writer;
        if (!writer.Start(options))
            return testing::AssertionFailure() << writer.Error();
        if (!writer.WaitFor(120s) || writer.ExitCode() != std::optional<int>(0))
        {
            std::ifstream output(options.outputFile, std::ios::binary);
            return testing::AssertionFailure()
                   << std::string(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
        }
        return testing::AssertionSuccess();
    }

    // scripts/run.sh's own set-up of the example (`run.sh --set-up <example>`), into the test's
    // folder: the copy and its data stores, as `make run` makes them; its output goes into the
    // failure message.
    testing::AssertionResult SetUpAsRunShDoes()
    {
        m_setUpByRunScript = true;
        platform::ProcessOptions options;
        options.program = "/bin/bash";
        options.arguments = {MIRELTA_SOURCE_DIR "/scripts/run.sh", "--set-up",
                             fs::path(GetParam().folder).filename().string()};
        options.environment = {{"BUILD_DIR", fs::path(MIRELTA_BIN_DIR).parent_path().string()},
                               {"EXAMPLE_PROJECTS", m_folder.Path()}};
        options.outputFile = m_folder.File("set-up.txt");
        platform::Process setUp;
        if (!setUp.Start(options))
            return testing::AssertionFailure() << setUp.Error();
        const bool ended = setUp.WaitFor(300s);
        std::ifstream output(options.outputFile, std::ios::binary);
        const std::string said((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
        if (!ended || setUp.ExitCode() != std::optional<int>(0))
            return testing::AssertionFailure() << "scripts/run.sh --set-up: " << said;
        if (!fs::is_regular_file(Project()))
            return testing::AssertionFailure() << "scripts/run.sh --set-up made no " << Project() << "\n"
                                               << said;
        return testing::AssertionSuccess();
    }

    // The opened example showed no box, and a QTL project's engine found the marker data in the
    // saved store.
    void ExpectOpenedWithItsData()
    {
        ASSERT_NE(GetCurrentProject(), nullptr);
        EXPECT_EQ(GetCurrentProject()->GetProjectFile(), Project());
        EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{}) << "the boxes of the opening";
        if (CSEQTLPipeline* qtl = GetCurrentProject()->GetSEQTLPipeline())
        {
            EXPECT_TRUE(WaitFor([&] { return qtl->IsMarkerDataLoaded(); }))
                << "the engine did not find the marker data in the saved store\n"
                << m_shell->output;
        }
    }

    // The run, once started, ends with "Pipeline complete." as its only box, nothing wrong in the
    // engine's output, and the report page `reportPage` shown and written.
    void ExpectTheRunCompletes(const std::string& reportPage)
    {
        const bool ended = WaitFor(
            [&] {
                return !host.BoxTexts().empty() && !IsEngineRunActive() &&
                       GetDispatchQueue().GetJobCount() == 0;
            },
            120s);
        const std::string& output = m_shell->output;
        EXPECT_TRUE(ended) << output;
        EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Pipeline complete."}) << "the boxes of the run\n"
                                                                                   << output;
        EXPECT_EQ(m_shell->engineBoxes, std::vector<std::string>{});
        EXPECT_EQ(m_shell->errorNotices, 0);
        EXPECT_EQ(output.find("Fault "), std::string::npos) << output;
        EXPECT_EQ(output.find("Warning "), std::string::npos) << output;
        EXPECT_EQ(output.find("Cannot open file"), std::string::npos) << output;
        ASSERT_FALSE(m_shell->reportPages.empty()) << output;
        EXPECT_EQ(fs::path(m_shell->reportPages.back()).filename(), reportPage);
        for (const std::string& page : m_shell->reportPages)
            EXPECT_TRUE(fs::is_regular_file(page)) << "the report page shown was not written: " << page;
    }
    bool m_setUpByRunScript = false;
};

TEST_P(ExampleRunUnderTheEngineLanguage, TheExampleRunsAsOpened)
{
    ASSERT_TRUE(fs::exists(GetEngineServerPath())) << GetEngineServerPath();
    ASSERT_TRUE(WriteDataStore());
    ASSERT_TRUE(fs::is_regular_file(fs::path(Project()).replace_extension("qsv")));

    ASSERT_EQ(OpenProjectInPlaceOfCurrent(Project()), 0);
    ExpectOpenedWithItsData();
    RunPipelineFromButton(0);
    ExpectTheRunCompletes(GetParam().reportPage);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRunUnderTheEngineLanguage, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& example)
                         { return std::string(example.param.name); });

// The example as `make run ARGS=-project=<file>` starts it: the data store is there before the
// program starts, the start-up opens the project (and may start the engine server while it opens
// it: a QTL project asks for its marker data, a GxE project for its summary), and "Run pipeline"
// from the diagram's first button runs it to the end.
class ExampleStartedWithItsProject : public ExampleRunUnderTheEngineLanguage
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetUpAsRunShDoes());
        ASSERT_TRUE(fs::is_regular_file(fs::path(Project()).replace_extension("qsv")));
        StartSession("", {"-project=" + Project()});
        SetFlapjackSearchPlaces({m_folder.File("no-flapjack")}, "");
    }
};

TEST_P(ExampleStartedWithItsProject, RunsToTheEndAsStarted)
{
    ExpectOpenedWithItsData();
    RunPipelineFromTheDiagram();
    ExpectTheRunCompletes(GetParam().reportPage);
}

// The same under R, chosen in the component configuration that the program reads at its start:
// the examples the R engine runs (a QTL pipeline runs under the engine language only).
class ExampleStartedWithItsProjectUnderR : public ExampleRunUnderTheEngineLanguage
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_PELLIX_RLIB_DIR, "pellix", "mirelta_pellix_rlib"));
        ::setenv("R_LIBS", MIRELTA_RLIB_DIR ":" MIRELTA_PELLIX_RLIB_DIR, 1);
        ASSERT_TRUE(SetUpAsRunShDoes());
        ASSERT_TRUE(fs::is_regular_file(fs::path(Project()).replace_extension("Rdata")));
        m_underTheEngineLanguage = false;
        StartSession("", {"-project=" + Project()});
        ASSERT_TRUE(IsREngine()) << "the configuration chose R";
    }

    // The user chose R in the Component Manager before.
    void BeforeProgramStart() override { SaveConfigurationChoosingR(); }

    void TearDown() override
    {
        ExampleRunUnderTheEngineLanguage::TearDown();
        ForgetTheChoiceOfR();
    }
};

TEST_P(ExampleStartedWithItsProjectUnderR, RunsToTheEndAsStarted)
{
    ExpectOpenedWithItsData();
    RunPipelineFromTheDiagram();
    ExpectTheRunCompletes(GetParam().reportPageUnderR);
}

const Example kStartedExamples[] = {kExamples[0], kExamples[1], kExamples[2]};
const Example kStartedExamplesUnderR[] = {kExamples[0], kExamples[1]};

INSTANTIATE_TEST_SUITE_P(Examples, ExampleStartedWithItsProject, testing::ValuesIn(kStartedExamples),
                         [](const testing::TestParamInfo<Example>& example)
                         { return std::string(example.param.name); });
INSTANTIATE_TEST_SUITE_P(Examples, ExampleStartedWithItsProjectUnderR,
                         testing::ValuesIn(kStartedExamplesUnderR),
                         [](const testing::TestParamInfo<Example>& example)
                         { return std::string(example.param.name); });

// Project > Add Data of a CSV file whose headings are no identifiers ("Plant height", "Yield
// (t/ha)", "2nd score", a double quote, a non-ASCII letter), as a user does it in the program's
// window under the engine language, then "Run pipeline" against the stand-in engine server: the
// engine reads the file's columns under the names the program lists, and the run completes.
class AddDataUnderTheEngineLanguage : public testsupport::EngineSessionTest
{
protected:
    void SetUp() override { StartSession(""); }
};

TEST_F(AddDataUnderTheEngineLanguage, ColumnsWhoseHeadingsAreNoIdentifiersRunToTheEnd)
{
    ASSERT_TRUE(fs::exists(GetEngineServerPath())) << GetEngineServerPath();
    const std::string csv = m_folder.File("trial.csv");
    // As R's write.csv writes it.
    std::ofstream(csv, std::ios::binary)
        << "\"Geno\",\"Rep\",\"Plant height\",\"Yield (t/ha)\",\"2nd score\",\"Score "
           "\"\"A\"\"\",\"H\xc3\xb6he\"\n"
           "\"G1\",1,90,5.1,3,1.5,10\n\"G2\",1,85,4.8,4,2.5,12\n\"G3\",1,92,5.3,2,1,11\n"
           "\"G1\",2,88,4.9,3,2,13\n\"G2\",2,91,5,5,1.5,12\n\"G3\",2,87,4.7,4,3,10\n";
    const std::string output = m_folder.File("out");
    fs::create_directories(output);
    CProject& project = *CreateCurrentProject(CProject::eSEA);
    project.SetName("Headings");
    project.SetOutputFolder(output);
    project.SetDataStoreFile(m_folder.File("out/Datastore.qsv"));
    project.SetProjectFile(m_folder.File("headings.xml"));
    project.GetSEAPipeline()->design.SetType(CDesign::eRandomizedBlock);
    project.GetSEAPipeline()->environments.Add(CEnvironment("Ede", "", true));

    const std::vector<std::string> traits = {"Plant_height", "Yield_t_ha", "%2nd_score", "Score_A", "Hohe"};
    host.QueueFileDialog(
        [csv](QFileDialog& chooser, const toolkit::FileDialogRequest&)
        {
            chooser.selectFile(QString::fromStdString(csv));
            return true;
        });
    host.QueueDialog(
        [&traits](toolkit::Dialog& dialog)
        {
            if (dialog.HasEnded())
                return 0;
            data_selection_test::Pick(dialog, kFieldCandidates, traits, kFieldAddTrait);
            data_selection_test::ChooseText(dialog, kFieldLines, "Geno");
            data_selection_test::ChooseText(dialog, kFieldReplicates, "Rep");
            testsupport::Press(dialog, 1);
            if (!dialog.HasEnded())
                testsupport::Press(dialog, 2);
            return 0;
        });
    AddFieldTrialData();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{}) << "the boxes of Add Data\n" << m_shell->output;
    ASSERT_EQ(project.GetSEAPipeline()->traits.GetFirst() != nullptr, true);
    for (CTrait* trait = project.GetSEAPipeline()->traits.GetFirst(); trait != nullptr;
         trait = trait->GetNext())
        trait->SetActive(true);

    RunPipelineFromButton(0);
    const bool ended = WaitFor(
        [&]
        {
            return std::find(m_shell->stagesStored.begin(), m_shell->stagesStored.end(), 300) !=
                       m_shell->stagesStored.end() &&
                   !IsEngineRunActive();
        });
    const std::string& engineOutput = m_shell->output;
    EXPECT_TRUE(ended) << engineOutput;
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Pipeline complete."}) << engineOutput;
    EXPECT_EQ(m_shell->engineBoxes, std::vector<std::string>{});
    EXPECT_EQ(m_shell->errorNotices, 0);
    EXPECT_EQ(engineOutput.find("Fault "), std::string::npos) << engineOutput;
    EXPECT_NE(engineOutput.find("COLUMNS=_tcolnames"), std::string::npos) << engineOutput;
}

} // namespace

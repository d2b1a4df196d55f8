// How a run ends, as a user meets it in the program's main window: one table of cases, each taken
// in and run under the engine language (the stand-in engine server that the program starts
// itself) and under R (Rscript with the ZIRAD stand-in, chosen in the component configuration the
// program reads at its start). The data come in as a user brings them, by New Project and Add
// Data or by opening a TVX session file; the run is "Run pipeline" of the diagram's first module.
// Each case states the boxes shown, the pipeline stage after the run and the whole folder tree of
// the project's folder: a run says "Pipeline complete." only with its results, two trials of one
// site are analysed apart, no environment's file is written over another's, and a run that ends
// early leaves no empty folder or file behind (nor, when its engine server was lost, the server's
// output files).

#include "app/field_trial_data_dialog.h"
#include "app/pipeline_stage.h"
#include "app/project_commands.h"
#include "app/project_dialogs.h"
#include "core/component_config.h"
#include "core/environments.h"
#include "core/path_helpers.h"
#include "engine/engine_configuration.h"
#include "engine/engine_run.h"
#include "engine/engine_windows.h"
#include "engine/r_installation_path.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/server_temp_names.h"
#include "project_files/project_xml.h"
#include "runs/run_commands.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/app/engine_session_test_support.h"
#include "tests/engine/engine_test_support.h"
#include "tests/outside_programs.h"
#include "tests/runs/run_tree_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QFileDialog>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using toolkit::Dialog;
using Texts = std::vector<std::string>;
using Tree = run_tree::Entries;
using run_tree::Replaced;

constexpr int kOk = 1;
constexpr long kNewProjectCommand = 1002;
constexpr long kAddDataCommand = 1026;
constexpr int kFieldTrialType = 0;

enum class EEngine
{
    eEngineLanguage,
    eR,
};

// How the data come in.
enum class EWay
{
    eAddData,           // New Project (field trial analysis) and Add Data, Site as the environment
    eSession,           // a TVX session file that names the data file, opened with the Open command
    eSessionMissingCsv, // the same, its data file not there
};

// What goes wrong, planted as each engine's stand-in lets a test plant it.
enum class EPlant
{
    eNothing,
    // Under R the first environment's quality control ends with 0 before it writes anything (the
    // ZIRAD stand-in's exit control); under the engine the first environment's results folder is
    // gone when the engine comes to write its results (the stand-in writes nowhere then), the
    // server held stopped meanwhile.
    eFirstEnvironmentWritesNothing,
    // Under R the second environment's analysis fails (exit code 1); under the engine the
    // engine reports a fault on each line that names the second environment's results folder.
    eFaultInTheSecondEnvironment,
    // The engine server is killed while it holds the run's scripts, after it wrote the output of
    // the run's first line, which the program has not taken yet (the engine slow over the run's
    // second line). Under R there is no server.
    eServerLost,
};

// One site of the data: its name, its trial (empty for none), and whether its trait has values.
struct Site
{
    const char* name;
    const char* trial;
};

// What a case gives under one engine. In texts and the tree "<out>" stands for the project's
// folder and "<stamp>" for the run's time stamp.
struct Outcome
{
    Texts boxes;
    std::int32_t stage;
    Tree tree;
};

struct EndingCase
{
    const char* name;
    EWay way;
    std::vector<Site> sites;
    bool entryColumn;
    bool chosenMeansFile; // Export Means has a file chosen ("<out>/means.csv")
    EPlant plant;
    Outcome engine;
    Outcome r;
    bool underR = true; // false: the case has no counterpart under R
};

struct EndingParameter
{
    EndingCase ending;
    EEngine engine;
};

void PrintTo(const EndingParameter& p, std::ostream* stream)
{
    *stream << p.ending.name << (p.engine == EEngine::eR ? " under R" : " under the engine language");
}

// The data file: for each site two replicates of three genotypes, with the trial and entry
// columns when asked for, and a row whose site is empty when a site of the list is "".
std::string SitesCsv(const std::vector<Site>& sites, bool entryColumn)
{
    bool trials = false;
    for (const Site& site : sites)
        trials = trials || std::string(site.trial).size() > 0;
    std::string text = std::string("Site,") + (trials ? "Trial," : "") + (entryColumn ? "Entry," : "") +
                       "Genotype,Rep,Yield,Height\n";
    int row = 0;
    for (const Site& site : sites)
        for (int rep = 1; rep <= 2; ++rep)
            for (int genotype = 1; genotype <= 3; ++genotype)
            {
                ++row;
                text += std::string(site.name) + ",";
                if (trials)
                    text += std::string(site.trial) + ",";
                if (entryColumn)
                    text += std::to_string(genotype) + ",";
                text += "G" + std::to_string(genotype) + "," + std::to_string(rep) + "," +
                        std::to_string(4 + row % 5) + "." + std::to_string(row % 10) + "," +
                        std::to_string(80 + row) + "\n";
            }
    return text;
}

class RunEndings : public testsupport::EngineSessionTest, public testing::WithParamInterface<EndingParameter>
{
protected:
    bool UnderR() const { return GetParam().engine == EEngine::eR; }
    const EndingCase& Case() const { return GetParam().ending; }
    const Outcome& Expected() const { return UnderR() ? Case().r : Case().engine; }

    void SetUp() override
    {
        if (UnderR())
        {
            ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
            ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
            ::setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
            m_underTheEngineLanguage = false;
        }
        std::string scenario;
        if (!UnderR() && Case().plant == EPlant::eFaultInTheSecondEnvironment)
            scenario = "fault\t17\t" + SecondFolderName() + "/20";
        // The second line of the job preamble that starts each environment of a run.
        if (!UnderR() && Case().plant == EPlant::eServerLost)
            scenario = "pause\t600000\tPEN -1,-5,-12";
        StartSession(scenario);
        if (UnderR())
        {
            ASSERT_TRUE(IsREngine()) << "the configuration chose R";
        }
        else
        {
            ASSERT_TRUE(fs::exists(GetEngineServerPath())) << GetEngineServerPath();
        }
        m_out = m_folder.File("work");
    }

    // The user chose R in the Component Manager before.
    void BeforeProgramStart() override
    {
        if (!UnderR())
            return;
        SaveConfigurationChoosingR();
    }

    void TearDown() override
    {
        if (m_stoppedServer > 0)
            ::kill(m_stoppedServer, SIGCONT);
        // What this session queued for the engine and never sent (the import of a session whose
        // run was refused) is not the next session's: a new program starts with nothing pending.
        TruncatePendingScript(0);
        EngineSessionTest::TearDown();
        if (UnderR())
        {
            ForgetTheChoiceOfR();
        }
    }

    static std::string Label(const Site& site)
    {
        return std::string(site.trial).empty() ? std::string(site.name)
                                               : std::string(site.name) + " - " + site.trial;
    }
    std::string FirstFolderName() const { return Label(Case().sites.front()); }
    std::string SecondFolderName() const { return Label(Case().sites.at(1)); }

    void NewProjectAndAddData(const std::string& csv)
    {
        host.QueueDialog(
            [&](Dialog& dialog)
            {
                dialog.FindControlAs<QListWidget>(kProjectTypeList)->setCurrentRow(kFieldTrialType);
                testsupport::Type(dialog, kEnvironmentField, "Ede");
                testsupport::Type(dialog, kProjectNameField, "sites");
                testsupport::Type(dialog, kLocationField, m_out);
                testsupport::Press(dialog, kOk);
                return dialog.Result();
            });
        MenuCommand(kNewProjectCommand);
        ASSERT_NE(GetCurrentProject(), nullptr) << testing::PrintToString(host.BoxTexts());
        host.QueueFileDialog(
            [csv](QFileDialog& chooser, const toolkit::FileDialogRequest&)
            {
                chooser.selectFile(QString::fromStdString(csv));
                return true;
            });
        host.QueueDialog(
            [](Dialog& dialog)
            {
                if (dialog.HasEnded())
                    return 0;
                data_selection_test::Pick(dialog, kFieldCandidates, {"Yield", "Height"}, kFieldAddTrait);
                data_selection_test::ChooseText(dialog, kFieldLines, "Genotype");
                data_selection_test::ChooseText(dialog, kFieldReplicates, "Rep");
                data_selection_test::ChooseText(dialog, kFieldEnvironment, "Site");
                testsupport::Press(dialog, kOk);
                if (!dialog.HasEnded())
                    testsupport::Press(dialog, 2);
                return 0;
            });
        MenuCommand(kAddDataCommand);
    }

    // The session file of a single-environment project of the data file, as the program writes
    // its project: Site as the environment factor (and Trial as the trial factor when the sites
    // have trials) with the case's sites, the entry column when there is one, both traits.
    std::string WriteSessionFile(const std::string& dataFileName)
    {
        bool trials = false;
        for (const Site& site : Case().sites)
            trials = trials || std::string(site.trial).size() > 0;
        CProject project(CProject::eSEA, "sites");
        CSEAPipeline& sea = *project.GetSEAPipeline();
        sea.design = CDesign(CDesign::eRandomizedBlock, "Rep", "", "", "", "", "", "");
        sea.genotypes = CGenotypes("Genotype", Case().entryColumn ? "Entry" : "", "", "");
        sea.environments = CEnvironments(trials ? "Trial" : "", "Site");
        for (const Site& site : Case().sites)
            if (std::string(site.name).size() > 0)
                sea.environments.Add(CEnvironment(site.name, site.trial, true));
        sea.traits.Append("Yield", true);
        sea.traits.Append("Height", true);
        pugi::xml_document document;
        WriteProjectXml(project, document);
        std::ostringstream element;
        document.document_element().print(element, "\t", pugi::format_default);
        const std::string session = m_out + "/session.xml";
        std::ofstream(session, std::ios::binary)
            << "<?xml version=\"1.0\"?>\n<Session>\n"
            << element.str() << "<KORB WorkbenchProjectId=\"7\" />\n<Datafile name=\"" << dataFileName
            << "\" />\n</Session>\n";
        return session;
    }

    // The data taken in by the case's way; false when the case ends there.
    bool TakeIn()
    {
        const EndingCase& c = Case();
        const std::string csv = m_out + "/sites.csv";
        std::ofstream(csv, std::ios::binary) << SitesCsv(c.sites, c.entryColumn);
        switch (c.way)
        {
        case EWay::eAddData:
            NewProjectAndAddData(csv);
            break;
        case EWay::eSession:
            OpenProjectInPlaceOfCurrent(WriteSessionFile("sites.csv"));
            break;
        case EWay::eSessionMissingCsv:
            OpenProjectInPlaceOfCurrent(WriteSessionFile("missing.csv"));
            return false;
        }
        CProject* project = GetCurrentProject();
        if (project == nullptr || project->GetSEAPipeline() == nullptr)
        {
            ADD_FAILURE() << "no project: " << testing::PrintToString(host.BoxTexts());
            return false;
        }
        CSEAPipeline& sea = *project->GetSEAPipeline();
        // The environments come with the engine's answer after the import.
        std::size_t sites = 0;
        for (const Site& site : c.sites)
            sites += std::string(site.name).empty() ? 0 : 1;
        WaitFor([&] { return sea.environments.GetCount() == static_cast<std::int32_t>(sites); },
                std::chrono::seconds(20));
        Texts labels;
        for (const CEnvironment& place : sea.environments.GetAll())
            labels.push_back(place.GetLabel());
        Texts expected;
        for (const Site& site : c.sites)
            if (std::string(site.name).size() > 0)
                expected.push_back(Label(site));
        EXPECT_EQ(labels, expected) << "an empty level is no environment\n" << m_shell->output;
        for (CTrait* trait = sea.traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
            trait->SetActive(true);
        if (c.chosenMeansFile)
            sea.SetExportFileName(m_out + "/means.csv");
        return true;
    }

    // Plants what the case plants before the run; under the engine the server may be held stopped.
    void PlantBeforeTheRun()
    {
        const EndingCase& c = Case();
        if (UnderR())
        {
            const auto exitControl = [&](const std::string& folder, const char* line)
            {
                fs::create_directories(m_out + "/" + folder);
                std::ofstream(m_out + "/" + folder + "/ZIRAD_exit_codes.txt") << line << "\n";
            };
            if (c.plant == EPlant::eFirstEnvironmentWritesNothing)
                exitControl(FirstFolderName(), "ST.summary.trait 0");
            else if (c.plant == EPlant::eFaultInTheSecondEnvironment)
                exitControl(SecondFolderName(), "ST.run.model 1");
            return;
        }
        if (c.plant == EPlant::eFirstEnvironmentWritesNothing)
        {
            m_stoppedServer = EngineServerProcessId();
            ASSERT_GT(m_stoppedServer, 0) << "the import started the engine server";
            ASSERT_EQ(::kill(m_stoppedServer, SIGSTOP), 0);
        }
    }

    // What the case does while the stopped server holds the run's scripts, then lets it go on.
    void PlantDuringTheRun()
    {
        if (!UnderR() && Case().plant == EPlant::eServerLost)
        {
            // The server announces that output as it stops over the line; the file stays until
            // the server removes it when told it was taken, which a slow server cannot do.
            const pid_t server = EngineServerProcessId();
            ASSERT_GT(server, 0);
            const auto outputWaits = []
            {
                const std::string prefix = platform::MakeTempPrefix('Q', "S");
                for (const auto& entry : fs::directory_iterator(GetTempFolder()))
                    if (entry.path().filename().string().starts_with(prefix))
                        return true;
                return false;
            };
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!outputWaits() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(outputWaits()) << "the server wrote the run's first output";
            ::kill(server, SIGKILL);
            ASSERT_TRUE(engine_test::WaitForEnd(server, std::chrono::seconds(5)));
            return;
        }
        if (m_stoppedServer <= 0)
            return;
        const pid_t server = m_stoppedServer;
        m_stoppedServer = 0;
        const std::string results =
            m_out + "/" + FirstFolderName() + "/" + GetCurrentProject()->GetTimeStamp();
        ASSERT_TRUE(fs::is_directory(results)) << results;
        fs::remove_all(results);
        ::kill(server, SIGCONT);
    }

    // The texts with the project's folder "<out>", the time stamp "<stamp>" and the count of the
    // engine's faults "<n>" (one for each line that names the planted folder).
    std::string Placeholders(std::string text) const
    {
        const CProject* project = GetCurrentProject();
        text = std::regex_replace(Replaced(text, m_out, "<out>"), std::regex("reported [0-9]+ faults?"),
                                  "reported <n> faults");
        return project != nullptr && !project->GetTimeStamp().empty()
                   ? Replaced(text, project->GetTimeStamp(), "<stamp>")
                   : text;
    }

    std::string m_out;
    pid_t m_stoppedServer = 0;
};

TEST_P(RunEndings, TheRunEndsWithItsBoxesStageAndTree)
{
    SetPipelineStage(0);
    const bool runs = TakeIn();
    // What was there before the run: the data, the project's and the import's files.
    std::vector<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(m_out))
        before.push_back(entry.path());
    const std::size_t pagesBefore = m_shell->reportPages.size();
    if (runs)
    {
        PlantBeforeTheRun();
        RunPipelineFromTheDiagram();
        PlantDuringTheRun();
        EXPECT_TRUE(WaitFor([] { return !IsEngineRunActive(); })) << m_shell->output;
        // The user closes the notice of the engine's faults.
        CloseCommandErrorNotices();
    }
    else
        SetPipelineStage(0);

    Texts boxes;
    for (const std::string& box : NewBoxes())
        boxes.push_back(Placeholders(box));
    EXPECT_EQ(boxes, Expected().boxes) << m_shell->output;
    EXPECT_EQ(GetPipelineStage(), Expected().stage);

    const CProject* project = GetCurrentProject();
    const Tree tree = run_tree::Tree(m_out, project != nullptr ? project->GetTimeStamp() : "");
    EXPECT_EQ(tree, run_tree::Sorted(Expected().tree)) << run_tree::Listed(tree);
    // Nothing the run made is left empty: every folder holds something, and after a run that ended
    // early every file holds a result (a complete run under R keeps the empty output of the jobs
    // that printed nothing, beside their scripts).
    const bool completes = std::find(boxes.begin(), boxes.end(), kPipelineCompleteText) != boxes.end();
    // A run that did not complete shows no page of its own as if it had.
    if (!completes)
    {
        EXPECT_EQ(m_shell->reportPages.size(), pagesBefore) << m_shell->reportPages.back();
    }
    for (const auto& entry : fs::recursive_directory_iterator(m_out))
    {
        if (std::find(before.begin(), before.end(), entry.path()) != before.end())
            continue;
        if (entry.is_directory())
        {
            EXPECT_FALSE(fs::is_empty(entry.path())) << "an empty folder: " << entry.path();
        }
        else if (entry.is_regular_file() && !completes)
        {
            EXPECT_GT(fs::file_size(entry.path()), 0u) << "an empty file: " << entry.path();
        }
    }
    // A lost server's output files went with it.
    if (!UnderR() && Case().plant == EPlant::eServerLost)
    {
        const std::string prefix = platform::MakeTempPrefix('Q', "S");
        for (const auto& entry : fs::directory_iterator(GetTempFolder()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(prefix)) << entry.path();
    }
}

const std::vector<Site> kTwoSites = {{"Ede", ""}, {"Lelystad", ""}};

// What a run under the engine leaves for an environment with the traits Yield and Height: its
// folder, the time-stamp folder in it and the results there (E the site in file names); the means
// for QTL analysis go elsewhere when a file is chosen for them.
Tree EngineEnvironment(const std::string& folder, const std::string& e, bool meansHere = true)
{
    const std::string in = folder + "/<stamp>/";
    Tree entries = {folder + "/",
                    in,
                    in + "FieldTrial_report.htm",
                    in + "Height_boxplot001.png",
                    in + "QAReport.html",
                    in + "ResidualPlot1.png",
                    in + "ResidualPlot2.png",
                    in + "Results_" + e + "_trait_means.csv",
                    in + "Results_" + e + "_trait_means.xlsx",
                    in + "SummaryGenetic.csv",
                    in + "SummaryRaw.csv",
                    in + "Yield_boxplot001.png"};
    if (meansHere)
        entries.push_back(in + e + "_trait_means_for_qtl_analysis.csv");
    return entries;
}

const Tree kEngineCombined = {"Combined/",
                              "Combined/<stamp>/",
                              "Combined/<stamp>/FieldTrial_report.htm",
                              "Combined/<stamp>/QAReport.html",
                              "Combined/<stamp>/Results_trait_means.csv",
                              "Combined/<stamp>/Results_trait_means.xlsx",
                              "Combined/<stamp>/Results_trait_means_for_qtl_analysis.csv",
                              "Combined/<stamp>/SummaryGenetic.csv",
                              "Combined/<stamp>/SummaryRaw.csv"};

// The same under R, the analysis's summaries named after the label the analysis was given.
// The jobs that printed nothing leave empty outputs, which a run that ends early takes away.
Tree REnvironment(const std::string& folder, const std::string& e, const std::string& label,
                  bool meansHere = true, bool jobOutputs = true)
{
    const std::string in = folder + "/<stamp>/";
    Tree entries = {folder + "/", in};
    if (jobOutputs)
    {
        entries.push_back(in + "output*.txt");
        entries.push_back(in + "output.txt");
    }
    for (const char* file :
         {"FieldTrial_Report.html", "Height_boxplot2.png", "QAReport.html", "ResidualPlot1.png",
          "ResidualPlot2.png", "ST_model_results1.RData", "ST_model_results2.RData", "Yield_boxplot1.png",
          "ZIRAD_calls.log", "rawstats.csv", "summary.csv", "summary_statistics_Height.txt",
          "summary_statistics_Yield.txt", "summxlsx.csv", "trait_means.csv", "trait_means.xlsx",
          "traits_blues_biplot.png"})
        entries.push_back(in + file);
    entries.push_back(in + "Results_" + e + "_trait_means.csv");
    for (const char* trait : {"Height", "Yield"})
        for (const char* model : {"fixed", "random"})
            entries.push_back(in + "summary_model_" + model + "_" + trait + "_" + label + ".txt");
    if (meansHere)
        entries.push_back(in + e + "_trait_means_for_qtl_analysis.csv");
    return entries;
}

const Tree kRCombined = {"Combined/",
                         "Combined/<stamp>/",
                         "Combined/<stamp>/FieldTrial_Report.html",
                         "Combined/<stamp>/QAReport.html",
                         "Combined/<stamp>/Results_trait_means_for_qtl_analysis.csv",
                         "Combined/<stamp>/summary.csv",
                         "Combined/<stamp>/trait_means.csv"};

// The project's folder after New Project and Add Data: the data, the store the import wrote and,
// under R, the import job's call log and output (its list of traits without values is empty).
// The page of the graphs listed ("graphlist.htm") comes with the first graph a run lists.
const Tree kEngineProject = {"Datastore.qsv", "sites.csv"};
const Tree kRProject = {"Datastore.rData", "ZIRAD_calls.log", "missingtraits.txt",
                        "output*.txt",     "output.txt",      "sites.csv"};
const Tree kGraphList = {"graphlist.htm"};
// The same for a TVX session, whose results go back in an upload package; under R the import ran
// in the first environment's folder, the session's output folder.
const Tree kEngineSession = {"Datastore.qsv", "graphlist.htm", "session.xml",
                             "sites.csv",     "upload/",       "upload/TVX_<stamp>.zip"};
const Tree kRSession = {"Datastore.rData", "ZIRAD_calls.log", "graphlist.htm", "session.txt",
                        "session.xml",     "sites.csv",       "upload/",       "upload/TVX_<stamp>.zip"};
Tree RSessionImport(const std::string& folder)
{
    return {folder + "/ZIRAD_calls.log", folder + "/output*.txt", folder + "/output.txt"};
}

const char* const kLostServerText =
    "The engine server stopped, and the run did not complete.\nThe pipeline must be run again.";
const char* const kFaultRunText =
    "The run did not complete: the engine reported <n> faults.\nThe engine's messages "
    "are in the Output window.\nThe pipeline must be run again.";

const std::vector<EndingCase> kEndings = {
    // The first environment's results are missing: the run ends with one box naming the node and
    // the file, the stage is to run again, and of that environment nothing empty is left. The
    // engine has run the rest of the scripts it was sent, whose results stay.
    {"AFirstEnvironmentWritingNothing",
     EWay::eAddData,
     kTwoSites,
     false,
     false,
     EPlant::eFirstEnvironmentWritesNothing,
     {{"The quality control node ended without writing its results:\n<out>/Ede/<stamp>/Yield_boxplot001.png"},
      0,
      run_tree::Joined({kEngineProject,
                        kGraphList,
                        EngineEnvironment("Lelystad", "Lelystad"),
                        kEngineCombined,
                        {"Summary_traits.csv"}})},
     {{"The quality control node ended without writing its "
       "results:\n<out>/Ede/<stamp>/summary_statistics_Yield.txt"},
      0,
      run_tree::Joined(
          {kRProject, {"Ede/", "Ede/<stamp>/", "Ede/<stamp>/ZIRAD_calls.log", "Ede/ZIRAD_exit_codes.txt"}})}},
    // Two trials of one site are two environments, each analysed apart into its own folder.
    {"TwoTrialsOfOneSite",
     EWay::eSession,
     {{"Ede", "T1"}, {"Ede", "T2"}},
     true,
     false,
     EPlant::eNothing,
     {{kPipelineCompleteText},
      300,
      run_tree::Joined({kEngineSession, EngineEnvironment("Ede - T1", "Ede"),
                        EngineEnvironment("Ede - T2", "Ede"), kEngineCombined})},
     {{kPipelineCompleteText},
      300,
      run_tree::Joined({kRSession, RSessionImport("Ede - T1"), REnvironment("Ede - T1", "Ede", "Ede - T1"),
                        REnvironment("Ede - T2", "Ede", "Ede - T2"), kRCombined})}},
    // A file chosen for the means gets each environment's folder name: no environment's means
    // replace another's, and the combination reads each where it was written.
    {"ExportMeansOfSeveralEnvironments",
     EWay::eSession,
     {{"Ames", "T1"}, {"Ames", "T2"}, {"North field", "T1"}, {"North_field", "T1"}},
     true,
     true,
     EPlant::eNothing,
     {{kPipelineCompleteText},
      300,
      run_tree::Joined({kEngineSession,
                        EngineEnvironment("Ames - T1", "Ames", false),
                        EngineEnvironment("Ames - T2", "Ames", false),
                        EngineEnvironment("North field - T1", "North_field", false),
                        EngineEnvironment("North_field - T1", "North_field", false),
                        kEngineCombined,
                        {"means_Ames - T1.csv", "means_Ames - T2.csv", "means_North field - T1.csv",
                         "means_North_field - T1.csv"}})},
     {{kPipelineCompleteText},
      300,
      run_tree::Joined({kRSession,
                        RSessionImport("Ames - T1"),
                        REnvironment("Ames - T1", "Ames", "Ames - T1", false),
                        REnvironment("Ames - T2", "Ames", "Ames - T2", false),
                        REnvironment("North field - T1", "North_field", "North field - T1", false),
                        REnvironment("North_field - T1", "North_field", "North_field - T1", false),
                        kRCombined,
                        {"means_Ames - T1.csv", "means_Ames - T2.csv", "means_North field - T1.csv",
                         "means_North_field - T1.csv"}})}},
    // The session is not opened, and the box names the file.
    {"ASessionWhoseDataFileIsMissing",
     EWay::eSessionMissingCsv,
     kTwoSites,
     true,
     false,
     EPlant::eNothing,
     {{"Cannot open <out>/session.xml: its data file cannot be found:\n<out>/missing.csv"},
      0,
      {"session.xml", "sites.csv"}},
     {{"Cannot open <out>/session.xml: its data file cannot be found:\n<out>/missing.csv"},
      0,
      {"session.xml", "sites.csv"}}},
    // Refused before anything is queued or made. The session's output folder is the first
    // environment's, which opening it made.
    {"ASessionWithoutAnEntryColumn",
     EWay::eSession,
     kTwoSites,
     false,
     false,
     EPlant::eNothing,
     {{kTvxSessionWithoutEntryText}, 0, {"Ede/", "session.xml", "sites.csv"}},
     {{kTvxSessionWithoutEntryText},
      0,
      run_tree::Joined(
          {{"Datastore.rData", "Ede/", "session.txt", "session.xml", "sites.csv"}, RSessionImport("Ede")})}},
    // The rows whose site is empty make no environment.
    {"AnEmptyLevel",
     EWay::eAddData,
     {{"Ede", ""}, {"", ""}, {"Lelystad", ""}},
     false,
     false,
     EPlant::eNothing,
     {{kPipelineCompleteText},
      300,
      run_tree::Joined({kEngineProject,
                        kGraphList,
                        EngineEnvironment("Ede", "Ede"),
                        EngineEnvironment("Lelystad", "Lelystad"),
                        kEngineCombined,
                        {"Summary_traits.csv"}})},
     {{kPipelineCompleteText},
      300,
      run_tree::Joined({kRProject, kGraphList, REnvironment("Ede", "Ede", "Ede"),
                        REnvironment("Lelystad", "Lelystad", "Lelystad"), kRCombined})}},
    // Under the engine the faults are reported on lines the engine still carries out, so every
    // result is written, but the run did not complete. Under R the second environment's analysis
    // fails: its empty job outputs go, what its quality control wrote stays.
    {"ARunEndingOnAFault",
     EWay::eAddData,
     kTwoSites,
     false,
     false,
     EPlant::eFaultInTheSecondEnvironment,
     {{kFaultRunText},
      0,
      run_tree::Joined({kEngineProject,
                        kGraphList,
                        EngineEnvironment("Ede", "Ede"),
                        EngineEnvironment("Lelystad", "Lelystad"),
                        kEngineCombined,
                        {"Summary_traits.csv"}})},
     {{"Failed to run the field trial analysis node."},
      1,
      run_tree::Joined(
          {kRProject,
           kGraphList,
           REnvironment("Ede", "Ede", "Ede", true, false),
           {"Lelystad/", "Lelystad/<stamp>/", "Lelystad/<stamp>/QAReport.html",
            "Lelystad/<stamp>/Yield_boxplot1.png", "Lelystad/<stamp>/ZIRAD_calls.log",
            "Lelystad/<stamp>/summary_statistics_Yield.txt", "Lelystad/ZIRAD_exit_codes.txt"}})}},
    // The server is lost before it ran anything of the run: every folder the run made goes, and
    // so do the server's output files. Under R there is no server.
    {"ALostServer",
     EWay::eAddData,
     kTwoSites,
     false,
     false,
     EPlant::eServerLost,
     {{kLostServerText}, 0, kEngineProject},
     {},
     false},
};

std::vector<EndingParameter> Parameters()
{
    std::vector<EndingParameter> parameters;
    for (const EndingCase& ending : kEndings)
        for (const EEngine engine : {EEngine::eEngineLanguage, EEngine::eR})
            if (engine != EEngine::eR || ending.underR)
                parameters.push_back({ending, engine});
    return parameters;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunEndings, testing::ValuesIn(Parameters()),
                         [](const testing::TestParamInfo<EndingParameter>& each)
                         {
                             return std::string(each.param.ending.name) +
                                    (each.param.engine == EEngine::eR ? "UnderR" : "UnderTheEngineLanguage");
                         });

} // namespace

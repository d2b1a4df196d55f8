// The menu of the pipeline diagram's module buttons: its items and greying by project kind,
// engine and active traits and environments, the runs it starts (the module steps and the GxE
// and QTL runs recorded), the settings dialogs it opens (recorded by number) and the settings of
// the QTL results export node, which reach the project file.

#include "app/pipeline_button_menu.h"
#include "app/pipeline_stage.h"
#include "app/status_bar.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"
#include "project_files/project_files.h"
#include "runs/flapjack_export.h"
#include "tests/app/project_tree_test_support.h"
#include "tests/engine/engine_test_support.h"
#include "tests/runs/run_test_support.h"
#include "toolkit/window.h"

#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using Texts = std::vector<std::string>;

// Sets up a fake engine server, recorders for runs, menus and dialogs, and a bare window to open
// the menu on. A test builds a project, calls Menu with the command to choose, and then reads what
// the recorders caught.
class PipelineButtonMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without the
        // fake server it counts on.
        ASSERT_TRUE(server.listening);
        InitAnalysisOptions();
        output = environment.scratch() / "out";
        std::filesystem::create_directories(output);
    }
    void TearDown() override { toolkit::DestroyWindow(diagram); }

    // Makes the project current and points its output and data store into the scratch folder, so
    // runs and saved files stay out of the working directory.
    CProject& NewProject(std::int32_t kind)
    {
        CProject* project = CreateCurrentProject(kind);
        project->SetOutputFolder(output);
        project->SetDataStoreFile(environment.scratch() / "store.gsh");
        return *project;
    }
    // The counts say how many of the two traits and environments are active, filled from the
    // first. With activeTraits 1, Yield is active (1 >= 1) and Moist is present but inactive (1 >=
    // 2 fails); with 2 both are active.
    CSEAPipeline& NewSingleEnvironment(int activeTraits, int activeEnvironments)
    {
        CSEAPipeline& sea = *NewProject(CProject::eSEA).GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        sea.traits.Append("Yield", activeTraits >= 1);
        sea.traits.Append("Moist", activeTraits >= 2);
        sea.environments.SetEnvironmentFactor("Env");
        sea.environments.Add(CEnvironment("North", "", activeEnvironments >= 1));
        sea.environments.Add(CEnvironment("South", "", activeEnvironments >= 2));
        return sea;
    }

    // Opens the button's menu, answered with the command; the items as "text" or "text (grey)".
    Texts Menu(int button, long command)
    {
        // The choice has to be queued before the menu opens, because PipelineButtonMenu asks for
        // it and acts on it before it returns.
        host.QueueMenuChoice(command);
        // The menus of earlier calls stay in the host's list. If the count has not grown, no menu
        // was shown and the result is empty, rather than the items of the previous menu.
        const std::size_t before = host.Menus().size();
        EXPECT_EQ(PipelineButtonMenu(diagram, 300, 200, button), 1);
        Texts texts;
        if (host.Menus().size() == before)
            return texts;
        for (const toolkit::PopupMenuItem& item : host.Menus().back().items)
            texts.push_back(item.text + (item.enabled ? "" : " (grey)"));
        return texts;
    }

    engine_test::EngineLinkEnvironment environment;
    engine_test::FakeEngineServer server;
    run_test::RecordingRunSteps steps;
    run_test::RecordingNodeRuns nodes;
    run_test::RecordingRunShell runShell;
    testsupport::RecordingModalHost host;
    testsupport::RecordingSettingsDialogs settings;
    // Each test gets a window of its own, held by a plain pointer that TearDown gives to
    // DestroyWindow.
    toolkit::Window* diagram = new toolkit::Window(new QWidget, nullptr);
    std::string output;
};

// The spaces on both sides make the trait match as a whole word: "Yield" is found in "a Yield b"
// but not in "a Yield2 b". A name at the very start or end of a run's text does not match either.
bool RanTrait(const std::vector<std::string>& runs, const std::string& trait)
{
    for (const std::string& run : runs)
        if (run.find(" " + trait + " ") != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(PipelineButtonMenuTest, TwoActiveTraitsGreyTheModuleAndRunThePipelineForBoth)
{
    NewSingleEnvironment(2, 1);
    CProject& project = *GetCurrentProject();
    // Setting the fault status does not make a fault pending by itself, as the next line confirms.
    // The pending state seen after the menu must therefore come from starting the run.
    project.SetFaultStatus(7, true);
    ASSERT_FALSE(project.IsFaultPending());
    EXPECT_EQ(Menu(101, kRunPipelineCommand),
              (Texts{"Run pipeline", "Run module only (grey)", "Settings..."}));
    EXPECT_TRUE(project.IsFaultPending()); // armed for the run
    // Running the pipeline from one button covers both active traits, although the same two traits
    // grey the single-module item.
    EXPECT_TRUE(RanTrait(nodes.runs, "Yield"));
    EXPECT_TRUE(RanTrait(nodes.runs, "Moist"));
    EXPECT_TRUE(settings.dialogs.empty());
}

TEST_F(PipelineButtonMenuTest, ItemsAreNamedAndGreyedByKindEngineAndSelection)
{
    struct Case
    {
        const char* name;
        // The project is built by a function called inside the loop, not while the table is
        // filled, since there is just one current project at a time.
        std::function<void()> make;
        bool underR;
        int button;
        Texts items;
    };
    const std::vector<Case> cases = {
        {"one trait, one environment",
         [this] { NewSingleEnvironment(1, 1); },
         false,
         103,
         {"Run pipeline", "Run module only", "Settings..."}},
        {"two environments",
         [this] { NewSingleEnvironment(1, 2); },
         false,
         101,
         {"Run selected environment pipelines", "Run module only (grey)", "Settings..."}},
        {"export of field trial results",
         [this] { NewSingleEnvironment(1, 1); },
         false,
         105,
         {"Run pipeline", "Run module only", "Settings... (grey)"}},
        {"QTL report",
         [this] { NewProject(CProject::eSEQTL); },
         false,
         109,
         {"Run pipeline", "Run module only", "Settings... (grey)"}},
        {"QTL under R",
         [this] { NewProject(CProject::eSEQTL); },
         true,
         103,
         {"Run pipeline (grey)", "Run module only (grey)", "Settings... (grey)"}},
        {"GxE under R",
         [this] { NewProject(CProject::eGxE); },
         true,
         113,
         {"Run pipeline", "Run module only", "Settings..."}},
    };
    for (const Case& c : cases)
    {
        c.make();
        // The engine is switched after the project is made and before the menu opens, because the
        // greying depends on the engine in force at that moment. Under R the QTL items are grey
        // while the GxE items stay enabled.
        if (c.underR)
            SetStatsEngine(std::make_unique<CRStatsEngine>());
        // Command 0 stands for closing the menu without a choice, so the items can be read without
        // starting anything. The empty run lists after the loop confirm it.
        EXPECT_EQ(Menu(c.button, 0), c.items) << c.name;
        // The engine is shared by the whole program, so it is put back before the next case and
        // before later tests.
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
    }
    EXPECT_TRUE(nodes.runs.empty());
    EXPECT_TRUE(steps.calls.empty());
}

TEST_F(PipelineButtonMenuTest, SettingsOpenTheModulesDialogWithoutArmingTheFaultStatus)
{
    // The same button number opens different dialogs by kind: 101 gives 973 for GxE and 956 for
    // QTL, so the kind has to be part of each case.
    struct Case
    {
        std::int32_t kind;
        int button;
        int dialog;
    };
    for (const Case& c :
         {Case{CProject::eSEA, 103, 958}, Case{CProject::eSEA, 107, 984}, Case{CProject::eGxE, 101, 973},
          Case{CProject::eGxE, 105, 980}, Case{CProject::eGxE, 113, 982}, Case{CProject::eSEQTL, 101, 956},
          Case{CProject::eSEQTL, 105, 959}})
    {
        // The recorder lives as long as the test, so it is emptied for each case; otherwise the
        // comparison with a single dialog number would fail from the second case on.
        settings.dialogs.clear();
        CProject& project = NewProject(c.kind);
        project.SetFaultStatus(7, true);
        Menu(c.button, kModuleSettingsCommand);
        EXPECT_EQ(settings.dialogs, (std::vector<int>{c.dialog})) << c.kind << " " << c.button;
        // Opening settings starts no run, so the fault status set above must stay unarmed, unlike
        // in the test that runs the pipeline.
        EXPECT_FALSE(project.IsFaultPending());
    }
    EXPECT_TRUE(steps.calls.empty());
}

TEST_F(PipelineButtonMenuTest, RunModuleOnlyRunsTheButtonsStage)
{
    // Button 105 gives stage 2 and button 109 gives stage 4, which fits stages counted from 0 at
    // button 101 in steps of two: (109 - 101) / 2 = 4. The command decides between the one module
    // and that stage onward.
    NewProject(CProject::eGxE).GetGxEPipeline()->traits.Append("Yield", true);
    Menu(105, kRunModuleCommand);
    NewProject(CProject::eSEQTL).GetSEQTLPipeline()->traits.Append("Yield", true);
    Menu(109, kRunPipelineCommand);
    EXPECT_EQ(steps.calls, (Texts{"gxe stage 2 module", "qtl stage 4 onward"}));
    // Without a window or a project there is no menu.
    EXPECT_EQ(PipelineButtonMenu(nullptr, 0, 0, 101), 0);
    // The window is valid here, so the missing project alone must make the call return 0.
    DeleteCurrentProject();
    EXPECT_EQ(PipelineButtonMenu(diagram, 0, 0, 101), 0);
}

// A later module of a pipeline that has not run yet refuses with the run's own text; the status
// bar then says where to start.
TEST_F(PipelineButtonMenuTest, ALaterModuleOfAPipelineThatHasNotRunSaysWhereToStart)
{
    NewSingleEnvironment(1, 1);
    // Stage 0 means that no module has run yet, so button 101 may start while button 103 may not.
    SetPipelineStage(0);
    SetStatusText("Ready");
    Menu(101, kRunPipelineCommand);
    EXPECT_EQ(GetStatusBar().Text(), "Ready") << "the first module is where to start";
    for (long command : {kRunPipelineCommand, kRunModuleCommand})
    {
        // The text is reset in each round, so a hint left by the previous command cannot satisfy
        // the check.
        SetStatusText("Ready");
        Menu(103, command);
        EXPECT_EQ(GetStatusBar().Text(), kStartFromTheFirstModuleHint) << command;
    }
    SetStatusText("Ready");
    SetPipelineStage(1);
    Menu(103, kRunModuleCommand);
    EXPECT_EQ(GetStatusBar().Text(), "Ready") << "once the first module has run, the second may";
    // The stage is kept outside the fixture and would carry over into the next test, so it is set
    // back to 0.
    SetPipelineStage(0);
}

TEST_F(PipelineButtonMenuTest, QtlExportSettingsEditTheExportNodeAndReachTheProjectFile)
{
    CProject& project = NewProject(CProject::eSEQTL);
    project.SetName("Mapping");
    CSEQTLPipeline& qtl = *project.GetSEQTLPipeline();
    qtl.population.SetType(CQTLPopulation::eDH1);
    qtl.traits.Append("Yield", true);
    qtl.genotypes.SetName("Geno");
    // Another node first: it is never taken for the export.
    qtl.AddNode(CImportNode());
    // The export node stands second, so code that simply took the first node would edit the import
    // node and fail the checks below.
    qtl.AddNode(CExportQTLResultsNode());
    // These are the choices the recorded dialog answers with; they must turn up in the node once
    // the menu returns.
    settings.exportChoices = CFlapjackExportOptions{true, true, true};
    Menu(107, kModuleSettingsCommand);
    EXPECT_EQ(settings.dialogs, (std::vector<int>{960}));
    // Still two nodes: the existing export node was edited and no second one was added.
    ASSERT_EQ(qtl.GetNodeCount(), 2);
    EXPECT_EQ(dynamic_cast<CExportQTLResultsNode*>(qtl.GetNode(0)), nullptr);
    EXPECT_EQ(dynamic_cast<CExportQTLResultsNode&>(*qtl.GetNode(1)).GetExportOptions(),
              settings.exportChoices);

    const std::string path = environment.scratch() / "qtl.xml";
    ASSERT_TRUE(WriteProjectFile(path)) << (host.Boxes().empty() ? "" : host.Boxes()[0].text);
    // The project is closed before reading, so the options compared afterwards cannot come from
    // the project still in memory.
    CloseProject();
    ASSERT_EQ(ParseProjectFile(path), eProjectFileRead)
        << (environment.shell().messages.empty() ? "" : environment.shell().messages[0].text);
    CExportQTLResultsNode* read = FindOrAddExportQtlResultsNode(*GetCurrentProject());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetExportOptions(), settings.exportChoices);

    // A pipeline without one gets a fresh export node, which the dialog edits.
    CSEQTLPipeline& fresh = *NewProject(CProject::eSEQTL).GetSEQTLPipeline();
    // Mixed values this time, so an export node that merely kept three equal flags would not pass.
    settings.exportChoices = CFlapjackExportOptions{false, true, false};
    Menu(107, kModuleSettingsCommand);
    ASSERT_EQ(fresh.GetNodeCount(), 1);
    // The cast to a reference throws if the new node is of another type, which fails the test
    // instead of reading the wrong object.
    EXPECT_EQ(dynamic_cast<CExportQTLResultsNode&>(*fresh.GetNode(0)).GetExportOptions(),
              settings.exportChoices);
}

// A setting that a module's script builder refuses, met by "Run pipeline" or "Run module only"
// of the running program under the engine language: the one box the run shows names the module
// and the setting (by the label of its dialog field) or the value that made the builder refuse,
// and the run does not complete.

#include "app/pipeline_button_menu.h"
#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "core/environments.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "tests/app/app_test_support.h"
#include "tests/engine/engine_test_support.h"
#include "toolkit/window.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Button numbers handed to PipelineButtonMenu. Whole runs start from the first one; the run of a
// single module uses the one below.
constexpr int kFirstModuleButton = 101;
constexpr int kAnalysisModuleButton = 103;

// One refusal: a project that is complete, one change that spoils it, and the exact text of the
// box that must follow.
struct RefusalCase
{
    const char* name;
    std::int32_t kind;
    long command;
    int button;
    // Set just before the menu opens: 0 for the runs of the whole pipeline, 1 for the case that
    // runs the analysis module alone.
    std::int32_t stageBefore;
    // Runs after the project is built and before the menu. It may also change settings kept
    // outside the project, as the marker plot case does.
    std::function<void(CProject&)> plant;
    const char* box;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class ModuleRefusalTest : public testing::TestWithParam<RefusalCase>
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no case runs without a server listening.
        ASSERT_TRUE(m_server.listening);
        InstallShellParts(&m_parts);
        // The analysis options are shared by the whole program. They are set afresh here and again
        // in TearDown, so that the subset planted by one case does not reach the next.
        m_parts.InitAnalysisOptions();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
    }
    void TearDown() override
    {
        // The shell parts are uninstalled last, after the options have been reset through them,
        // and before the member they point to is destroyed. Script text still pending is cut to
        // nothing, so that a refused run leaves none for the next test.
        toolkit::DestroyWindow(m_diagram);
        TruncatePendingScript(0);
        DeleteCurrentProject();
        SetPipelineStage(0);
        m_parts.InitAnalysisOptions();
        InstallShellParts(nullptr);
    }

    // Everything is filled in, the replicates included, so the planted change is the only thing to
    // refuse. "North" and "Yield" come back in the expected box texts.
    CProject& SingleEnvironmentProject()
    {
        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetOutputFolder(m_environment.scratch() / "out");
        project.SetDataStoreFile(m_environment.scratch() / "store.gsh");
        CSEAPipeline& sea = *project.GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        sea.design.SetPlotNo("Plot");
        sea.traits.Append("Yield", true);
        sea.environments.SetEnvironmentFactor("Env");
        sea.environments.Add(CEnvironment("North", "", true));
        return project;
    }

    CProject& QtlProject()
    {
        CProject& project = *CreateCurrentProject(CProject::eSEQTL);
        project.SetName("Mapping");
        project.SetOutputFolder(m_environment.scratch() / "out");
        project.SetDataStoreFile(m_environment.scratch() / "Datastore.qsv");
        CSEQTLPipeline& qtl = *project.GetSEQTLPipeline();
        qtl.genotypes.SetName("Geno");
        qtl.population = CQTLPopulation(CQTLPopulation::eRIL, 6);
        qtl.traits.Append("Yield", true);
        qtl.environments.Add(CEnvironment("Single environment", "", true));
        // Set by hand, because no marker file is imported in these tests.
        qtl.SetMarkerDataLoaded(true);
        return project;
    }

    engine_test::EngineLinkEnvironment m_environment;
    engine_test::FakeEngineServer m_server;
    testsupport::RecordingModalHost m_host;
    ProgramShellParts m_parts;
    // Created with the fixture and given up through DestroyWindow in TearDown; no smart pointer
    // owns it.
    toolkit::Window* m_diagram = new toolkit::Window(new QWidget, nullptr);
};

} // namespace

TEST_P(ModuleRefusalTest, TheBoxNamesTheModuleAndTheSetting)
{
    const RefusalCase& c = GetParam();
    CProject& project = c.kind == CProject::eSEQTL ? QtlProject() : SingleEnvironmentProject();
    c.plant(project);
    SetPipelineStage(c.stageBefore);
    // The choice has to be waiting before the menu opens, since the call below both shows the menu
    // and starts the run.
    m_host.QueueMenuChoice(c.command);
    // The menu returns 1 although the run is refused, so the refusal shows only in the box and the
    // stage.
    EXPECT_EQ(PipelineButtonMenu(m_diagram, 300, 200, c.button), 1);
    // The whole list is compared: a second box, for instance from a later module, would fail the
    // case.
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_NE(GetPipelineStage(), kPipelineComplete);
}

INSTANTIATE_TEST_SUITE_P(
    RunButtons, ModuleRefusalTest,
    testing::Values(
        // A randomized block design takes its blocks from the replicates.
        RefusalCase{
            "BlockDesignWithoutReplicates", CProject::eSEA, kRunPipelineCommand, kFirstModuleButton, 0,
            [](CProject& project) { project.GetSEAPipeline()->design.SetReplicates(""); },
            "The field trial analysis module cannot run for environment 'North', trait 'Yield': Invalid "
            "data: the setting \"Replicates\" is empty."},
        RefusalCase{
            "TheAnalysisModuleAloneWithoutReplicates", CProject::eSEA, kRunModuleCommand,
            kAnalysisModuleButton, 1,
            [](CProject& project) { project.GetSEAPipeline()->design.SetReplicates(""); },
            "The field trial analysis module cannot run for environment 'North', trait 'Yield': Invalid "
            "data: the setting \"Replicates\" is empty."},
        // The export's list of traits without values is the program's, not a dialog's: it is named
        // by what it is.
        RefusalCase{
            "ExportWithAnExcludedTraitListOfAnotherForm", CProject::eSEA, kRunPipelineCommand,
            kFirstModuleButton, 0,
            [](CProject& project)
            {
                // This is a copy, so the changed object has to be set back; otherwise the project
                // would keep its old list.
                CTVXInformation tvx = project.GetTVXInformation();
                tvx.SetExcludedTraits("not a list");
                project.SetTVXInformation(tvx);
            },
            "The export results module cannot run for environment 'North', trait 'Yield': Invalid data: "
            "the list of traits without values cannot be \"not a list\"."},
        // The linkage groups go unquoted into the plots' statements.
        RefusalCase{
            "MarkerPlotsOfLinkageGroupsThatAreNoList", CProject::eSEQTL, kRunPipelineCommand,
            kFirstModuleButton, 0,
            [](CProject&)
            {
                // Bound by reference, so the change reaches the shared options themselves. The
                // project is not involved, and its parameter stays unnamed.
                QualityControlMarkerOptions& options = *FindAnalysisSettings<QualityControlMarkerOptions>(9);
                options.GeneticMap = 1;
                options.SubsetGroups.Set("1;2");
            },
            "Failed to run the module \"Quality control marker data\" for the trait Yield.\nInvalid data: "
            "the setting \"Subset linkage groups in plots\" cannot be \"1;2\"."}),
    [](const testing::TestParamInfo<RefusalCase>& each) { return std::string(each.param.name); });

// Faults planted in the scripts that the program's builders make, after the single-environment
// example's data has been imported into the stand-in engine server: each planted script ends in
// the engine's fault and in no "Pipeline complete."; the same scripts without the plant end
// cleanly. A builder whose script the engine would refuse fails the case that names it.
// The engine leaves the rest of a faulted script unrun, the run's pipeline-complete request with
// it; an engine that reports a fault and goes on answers that request, and then the program
// itself must not say "Pipeline complete.": a whole run of the example, the engine reporting a
// fault at one statement of the run and going on, ends with the run's fault message.

#include "core/covariates.h"
#include "engine/engine_requests.h"
#include "engine/engine_run.h"
#include "engine/script_dispatch.h"
#include "nodes/analysis_caption_scripts.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/data_import_scripts.h"
#include "nodes/data_preparation_scripts.h"
#include "nodes/data_subset_scripts.h"
#include "nodes/field_trial_summary_page_script.h"
#include "nodes/file_command_scripts.h"
#include "nodes/qc_phenotype_scripts.h"
#include "pipeline/sea_pipeline.h"
#include "project_files/project_files.h"
#include "tests/case_names.h"
#include "tests/examples/server_run.h"
#include "tests/platform/scratch_environment.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kExample = std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/";

// The text with its first `from` replaced by `to`; the text unchanged when it holds no `from`,
// which the test reports, since then nothing was planted. A `to` of "''" empties the engine
// string that `from` opens.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        return text;
    std::size_t length = from.size();
    if (to == "''")
    {
        const std::size_t close = text.find('\'', at + from.size());
        if (close == std::string::npos)
            return text;
        length = close + 1 - at;
        return text.replace(at, length, from + "'");
    }
    return text.replace(at, length, to);
}

// The single-environment example's quality control node.
const CQualityControlTraitNode& QualityControlNode(const CProject& project)
{
    const CSEAPipeline& sea = *project.GetSEAPipeline();
    for (std::int32_t i = 0; i < sea.GetNodeCount(); ++i)
        if (const auto* qc = dynamic_cast<const CQualityControlTraitNode*>(sea.GetNode(i)))
            return *qc;
    throw std::runtime_error("the example has no quality control node");
}

using case_names::operator<<;

struct PlantCase
{
    const char* name; // the builder and the fault
    std::function<std::string(const CProject&)> build;
    const char* from; // the text of the builder's script the plant replaces
    const char* to;
};

const PlantCase kPlants[] = {
    {"StoreScript_MisspeltDirective",
     [](const CProject& p) {
         return BuildStoreScript(p.GetDataStoreFile(), {"yield", "height"}, "");
     },
     "STORE [", "STOER ["},
    {"StoreScript_UnknownOption",
     [](const CProject& p) {
         return BuildStoreScript(p.GetDataStoreFile(), {"yield", "height"}, "");
     },
     "METHOD=", "MTHOD="},
    {"StoreScript_UndefinedStructure",
     [](const CProject& p) {
         return BuildStoreScript(p.GetDataStoreFile(), {"yield", "height"}, "");
     },
     "IDENTIFIER=yield", "IDENTIFIER=yeild"},
    {"RetrieveScript_TraitNotInData",
     [](const CProject& p) {
         return BuildRetrieveScript(p.GetDataStoreFile(), {"yield", "height"}, "");
     },
     "IDENTIFIER=yield", "IDENTIFIER=weight"},
    {"RetrieveScript_UnbalancedQuote",
     [](const CProject& p) {
         return BuildRetrieveScript(p.GetDataStoreFile(), {"yield", "height"}, "");
     },
     "'; CHANNEL", "; CHANNEL"},
    {"EnvironmentNamesScript_EmptyOutfile",
     [](const CProject& p)
     { return BuildEnvironmentNamesScript("'" + p.GetOutputFolder() + "/tenvnames.csv'", "trial"); },
     "OUTFILE='", "''"},
    {"SubsetScript_LevelNotInData",
     [](const CProject&) {
         return BuildSubsetScript({"yield", "height", "genotype"}, "trial", "", "WAG24", "");
     },
     "'WAG24'", "'WAG25'"},
    {"GenotypeLabelsScript_MisspeltDirective",
     [](const CProject&) { return BuildGenotypeLabelsScript("genotype", "plot"); }, "GETATTRIBUTE",
     "GETATRIBUTE"},
    {"PhenotypeBoxplotScript_UndefinedStructure",
     [](const CProject& p)
     {
         return BuildAnalysisCaptionScript("yield", 1, CEnvironment("WAG24", "", true), CCovariates(),
                                           false) +
                BuildPhenotypeBoxplotScript(QualityControlNode(p), "yield", 1);
     },
     "DATA=yield", "DATA=yeild"},
    {"PhenotypeBoxplotScript_OptionValueNotAllowed",
     [](const CProject& p)
     {
         return BuildAnalysisCaptionScript("yield", 1, CEnvironment("WAG24", "", true), CCovariates(),
                                           false) +
                BuildPhenotypeBoxplotScript(QualityControlNode(p), "yield", 1);
     },
     "METHOD=schematic", "METHOD=schematik"},
    {"EnvironmentCountsScript_UndefinedStructureInCalculate",
     [](const CProject& p)
     { return BuildEnvironmentCountsScript(p.GetSEAPipeline()->genotypes, CEnvironment("", "", true)); },
     "NVALUES(genotype)", "NVALUES(genotyp)"},
    {"CopyFileScript_MissingSource",
     [](const CProject& p)
     { return BuildCopyFileScript("'" + p.GetDataFile() + "'", "'" + p.GetOutputFolder() + "/copy.csv'"); },
     "trial.csv'", "trial-absent.csv'"},
    // The run before imported its summary of the traits: the trial's levels are still there.
    {"SubsetScriptInASecondRun_LevelNotInData",
     [](const CProject& p)
     {
         const std::string summary = p.GetOutputFolder() + "/Summary_traits.csv";
         std::ofstream(summary) << "Trait,Environment,Mean\nyield,WAG24,5.1\n";
         return BuildFieldTrialReportPageScript(summary, p.GetOutputFolder() + "/FieldTrial_report.htm", {},
                                                "stamp", p.GetName()) +
                BuildSubsetScript({"yield", "height", "genotype"}, "trial", "", "WAG24", "");
     },
     "'WAG24'", "'WAG25'"},
    // The entry column of a unit-numbered import, written with "#".
    {"UnitImportScriptWithAnEntryColumn_ColumnNotInData",
     [](const CProject& p)
     {
         const std::vector<CColumnSpec> columns = {{"trial", CColumnSpec::eFactor, true},
                                                   {"plot", CColumnSpec::eVariate, true},
                                                   {"genotype", CColumnSpec::eFactor, true},
                                                   {"yield", CColumnSpec::eVariate, true}};
         CImportFollowUpBuilders followUp;
         return BuildUnitSheetImportScript(CImportNode(p.GetDataFile(), "", columns, "trial", "", "plot"),
                                           p.GetDataStoreFile(), followUp);
     },
     "'plot#'", "'plots#'"},
};

class PlantedFault : public testing::TestWithParam<PlantCase>
{
protected:
    // Imports the example's data, then, in an engine run as a button's run is, sends the script
    // and the pipeline-complete request, and takes what the server sends until the run ended
    // (the run's last request answered, so the pipeline-complete one was answered before).
    void RunScript(bool planted)
    {
        ASSERT_TRUE(m_run.Ready()) << GetEngineServerPath();
        ASSERT_EQ(ParseProjectFile(kExample + "trial.xml"), eProjectFileRead);
        CProject& project = *GetCurrentProject();
        const fs::path output = m_run.scratch() / "out";
        fs::create_directories(output);
        m_run.shell().resultsFolder = (output / "results").string();
        project.SetDataFile(kExample + "trial.csv");
        project.SetOutputFolder(output.string());
        project.SetDataStoreFile((output / "Datastore.qsv").string());
        project.SetProjectFile((m_run.scratch() / "trial.xml").string());
        ASSERT_TRUE(ImportPhenotypicData(&project));

        const PlantCase& plant = GetParam();
        const std::string script = plant.build(project);
        const std::string sent = planted ? Replaced(script, plant.from, plant.to) : script;
        ASSERT_NE(sent == script, planted) << "the plant found nothing to replace:\n" << script;
        project.ArmFaultStatus();
        BeginEngineRun(0);
        DispatchScript(sent, false, 12);
        RequestPipelineCompleteNotice(1);
        FinishEngineRunCommand();
        ASSERT_TRUE(m_run.WaitFor([] { return !IsEngineRunActive(); }, 20s)) << m_run.shell().output;
        m_run.Drain();
    }

    example_test::ServerRun m_run;
};

TEST_P(PlantedFault, EndsInTheEnginesFaultAndNoPipelineComplete)
{
    RunScript(true);
    const std::string seen = engine_test::JoinContinuations(m_run.shell().output);
    EXPECT_EQ(m_run.shell().errorNotices, std::vector<bool>{true}) << seen;
    EXPECT_FALSE(GetCurrentProject()->IsFaultPending()) << seen;
    EXPECT_NE(seen.find(GetCurrentProject()->GetFaultText()), std::string::npos) << seen;
    EXPECT_FALSE(m_run.PipelineCompleted()) << seen;
    for (const engine_test::MessageBoxCall& box : m_run.shell().messages)
        EXPECT_NE(box.text, "Pipeline complete.");
    // The run counted the fault: it ends with the message that says it did not complete.
    const auto& boxes = m_run.shell().messages;
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                            [](const engine_test::MessageBoxCall& box)
                            { return box.text == EngineFaultRunText(1); }))
        << seen;
}

TEST_P(PlantedFault, WithoutThePlantEndsCleanly)
{
    RunScript(false);
    const std::string seen = engine_test::JoinContinuations(m_run.shell().output);
    EXPECT_TRUE(m_run.PipelineCompleted()) << seen;
    EXPECT_TRUE(GetCurrentProject()->IsFaultPending()) << seen;
    EXPECT_EQ(example_test::Lines(m_run.Problems()), "") << seen;
}

INSTANTIATE_TEST_SUITE_P(Builders, PlantedFault, testing::ValuesIn(kPlants),
                         [](const testing::TestParamInfo<PlantCase>& each)
                         { return std::string(each.param.name); });

struct GoingOnCase
{
    const char* name;
    const char* statement; // a text of the statement of the run at which the engine reports it
};

const GoingOnCase kGoingOn[] = {
    {"AtTheRetrieveOfTheData", "RETRIEVE"},
    {"AtTheAnalysisOfTheSecondTrait", "Y=height; SAVE=_remlsavefixed[2]"},
    {"AtTheReportPage", "FieldTrial_report.htm"},
};

class FaultReportedWhileTheRunGoesOn : public testing::TestWithParam<GoingOnCase>
{
};

TEST_P(FaultReportedWhileTheRunGoesOn, EndsWithTheRunsFaultMessageAndNoPipelineComplete)
{
    test_support::ScratchFolder scenario;
    engine_test::WriteFile(scenario / "engine_messages.txt",
                           std::string("fault\t17\t") + GetParam().statement + "\n");
    // The server takes the scenario from its environment when the run's first script starts it.
    const test_support::ScopedEnvironment variable("QUARNSERVER_SCENARIO", scenario.path());
    example_test::ServerRun run;
    ASSERT_TRUE(run.Ready()) << GetEngineServerPath();
    ASSERT_NE(run.OpenExample(kExample, "trial.xml", "trial.csv", ImportPhenotypicData), nullptr)
        << run.shell().output;

    EXPECT_FALSE(run.RunPipelineToItsEnd());
    ASSERT_TRUE(run.WaitFor([] { return !IsEngineRunActive(); })) << run.shell().output;
    const std::string seen = engine_test::JoinContinuations(run.shell().output);
    // The engine went on to the end of the run: the request that says the pipeline is complete
    // was answered, after the fault.
    EXPECT_NE(seen.find(GetParam().statement), std::string::npos) << seen;
    EXPECT_NE(seen.find("'@qxe "), std::string::npos) << seen;
    EXPECT_EQ(run.shell().errorNotices, std::vector<bool>{true}) << seen;
    EXPECT_FALSE(run.PipelineCompleted()) << seen;
    std::vector<std::string> boxes;
    for (const engine_test::MessageBoxCall& box : run.shell().messages)
        boxes.push_back(box.text);
    EXPECT_EQ(boxes, std::vector<std::string>{EngineFaultRunText(1)}) << seen;
}

INSTANTIATE_TEST_SUITE_P(Statements, FaultReportedWhileTheRunGoesOn, testing::ValuesIn(kGoingOn),
                         [](const testing::TestParamInfo<GoingOnCase>& each)
                         { return std::string(each.param.name); });

} // namespace

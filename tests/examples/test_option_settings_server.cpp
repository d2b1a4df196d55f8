// Every value of every setting of the option dialogs reaches the engine in a script it accepts:
// for each change of the option table (tests/pipeline/option_property_cases.h), and each further
// value of a setting with more than two, the example whose pipeline holds the node runs whole
// against the stand-in engine server with that one setting changed from its start value, and ends
// with "Pipeline complete." and no fault. The runs of one example follow each other in one engine
// session, as a user changes a setting and runs again.

#include "core/environments.h"
#include "engine/engine_requests.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/flapjack_export.h"
#include "runs/marker_file_checks.h"
#include "runs/marker_import.h"
#include "runs/qtl_steps.h"
#include "tests/examples/server_run.h"
#include "tests/pipeline/option_property_cases.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct SettingChange
{
    std::string name; // the record's kind and the property
    std::function<void()> apply;
};

template <class Options>
void AddChanges(std::vector<SettingChange>& changes, const char* kind, std::int32_t id,
                const std::vector<PropertyCase<Options>>& cases)
{
    for (const PropertyCase<Options>& c : cases)
        changes.push_back({std::string(kind) + " " + c.property + "=" + c.written,
                           [id, change = c.change] { change(*FindAnalysisSettings<Options>(id)); }});
}

template <class Options>
SettingChange Change(const std::string& name, std::int32_t id, std::function<void(Options&)> change)
{
    return {name, [id, change] { change(*FindAnalysisSettings<Options>(id)); }};
}

// The example's pipeline, run once with the start values and once with each change.
class OptionSettingRuns : public testing::Test
{
protected:
    void RunEach(const std::vector<SettingChange>& changes)
    {
        ASSERT_NE(GetCurrentProject(), nullptr);
        for (const SettingChange& change : changes)
        {
            SCOPED_TRACE(change.name);
            InitAnalysisOptions();
            change.apply();
            const bool completed = m_run.RunPipelineToItsEnd();
            const std::string seen = engine_test::JoinContinuations(m_run.shell().output);
            EXPECT_TRUE(completed) << seen;
            EXPECT_EQ(example_test::Lines(m_run.Problems()), "") << seen;
        }
        InitAnalysisOptions();
    }

    static std::string Folder(const char* example)
    {
        return std::string(MIRELTA_SOURCE_DIR) + "/examples/" + example + "/";
    }

    example_test::ServerRun m_run;
};

const SettingChange kStartValues = {"start values", [] {}};

TEST_F(OptionSettingRuns, TheSingleEnvironmentExampleRunsWithEachSetting)
{
    ASSERT_TRUE(m_run.Ready()) << GetEngineServerPath();
    ASSERT_NE(m_run.OpenExample(Folder("single-environment"), "trial.xml", "trial.csv", ImportPhenotypicData),
              nullptr);
    std::vector<SettingChange> changes = {kStartValues};
    AddChanges(changes, "Quality control", 0, kQualityControlTraitCases);
    AddChanges(changes, "Field trial analysis", 1, kFieldTrialAnalysisCases);
    AddChanges(changes, "Field trial report", 8, kFieldTrialReportCases);
    RunEach(changes);
}

TEST_F(OptionSettingRuns, TheGxEExampleRunsWithEachSetting)
{
    ASSERT_TRUE(m_run.Ready()) << GetEngineServerPath();
    ASSERT_NE(m_run.OpenExample(Folder("gxe"), "trials.xml", "trials.csv", ImportGxEData), nullptr);
    std::vector<SettingChange> changes = {kStartValues};
    AddChanges(changes, "Quality control", 0, kQualityControlTraitCases);
    AddChanges(changes, "Stability coefficients", 3, kStabilityCoeffCases);
    AddChanges(changes, "Finlay-Wilkinson", 4, kFinlayWilkinsonCases);
    AddChanges(changes, "AMMI", 5, kAMMICases);
    AddChanges(changes, "GGE biplot", 6, kBiplotCases);
    AddChanges(changes, "GxE report", 7, kGxEReportCases);
    // The values of the settings with more than two that the table's one change leaves out.
    changes.push_back(Change<AMMIOptions>("AMMI Scaling=environment", 5,
                                          [](AMMIOptions& o) { o.Scaling = eScalingEnvironment; }));
    changes.push_back(Change<AMMIOptions>("AMMI Scaling=symmetric", 5,
                                          [](AMMIOptions& o) { o.Scaling = eScalingSymmetric; }));
    changes.push_back(Change<BiplotOptions>("GGE biplot Scaling=genotype", 6,
                                            [](BiplotOptions& o) { o.Scaling = eScalingGenotype; }));
    changes.push_back(Change<BiplotOptions>("GGE biplot Scaling=environment", 6,
                                            [](BiplotOptions& o) { o.Scaling = eScalingEnvironment; }));
    changes.push_back({"Variance-covariance by the Akaike criterion", [] { VarCovarUseAIC = true; }});
    RunEach(changes);
    VarCovarUseAIC = false;
}

TEST_F(OptionSettingRuns, TheQtlExampleRunsWithEachSetting)
{
    ASSERT_TRUE(m_run.Ready()) << GetEngineServerPath();
    SetFlapjackSearchPlaces({MIRELTA_FLAPJACK_DIR}, "");
    const std::string folder = Folder("qtl");
    CProject* project = m_run.OpenExample(folder, "mapping.xml", "phenotypes.csv", ImportQtlPhenotypicData);
    ASSERT_NE(project, nullptr);
    CSEQTLPipeline& qtl = *project->GetSEQTLPipeline();
    ASSERT_TRUE(ImportMarkerData(folder + "genotypes.txt", folder + "map.txt", kFlapjackMarkerFileKind,
                                 qtl.population, '-', '\t', "/", false));
    SendStatusRequest("qld", "0");
    ASSERT_TRUE(m_run.WaitFor([&] { return qtl.IsMarkerDataLoaded(); })) << m_run.shell().output;
    ASSERT_FALSE(m_run.shell().markerStores.empty());
    StoreMarkerStructures(m_run.shell().markerStores[0], *project);

    std::vector<SettingChange> changes = {kStartValues};
    AddChanges(changes, "Quality control markers", 9, kQualityControlMarkerCases);
    AddChanges(changes, "QTL scan", 2, kQTLScanCases);
    for (std::int32_t method : {0})
        changes.push_back(Change<QTLScanOptions>("QTL scan Threshold method=" + std::to_string(method), 2,
                                                 [method](QTLScanOptions& o)
                                                 { o.ThresholdMethod = method; }));
    RunEach(changes);
    ResetFlapjackSearchPlaces();
}

} // namespace

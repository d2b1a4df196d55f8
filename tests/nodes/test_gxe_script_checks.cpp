// Checks over every GxE script the builders make for a grid of settings: engine scripts are in
// the formatter's normal form, and every R script parses with the installed R.

#include "engine/script_formatter.h"
#include "nodes/finlay_wilkinson_scripts.h"
#include "tests/nodes/gxe_script_support.h"

#include <map>

namespace
{

class AnalysisOptionsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitAnalysisOptions(); }
};

const ::testing::Environment* const kOptions = ::testing::AddGlobalTestEnvironment(new AnalysisOptionsEnvironment);

void CollectAmmiAndBiplot(std::vector<BuiltScript>& scripts)
{
    SettingsScope<AMMIOptions> ammi(5);
    SettingsScope<BiplotOptions> biplot(6);
    RecordingNodeTrait nodeTrait;
    for (int flags = 0; flags < 32; flags += 3)
        for (int scaling : {-1, 0, 1, 2, 3})
        {
            ammi->AovTable = flags & 1;
            ammi->Estimates = (flags >> 1) & 1;
            ammi->StabilityValues = (flags >> 2) & 1;
            ammi->MeanPlot = (flags >> 3) & 1;
            ammi->AmmiBiplot = (flags >> 4) & 1;
            ammi->Scaling = scaling;
            biplot->ConvexHull = flags & 1;
            biplot->Sectors = (flags >> 1) & 1;
            biplot->MegaEnvironments = (flags >> 2) & 1;
            biplot->ScatterOrigin = (flags >> 3) & 1;
            biplot->Normalize = (flags >> 4) & 1;
            biplot->Scaling = scaling;
            const std::string label = " flags " + std::to_string(flags) + " scaling " + std::to_string(scaling);
            const CAMMINode ammiNode("Geno", "Env", SampleMegaEnvironments(false));
            const CBiplotNode biplotNode("Geno", "Env", SampleMegaEnvironments(false));
            for (int part = 0; part <= 2; ++part)
                scripts.push_back({"AMMI part " + std::to_string(part) + label, false,
                                   BuildAmmiScript(ammiNode, nodeTrait, "Yield", 2, part,
                                                   part == 2 ? "/out/Yield_ammi2biplot001.png" : "",
                                                   part == 0 ? "/out/AmmiFittedValues.csv" : "")});
            scripts.push_back({"AMMI R" + label, true, BuildAmmiScriptR(ammiNode, "Yield", 2, "/out", "/data/s.RData")});
            for (bool force : {false, true})
                scripts.push_back({"GGE biplot" + label, false, BuildGgeBiplotScript(biplotNode, "Yield", 2, force)});
            scripts.push_back(
                {"GGE R" + label, true, BuildGgeBiplotScriptR(biplotNode, "Yield", 12, "/out", "/data/s.RData")});
        }
}

void CollectFinlayAndStability(std::vector<BuiltScript>& scripts)
{
    SettingsScope<FinlayWilkinsonOptions> finlay(4);
    SettingsScope<StabilityCoeffOptions> stability(3);
    RecordingNodeTrait nodeTrait;
    for (int flags = 0; flags < 128; flags += 9)
        for (int best : {-1, 0, 10})
            for (bool mega : {false, true})
            {
                finlay->Model = flags & 1;
                finlay->Summary = (flags >> 1) & 1;
                finlay->Estimates = (flags >> 2) & 1;
                finlay->Sensitivities = (flags >> 3) & 1;
                finlay->FittedLines = (flags >> 4) & 1;
                finlay->TrellisFittedLines = (flags >> 5) & 1;
                finlay->SensitivityPlot = (flags >> 6) & 1;
                finlay->SortAscending = flags & 2 ? 1 : 0;
                finlay->NumberBest = best;
                stability->SortAscending = flags & 4 ? 1 : 0;
                stability->BestIsMaximum = flags & 8 ? 1 : 0;
                stability->NumberBest = best;
                const std::string label =
                    " flags " + std::to_string(flags) + " best " + std::to_string(best) + (mega ? " mega" : "");
                const CFinlayWilkinsonNode finlayNode("Geno", "Env", SampleMegaEnvironments(mega));
                const CStabilityCoeffNode stabilityNode("Geno", "Env", SampleMegaEnvironments(mega));
                for (int part = 0; part <= 3; ++part)
                    scripts.push_back({"FW part " + std::to_string(part) + label, false,
                                       BuildFinlayWilkinsonScript(finlayNode, "Yield", 3, part)});
                scripts.push_back({"FW R" + label, true,
                                   BuildFinlayWilkinsonScriptR(finlayNode, "Yield", 3, "/out", "/data/s.RData")});
                const bool superiority = flags & 1, staticStability = flags & 16, wricke = flags & 32,
                           graph = flags & 64;
                scripts.push_back({"stability" + label, false,
                                   BuildStabilityScript(stabilityNode, nodeTrait, "Yield", 3, superiority,
                                                        staticStability, wricke, graph)});
                scripts.push_back({"stability R" + label, true,
                                   BuildStabilityScriptR(stabilityNode, "Yield", 3, "/out", "/data/s.RData",
                                                         superiority, staticStability, wricke, graph)});
            }
}

void CollectVarCovar(std::vector<BuiltScript>& scripts)
{
    RecordingModelSelect select;
    for (bool aic : {false, true})
        for (bool mega : {false, true})
        {
            const CVarCovarModellingNode node(aic, "Geno", "Env", SampleMegaEnvironments(mega));
            const std::string label = std::string(aic ? " aic" : " sic") + (mega ? " mega" : "");
            scripts.push_back({"varcov" + label, false, BuildVarCovarScript(node, select, "Yield", 4)});
            scripts.push_back({"varcov R" + label, true, BuildVarCovarScriptR(node, "Yield", "/out", "/data/s.RData")});
        }
}

void CollectReports(std::vector<BuiltScript>& scripts)
{
    SettingsScope<GxEReportOptions> report(7);
    RecordingReportStatements statements;
    const std::vector<std::string> allTraits = {"Yield", "Height", "Moist", "Lodging", "Tillers"};
    for (size_t count : {1u, 2u, 4u, 5u})
        for (int flags = 0; flags < 64; flags += 7)
        {
            report->IncludeAmmi = flags & 1;
            report->IncludeFinlayWilkinson = (flags >> 1) & 1;
            report->IncludeGgeBiplot = (flags >> 2) & 1;
            report->VarianceCovariance = (flags >> 3) & 1;
            report->BoxPlot = (flags >> 4) & 1;
            report->NumberBest = flags & 32 ? 0 : 20;
            report->AmmiOptions = FindAnalysisSettings<AMMIOptions>(5);
            report->FinlayWilkinsonOptions = flags & 8 ? nullptr : FindAnalysisSettings<FinlayWilkinsonOptions>(4);
            report->BiplotOptions = FindAnalysisSettings<BiplotOptions>(6);
            const std::vector<std::string> traits(allTraits.begin(), allTraits.begin() + static_cast<long>(count));
            const CGxEReportNode node(traits, "Geno", "Env");
            const std::string label = " traits " + std::to_string(count) + " flags " + std::to_string(flags);
            for (const std::string& trait : {std::string(), traits.front()})
                scripts.push_back({"report" + label, false,
                                   BuildGxEReportScript(node, statements, trait, static_cast<int>(count), "/out/run",
                                                        "2026-12-15T21-00-00", flags & 1 ? "Trial 7" : "")});
            for (const char* java : {"", "/opt/mirelta/jre"})
                scripts.push_back({"report R" + label, true,
                                   BuildGxEReportScriptR(node, traits.back(), static_cast<int>(count), "/out/run",
                                                         "/data/s.RData", "Trial 7", java)});
        }
}

} // namespace

const std::vector<BuiltScript>& AllGxEScripts()
{
    static const std::vector<BuiltScript> scripts = [] {
        InitAnalysisOptions();
        std::vector<BuiltScript> built;
        CollectAmmiAndBiplot(built);
        CollectFinlayAndStability(built);
        CollectVarCovar(built);
        CollectReports(built);
        return built;
    }();
    return scripts;
}

namespace
{

TEST(GxEScriptChecks, EngineScriptsAreInTheFormattersNormalForm)
{
    size_t checked = 0;
    ::testing::internal::CaptureStdout();
    for (const BuiltScript& built : AllGxEScripts())
    {
        if (built.isR)
            continue;
        ++checked;
        EXPECT_EQ(FormatScript(built.script, 400, "    "), built.script) << built.label;
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ContainsText(printed, "Error while formatting")) << printed.substr(0, 2000);
    EXPECT_GT(checked, 100u);
}

TEST(GxEScriptChecks, RScriptsHaveNoPlaceholdersOrDirectivesLeft)
{
    for (const BuiltScript& built : AllGxEScripts())
    {
        if (!built.isR)
            continue;
        EXPECT_FALSE(ContainsText(built.script, "#if")) << built.label;
        EXPECT_FALSE(ContainsText(built.script, "#define")) << built.label;
        EXPECT_TRUE(built.script.starts_with("# node: ")) << built.label;
    }
}

TEST(GxEScriptChecks, EveryRScriptParses)
{
    std::map<std::string, std::string> unique; // script, label
    for (const BuiltScript& built : AllGxEScripts())
    {
        if (built.isR)
            unique.emplace(built.script, built.label);
    }
    ASSERT_GT(unique.size(), 20u);

    ExpectEveryRScriptParses(unique);
}

} // namespace

// Checks over every GxE script the builders make for a grid of settings: engine scripts are in
// the formatter's normal form, no builder leaves a placeholder undefined that is not one of its
// optional defines, and every R script parses with the installed R.

#include "engine/script_formatter.h"
#include "nodes/finlay_wilkinson_scripts.h"
#include "tests/nodes/gxe_script_support.h"

#include <map>
#include <set>

namespace
{

// googletest runs SetUp once, after the program has started and before the first test, so the
// analysis options are set up by the time tests ask for their records.
class AnalysisOptionsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitAnalysisOptions(); }
};

// The initialiser of a namespace variable runs before main, and the environment has to be
// registered before the tests are started. googletest takes ownership of the object, so it must
// not be deleted here.
const ::testing::Environment* const kOptions =
    ::testing::AddGlobalTestEnvironment(new AnalysisOptionsEnvironment);

// Builds one script with the placeholder log on, keeping the expansions made meanwhile.
void Add(std::vector<BuiltScript>& scripts, std::string label, bool isR,
         const std::function<std::string()>& build)
{
    // The log must be alive while build runs, and its expansions are read before it goes out of
    // scope. Because build is called before this function returns, the callers' lambdas may
    // capture loop variables by reference.
    CUndefinedPlaceholderLog log;
    BuiltScript built;
    built.script = build();
    built.expansions = log.GetExpansions();
    built.label = std::move(label);
    built.isR = isR;
    scripts.push_back(std::move(built));
}

// Varies two settings records together and builds the engine and R scripts for each combination:
// 11 flag values and 5 scalings give 55 combinations with 7 scripts each, 385 in all.
void CollectAmmiAndBiplot(std::vector<BuiltScript>& scripts)
{
    SettingsScope<AMMIOptions> ammi(5);
    SettingsScope<BiplotOptions> biplot(6);
    RecordingNodeTrait nodeTrait;
    // The five bits are the five switches of each record. Steps of 3 visit 0, 3, 6 up to 30, which
    // still sets and clears each bit at least once. Flags 6, binary 00110, turn on Estimates and
    // StabilityValues for AMMI, and Sectors and MegaEnvironments for the biplot.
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
            const std::string label =
                " flags " + std::to_string(flags) + " scaling " + std::to_string(scaling);
            const CAMMINode ammiNode("Geno", "Env", SampleMegaEnvironments(false));
            const CBiplotNode biplotNode("Geno", "Env", SampleMegaEnvironments(false));
            // The biplot picture path is given only to part 2 and the fitted values file only to
            // part 0; the other parts get empty paths.
            for (int part = 0; part <= 2; ++part)
                Add(scripts, "AMMI part " + std::to_string(part) + label, false,
                    [&]
                    {
                        return BuildAmmiScript(ammiNode, nodeTrait, "Yield", 2, part,
                                               part == 2 ? "/out/Yield_ammi2biplot001.png" : "",
                                               part == 0 ? "/out/AmmiFittedValues.csv" : "");
                    });
            Add(scripts, "AMMI R" + label, true,
                [&] { return BuildAmmiScriptR(ammiNode, "Yield", 2, "/out", "/data/s.RData"); });
            // Both values are needed so that the ForceMegaEnv define is seen set and unset.
            for (bool force : {false, true})
                Add(scripts, "GGE biplot" + label, false,
                    [&] { return BuildGgeBiplotScript(biplotNode, "Yield", 2, force); });
            Add(scripts, "GGE R" + label, true,
                [&] { return BuildGgeBiplotScriptR(biplotNode, "Yield", 12, "/out", "/data/s.RData"); });
        }
}

// Steps of 9 from 0 to 126 give 15 flag values; with three best counts and two kinds of
// environments that makes 90 combinations of 7 scripts each.
void CollectFinlayAndStability(std::vector<BuiltScript>& scripts)
{
    SettingsScope<FinlayWilkinsonOptions> finlay(4);
    SettingsScope<StabilityCoeffOptions> stability(3);
    RecordingNodeTrait nodeTrait;
    // The best counts -1 and 0 stand for no limit and 10 for a real one, so the NBest define is
    // seen both missing and present.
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
                // Seven bits do not cover all the switches, so some bits serve twice. Bit 1 sets
                // both Summary and the Finlay-Wilkinson sort order, and bits 2 and 3 also set the
                // two stability switches below.
                finlay->SortAscending = flags & 2 ? 1 : 0;
                finlay->NumberBest = best;
                stability->SortAscending = flags & 4 ? 1 : 0;
                stability->BestIsMaximum = flags & 8 ? 1 : 0;
                stability->NumberBest = best;
                const std::string label = " flags " + std::to_string(flags) + " best " +
                                          std::to_string(best) + (mega ? " mega" : "");
                const CFinlayWilkinsonNode finlayNode("Geno", "Env", SampleMegaEnvironments(mega));
                const CStabilityCoeffNode stabilityNode("Geno", "Env", SampleMegaEnvironments(mega));
                for (int part = 0; part <= 3; ++part)
                    Add(scripts, "FW part " + std::to_string(part) + label, false,
                        [&] { return BuildFinlayWilkinsonScript(finlayNode, "Yield", 3, part); });
                Add(scripts, "FW R" + label, true,
                    [&]
                    { return BuildFinlayWilkinsonScriptR(finlayNode, "Yield", 3, "/out", "/data/s.RData"); });
                // A masked bit becomes true when it is not zero, whatever its value. Flags 27 are
                // 16+8+2+1, so superiority and static are on while wricke and the graph are off.
                const bool superiority = flags & 1, staticStability = flags & 16, wricke = flags & 32,
                           graph = flags & 64;
                Add(scripts, "stability" + label, false,
                    [&]
                    {
                        return BuildStabilityScript(stabilityNode, nodeTrait, "Yield", 3, superiority,
                                                    staticStability, wricke, graph);
                    });
                Add(scripts, "stability R" + label, true,
                    [&]
                    {
                        return BuildStabilityScriptR(stabilityNode, "Yield", 3, "/out", "/data/s.RData",
                                                     superiority, staticStability, wricke, graph);
                    });
            }
}

// No settings scope is needed: the criterion is a constructor argument of the node. Two criteria
// and two kinds of environments give four nodes, with an engine and an R script for each.
void CollectVarCovar(std::vector<BuiltScript>& scripts)
{
    for (bool aic : {false, true})
        for (bool mega : {false, true})
        {
            const CVarCovarModellingNode node(aic, "Geno", "Env", SampleMegaEnvironments(mega));
            const std::string label = std::string(aic ? " aic" : " sic") + (mega ? " mega" : "");
            Add(scripts, "varcov" + label, false, [&] { return BuildVarCovarScript(node, "Yield", 4); });
            Add(scripts, "varcov R" + label, true,
                [&] { return BuildVarCovarScriptR(node, "Yield", "/out", "/data/s.RData"); });
        }
}

// Four trait counts and ten flag values, 0 to 63 in steps of 7, are combined. The counts cover a
// single trait, several traits, a full box plot page of four and a fifth trait that starts a
// second page.
void CollectReports(std::vector<BuiltScript>& scripts)
{
    SettingsScope<GxEReportOptions> report(7);
    SettingsScope<FinlayWilkinsonOptions> finlay(4);
    SettingsScope<BiplotOptions> biplot(6);
    // The recorder takes the place of the program's table builders. Those expand templates of
    // their own, which would bring builders into the log that the table of optional defines does
    // not list.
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
            // The stability and plot switches use the bits the other way round. Flags 0 turn the
            // sections off but these on, and flags 7 turn the first three sections on and the
            // stability tables off.
            report->Superiority = (flags & 1) == 0;
            report->Static = (flags & 2) == 0;
            report->Wricke = (flags & 4) == 0;
            finlay->SensitivityPlot = (flags & 16) == 0;
            biplot->ScatterOrigin = (flags & 2) == 0;
            biplot->ScatterPlot = (flags & 4) == 0;
            report->AmmiOptions = FindAnalysisSettings<AMMIOptions>(5);
            // Bit 3 takes the Finlay-Wilkinson record away independently of its flag. Flags 14,
            // which are 8+4+2, give the case of a section that is asked for but has no record.
            report->FinlayWilkinsonOptions =
                flags & 8 ? nullptr : FindAnalysisSettings<FinlayWilkinsonOptions>(4);
            report->BiplotOptions = FindAnalysisSettings<BiplotOptions>(6);
            const std::vector<std::string> traits(allTraits.begin(),
                                                  allTraits.begin() + static_cast<long>(count));
            const CGxEReportNode node(traits, "Geno", "Env");
            const std::string label = " traits " + std::to_string(count) + " flags " + std::to_string(flags);
            // Builds the report once as a whole-pipeline run, with no trait name, and once for a
            // named trait. Both scripts get the same label, so a label does not identify a single
            // script.
            for (const std::string& trait : {std::string(), traits.front()})
                Add(scripts, "report" + label, false,
                    [&]
                    {
                        return BuildGxEReportScript(node, statements, trait, static_cast<int>(count),
                                                    "/out/run", "2026-12-15T21-00-00",
                                                    flags & 1 ? "Trial 7" : "");
                    });
            for (const char* java : {"", "/opt/mirelta/jre"})
                for (size_t index : std::set<size_t>{1, count})
                    Add(scripts, "report R" + label + " index " + std::to_string(index), true,
                        [&]
                        {
                            return BuildGxEReportScriptR(node, traits[index - 1], static_cast<int>(index),
                                                         "/out/run", "/data/s.RData", "Trial 7", java);
                        });
        }
}

} // namespace

// Hands the same scripts to each check, so the whole grid is built only once, at the first call.
// The reference stays valid until the program ends.
const std::vector<BuiltScript>& AllGxEScripts()
{
    static const std::vector<BuiltScript> scripts = []
    {
        // The options must be ready before the collectors open their settings scopes. Setting them
        // up here keeps this function independent of whether the test environment has already run.
        InitAnalysisOptions();
        std::vector<BuiltScript> built;
        // Each collector's settings scopes end when it returns, so the collectors do not hold
        // scopes on the same record at the same time.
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

// The defines each builder may leave undefined: its flags, the choices without a second value
// and the scaling name of a code outside the table (and, for AMMI, the scaling that only the
// AMMI2 part defines). A define that a template uses only inside the "#if" of another one that
// implies it (the Finlay-Wilkinson and stability R "NBest", the report's "AMMI_NRoots") is not
// listed, since it can never be missing where it is used.
const std::map<std::string, std::set<std::string>>& OptionalDefines()
{
    // The keys are the builder names that the log reports. BuildModelSelectScript and
    // BuildTraitBoxplotScript are not called by the collectors; their expansions are logged while
    // another builder runs. An empty set means that the builder has to define each placeholder its
    // template uses.
    static const std::map<std::string, std::set<std::string>> optional = {
        {"BuildAmmiScript", {"Title", "Ammi2Plot", "SaveFitted", "FittedValues", "scaling"}},
        {"BuildAmmiScriptR", {"Aovtable", "Estimates", "Stability", "scaling"}},
        {"BuildGgeBiplotScript", {"hull", "sector", "megaenvironment", "vector", "scaling", "ForceMegaEnv"}},
        {"BuildGgeBiplotScriptR", {"scaling"}},
        {"BuildFinlayWilkinsonScript", {"direction", "NBest"}},
        {"BuildFinlayWilkinsonScriptR",
         {"model", "summary", "estimates", "sensitivities", "bNBest", "scatterplot", "lineplot",
          "trellislines"}},
        {"BuildStabilityScript", {"graph", "direction", "NBest"}},
        {"BuildStabilityScriptR", {"graph", "NBestTest"}},
        {"BuildModelSelectScript", {"FA", "FA2"}},
        {"BuildVarCovarScript", {}},
        {"BuildVarCovarScriptR", {}},
        {"BuildTraitBoxplotScript", {"Clear", "PrefixTitle"}},
        {"BuildGxEReportScript",
         {"HasProjectName", "BoxPlot", "NBest", "AMMI", "Finlay", "Finlay_SortedSensitivities",
          "Finlay_SensitivitiesPlot", "Finlay_Direction", "GGEBiplot", "GGEBiplot_SCVector",
          "GGEBiplot_MegaPlot", "Stability_SCSuperiority", "Stability_SCStatic", "Stability_SCWricke",
          "VarianceCovariance"}},
        {"BuildGxEReportScriptR", {"lastTrait", "bNbest"}},
    };
    return optional;
}

// The sets must be equal in both directions: a builder that is logged but not listed fails, and so
// does one that is listed but reached by no collector. A new builder therefore needs an entry in
// the table and a script in the grid.
TEST(GxEScriptChecks, TheTablesCoverEveryBuilder)
{
    std::set<std::string> builders;
    for (const BuiltScript& built : AllGxEScripts())
    {
        // A script without expansions would pass the placeholder checks below without being
        // checked at all.
        EXPECT_FALSE(built.expansions.empty()) << built.label;
        for (const auto& expansion : built.expansions)
            builders.insert(expansion.builder);
    }
    std::set<std::string> listed;
    for (const auto& [builder, optional] : OptionalDefines())
        listed.insert(builder);
    EXPECT_EQ(builders, listed);
}

TEST(GxEScriptChecks, OnlyOptionalDefinesAreLeftUndefined)
{
    for (const BuiltScript& built : AllGxEScripts())
    {
        for (const auto& expansion : built.expansions)
        {
            const auto optional = OptionalDefines().find(expansion.builder);
            // The assertion ends the test for an unlisted builder, because the loop below
            // dereferences the iterator.
            ASSERT_NE(optional, OptionalDefines().end()) << expansion.builder;
            for (const std::string& name : expansion.undefined)
                EXPECT_EQ(optional->second.count(name), 1u)
                    << built.label << ": " << expansion.builder << " has no define for <" << name << ">";
        }
    }
}

// The counterpart of the test above, which accepts an entry that is never missing. Here the names
// reported over the whole grid must equal the list, so a stale entry fails, and so does a grid
// narrowed until some define is always set.
TEST(GxEScriptChecks, StrictModeSeesOptionalDefinesThatAreOff)
{
    // The log is not blind: every optional define is reported by some configuration.
    std::map<std::string, std::set<std::string>> seen;
    for (const BuiltScript& built : AllGxEScripts())
        for (const auto& expansion : built.expansions)
            seen[expansion.builder].insert(expansion.undefined.begin(), expansion.undefined.end());
    // Indexing creates an empty set for a builder that was not seen, which equals an empty list.
    // That such a builder was reached at all is proved by the coverage test.
    for (const auto& [builder, optional] : OptionalDefines())
        EXPECT_EQ(seen[builder], optional) << builder;
}

// Normal form means that formatting changes nothing, so one pass at width 400 must return the
// script exactly as it was built. R scripts are skipped, since the formatter is for engine
// scripts.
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
    // Fetching the output also ends the capture, so this has to come after the loop. The message
    // prints at most the first 2000 characters to keep a failure readable.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ContainsText(printed, "Error while formatting")) << printed.substr(0, 2000);
    // Guards against an empty or wrongly marked collection, for which the loop would pass without
    // formatting anything.
    EXPECT_GT(checked, 100u);
}

// The template directives have to be resolved while a script is built. R treats a line that starts
// with # as a comment, so a leftover #if would still parse and must be looked for as text.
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
    // The script is the key, so text that several settings produce is parsed only once. emplace
    // keeps the first entry, so a failure is reported under the first label that gave that script.
    std::map<std::string, std::string> unique; // script, label
    for (const BuiltScript& built : AllGxEScripts())
    {
        if (built.isR)
            unique.emplace(built.script, built.label);
    }
    // Stops here if too few different scripts were collected, so that the parse check cannot
    // succeed on next to nothing.
    ASSERT_GT(unique.size(), 20u);

    ExpectEveryRScriptParses(unique);
}

} // namespace

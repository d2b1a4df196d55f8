// Checks over every script of the configuration tables: engine scripts are in the formatter's
// normal form (a second pass changes nothing and reports no error), no builder leaves a
// placeholder undefined that is not one of its optional defines, and every R script parses
// with the installed R.

#include "engine/script_formatter.h"
#include "engine/template_processor.h"
#include "node_script_cases.h"
#include "node_script_support.h"

#include <map>

namespace
{

// Runs checks over a large table of built scripts instead of single examples. The scripts are
// built once, on first use, and kept in a static list; the options are initialised before the
// collectors run. Each entry carries its text, a label, whether it is R, and a log of the template
// expansions with the placeholders that had no define. The tests compare that log with the table
// of optional defines, format the engine scripts a second time and have the R scripts parsed. The
// last test shows on a small template how such a log comes about.
const std::vector<BuiltScript>& AllScripts()
{
    static const std::vector<BuiltScript> scripts = []
    {
        InitAnalysisOptions();
        ScriptCollector collector;
        CollectFieldTrialScripts(collector);
        CollectQualityControlScripts(collector);
        CollectDataImportScripts(collector);
        return collector.scripts;
    }();
    return scripts;
}

// The defines each builder may leave undefined: its flags and the choices without a second
// value. Every other placeholder a builder expands must have a define.
const std::map<std::string, std::set<std::string>>& OptionalDefines()
{
    // The table has to match exactly. A builder that runs needs an entry, even an empty one, and a
    // listed name must really be undefined in at least one configuration. An empty set means that
    // every placeholder of that builder always has a define.
    static const std::map<std::string, std::set<std::string>> optional = {
        {"BuildTraitScript", {}},
        {"BuildTraitAnalysisScript", {"GenoFixed", "aic", "sic", "LinexTester"}},
        {"BuildBlockDesignModelScript", {"TrySpatial", "TryTrend", "Slash", "IsRCBD", "Plus", "Fixedmodel"}},
        {"BuildRowColumnModelScript",
         {"TrySpatial", "TryTrend", "Strategy", "Plus", "Slash", "ResRowColHasCoordinates", "Fixedmodel"}},
        {"BuildFixedGenotypeModelScript", {"TesterInteraction"}},
        {"BuildHeritabilityScript", {}},
        {"BuildSaveComponentsScript", {}},
        {"BuildDisplayScript", {}},
        {"BuildDiagnosticPlotScript", {}},
        {"BuildFieldLayoutPlotScript", {}},
        {"BuildAnalysisScriptR", {}},
        {"BuildPhenotypeSummaryScript", {"UnstackData", "PrintCorrelation", "HasCorrelation"}},
        {"BuildPhenotypeBoxplotScript", {"WithEnvironments"}},
        {"BuildPhenotypeHistogramScript", {"WithEnvironments"}},
        {"BuildPhenotypeNormalPlotScript", {}},
        {"BuildEnvironmentCorrelationPlotScript", {}},
        {"BuildEnvironmentScatterPlotScript", {}},
        {"BuildGxEPhenotypeSummaryScriptR",
         {"BoxplotTest", "HistogramTest", "CorPlotTest", "ScatterPlotTest", "CorMatTest"}},
        {"BuildPhenotypeSummaryScriptR", {"BoxplotTest", "HistogramTest", "NormalPlotTest"}},
        {"BuildSheetImportScript", {"HasDefaultName"}},
        {"BuildUnitSheetImportScript", {}},
        {"BuildBackingStoreImportScript", {}},
        {"BuildLoadDataScriptR", {}},
        {"BuildGxEImportScriptR", {}},
        {"BuildSheetImportScriptR", {"EnvEmpty"}},
        {"BuildUnitSheetImportScriptR", {}},
    };
    return optional;
}

TEST(NodeScriptChecks, TheTablesCoverEveryBuilder)
{
    std::map<std::string, int> families;
    std::set<std::string> builders;
    for (const BuiltScript& built : AllScripts())
    {
        // The family is the label up to its first comma, or the whole label if it has none. For
        // the trait scripts the product below comes to 504.
        ++families[built.label.substr(0, built.label.find(','))];
        for (const auto& expansion : built.expansions)
            builders.insert(expansion.builder);
    }
    // Design codes 0 to 6, tester, three covariate cases, try spatial off, on without and on
    // with positions, and the four AIC and BIC combinations.
    EXPECT_EQ(families["trait script"], 7 * 2 * 3 * 3 * 4);
    // Every listed builder must have run; with that, equal sizes also rule out a builder that ran
    // but isn't listed.
    for (const auto& [builder, optional] : OptionalDefines())
        EXPECT_EQ(builders.count(builder), 1u) << builder << " was never run";
    EXPECT_EQ(builders.size(), OptionalDefines().size());
}

TEST(NodeScriptChecks, EngineScriptsAreInTheFormattersNormalForm)
{
    // The list is fetched before the output is captured. If this test is the first to need it,
    // whatever building prints stays out of the text checked below.
    const std::vector<BuiltScript>& scripts = AllScripts();
    std::vector<std::string> changed;
    ::testing::internal::CaptureStdout();
    for (const BuiltScript& built : scripts)
    {
        // A script in normal form comes back unchanged, but only when formatted with the same
        // width and indent it was built with. R scripts are skipped, as this formatter is for
        // engine scripts.
        if (!built.isR && FormatScript(built.script, kNodeScriptWidth, "    ") != built.script)
            changed.push_back(built.label);
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // Errors are recognised by their message on standard output, so changing that wording would
    // make this check pass without testing anything.
    EXPECT_FALSE(ContainsText(printed, "Error while formatting")) << printed.substr(0, 2000);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(changed.empty()) << changed.size() << " scripts changed, the first: " << changed.front();
    const auto engineCount =
        std::count_if(scripts.begin(), scripts.end(), [](const BuiltScript& b) { return !b.isR; });
    // A lower bound, so that the loop can't pass just because hardly any engine scripts were
    // collected.
    EXPECT_GT(engineCount, 500);
}

TEST(NodeScriptChecks, BuildingRaisesNoFormatterError)
{
    ::testing::internal::CaptureStdout();
    // The scripts are built anew here: the shared list may already exist, and fetching it would
    // then print nothing to capture.
    InitAnalysisOptions();
    ScriptCollector collector;
    CollectQualityControlScripts(collector);
    CollectDataImportScripts(collector);
    const CPhenotypicFieldTrialAnalysisNode node;
    // Seven designs are enough here. The code also varies the other inputs: code 5, for example,
    // takes SampleGenotypes(false) and covariate case 2.
    for (int code = 0; code <= 6; ++code)
        BuildTraitScript(node, "Yield", SampleGenotypes(code % 2 == 0), SampleDesign(code, true), 1,
                         SampleCovariates(code % 3));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ContainsText(printed, "Error while formatting")) << printed.substr(0, 2000);
}

TEST(NodeScriptChecks, OnlyOptionalDefinesAreLeftUndefined)
{
    for (const BuiltScript& built : AllScripts())
    {
        for (const auto& expansion : built.expansions)
        {
            const auto optional = OptionalDefines().find(expansion.builder);
            // ASSERT leaves the test at once, which keeps the loop below from dereferencing end()
            // for an unlisted builder.
            ASSERT_NE(optional, OptionalDefines().end()) << expansion.builder;
            for (const std::string& name : expansion.undefined)
                EXPECT_EQ(optional->second.count(name), 1u)
                    << built.label << ": " << expansion.builder << " has no define for <" << name << ">";
        }
    }
}

TEST(NodeScriptChecks, StrictModeSeesOptionalDefinesThatAreOff)
{
    // The log is not blind: every optional define is reported by some configuration.
    std::map<std::string, std::set<std::string>> seen;
    // Collects, for each builder, the union of undefined names over all configurations.
    for (const BuiltScript& built : AllScripts())
        for (const auto& expansion : built.expansions)
            seen[expansion.builder].insert(expansion.undefined.begin(), expansion.undefined.end());
    // Equality works both ways: a name missing from the table fails, and so does one that is
    // always defined. A builder that never ran would match an empty entry here; the coverage test
    // catches that case.
    for (const auto& [builder, optional] : OptionalDefines())
        EXPECT_EQ(seen[builder], optional) << builder;
}

TEST(NodeScriptChecks, EveryRScriptParses)
{
    // Keyed by the script text, so identical scripts are parsed once, under the label of the
    // first.
    std::map<std::string, std::string> unique; // script, label
    for (const BuiltScript& built : AllScripts())
    {
        if (built.isR)
            unique.emplace(built.script, built.label);
    }
    // Stops here if too few R scripts were collected for the parse to mean anything.
    ASSERT_GT(unique.size(), 20u);

    ExpectEveryRScriptParses(unique);
}

} // namespace

namespace
{

TEST(TemplateStrictMode, CollectsPlaceholdersWithoutDefineInActiveLines)
{
    // Empty has a define without a value and so counts as defined, while Missing1 has none. Flag
    // is undefined, which selects the #else branch.
    const std::string text = "#language R\n#define A 1\n#define Empty\n"
                             "x=<A><Empty><Missing1>\n"
                             "#if <Flag>\n<Skipped>\n#else\n<Shown>\n#endif\n";
    CTemplate strict;
    strict.SetStrictPlaceholders(true);
    // Undefined placeholders expand to nothing, so the line with Shown remains as an empty line.
    // Skipped is not reported, because its line is never active.
    EXPECT_EQ(strict.Process(text, "", 400), "x=1\n\n");
    EXPECT_EQ(strict.GetUndefinedPlaceholders(), (std::set<std::string>{"Flag", "Missing1", "Shown"}));

    CTemplate normal;
    // Strict mode only records: the output is the same without it, and the set of names stays
    // empty.
    EXPECT_EQ(normal.Process(text, "", 400), "x=1\n\n");
    EXPECT_TRUE(normal.GetUndefinedPlaceholders().empty());
}

} // namespace

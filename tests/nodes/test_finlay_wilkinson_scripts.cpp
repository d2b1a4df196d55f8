// The Finlay-Wilkinson and stability coefficient scripts.

#include "nodes/finlay_wilkinson_scripts.h"
#include "tests/nodes/gxe_script_support.h"

namespace
{

// Parts 0, 1 and 3 are each compared whole with a golden file; part 2 has none here and is checked
// through its option list in the next test. Order and best count go through the settings record
// because the builder takes no argument for them.
TEST(FinlayWilkinsonScript, PartsMatchTheirGoldenFiles)
{
    SettingsScope<FinlayWilkinsonOptions> settings(4);
    settings->SortAscending = 0;
    settings->NumberBest = 10;
    const CFinlayWilkinsonNode node("Geno", "Env", SampleMegaEnvironments(false));
    ExpectGolden("fw_part0.txt", BuildFinlayWilkinsonScript(node, "Yield", 2, 0));
    ExpectGolden("fw_part1.txt", BuildFinlayWilkinsonScript(node, "Yield", 2, 1));
    ExpectGolden("fw_part3.txt", BuildFinlayWilkinsonScript(node, "Yield", 2, 3));
}

TEST(FinlayWilkinsonScript, DirectionAndNumberBestOnlyInThePrintedAnalysis)
{
    SettingsScope<FinlayWilkinsonOptions> settings(4);
    const CFinlayWilkinsonNode node("Geno", "Env", SampleMegaEnvironments(false));
    struct Case
    {
        OptionFlag ascending;
        std::int32_t best;
        const char* options;
    };
    // A best count of 0 or -1 sets no limit, so with ascending order neither DIRECTION nor NBEST
    // is written. With ascending 0 and a best count of 10 both appear, in that order, between PLOT
    // and MAXCYCLE. The expected text runs up to the closing bracket, so an extra option in
    // between makes the search fail.
    for (const Case& c : {Case{1, 0, "PLOT=*; MAXCYCLE=30]"}, Case{1, -1, "PLOT=*; MAXCYCLE=30]"},
                          Case{0, 10, "PLOT=*; DIRECTION=descending; NBEST=10; MAXCYCLE=30]"}})
    {
        // The node is not rebuilt in the loop, so the cases pass only if the builder reads the
        // settings as they stand at the call.
        settings->SortAscending = c.ascending;
        settings->NumberBest = c.best;
        EXPECT_TRUE(ContainsText(BuildFinlayWilkinsonScript(node, "Yield", 2, 3), c.options)) << c.options;
        EXPECT_TRUE(ContainsText(BuildFinlayWilkinsonScript(node, "Yield", 2, 2),
                                 "[PRINT=*; PLOT=sensitivities; MAXCYCLE=30]"));
    }
}

// Trait number 7 becomes the subscript in _subGeno[7], which shows that the guard counts the
// levels of that trait's own genotype factor. With 64 levels the plot is still drawn; with 65 the
// engine skips to the closing ENDIF.
TEST(FinlayWilkinsonScript, TrellisPlotIsGuardedByTheGenotypeCount)
{
    SettingsScope<FinlayWilkinsonOptions> settings(4);
    const CFinlayWilkinsonNode node("Geno", "Env", SampleMegaEnvironments(false));
    const std::string trellis = BuildFinlayWilkinsonScript(node, "Yield", 7, 1);
    EXPECT_TRUE(trellis.starts_with("IF NLEVELS(_subGeno[7]).LE.64\n  IF bHasMega\n")) << trellis;
    EXPECT_TRUE(trellis.ends_with("\nENDIF\n")) << trellis;
    // The line break and two spaces pin the depth: the directive sits inside the NLEVELS guard,
    // level with the inner IF bHasMega.
    EXPECT_TRUE(ContainsText(trellis, "\n  RFINLAYWILKINSON [PRINT=*; PLOT=trellislines;"));
    EXPECT_FALSE(ContainsText(BuildFinlayWilkinsonScript(node, "Yield", 7, 0), "NLEVELS"));
}

TEST(FinlayWilkinsonScriptR, MatchesItsGoldenFilesWithAndWithoutMegaEnvironments)
{
    SettingsScope<FinlayWilkinsonOptions> settings(4);
    settings->FittedLines = 1;
    settings->TrellisFittedLines = 1;
    settings->Estimates = 0;
    settings->NumberBest = 5;
    ExpectGolden("fw.r", BuildFinlayWilkinsonScriptR(
                             CFinlayWilkinsonNode("Geno", "Env", SampleMegaEnvironments(false)), "Yield", 3,
                             "/out/run", "/data/store.RData"));
    // A best count of -1 must drop the Nbest argument altogether, where the 5 above is part of the
    // golden file.
    settings->NumberBest = -1;
    const std::string mega =
        BuildFinlayWilkinsonScriptR(CFinlayWilkinsonNode("Geno", "Env", SampleMegaEnvironments(true)),
                                    "Yield", 3, "/out", "/data/s.RData");
    EXPECT_TRUE(ContainsText(mega, "env=\"MegaEnvironments_\""));
    EXPECT_FALSE(ContainsText(mega, "Nbest"));
    EXPECT_TRUE(ContainsText(mega, "sortBYsens=\"ascending\""));
}

// googletest makes a new fixture object for each test, so the recorded calls start out empty. The
// settings scope is declared before the node and is therefore set up first.
class StabilityScript : public ::testing::Test
{
protected:
    SettingsScope<StabilityCoeffOptions> settings{3};
    RecordingNodeTrait nodeTrait;
    CStabilityCoeffNode node{"Geno", "Env", SampleMegaEnvironments(false)};
};

TEST_F(StabilityScript, AnalysisAndPlotMatchTheirGoldenFiles)
{
    settings->SortAscending = 0;
    settings->NumberBest = 15;
    ExpectGolden("stability_static.txt",
                 BuildStabilityScript(node, nodeTrait, "Yield", 2, false, true, false, false));
    ExpectGolden("stability_plot.txt",
                 BuildStabilityScript(node, nodeTrait, "Yield", 2, true, true, true, true));
    // Two builds are expected to leave two equal entries, one call each, whichever methods were
    // asked for.
    EXPECT_EQ(nodeTrait.calls, std::vector<std::string>(2, "Yield _subGeno[2] _subEnv[2]"));
}

TEST_F(StabilityScript, MethodListAndResultTableFollowTheFlags)
{
    struct Case
    {
        bool superiority, staticStability, wricke;
        const char* method;
        const char* table;
    };
    // METHOD lists the chosen methods in a fixed order, and the result table belongs to the last
    // one chosen: superiority alone reads _stability[2], but all three together read _wricke[2].
    for (const Case& c :
         {Case{false, true, false, "METHOD=static;", "STABILITY=_wstatic[2]"},
          Case{true, false, false, "METHOD=superiority;", "STABILITY=_stability[2]"},
          Case{true, true, true, "METHOD=superiority,static,wricke;", "STABILITY=_wricke[2]"}})
    {
        const std::string script = BuildStabilityScript(node, nodeTrait, "Yield", 2, c.superiority,
                                                        c.staticStability, c.wricke, false);
        EXPECT_TRUE(ContainsText(script, c.method)) << c.method;
        EXPECT_TRUE(ContainsText(script, c.table)) << c.table;
    }
    // With no method chosen, the method list, the result table and the best count must all
    // disappear, not stay behind as empty options.
    const std::string none = BuildStabilityScript(node, nodeTrait, "Yield", 2, false, false, false, false);
    EXPECT_FALSE(ContainsText(none, "; METHOD=")) << none;
    EXPECT_FALSE(ContainsText(none, "STABILITY=")) << none;
    EXPECT_FALSE(ContainsText(none, "NBEST=")) << none;
}

TEST_F(StabilityScript, RScriptSelectsTheMethodsByLogicalIndex)
{
    settings->BestIsMaximum = 0;
    settings->NumberBest = 12;
    ExpectGolden("stability.r", BuildStabilityScriptR(node, "Yield", 2, "/out/run", "/data/store.RData",
                                                      false, false, true, true));
    settings->NumberBest = -1;
    const std::string script =
        BuildStabilityScriptR(node, "Yield", 2, "/out", "/d/s.RData", true, false, false, false);
    // The positions stand for superiority, static and wricke, in the order of the arguments, so
    // true, false, false becomes c(T, F, F).
    EXPECT_TRUE(ContainsText(script, "[c(T, F, F)]"));
    EXPECT_FALSE(ContainsText(script, "Nbest"));
    EXPECT_FALSE(ContainsText(script, "pngname"));
}

// The engine and R builders of both nodes must refuse with the same message, before a missing
// settings record can be used.
TEST(FinlayAndStabilityScripts, NodesWithoutSettingsAreRefused)
{
    RecordingNodeTrait nodeTrait;
    const auto finlay = MakeNodeWithoutSettings<CFinlayWilkinsonNode>();
    const auto stability = MakeNodeWithoutSettings<CStabilityCoeffNode>();
    ExpectRefused([&] { BuildFinlayWilkinsonScript(finlay, "Yield", 1, 3); },
                  "Invalid member data: the module has no settings.");
    ExpectRefused([&] { BuildFinlayWilkinsonScriptR(finlay, "Yield", 1, "/o", "/d"); },
                  "Invalid member data: the module has no settings.");
    ExpectRefused([&] { BuildStabilityScript(stability, nodeTrait, "Yield", 1, true, true, true, false); },
                  "Invalid member data: the module has no settings.");
    ExpectRefused([&] { BuildStabilityScriptR(stability, "Yield", 1, "/o", "/d", true, true, true, false); },
                  "Invalid member data: the module has no settings.");
}

} // namespace

// The GxE report scripts: the engine report page, the box plot statements and the R report.

#include "tests/nodes/gxe_script_support.h"

namespace
{

// Five is one more than a box plot page holds, so these names fill one page and start a second.
// Their order matters too: tests expect Lodging at position 4 and Tillers alone on page two.
const std::vector<std::string> kFiveTraits = {"Yield", "Height", "Moist", "Lodging", "Tillers"};

class GxEReportScript : public ::testing::Test
{
protected:
    // The report record only points to the AMMI, Finlay-Wilkinson and biplot records, so they are
    // linked here. The settings member is already constructed when this body runs. A test that
    // needs an unlinked record sets its pointer to null afterwards.
    GxEReportScript()
    {
        settings->AmmiOptions = FindAnalysisSettings<AMMIOptions>(5);
        settings->FinlayWilkinsonOptions = FindAnalysisSettings<FinlayWilkinsonOptions>(4);
        settings->BiplotOptions = FindAnalysisSettings<BiplotOptions>(6);
    }

    // The number of traits is also passed as the trait number, so the report is built as at the
    // last trait of a run. An empty trait name stands for a whole-pipeline run.
    std::string Build(const std::vector<std::string>& traits, const std::string& trait = "")
    {
        const CGxEReportNode node(traits, "Geno", "Env");
        return BuildGxEReportScript(node, statements, trait, static_cast<int>(traits.size()), "/out/run/",
                                    "2026-12-15T21-00-00", "Trial 7");
    }

    SettingsScope<GxEReportOptions> settings{7};
    RecordingReportStatements statements;
};

TEST_F(GxEReportScript, FiveTraitsMatchTheGoldenFile)
{
    ExpectGolden("gxe_report_five_traits.txt", Build(kFiveTraits));
    // The recorder keeps the calls in order, and other tests rely on the positions: 0 is the
    // summary, 1 the best models, and 2 to 4 are the stability tables, with Wricke's last.
    EXPECT_EQ(statements.calls.front(), "summary _savesummary 5 _tsenvironlab");
    EXPECT_EQ(statements.calls.at(1), "best models _selmodel 5");
    EXPECT_EQ(statements.calls.at(4), "stability table Wricke's ecovalence stability coefficients _wricke "
                                      "position 1 of 5 ascending best 20");
}

TEST_F(GxEReportScript, FiveTraitsGiveTwoBoxPlotPages)
{
    const std::string script = Build(kFiveTraits);
    const size_t first = script.find("SETDEVICE FILENAME='/out/run/traits_boxplot001.png'");
    const size_t second = script.find("SETDEVICE FILENAME='/out/run/traits_boxplot002.png'");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_FALSE(ContainsText(script, "traits_boxplot003"));
    // Cutting the script at the second SETDEVICE keeps the pages apart, so a statement found in
    // one half cannot satisfy a check meant for the other. The second half runs on to the end of
    // the script.
    const std::string page1 = script.substr(first, second - first);
    const std::string page2 = script.substr(second);
    // The windows of a page start at 5, so k=1 puts Yield in window 5 and k=4 puts Lodging in
    // window 8. The environment factor is numbered by k as well.
    for (int k = 1; k <= 4; ++k)
    {
        const std::string name = kFiveTraits[static_cast<size_t>(k - 1)];
        EXPECT_TRUE(ContainsText(page1, "TITLE='" + name + "'; WINDOW=" + std::to_string(4 + k)));
        EXPECT_TRUE(
            ContainsText(page1, "DATA=_sub" + name + "; GROUPS=_dummy_env[" + std::to_string(k) + "]"));
    }
    // Only the first box plot of a page clears the frame.
    EXPECT_TRUE(ContainsText(page1, "TITLE='Yield'; WINDOW=5; METHOD=schematic; BAR%=100]"));
    EXPECT_TRUE(ContainsText(page1, "TITLE='Height'; WINDOW=6; METHOD=schematic; SCREEN=keep;"));
    // On the second page the window number starts again at 5 while the environment factor keeps
    // counting: Tillers, the fifth trait, is drawn in window 5 but grouped by _dummy_env[5].
    EXPECT_TRUE(ContainsText(page2,
                             "TITLE='Tillers'; WINDOW=5; METHOD=schematic; BAR%=100] DATA=_subTillers; "
                             "GROUPS=_dummy_env[5]"));
    EXPECT_FALSE(ContainsText(page2, "WINDOW=6"));
    // With several traits the values are pooled into one list in trait order, and the genotype and
    // environment factors carry no subscript.
    EXPECT_TRUE(ContainsText(script, "DATA=!p(_subYield,_subHeight,_subMoist,_subLodging,_subTillers); "
                                     "GENOTYPES=_subGeno; ENVIRONMENTS=_subEnv;"));
}

TEST_F(GxEReportScript, OneTraitMatchesTheGoldenFile)
{
    // A whole-pipeline run passes no trait name; the box plot is drawn for the run's only trait.
    const std::string wholeRun = Build({"Yield"});
    ExpectGolden("gxe_report_one_trait.txt", wholeRun);
    EXPECT_EQ(Build({"Yield"}, "Yield"), wholeRun);
    EXPECT_TRUE(ContainsText(wholeRun, "STRUCTURE=!T('Yield')"));
    // A single trait is not pooled: its own variate is used, and the factors take the subscript
    // [1].
    EXPECT_TRUE(ContainsText(wholeRun, "DATA=_subYield; GENOTYPES=_subGeno[1]; ENVIRONMENTS=_subEnv[1];"));
    EXPECT_TRUE(ContainsText(wholeRun, "MEGAENVIRONMENTS=_subMegaEnv[1];"));
    EXPECT_TRUE(ContainsText(wholeRun, "TITLE='Boxplot for Yield'; WINDOW=1;"));
    EXPECT_TRUE(ContainsText(wholeRun, "SETDEVICE FILENAME='/out/run/Yield_boxplot001.png'"));
    EXPECT_FALSE(ContainsText(wholeRun, "traits_boxplot"));

    // With BoxPlot on, the report links a picture by its file name and holds no BOXPLOT statement
    // of its own; with it off, as above, the report draws the plot itself.
    settings->BoxPlot = 1;
    const std::string linked = Build({"Yield"});
    EXPECT_TRUE(ContainsText(linked, "TXCONSTRUCT [TEXT=_timage] STRUCTURE='Yield_boxplot001.png'"));
    // The trait name ends up inside a quoted engine string, so its single quote has to be doubled:
    // O'Hara becomes O''Hara.
    EXPECT_TRUE(ContainsText(Build({"O'Hara"}), "STRUCTURE='O''Hara_boxplot001.png'"));
    EXPECT_FALSE(ContainsText(linked, "BOXPLOT ["));
}

TEST_F(GxEReportScript, SortTraitOutsideTheRunSortsByTheFirstTrait)
{
    // The name is looked up among the run's traits with its case respected. Lodging is the fourth
    // of five, so the tables sort by position 4; lodging matches none of them and falls back to
    // position 1.
    settings->SortTrait.Set("Lodging");
    Build(kFiveTraits);
    EXPECT_TRUE(ContainsText(statements.calls.at(2), "position 4 of 5"));
    // The recorder appends, so without this clearing index 2 would still be the first build's call
    // and the check below would read the old position.
    statements.calls.clear();
    settings->SortTrait.Set("lodging");
    Build(kFiveTraits);
    EXPECT_TRUE(ContainsText(statements.calls.at(2), "position 1 of 5"));
}

// The settings are changed step by step and each build starts from what the last step left, so the
// order of the blocks matters. A section needs both its flag and its linked record to appear.
TEST_F(GxEReportScript, SectionsFollowTheirFlagsAndRecords)
{
    settings->IncludeAmmi = 0;
    settings->IncludeFinlayWilkinson = 0;
    settings->VarianceCovariance = 0;
    settings->NumberBest = 0;
    const std::string onlyGge = Build(kFiveTraits);
    // The GGE section alone is enough to keep the loop over the five traits.
    EXPECT_TRUE(ContainsText(onlyGge, "FOR [NTIMES=5; INDEX=i]"));
    EXPECT_TRUE(ContainsText(onlyGge, "'_vectorggebiplot001.png'"));
    EXPECT_TRUE(ContainsText(onlyGge, "'_megaggebiplot001.png'"));
    EXPECT_FALSE(ContainsText(onlyGge, "READ [CHANNEL=_tname]"));
    EXPECT_FALSE(ContainsText(onlyGge, "AMMI [PRINT=aovtable"));
    EXPECT_FALSE(ContainsText(onlyGge, "VDISPLAY"));
    // The Finlay-Wilkinson record is linked, but its section is off: no sensitivities (which
    // would model the trait pointer that nothing set) and no sensitivity plot.
    EXPECT_FALSE(ContainsText(onlyGge, "RFINLAYWILKINSON"));
    EXPECT_FALSE(ContainsText(onlyGge, "MODEL Y=#_ptname"));
    EXPECT_FALSE(ContainsText(onlyGge, "_fwsensitivities001.png"));

    // Finlay-Wilkinson alone: its sensitivities print (with an empty NBEST) and no GGE link.
    settings->IncludeFinlayWilkinson = 1;
    // The GGE section goes off as Finlay-Wilkinson comes on, so the loop and its READ statement
    // can only come from the latter. NumberBest is still 0, hence no NBEST in the option list.
    settings->IncludeGgeBiplot = 0;
    const std::string onlyFinlay = Build(kFiveTraits);
    EXPECT_TRUE(
        ContainsText(onlyFinlay, "RFINLAYWILKINSON [PRINT=sortedsensitivities; PLOT=*; MAXCYCLE=30]"));
    EXPECT_TRUE(ContainsText(onlyFinlay, "READ [CHANNEL=_tname]"));
    EXPECT_FALSE(ContainsText(onlyFinlay, "ggebiplot001.png"));
    settings->IncludeFinlayWilkinson = 0;

    settings->IncludeGgeBiplot = 0;
    // With both flags off and the record unlinked, no section needs the per-trait loop, so the
    // loop itself must go.
    settings->FinlayWilkinsonOptions = nullptr;
    EXPECT_FALSE(ContainsText(Build(kFiveTraits), "FOR [NTIMES"));

    // The flag is on but there is no record to read the options from; the AMMI section is then
    // left out just as if its flag were off.
    settings->IncludeAmmi = 1;
    settings->AmmiOptions = nullptr;
    const std::string noRecord = Build(kFiveTraits);
    EXPECT_FALSE(ContainsText(noRecord, "FOR [NTIMES"));
    EXPECT_FALSE(ContainsText(noRecord, "NROOTS"));
}

TEST_F(GxEReportScript, EmptyProjectNameLeavesOutItsCaption)
{
    // The builder is called directly here because the fixture's Build has a fixed project name.
    // The trait count of 2 has to match the node's two traits.
    const CGxEReportNode node({"Yield", "Height"}, "Geno", "Env");
    const std::string script =
        BuildGxEReportScript(node, statements, "", 2, "/out/run", "2026-12-15T21-00-00", "");
    EXPECT_FALSE(ContainsText(script, "Project:"));
    EXPECT_TRUE(ContainsText(Build({"Yield", "Height"}), "CAPTION TEXT='Project: Trial 7'; STYLE=minor"));
    // Quotes of either kind in the name neither fail the report nor end the caption's string.
    const std::string quoted = BuildGxEReportScript(node, statements, "", 2, "/out/run",
                                                    "2026-12-15T21-00-00", "Trial \"7\" O'Hara");
    EXPECT_TRUE(ContainsText(quoted, "CAPTION TEXT='Project: Trial \"7\" O''Hara'; STYLE=minor"));
}

TEST(TraitBoxplotScript, TitlesWindowsAndGroups)
{
    ExpectGolden("trait_boxplot.txt",
                 BuildTraitBoxplotScript("Yield", "_subYield", "_dummy_env[1]", 1, true));
    // An empty data name falls back to the trait name, so DATA=Yield is written, and an empty
    // group name leaves out GROUPS. Passing false for the last argument marks a plot that is not
    // the first on its page and adds SCREEN=keep.
    const std::string ungrouped = BuildTraitBoxplotScript("Yield", "", "", 7, false);
    EXPECT_TRUE(ContainsText(ungrouped, "BOXPLOT [TITLE='Yield'; WINDOW=7; METHOD=schematic; SCREEN=keep; "
                                        "BAR%=100] DATA=Yield; UNITLABELS=*"));
    ExpectRefused([] { BuildTraitBoxplotScript("", "_subYield", "", 5, true); },
                  "Invalid data: the trait name is empty.");
}

// The R builder is called once for each trait. Index 3 of 3 is the last and writes the report;
// index 2 stores only its own trait's result, under the trait name.
TEST(GxEReportScriptR, ReportOnlyAtTheLastTrait)
{
    SettingsScope<GxEReportOptions> settings(7);
    settings->AmmiOptions = FindAnalysisSettings<AMMIOptions>(5);
    settings->BiplotOptions = FindAnalysisSettings<BiplotOptions>(6);
    settings->SortTrait.Set("Height");
    const CGxEReportNode node({"Yield", "Height", "Moist"}, "Geno", "Env");
    ExpectGolden("gxe_report_last.r",
                 BuildGxEReportScriptR(node, "Moist", 3, "/out/run", "/data/store.RData", "Trial 7", ""));
    const std::string second = BuildGxEReportScriptR(node, "Height", 2, "/out/run", "/data/store.RData",
                                                     "Trial 7", "/opt/mirelta/jre");
    EXPECT_FALSE(ContainsText(second, "GE.generate.report"));
    EXPECT_TRUE(ContainsText(second, "object$GxEtable[[\"Height\"]]"));

    // A best count of 0 drops NoGenoToDisplay, and a sort trait that is not in the run gives the
    // subscript [1], the first trait.
    settings->NumberBest = 0;
    settings->SortTrait.Set("Other");
    const std::string last = BuildGxEReportScriptR(node, "Moist", 3, "/out/run", "/data/store.RData",
                                                   "Trial 7", "/opt/mirelta/jre");
    EXPECT_TRUE(ContainsText(last, "JAVA_HOME='/opt/mirelta/jre')"));
    EXPECT_TRUE(ContainsText(last, "sortBy=c('Yield','Height','Moist')[1]"));
    EXPECT_FALSE(ContainsText(last, "NoGenoToDisplay"));
    // The AMMI and biplot records are linked above and the Finlay-Wilkinson record is not, which
    // matches fw=FALSE next to the two TRUE values.
    EXPECT_TRUE(ContainsText(last, "ammi=TRUE, gge=TRUE, fw=FALSE, varcov=TRUE,"));
}

TEST(GxEReportScripts, NodesWithoutSettingsOrTraitsAreRefused)
{
    RecordingReportStatements statements;
    // One node lacks settings and the other lacks traits, so each refusal has a single cause and
    // its message can be told apart.
    const auto noSettings =
        MakeNodeWithoutSettings<CGxEReportNode>(std::vector<std::string>{"Yield"}, "G", "E");
    const CGxEReportNode noTraits(std::vector<std::string>{}, "G", "E");
    ExpectRefused([&] { BuildGxEReportScript(noSettings, statements, "", 1, "/o", "t", ""); },
                  "Invalid member data: the module has no settings.");
    ExpectRefused([&] { BuildGxEReportScriptR(noSettings, "Yield", 1, "/o", "/d", "", ""); },
                  "Invalid member data: the module has no settings.");
    ExpectRefused([&] { BuildGxEReportScript(noTraits, statements, "", 1, "/o", "t", ""); },
                  "Invalid data: the setting \"Trait means\" is empty.");
    ExpectRefused([&] { BuildGxEReportScriptR(noTraits, "Yield", 1, "/o", "/d", "", ""); },
                  "Invalid data: the setting \"Trait means\" is empty.");
    // The refusals have to come before the first table statement is requested, so a failed build
    // leaves no calls behind.
    EXPECT_TRUE(statements.calls.empty());
}

} // namespace

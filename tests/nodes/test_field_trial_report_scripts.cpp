// The field trial report: the sections that depend on the number of traits, the sort trait,
// the predictions block under each choice of tables, the R call, and the refusals.

#include "core/exceptions.h"
#include "nodes/field_trial_report_scripts.h"
#include "report_script_cases.h"

namespace
{

// Checks the generated report text by looking for fragments, by comparing whole scripts with
// golden files and by matching the messages of refused builds. A test sets options through the
// shared settings member, then calls Report or Predictions, which make a node and pass it to the
// builder under test. Options must therefore be set before the helper is called, and they stay set
// for later calls in the same test. Tests of the R call, sequential runs and refusals make their
// own nodes, because they need other arguments.
class FieldTrialReportScripts : public ::testing::Test
{
protected:
    // The defaults describe a plain run: one genotype factor, a named project, a workbook with a
    // full path and no covariates. A test passes only the arguments it varies.
    std::string Report(int traits, const CGenotypes& genotypes = CGenotypes("Geno", "", "", ""),
                       const std::string& projectName = "Trial project",
                       const std::string& workbook = "/out/E1.xlsx",
                       const CCovariates& covariates = CCovariates())
    {
        // The node takes the trait names and their count separately. Both come from the same
        // number here, so they cannot disagree.
        const CFieldTrialReportNode node(SampleTraits(traits), traits, workbook);
        return BuildReportScript(node, "/out/E1/", "2026-12-15 10:00", "Randomized block design", projectName,
                                 genotypes, false, CEnvironment("E1", "", true), covariates);
    }
    // Always uses one trait. The entry flag goes straight to the builder, and only the golden test
    // turns it on.
    std::string Predictions(bool entry = false)
    {
        const CFieldTrialReportNode node(SampleTraits(1), 1, "/out/E1.xlsx");
        return BuildPredictionsScript(node, entry);
    }

    // GoogleTest constructs a new fixture for each TEST_F, so this member is also made anew and
    // option changes are not carried on through it.
    ScopedSettings<FieldTrialReportOptions> settings{8};
};

TEST_F(FieldTrialReportScripts, SectionsDependOnTheNumberOfTraits)
{
    struct Case
    {
        int traits;
        bool summary;
        bool biplot;
    };
    // The counts sit on both sides of each limit: the summary sections start at two traits and the
    // biplot at three.
    for (const Case& c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}})
    {
        const std::string script = Report(c.traits);
        // Comparing with the expected flag checks both ways: the section must appear when the flag
        // is true and must be missing when it is false.
        EXPECT_EQ(Holds(script, "'Summary of predicted means and heritability for traits'"), c.summary)
            << c.traits;
        EXPECT_EQ(Holds(script, "FCORRELATION [PRINT=*; CORRELATIONS=_correl]"), c.summary) << c.traits;
        EXPECT_EQ(Holds(script, "'Estimated genetic correlations'"), c.summary) << c.traits;
        EXPECT_EQ(Holds(script, "'Analysis of individual traits'"), c.summary) << c.traits;
        EXPECT_EQ(Holds(script, "DBIPLOT"), c.biplot) << c.traits;
        // The folder is passed as "/out/E1/" with its closing slash, so this path also shows that
        // no second slash is added.
        EXPECT_EQ(Holds(script, "SETDEVICE FILENAME='/out/E1/Traits_blups_biplot.png'"), c.biplot)
            << c.traits;
        EXPECT_TRUE(
            Holds(script, "VARIATE [NVALUES=" + std::to_string(c.traits) + "] IDENTIFIER=vttrait,vtindex"));
        EXPECT_TRUE(Holds(script, "OPEN NAME='/out/E1/FieldTrial_report.htm'; CHANNEL=_chan")) << script;
        EXPECT_TRUE(Holds(script, "\nCLOSE CHANNEL=_chan; FILETYPE=output\n"));
    }
}

// Positions count from 1, and 0 means that the name was not found. The match is case-sensitive, so
// "yield" gives 0.
TEST_F(FieldTrialReportScripts, SortTraitPosition)
{
    // Yield stands at positions 1 and 3. The expected result 3 shows that the last match wins for
    // a repeated name.
    const std::vector<std::string> traits = {"Yield", "Height", "Yield", "Lodging"};
    EXPECT_EQ(ReportSortTraitPosition(traits, ""), 0);
    EXPECT_EQ(ReportSortTraitPosition(traits, "Height"), 2);
    EXPECT_EQ(ReportSortTraitPosition(traits, "Yield"), 3);
    EXPECT_EQ(ReportSortTraitPosition(traits, "yield"), 0);
    EXPECT_EQ(ReportSortTraitPosition(traits, "Protein"), 0);
}

TEST_F(FieldTrialReportScripts, SummaryTableIsSortedByTheSortTraitOrTheFirstFittedOne)
{
    // Lodging is the third sample trait, so its position 3 is written into the script. The script
    // itself then tests whether trait 3 is in vtindex before it sorts by it.
    settings->SortTrait.Set("Lodging");
    const std::string chosen = Report(3);
    EXPECT_TRUE(Holds(chosen, "IF 3.IN.vtindex\n    SCALAR tsortindex; VALUE=3")) << chosen;
    EXPECT_TRUE(Holds(chosen, "SORT [INDEX=_PredMeansBLUPs[#tsortindex]; DIRECTION=descending]"));

    // Protein is not among the traits, so the sort falls back to the first entry of vtindex
    // instead of being refused.
    settings->SortTrait.Set("Protein");
    const std::string unknown = Report(3);
    EXPECT_TRUE(Holds(unknown, "IF 1.IN.vtindex")) << unknown;
    EXPECT_TRUE(Holds(unknown, "SORT [INDEX=_PredMeansBLUPs[#vtindex$[1]]; DIRECTION=descending]"));

    settings->SortTrait.Set("");
    settings->SortAscending = 1;
    const std::string ascending = Report(1);
    // The bracket closes right after the index, so this matches only when no DIRECTION option is
    // written for ascending order. Descending order is spelled out.
    EXPECT_TRUE(Holds(ascending, "SORT [INDEX=_PredMeansBLUPs[#vtindex$[1]]] OLDVECTOR=")) << ascending;
    EXPECT_FALSE(Holds(ascending, "tsortindex; VALUE"));
    EXPECT_TRUE(Holds(ascending, "'20 genotypes with lowest ',#_txtraitname$[1],' values'"));
}

// The caption depends on two things: a limit above 0 puts the number in the text, and more than
// one trait makes it refer to tsortindex instead of the first trait.
TEST_F(FieldTrialReportScripts, SortCaptionByNumberBestAndTraits)
{
    struct Case
    {
        // With 0 there is no limit: the caption loses its number and no SUBSET statement is
        // written.
        int best;
        int traits;
        const char* caption; // empty: no sort caption
    };
    const Case cases[] = {
        {20, 2, "'20 genotypes with highest ',#_txtraitname$[#tsortindex],' values'"},
        {20, 1, "'20 genotypes with highest ',#_txtraitname$[1],' values'"},
        {0, 2, "'Genotypes with highest ',#_txtraitname$[#tsortindex],' values'"},
        {0, 1, ""},
    };
    for (const Case& c : cases)
    {
        settings->NumberBest = c.best;
        const std::string script = Report(c.traits);
        // The case without a caption has no text to look for, so it checks that the caption
        // structure _tsortcaption is not mentioned at all.
        if (*c.caption != '\0')
            EXPECT_TRUE(Holds(script, c.caption)) << c.best << " " << c.traits << "\n" << script;
        else
            EXPECT_FALSE(Holds(script, "_tsortcaption")) << script;
        EXPECT_EQ(Holds(script, "SUBSET [CONDITION=_sortindex.LE."), c.best > 0);
    }
}

TEST_F(FieldTrialReportScripts, CaptionsWorkbookLinkCovariatesAndLineByTester)
{
    // An empty project name must drop the whole project caption, leaving the environment as the
    // only text. The workbook is given without a folder here.
    const std::string noProject = Report(1, CGenotypes("Geno", "", "", ""), "", "E1.xlsx");
    EXPECT_TRUE(Holds(noProject, "\nCAPTION TEXT='Environment: E1'; STYLE=minor\n")) << noProject;
    EXPECT_FALSE(Holds(noProject, "Project:"));
    EXPECT_TRUE(Holds(noProject, "href=\"\"E1.xlsx\"\" ~h{>}E1.xlsx~h{<}/a~h{>}"));
    // Without covariates nothing may follow the closing bracket, so the fragment runs on into the
    // next statement to prove it.
    EXPECT_TRUE(Holds(noProject, "VFWALDDISPLAY [SAVE=_remlsavefixed[i]]\n    TXCONSTRUCT [TEXT=_timage]"));
    EXPECT_TRUE(Holds(noProject, "'Estimated heritability'"));

    CCovariates covariates;
    covariates.Add(CCovariate("Cov", true));
    // Turns on what the first script lacks: entry, line and tester factors, a covariate, and a
    // workbook path with characters that are special in HTML.
    const std::string full = Report(2, CGenotypes("Geno", "Entry", "Line", "Tester"), "Trial project",
                                    "/out/run/Trial <1>.xlsx", covariates);
    EXPECT_TRUE(Holds(full, "CAPTION TEXT='Project: Trial project','Environment: E1'; STYLE=minor")) << full;
    // The link keeps only the file name and escapes it, so "/out/run/Trial <1>.xlsx" becomes
    // "Trial &lt;1&gt;.xlsx".
    EXPECT_TRUE(Holds(full, "href=\"\"Trial &lt;1&gt;.xlsx\"\""));
    EXPECT_TRUE(Holds(full, "CAPTION TEXT=_covariate_title[i]; STYLE=minor"));
    EXPECT_TRUE(Holds(full, "IF temptxt.EQS.'< none >'"));
    EXPECT_TRUE(Holds(full, "VFWALDDISPLAY [SAVE=_remlsavefixed[i]] #formcov"));
    // With lines and testers the heritability table has two rows, one for the line and one for
    // line by tester.
    EXPECT_TRUE(Holds(full, "!T('Line','Line.Tester'),_tmpH2[i]"));
    EXPECT_TRUE(Holds(full, "HEADING='Entry No.','Genotypes',#_txtraitname$[!(#vtindex)]"));
    EXPECT_TRUE(Holds(full, "TXCONSTRUCT [TEXT=_txtraitname] STRUCTURE=!T('Yield','Height')"));
}

TEST_F(FieldTrialReportScripts, SequentialRunsLinkBackToTheCombinedReport)
{
    const CFieldTrialReportNode node(SampleTraits(1), 1, "E1.xlsx");
    // The flag after the genotypes is true here, whereas Report passes false. It replaces the main
    // report title with a link to the combined report.
    const std::string script = BuildReportScript(node, "/out/E1", "2026-12-15", "Row-column design", "P",
                                                 CGenotypes("Geno", "", "", ""), true,
                                                 CEnvironment("E1", "T1", true), CCovariates());
    // The link is relative: it climbs two folders and then enters the Combined folder that carries
    // the same date text as this run.
    EXPECT_TRUE(Holds(script, "<a href=\"\"../../Combined/2026-12-15/FieldTrial_report.htm\"\">")) << script;
    EXPECT_FALSE(Holds(script, "CAPTION TEXT='Report from field trial analysis'"));
    EXPECT_TRUE(Holds(script, "'Environment: E1 - T1'"));
}

TEST_F(FieldTrialReportScripts, PredictionsBlockByTablesShown)
{
    settings->BLUEs = 0;
    settings->BLUPs = 0;
    // With both tables off, the whole block shrinks to the clean-up of _class, so the full text is
    // compared.
    EXPECT_EQ(Predictions(), "DELETE [REDEFINE=yes] _class\n");

    settings->BLUEs = 1;
    settings->BLUPs = 1;
    settings->SeBLUEs = 1;
    const std::string both = Predictions();
    EXPECT_TRUE(Holds(both, "CAPTION TEXT='Predicted means'; STYLE=minor")) << both;
    EXPECT_TRUE(Holds(both, "VTABLE TABLE=PredMeansBLUPs[i]; VARIATE=_PredMeansBLUPs\n"));
    // When both tables are shown, the BLUEs decide the order. _SEs is in the list because SeBLUEs
    // is on, and it must be sorted along with the other columns to keep rows together.
    EXPECT_TRUE(Holds(
        both,
        "SORT [INDEX=_PredMeans; DIRECTION=descending] OLDVECTOR=_PredMeans,_SEs,_PredMeansBLUPs,_class[1]"));
    EXPECT_TRUE(Holds(both, "CAPTION TEXT='20 genotypes with highest BLUE values'"));

    // SeBLUEs stays at 1 from above, yet _SEs must vanish, since standard errors of BLUEs are not
    // shown without the BLUEs.
    settings->BLUEs = 0;
    settings->SortAscending = 1;
    const std::string blups = Predictions();
    EXPECT_TRUE(Holds(blups, "' (genotypes modelled as a random effect)'") ||
                Holds(blups, "Predicted means (genotypes modelled as a random effect)'"))
        << blups;
    EXPECT_TRUE(Holds(blups, "VARIATE=_PredMeansBLUPs; CLASSIFICATION=_class"));
    // Unlike the summary table of the full report, this block writes DIRECTION=ascending
    // explicitly.
    EXPECT_TRUE(Holds(blups, "SORT [INDEX=_PredMeansBLUPs; DIRECTION=ascending]"));
    EXPECT_TRUE(Holds(blups, "'20 genotypes with lowest BLUP values'"));
    EXPECT_FALSE(Holds(blups, "_SEs"));
}

TEST_F(FieldTrialReportScripts, ReportRCall)
{
    const CFieldTrialReportNode one(SampleTraits(1), 1, "E1.xlsx");
    // Run number 1 of a single trait gives mode 0 and a report file name. The later call, number 2
    // of three traits, gives mode 2 and no hname.
    const std::string single = BuildReportScriptR(one, 1, "/out/E1", false);
    EXPECT_TRUE(Holds(single, "hname='FieldTrial_Report.html', reportmode=0, sequential=F)")) << single;
    EXPECT_TRUE(Holds(single, "BLUPs.options = list(sortTreat=NULL)"));

    // This name is not a sample trait, but the R call still writes it, with its double quotes
    // escaped by backslashes.
    settings->SortTrait.Set("Plant \"height\"");
    const CFieldTrialReportNode three(SampleTraits(3), 3, "E1.xlsx");
    const std::string several = BuildReportScriptR(three, 2, "/out/E1", true);
    EXPECT_TRUE(Holds(several, "p1name='ResidualPlot2.png', reportmode=2, sequential=T)")) << several;
    EXPECT_FALSE(Holds(several, "hname="));
    EXPECT_TRUE(Holds(several, "sortTreat=\"Plant \\\"height\\\"\""));
}

TEST_F(FieldTrialReportScripts, RefusedWithoutSettingsOrTraits)
{
    const auto bare = MakeReportNodeWithoutSettings<CFieldTrialReportNode>(SampleTraits(1), 1, "E1.xlsx");
    const CGenotypes genotypes("Geno", "", "", "");
    const CEnvironment environment("E1", "", true);
    // Runs one builder and compares the complete message, including its prefix. A build that
    // returns normally is recorded as a failure.
    auto expectInvalidMemberData =
        [](const std::function<void()>& build, const char* message = "the module has no settings.")
    {
        try
        {
            build();
            ADD_FAILURE() << "no exception";
        }
        catch (const CQXException& e)
        {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid member data: ") + message);
        }
    };
    expectInvalidMemberData(
        [&]
        { BuildReportScript(bare, "/out", "t", "d", "p", genotypes, false, environment, CCovariates()); });
    expectInvalidMemberData([&] { BuildPredictionsScript(bare, false); });
    expectInvalidMemberData([&] { BuildReportScriptR(bare, 1, "/out", false); });
    // This node does have settings, so the build gets as far as the check on the traits and is
    // refused with the other message.
    const CFieldTrialReportNode noTraits(std::vector<std::string>(), 0, "E1.xlsx");
    expectInvalidMemberData(
        [&]
        { BuildReportScript(noTraits, "/out", "t", "d", "p", genotypes, false, environment, CCovariates()); },
        "the setting \"Traits\" is empty.");
}

TEST_F(FieldTrialReportScripts, Golden)
{
    ExpectReportGolden("predictions_defaults.txt", Predictions(false));
    // The option changes add up, so the order of the calls matters: the first golden text uses the
    // defaults, and the report below is built with these three flags on.
    settings->BLUPs = 1;
    settings->SeBLUPs = 1;
    settings->SeBLUEs = 1;
    ExpectReportGolden("predictions_all_entry.txt", Predictions(true));
    ExpectReportGolden("report_three_traits.txt", Report(3, CGenotypes("Geno", "Entry", "", "")));
    const CFieldTrialReportNode one(SampleTraits(1), 1, "E1.xlsx");
    ExpectReportGolden("report_one_trait.r", BuildReportScriptR(one, 1, "/out/E1", false));
    // Set only after the one-trait R call, whose golden text was made without a sort trait.
    settings->SortTrait.Set("Height");
    const CFieldTrialReportNode three(SampleTraits(3), 3, "E1.xlsx");
    ExpectReportGolden("report_three_traits.r", BuildReportScriptR(three, 2, "/out/E1", true));
}

} // namespace

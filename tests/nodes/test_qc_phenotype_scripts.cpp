// The quality control of phenotypes scripts: label, selection and R flag lists, the statements
// chosen by the settings, refusals, and golden files of the templates.

#include "core/exceptions.h"
#include "node_script_cases.h"
#include "node_script_support.h"
#include "nodes/qc_phenotype_scripts.h"

#include <functional>

namespace
{

// Each test gets a new fixture, and SetUp renews the options before the body runs. A test that
// needs particular statistics overwrites *settings first and builds its nodes afterwards, so that
// the nodes are made with those choices in place.
class QualityControlScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitAnalysisOptions();
        settings = FindAnalysisSettings<QualityControlTraitOptions>(0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes through
        // a null pointer.
        ASSERT_NE(settings, nullptr);
    }
    // Looks up a named selection and returns a copy, which a test can assign to *settings or
    // change without touching the shared list. An unknown name fails the test but still returns
    // default options, so the body runs on.
    QualityControlTraitOptions Selection(const std::string& name)
    {
        for (const auto& [n, s] : QualityControlSelections())
        {
            if (n == name)
                return s;
        }
        ADD_FAILURE() << name;
        return {};
    }

    // Points at the options found in SetUp. The fixture does not own or delete them.
    QualityControlTraitOptions* settings = nullptr;
};

TEST_F(QualityControlScripts, LabelsSelectionAndSortPosition)
{
    // sortPosition is the place of the mean among the selected statistics, counted from 1, and 0
    // if the mean is not selected. In nval,mean,median it is 2, in nobs,nmv,mean,... it is 3, and
    // var,sd,sem gives 0. An empty selection still needs valid text: '' for the labels and * for
    // the keywords.
    const struct
    {
        const char* selection;
        const char* labels;
        const char* keywords;
        int count;
        int sortPosition;
    } cases[] = {
        {"values-mean-median", "'No. of values','Mean','Median'", "nval,mean,median", 3, 2},
        {"none", "''", "*", 0, 0},
        {"variance-sd-sem", "'Standard deviation','Standard error of mean','Variance'", "var,sd,sem", 3, 0},
        {"defaults",
         "'No. of observations','No. of missing values','Mean','Median','Min','Max','Lower quartile',"
         "'Upper quartile','Variance'",
         "nobs,nmv,mean,median,min,max,q1,q3,var", 9, 3},
    };
    for (const auto& c : cases)
    {
        const QualityControlTraitOptions s = Selection(c.selection);
        EXPECT_EQ(FormatSummaryLabels(s), c.labels) << c.selection;
        EXPECT_EQ(FormatSummarySelection(s), c.keywords) << c.selection;
        EXPECT_EQ(CountSelectedStatistics(s), c.count) << c.selection;
        EXPECT_EQ(SummarySortPosition(s), c.sortPosition) << c.selection;
    }
    const QualityControlTraitOptions all = Selection("all");
    // The full selection fixes the number of statistics at 22, which matches the 22 keywords
    // below. A new statistic changes both, and the comma count in the next test.
    EXPECT_EQ(CountSelectedStatistics(all), 22);
    EXPECT_EQ(FormatSummarySelection(all),
              "nval,nobs,nmv,mean,median,min,max,range,q1,q3,var,sd,sem,sevar,%cv,sum,"
              "ss,uss,skew,seskew,kurtosis,sekurtosis");
}

TEST_F(QualityControlScripts, RFlagListAlwaysHasAllEntries)
{
    for (const auto& [name, selection] : QualityControlSelections())
    {
        for (bool across : {false, true})
        {
            const std::string flags = FormatSummaryFlagsR(selection, across);
            // Unlike the keyword list, the R list names unselected statistics too, with the value
            // F. 22 entries are separated by 21 commas, whatever the selection.
            EXPECT_EQ(std::count(flags.begin(), flags.end(), ','), 21) << name << " " << flags;
            EXPECT_TRUE(flags.starts_with("NVals=")) << flags;
            EXPECT_TRUE(flags.ends_with(selection.SEKurtosis ? "SEKurt=T" : "SEKurt=F")) << flags;
            // The second entry is called NNVals across environments and NObs otherwise. The
            // leading comma ties the match to the start of a name.
            EXPECT_TRUE(ContainsText(flags, across ? ",NNVals=" : ",NObs=")) << flags;
        }
    }
    // The whole text is compared because order matters here: the R list puts SD and SEMean before
    // Var, whereas the keyword list starts with var.
    EXPECT_EQ(
        FormatSummaryFlagsR(Selection("values-mean-median"), false),
        "NVals=T,NObs=F,NMiss=F,Mean=T,Median=T,Min=F,Max=F,Range=F,LowerQ=F,UpperQ=F,SD=F,SEMean=F,Var=F,"
        "SEVar=F,CV=F,Sum=F,SumSq=F,UncorSumSq=F,Skew=F,SESkew=F,Kurt=F,SEKurt=F");
}

TEST_F(QualityControlScripts, SummaryWithoutStatistics)
{
    *settings = Selection("none");
    const CQualityControlTraitNode single(1, "Geno", "Env", false, SampleMegaEnvironments(false));
    const std::string script = BuildPhenotypeSummaryScript(single, "Yield", 2);
    // With nothing selected, both PRINT and SELECTION become *. The index in _savesummary[2] is
    // the trait number passed as the last argument.
    EXPECT_TRUE(ContainsText(script, "DESCRIBE [PRINT=*; SELECTION=*] DATA=Yield; SUMMARIES=_savesummary[2]"))
        << script;
    // The line break right after the identifier shows that the label text is declared without any
    // values.
    EXPECT_TRUE(ContainsText(script, "  TEXT IDENTIFIER=_sumtext\n")) << script;
    // A second DESCRIBE saves a fixed list of eleven statistics in _saveTVXsummary, even when the
    // user's selection is empty.
    EXPECT_TRUE(ContainsText(script,
                             "DESCRIBE [PRINT=*; SELECTION=nval,nmv,mean,median,min,max,range,q1,q3,var,sd] "
                             "DATA=Yield; SUMMARIES=_saveTVXsummary[2]"))
        << script;

    const CQualityControlTraitNode across(3, "Geno", "Env", true, SampleMegaEnvironments(false));
    const std::string gxe = BuildPhenotypeSummaryScript(across, "Yield", 2);
    // Across environments an empty selection leaves out the summary table altogether, and with it
    // no unstacking or correlation statements are expected.
    EXPECT_FALSE(ContainsText(gxe, "_vsummary")) << gxe;
    EXPECT_FALSE(ContainsText(gxe, "UNSTACK")) << gxe;
    EXPECT_FALSE(ContainsText(gxe, "FCORRELATION")) << gxe;
}

TEST_F(QualityControlScripts, SummaryAcrossEnvironments)
{
    *settings = Selection("values-mean-median");
    // This has to follow the assignment above, which replaces the whole options object and would
    // overwrite the flag.
    settings->Correlation = 1;
    const CQualityControlTraitNode across(3, "Geno", "Env", true, SampleMegaEnvironments(false));
    const std::string script = BuildPhenotypeSummaryScript(across, "Yield", 2);
    EXPECT_TRUE(ContainsText(script, "DESCRIBE [PRINT=*; SELECTION=nval,mean,median; GROUPS=_dumEnv[2]]"))
        << script;
    // The 2 here is the position of the mean among the three selected statistics, not the trait
    // number, which happens to be 2 as well. The columns of _vsummary are numbered by statistic,
    // while _dumEnv[2] above is numbered by trait.
    EXPECT_TRUE(ContainsText(script, "SORT [INDEX=_vsummary[2]; DIRECTION=descending]")) << script;
    EXPECT_TRUE(ContainsText(script,
                             "PRINT [RLPRINT=labels] STRUCTURE=_vsummary[]; HEADING='No. of values','Mean',"
                             "'Median'\n"))
        << script;
    // The correlation needs one column per environment, so the stacked trait is first unstacked by
    // Env, with Geno identifying the rows.
    EXPECT_TRUE(ContainsText(script, "UNSTACK [DATASET=Env; IDSTACKED=Geno] STACKEDVECTOR=#_nle(Yield)"))
        << script;
    EXPECT_TRUE(ContainsText(script, "FBETWEENGROUPVECTORS [CLASSIFICATION=_subGeno[2],_subMegaEnv[2]] "
                                     "VECTOR=_subYield,_subGeno[2],_subMegaEnv[2]"))
        << script;
    EXPECT_TRUE(ContainsText(script, "PRINT [IPRINT=*; SQUASH=yes; MISSING='-'] STRUCTURE=_envcorr"))
        << script;
}

TEST_F(QualityControlScripts, SummaryTableIsFilledWithoutTheMean)
{
    // Without the mean there is nothing to sort by, but the table columns are still filled.
    *settings = Selection("variance-sd-sem");
    const CQualityControlTraitNode across(3, "Geno", "Env", true, SampleMegaEnvironments(false));
    const std::string script = BuildPhenotypeSummaryScript(across, "Yield", 2);
    // Three statistics are selected, so columns 1 to 3 are filled from the matrix. The sort
    // position is 0 for this selection, which is why no descending sort may follow.
    EXPECT_TRUE(ContainsText(script, "CALCULATE _vsummary[1...3]=_matrix$[*;1...3]\n")) << script;
    EXPECT_FALSE(ContainsText(script, "DIRECTION=descending")) << script;
}

TEST_F(QualityControlScripts, GraphScripts)
{
    const CQualityControlTraitNode across(2, "Geno", "Env", true, SampleMegaEnvironments(false));
    const CQualityControlTraitNode many(3, "Geno", "Env", true, SampleMegaEnvironments(false));
    const CQualityControlTraitNode single(1, "Geno", "Env", false, SampleMegaEnvironments(false));
    // The first constructor argument decides the kind of plot: 2 gives a single DGRAPH, while 3
    // gives the scatter plot matrix DMSCATTER.
    EXPECT_TRUE(ContainsText(BuildEnvironmentScatterPlotScript(across, "Yield", 1), "DGRAPH"));
    EXPECT_TRUE(ContainsText(BuildEnvironmentScatterPlotScript(many, "Yield", 1), "DMSCATTER"));
    // The title is matched letter for letter, up to its closing quote, so the template and this
    // text have to change together.
    EXPECT_TRUE(ContainsText(BuildPhenotypeHistogramScript(across, "Yield", 1), "within environemnts'"));
    EXPECT_TRUE(ContainsText(BuildPhenotypeHistogramScript(single, "Yield", 1), "DHISTOGRAM"));
    // A trait name with a quote must be doubled inside the quoted title, or the string would end
    // after the O.
    const std::string quoted = BuildPhenotypeBoxplotScript(single, "O'Brien", 1);
    EXPECT_TRUE(ContainsText(quoted, "TITLE='Boxplot for O''Brien'")) << quoted;
}

TEST_F(QualityControlScripts, RScripts)
{
    // The two nodes differ only in their mega-environments. Without them the summary reads
    // object$data by Env; with them it reads object$megadata by MegaEnvironments_.
    const CQualityControlTraitNode none(2, "Geno", "Env", true, SampleMegaEnvironments(false));
    const CQualityControlTraitNode mega(2, "Geno", "Env", true, SampleMegaEnvironments(true));
    const std::string plain = BuildGxEPhenotypeSummaryScriptR(none, "Yield", 1, "/d/s.RData", "/out");
    EXPECT_TRUE(ContainsText(plain, "GE.summary.trait(data=object$data, trait=\"Yield\", env=\"Env\""))
        << plain;
    const std::string megaScript = BuildGxEPhenotypeSummaryScriptR(mega, "Yield", 1, "/d/s.RData", "/out");
    EXPECT_TRUE(ContainsText(megaScript, "data=object$megadata, trait=\"Yield\", env=\"MegaEnvironments_\""))
        << megaScript;

    const CQualityControlTraitNode single(1, "Geno", "Env", false, SampleMegaEnvironments(false));
    // Either the trait or the list of units is empty in these pairs. In both, the call that sets
    // missing values is expected with the data file name alone, so a list of units has an effect
    // only together with a trait.
    for (const auto& [trait, units] : {std::pair<const char*, const char*>{"Yield", ""}, {"", "3,4"}})
    {
        const std::string script =
            BuildPhenotypeSummaryScriptR(single, trait, 1, "/d/s.RData", "/out", "", units);
        EXPECT_TRUE(ContainsText(script, "\nST.set.missing.trait.values(datname=\"/d/s.RData\")\n"))
            << script;
        // The argument before the units is empty here, and the script is expected to say
        // Environment rather than the Env of the node.
        EXPECT_TRUE(ContainsText(script, "envname=\"Environment\"")) << script;
    }
    const std::string missing =
        BuildPhenotypeSummaryScriptR(single, "Yield", 1, "/d/s.RData", "/out", "E1", "3, 17");
    // With a trait and units both given, the list is copied into c(...) as it was written,
    // including the space after the comma.
    EXPECT_TRUE(ContainsText(missing, "miss <- c(3, 17)\n")) << missing;
    // The units are placed in the R code without quotes, so text that closes the bracket and goes
    // on with another call must be refused with an exception instead of giving a script.
    EXPECT_THROW(
        BuildPhenotypeSummaryScriptR(single, "Yield", 1, "/d/s.RData", "/out", "E1", "3); system('x'"),
        CQXException);
}

TEST_F(QualityControlScripts, NodeWithoutSettingsIsRefused)
{
    const auto bare = MakeNodeWithoutSettings<CQualityControlTraitNode>(2, "Geno", "Env", true,
                                                                        SampleMegaEnvironments(false));
    // This checks the precondition of the test: with settings present the builders would have no
    // reason to refuse, and the failures below would point at the wrong cause.
    ASSERT_EQ(bare.GetSettings(), nullptr);
    // The calls are wrapped in functions so that one loop can check them. They capture the node by
    // reference, which works because it lives until the end of the test.
    const std::function<void()> builders[] = {
        [&] { BuildPhenotypeSummaryScript(bare, "Yield", 1); },
        [&] { BuildGxEPhenotypeSummaryScriptR(bare, "Yield", 1, "/d", "/w"); },
        [&] { BuildPhenotypeSummaryScriptR(bare, "Yield", 1, "/d", "/w", "", ""); },
    };
    for (const auto& build : builders)
    {
        // EXPECT_THROW would check only the type. Catching the exception here also compares its
        // message, and ADD_FAILURE reports a builder that returns normally.
        try
        {
            build();
            ADD_FAILURE() << "no exception";
        }
        catch (const CQXException& e)
        {
            EXPECT_STREQ(e.what(), "Invalid member data: the module has no settings.");
        }
    }
}

TEST_F(QualityControlScripts, GoldenScripts)
{
    *settings = Selection("all");
    // This node has mega-environments and the one below has none, so the golden files cover both
    // forms. All 22 statistics are selected, which puts the longest lists into the summaries.
    const CQualityControlTraitNode across(2, "Geno", "Env", true, SampleMegaEnvironments(true));
    // The environment name is empty here, unlike in the other tests, so the single-environment
    // files also fix what is written without one.
    const CQualityControlTraitNode single(1, "Geno", "", false, SampleMegaEnvironments(false));
    // The trait number is 2 rather than 1, so that indexed names in the stored text show the
    // number that was passed. A deliberate change to a template needs its golden file changed as
    // well.
    ExpectGolden("qc_summary_across.txt", BuildPhenotypeSummaryScript(across, "Yield", 2));
    ExpectGolden("qc_summary_single.txt", BuildPhenotypeSummaryScript(single, "Yield", 2));
    ExpectGolden("qc_boxplot_across.txt", BuildPhenotypeBoxplotScript(across, "Yield", 2));
    ExpectGolden("qc_boxplot_single.txt", BuildPhenotypeBoxplotScript(single, "Yield", 2));
    ExpectGolden("qc_histogram_across.txt", BuildPhenotypeHistogramScript(across, "Yield", 2));
    ExpectGolden("qc_normal_plot.txt", BuildPhenotypeNormalPlotScript(single, "Yield", 2));
    ExpectGolden("qc_correlation_plot.txt", BuildEnvironmentCorrelationPlotScript(across, "Yield"));
    ExpectGolden("qc_scatter_plot.txt", BuildEnvironmentScatterPlotScript(across, "Yield", 2));
    ExpectGolden("qc_gxe_summary.r",
                 BuildGxEPhenotypeSummaryScriptR(across, "Yield", 2, "/d/store.RData", "/out"));
    // Trait, environment and units are all given, so this file holds the form of the R script with
    // a list of missing units.
    ExpectGolden("qc_summary_units.r",
                 BuildPhenotypeSummaryScriptR(single, "Yield", 2, "/d/store.RData", "/out/E1", "E1", "4,17"));
}

} // namespace

// The field trial analysis scripts and their model statements: the statements that each design
// and setting must produce, the builders' refusals, and golden files of the templates.

#include "core/exceptions.h"
#include "node_script_cases.h"
#include "node_script_support.h"
#include "nodes/field_trial_scripts.h"
#include "nodes/field_trial_terms.h"
#include "nodes/script_values.h"

#include <functional>
#include <pugixml.hpp>

namespace
{

// Fills the option table before the fixture's node is made, so the node has its settings.
struct FreshAnalysisOptions
{
    // Base classes are constructed in the order listed and before the members of the derived
    // class, so this runs before the fixture's node is made.
    FreshAnalysisOptions() { InitAnalysisOptions(); }
};

// Holds one node and a pointer to its options, which the tests change before they call a builder.
// The helpers cover the three most used routes: the trait analysis with random genotypes, the same
// with fixed genotypes, and the block model alone. All three use trait Yield and number 1, which
// is why the expected structures end in [1].
class FieldTrialScripts : public ::testing::Test, private FreshAnalysisOptions
{
protected:
    // The lookup has to wait until the option table is filled by the base class. A failed ASSERT
    // here makes GoogleTest skip the test body, so no test works through a null pointer.
    void SetUp() override
    {
        settings = FindAnalysisSettings<FieldTrialAnalysisOptions>(1);
        ASSERT_NE(settings, nullptr);
    }

    // The flag passed as false selects the analysis with genotypes as a random term. It yields the
    // information criteria and the heritability.
    std::string RandomAnalysis(const CDesign& design, const CGenotypes& genotypes,
                               const CCovariates& covariates)
    {
        return BuildTraitAnalysisScript(node, "Yield", genotypes, design, 1, false, covariates);
    }
    // The same builder with the flag set to true gives the refit with genotypes in the fixed
    // model, and the Wald tests that go with it.
    std::string FixedAnalysis(const CDesign& design, const CGenotypes& genotypes,
                              const CCovariates& covariates)
    {
        return BuildTraitAnalysisScript(node, "Yield", genotypes, design, 1, true, covariates);
    }
    // Calls the model builder directly, so the spatial choice comes from the trySpatial argument.
    // The two helpers above have no such argument, and tests of them set the option in settings
    // instead.
    std::string BlockModel(const CDesign& design, const CGenotypes& genotypes, const CCovariates& covariates,
                           bool trySpatial = false)
    {
        return BuildBlockDesignModelScript(node, "Yield", genotypes, design, 1, trySpatial, covariates);
    }

    // Borrowed from the option table and not deleted here. A change through it affects every later
    // build in the same test.
    FieldTrialAnalysisOptions* settings = nullptr;
    CPhenotypicFieldTrialAnalysisNode node;
};

// Shortens the making of designs. The position factors are optional and are passed on unchanged,
// so a test can give both, one or neither.
CDesign Design(CDesign::EType type, const std::string& reps, const std::string& blocks,
               const std::string& rowPos = "", const std::string& colPos = "")
{
    // Only the two row-column types get the factors Row and Col. For the other types these stay
    // empty, so a block design never carries row or column factors by accident.
    return CDesign(type, reps, blocks,
                   type == CDesign::eRowColumn || type == CDesign::eResolvableRowColumn ? "Row" : "",
                   type == CDesign::eRowColumn || type == CDesign::eResolvableRowColumn ? "Col" : "", rowPos,
                   colPos, "");
}

TEST_F(FieldTrialScripts, RandomizedBlocksGivenByReplicatesUseThemAsBlocks)
{
    // The block factor is left empty on purpose. The replicate factor must then take its place as
    // BLOCKS and must not appear a second time as REPLICATES.
    const std::string script =
        BlockModel(Design(CDesign::eRandomizedBlock, "Rep", ""), SampleGenotypes(false), SampleCovariates(1));
    EXPECT_TRUE(ContainsText(script, "BLOCKS=Rep;")) << script;
    EXPECT_FALSE(ContainsText(script, "REPLICATES")) << script;
    EXPECT_TRUE(ContainsText(script, "FIXED=Cov;")) << script;
    EXPECT_TRUE(ContainsText(script, "CAPTION 'REML analysis of randomized block design'")) << script;
}

// Each case checks the two model terms together. Replicates come first in the fixed terms,
// followed by the tester or the covariate, while lines and testers are nested as Line/Tester in
// the random terms.
TEST_F(FieldTrialScripts, FixedAndRandomTermsOfTheBlockDesigns)
{
    struct Case
    {
        const char* what;
        CDesign design;
        bool tester;
        // Passed to SampleCovariates. With 1 the covariate Cov enters the model of Yield, and with
        // 2 no covariate term is expected for it.
        int covariates;
        const char* fixed;
        const char* random;
    };
    // The semicolon in each expected text closes the list, so a term too many at the end would
    // make the case fail. The third case has neither replicates nor covariates in front of the
    // tester, which shows that no stray plus sign is left there.
    const Case cases[] = {
        {"resolvable, tester, no covariates", Design(CDesign::eResolvableIncompleteBlock, "Rep", "Block"),
         true, 0, "FIXED=Rep+Tester;", "RANDOM=Line/Tester;"},
        {"incomplete blocks, tester", Design(CDesign::eIncompleteBlock, "Rep", "Block"), true, 0,
         "FIXED=Rep+Tester;", "RANDOM=Line/Tester;"},
        {"tester, empty fixed text", Design(CDesign::eRandomizedBlock, "Rep", ""), true, 2, "FIXED=Tester;",
         "RANDOM=Line/Tester;"},
        {"covariate after replicates", Design(CDesign::ePRep, "Rep", "Block"), false, 1, "FIXED=Rep+Cov;",
         "RANDOM=Geno;"},
    };
    for (const Case& c : cases)
    {
        const std::string script =
            BlockModel(c.design, SampleGenotypes(c.tester), SampleCovariates(c.covariates));
        EXPECT_TRUE(ContainsText(script, c.fixed)) << c.what << "\n" << script;
        EXPECT_TRUE(ContainsText(script, c.random)) << c.what << "\n" << script;
    }
}

// A spatial model needs a row and a column position. If one is missing, the request is dropped
// quietly and the ordinary model is written.
TEST_F(FieldTrialScripts, SpatialModelsOfBlockDesignsNeedBothPositions)
{
    // The spatial argument is true but the column position is empty, so neither the grouping of
    // positions nor any spatial or trend option may appear.
    const std::string onlyRow = BlockModel(Design(CDesign::eIncompleteBlock, "Rep", "Block", "RowPos", ""),
                                           SampleGenotypes(false), SampleCovariates(0), true);
    EXPECT_FALSE(ContainsText(onlyRow, "GROUPS")) << onlyRow;
    EXPECT_FALSE(ContainsText(onlyRow, "TRYSPATIAL")) << onlyRow;
    EXPECT_FALSE(ContainsText(onlyRow, "TRYTRENDS")) << onlyRow;
    EXPECT_TRUE(ContainsText(onlyRow, "MVINCLUDE=*;")) << onlyRow;

    // With both positions given, the position factors are formed, the spatial options are switched
    // on, and MVINCLUDE changes from * to explanatory,yvariate.
    const std::string both = BlockModel(Design(CDesign::eIncompleteBlock, "Rep", "Block", "RowPos", "ColPos"),
                                        SampleGenotypes(false), SampleCovariates(0), true);
    EXPECT_TRUE(ContainsText(both, "GROUPS RowPos; FACTOR=_rowpos[1]")) << both;
    EXPECT_TRUE(ContainsText(both, "TRYSPATIAL=always; TRYTRENDS=yes]")) << both;
    EXPECT_TRUE(ContainsText(both, "MVINCLUDE=explanatory,yvariate;")) << both;

    // Without positions the refit leaves missing values out as well.
    settings->TrySpatial = 1;
    // The trait analysis reads the option set above, not an argument. The refit must still use
    // MVINCLUDE=*, because the column position is missing here too.
    const std::string fixed = FixedAnalysis(Design(CDesign::eIncompleteBlock, "Rep", "Block", "RowPos", ""),
                                            SampleGenotypes(false), SampleCovariates(0));
    EXPECT_TRUE(ContainsText(fixed, "REML [PRINT=*; MVINCLUDE=*; MAXCYCLE=50]")) << fixed;
    // The random analysis records the same decision in the script itself: _usespatial is set to 0
    // although the option is on.
    const std::string random = RandomAnalysis(Design(CDesign::eIncompleteBlock, "Rep", "Block", "RowPos", ""),
                                              SampleGenotypes(false), SampleCovariates(0));
    EXPECT_TRUE(ContainsText(random, "SCALAR IDENTIFIER=_usespatial; VALUE=0")) << random;
}

// Three designs separate the conditions. Trends are tried without replicates but not with
// replicates that lack positions, coordinates are written when both positions are given, and the
// full random strategy appears with replicates.
TEST_F(FieldTrialScripts, RowColumnTrendsAndCoordinates)
{
    // A reference to the fixture's node, not a copy, so it uses the same settings.
    const CPhenotypicFieldTrialAnalysisNode& n = node;
    // No replicates and no positions, but the spatial argument is true: trends are allowed, while
    // ROWC and RSTRATEGY have nothing to refer to and stay out.
    const std::string noReps =
        BuildRowColumnModelScript(n, "Yield", SampleGenotypes(false), Design(CDesign::eRowColumn, "", ""), 1,
                                  true, SampleCovariates(0));
    EXPECT_TRUE(ContainsText(noReps, "TRYTRENDS=yes]")) << noReps;
    EXPECT_FALSE(ContainsText(noReps, "ROWC=")) << noReps;
    EXPECT_FALSE(ContainsText(noReps, "RSTRATEGY")) << noReps;

    // The spatial argument is false here, yet the coordinates are still written. They depend on
    // the position factors and not on the spatial request.
    const std::string coordinates = BuildRowColumnModelScript(
        n, "Yield", SampleGenotypes(false),
        Design(CDesign::eResolvableRowColumn, "Rep", "", "RowPos", "ColPos"), 1, false, SampleCovariates(0));
    EXPECT_TRUE(ContainsText(coordinates, "ROWC=RowPos; COLC=ColPos;")) << coordinates;
    EXPECT_TRUE(ContainsText(coordinates, "RSTRATEGY=full]")) << coordinates;
    EXPECT_FALSE(ContainsText(coordinates, "TRYTRENDS")) << coordinates;

    // Differs from the first design in having replicates. The spatial models are still tried, but
    // the trends are not.
    const std::string repsNoPositions = BuildRowColumnModelScript(
        n, "Yield", SampleGenotypes(false), Design(CDesign::eResolvableRowColumn, "Rep", ""), 1, true,
        SampleCovariates(0));
    EXPECT_FALSE(ContainsText(repsNoPositions, "TRYTRENDS")) << repsNoPositions;
    EXPECT_TRUE(ContainsText(repsNoPositions, "TRYSPATIAL=always")) << repsNoPositions;
}

// All four combinations of the two flags are covered. The BIC option is printed under the keyword
// sic, and with both flags off the list becomes * rather than being left empty.
TEST_F(FieldTrialScripts, InformationCriteriaPrintList)
{
    const struct
    {
        OptionFlag aic;
        OptionFlag bic;
        const char* statement;
    } cases[] = {
        {0, 1, "VAIC [PRINT=sic; INCLUDE=*]"},
        {1, 0, "VAIC [PRINT=aic; INCLUDE=*]"},
        {1, 1, "VAIC [PRINT=aic,sic; INCLUDE=*]"},
        {0, 0, "VAIC [PRINT=*; INCLUDE=*]"},
    };
    for (const auto& c : cases)
    {
        // Both flags are written in each round, since the settings object is shared by all rounds
        // and would otherwise keep the values of the previous case.
        settings->AIC = c.aic;
        settings->BIC = c.bic;
        const std::string script = RandomAnalysis(Design(CDesign::eRandomizedBlock, "Rep", ""),
                                                  SampleGenotypes(false), SampleCovariates(0));
        EXPECT_TRUE(ContainsText(script, c.statement)) << script;
    }
}

// The order of the terms is part of the result: replicates, then covariates, then genotypes. With
// a tester the genotype part becomes Tester+Line+Line.Tester.
TEST_F(FieldTrialScripts, FixedModelTextOrder)
{
    EXPECT_EQ(FieldTrialFixedModelText("Yield", SampleGenotypes(false),
                                       Design(CDesign::eResolvableIncompleteBlock, "Rep", "Block"),
                                       SampleCovariates(1)),
              "Rep+Cov+Geno");
    // Replicates are named but do not appear in the text for plain incomplete blocks, unlike in
    // the two resolvable designs. The block model of this design does put Rep among its fixed
    // terms, so the two texts are not interchangeable.
    EXPECT_EQ(FieldTrialFixedModelText("Yield", SampleGenotypes(true),
                                       Design(CDesign::eIncompleteBlock, "Rep", "B"), SampleCovariates(2)),
              "Tester+Line+Line.Tester");
    EXPECT_EQ(FieldTrialFixedModelText("Yield", SampleGenotypes(false),
                                       Design(CDesign::eResolvableRowColumn, "Rep", ""), SampleCovariates(0)),
              "Rep+Geno");

    // The finished script must carry the same model text as the function above returns. The Wald
    // display then names only the covariate, not Rep or Geno.
    const std::string fixed = FixedAnalysis(Design(CDesign::eResolvableIncompleteBlock, "Rep", "Block"),
                                            SampleGenotypes(false), SampleCovariates(1));
    EXPECT_TRUE(ContainsText(fixed, "FIXED=Rep+Cov+Geno;")) << fixed;
    EXPECT_TRUE(ContainsText(fixed, "VFWALDDISPLAY [SAVE=_remlsavefixed[1]] Cov")) << fixed;
}

// A project file may name testers without lines; read, the record takes the genotype factor as
// its lines, so no model term is left without its line factor ("Tester+.Tester", "/Tester").
TEST_F(FieldTrialScripts, TestersReadWithoutLinesGiveWholeModelTerms)
{
    pugi::xml_document document;
    // The element has a tester attribute but no line attribute. It is the first node of the
    // document, so first_child returns it.
    document.load_string("<Genotypes name=\"Geno\" tester=\"Tester\"/>");
    const CGenotypes genotypes = CGenotypes::ReadXml(document.first_child());
    const CDesign design = Design(CDesign::eIncompleteBlock, "Rep", "Block");
    EXPECT_EQ(FieldTrialFixedModelText("Yield", genotypes, design, SampleCovariates(0)),
              "Tester+Geno+Geno.Tester");
    // The three scripts are built before the loop starts and are kept as strings in the list, so
    // each one gets the same checks.
    for (const std::string& script : {RandomAnalysis(design, genotypes, SampleCovariates(0)),
                                      FixedAnalysis(design, genotypes, SampleCovariates(0)),
                                      BlockModel(design, genotypes, SampleCovariates(0))})
    {
        // Each fragment is what a model term looks like when its line name is empty: "+." comes
        // from Tester+.Tester, "=/" from RANDOM=/Tester and "LINES=;" from an option without a
        // value.
        EXPECT_FALSE(ContainsText(script, "+.")) << script;
        EXPECT_FALSE(ContainsText(script, "-.")) << script;
        EXPECT_FALSE(ContainsText(script, "=/")) << script;
        EXPECT_FALSE(ContainsText(script, "=.")) << script;
        EXPECT_FALSE(ContainsText(script, "LINES=;")) << script;
    }
}

// A trait that is analysed must not be used to explain itself, so a covariate of the same name is
// left out of its model.
TEST_F(FieldTrialScripts, TheTraitItselfIsNoCovariate)
{
    const std::string fixed = FixedAnalysis(Design(CDesign::eRandomizedBlock, "Rep", ""),
                                            SampleGenotypes(false), SampleCovariates(2));
    // The line break right after the bracket shows that no covariate term is listed. Together with
    // FIXED=Geno; it means that the covariates added nothing to this model.
    EXPECT_TRUE(ContainsText(fixed, "VFWALDDISPLAY [SAVE=_remlsavefixed[1]]\n")) << fixed;
    EXPECT_TRUE(ContainsText(fixed, "FIXED=Geno;")) << fixed;
}

// The list is built from nine flags in a fixed order, and an empty selection gives *. The second
// argument decides whether the Wald tests may be named.
TEST_F(FieldTrialScripts, DisplayPrintList)
{
    FieldTrialPrintOptions none{};
    // Sets each flag to 0 explicitly, so the test does not depend on the defaults that the type
    // may give its members.
    none = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(FormatDisplayPrintList(none, true), "*");
    FieldTrialPrintOptions wald = none;
    // Only the Wald flag is on. When they may not be named, nothing is left to print and the
    // result is * instead of an empty list.
    wald.WaldTests = 1;
    EXPECT_EQ(FormatDisplayPrintList(wald, false), "*");
    EXPECT_EQ(FormatDisplayPrintList(wald, true), "waldtests");
    // With every flag on, the two expected lists differ only by waldtests. The separators must
    // close up around the gap, so deviance is followed directly by missingvalues.
    FieldTrialPrintOptions all{1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(FormatDisplayPrintList(all, true),
              "model,components,effects,means,vcovariance,deviance,waldtests,missingvalues,covariancemodels");
    EXPECT_EQ(FormatDisplayPrintList(all, false),
              "model,components,effects,means,vcovariance,deviance,missingvalues,covariancemodels");
    // The defaults: model, variance components and the Wald tests, which VDISPLAY never prints.
    EXPECT_EQ(BuildDisplayScript(node), "VDISPLAY [PRINT=model,components]\n");
}

// With lines and testers the analysis gets its own statements: the line by tester procedure,
// heritabilities for the nested terms, and a refit that moves both genetic terms out of the random
// model.
TEST_F(FieldTrialScripts, TesterAnalyses)
{
    const CDesign design = Design(CDesign::eResolvableIncompleteBlock, "Rep", "Block");
    const std::string random = RandomAnalysis(design, SampleGenotypes(true), SampleCovariates(0));
    // The procedure works on the best model found for the trait, which the script keeps in
    // _best[1].
    EXPECT_TRUE(ContainsText(random, "VALINEBYTESTER [LINES=Line; TESTER=Tester] Yield; MODEL=_best[1]"))
        << random;
    EXPECT_TRUE(ContainsText(random, "TERMS=Line/Tester; HERITABILITY=_tmpH2[1]")) << random;
    // The nested terms give more than one heritability. They are saved in _tmpH2[1] first, and its
    // second value is then stored as the heritability of the trait.
    EXPECT_TRUE(ContainsText(random, "CALCULATE _heritability[1]=_tmpH2[1]$[2]")) << random;
    const std::string fixed = FixedAnalysis(design, SampleGenotypes(true), SampleCovariates(0));
    // The refit starts from the random terms of the best model and takes away Line and
    // Line.Tester, because both are in the fixed model now.
    EXPECT_TRUE(ContainsText(fixed, "TERMS=#_best[1]['random']-Line-Line.Tester")) << fixed;

    // A tester without a line factor: the refit removes the genotype factor instead.
    const CGenotypes noLine("Geno", "", "", "Tester");
    const std::string refit = BuildFixedGenotypeModelScript(node, "Yield", noLine, "Geno", 1, false, 0);
    EXPECT_TRUE(ContainsText(refit, "TERMS=#_best[1]['random']-Geno-.Tester")) << refit;
    EXPECT_TRUE(
        ContainsText(RandomAnalysis(design, noLine, SampleCovariates(0)), "VALINEBYTESTER [TESTER=Tester]"));
}

TEST_F(FieldTrialScripts, HeritabilityIsFormedWhenNotPrinted)
{
    // Printing is off, so PRINT becomes *, but the value is still saved. The number 4 selects the
    // element _heritability[4], and without a tester no temporary structure is needed.
    const std::string script = BuildHeritabilityScript(SampleGenotypes(false), "_heritability", 4, false);
    EXPECT_EQ(script,
              "VHERITABILITY [PRINT=*; SAVE=_remlsaverandom] TERMS=Geno; HERITABILITY=_heritability[4]\n");
}

// A design that was not chosen is not refused. The random analysis then has no model statement,
// only the part that follows a model, and the fixed analysis is an empty text.
TEST_F(FieldTrialScripts, UnknownDesignLeavesOnlyCriteriaAndHeritability)
{
    const CDesign design = Design(CDesign::eNotChosen, "Rep", "");
    const std::string random = RandomAnalysis(design, SampleGenotypes(false), SampleCovariates(0));
    // The whole text is compared to show that nothing else is written. These statements run only
    // if _exit[1] is 0.
    EXPECT_EQ(random, "IF _exit[1].eq.0\n  VAIC [PRINT=*; INCLUDE=*]\n"
                      "  VHERITABILITY [PRINT=heritability; SAVE=_remlsaverandom] TERMS=Geno; "
                      "HERITABILITY=_heritability[1]\nENDIF\n");
    EXPECT_EQ(FixedAnalysis(design, SampleGenotypes(false), SampleCovariates(0)), "");
    // Numbers outside the known designs, on either side, give an empty code instead of an
    // exception. Number 5 is p-rep, and 6 is already beyond the list.
    EXPECT_EQ(RDesignCode(6), "");
    EXPECT_EQ(RDesignCode(-1), "");
    EXPECT_EQ(RDesignCode(5), "p-rep");
}

// Two calls cover the values that change form in R: the covariate list, an environment without a
// name, the design number, the spatial option and the line by tester flag.
TEST_F(FieldTrialScripts, RScriptSettings)
{
    // The covariate list is passed as ready R text, with its quotes. The empty environment name at
    // the end must become "Environment", and design number 2 becomes res.ibd.
    const std::string plain = BuildAnalysisScriptR(node, "Yield", "\"Cov\"", SampleGenotypes(false), 2,
                                                   "/d/store.RData", "/out/E1", 2, "");
    EXPECT_TRUE(ContainsText(plain, "env=\"Environment\", design=\"res.ibd\"")) << plain;
    EXPECT_TRUE(ContainsText(plain, "maxiter=50, tryspatial=\"always\", linextester=FALSE)")) << plain;
    // Turning the option off changes the R argument from "always" to NA, written without quotes.
    settings->TrySpatial = 0;
    // The opposite of the first call: an empty covariate list gives c(), a named environment is
    // used as it is, and the tester makes linextester TRUE.
    const std::string tester = BuildAnalysisScriptR(node, "Yield", "", SampleGenotypes(true), 2,
                                                    "/d/store.RData", "/out/E1", 3, "E1");
    EXPECT_TRUE(ContainsText(tester, "tryspatial=NA, linextester=TRUE)")) << tester;
    EXPECT_TRUE(ContainsText(tester, "covariate=c(), env=\"E1\", design=\"rowcol\"")) << tester;
}

// The two languages need different escapes. The analysis script doubles an apostrophe inside its
// quoted text, while the R script puts a backslash before quotes and backslashes.
TEST_F(FieldTrialScripts, NamesAreEscapedForTheirStrings)
{
    const std::string plot = BuildDiagnosticPlotScript(node, "O'Brien", 1);
    EXPECT_TRUE(ContainsText(plot, "TITLE='Diagnostic plots for O''Brien (genotypes as fixed term)'"))
        << plot;
    // Puts a special character in every name: a double quote in the trait and the environment, a
    // backslash in the store path and an apostrophe in the output folder.
    const std::string r = BuildAnalysisScriptR(node, "a\"b", "", SampleGenotypes(false), 1, "/d/x\\y.RData",
                                               "/out/it's", 0, "E\"1");
    // The apostrophe gets a backslash although the R string is in double quotes. R reads \' as a
    // plain apostrophe, so the folder name is unchanged.
    EXPECT_TRUE(ContainsText(r, "dname = \"/out/it\\'s\"")) << r;
    EXPECT_TRUE(ContainsText(r, "datname=\"/d/x\\\\y.RData\", trait=\"a\\\"b\"")) << r;
    EXPECT_TRUE(ContainsText(r, "env=\"E\\\"1\"")) << r;
}

// Every row calls one builder with one thing missing and expects the exact message. The prefix
// matters as well, since "Invalid data" and "Invalid member data" are both used.
TEST_F(FieldTrialScripts, RefusedInputs)
{
    const CPhenotypicFieldTrialAnalysisNode bare =
        MakeNodeWithoutSettings<CPhenotypicFieldTrialAnalysisNode>();
    // The rows without settings mean something only if this node really has none, so the test
    // stops here otherwise.
    ASSERT_EQ(bare.GetSettings(), nullptr);
    const CDesign design = Design(CDesign::eRandomizedBlock, "Rep", "");
    const CGenotypes g = SampleGenotypes(false);
    const CCovariates c = SampleCovariates(0);
    const struct
    {
        const char* what;
        // std::function lets lambdas of different types share one field. They capture the locals
        // above by reference, which is fine because the table is used only inside this test.
        std::function<void()> build;
        // The same missing value can carry a different prefix. An empty trait is reported as
        // member data by BuildTraitScript but as data by BuildTraitAnalysisScript.
        const char* message;
    } cases[] = {
        {"trait script, no settings", [&] { BuildTraitScript(bare, "Yield", g, design, 1, c); },
         "Invalid member data: the module has no settings."},
        {"trait script, no trait", [&] { BuildTraitScript(node, "", g, design, 1, c); },
         "Invalid member data: the trait name is empty."},
        {"analysis, no trait", [&] { BuildTraitAnalysisScript(node, "", g, design, 1, false, c); },
         "Invalid data: the trait name is empty."},
        {"analysis, no settings", [&] { BuildTraitAnalysisScript(bare, "Y", g, design, 1, false, c); },
         "Invalid member data: the module has no settings."},
        {"analysis, no replicates or blocks",
         [&]
         { BuildTraitAnalysisScript(node, "Y", g, Design(CDesign::eIncompleteBlock, "", ""), 1, false, c); },
         "Invalid data: the setting \"Replicates\" is empty."},
        {"refit, no model", [&] { BuildFixedGenotypeModelScript(node, "Y", g, "", 1, false, 0); },
         "Invalid data: the fixed model is empty."},
        {"refit, no trait", [&] { BuildFixedGenotypeModelScript(node, "", g, "Geno", 1, false, 0); },
         "Invalid data: the trait name is empty."},
        {"refit, no settings", [&] { BuildFixedGenotypeModelScript(bare, "Y", g, "Geno", 1, false, 0); },
         "Invalid member data: the module has no settings."},
        {"heritability, no result", [&] { BuildHeritabilityScript(g, "", 1, true); },
         "Invalid data: the heritability structure is empty."},
        {"display, no settings", [&] { BuildDisplayScript(bare); },
         "Invalid member data: the module has no settings."},
        {"diagnostic, no settings", [&] { BuildDiagnosticPlotScript(bare, "Y", 1); },
         "Invalid member data: the module has no settings."},
        {"layout, no y", [&] { BuildFieldLayoutPlotScript(node, "Y", 1, "", "Col"); },
         "Invalid member data: the row factor of the field layout is empty."},
        {"layout, no x", [&] { BuildFieldLayoutPlotScript(node, "Y", 1, "Row", ""); },
         "Invalid member data: the column factor of the field layout is empty."},
        {"layout, no settings", [&] { BuildFieldLayoutPlotScript(bare, "Y", 1, "Row", "Col"); },
         "Invalid member data: the module has no settings."},
        {"R, no settings", [&] { BuildAnalysisScriptR(bare, "Y", "", g, 1, "s", "w", 0, ""); },
         "Invalid member data: the module has no settings."},
        {"block, no settings", [&] { BuildBlockDesignModelScript(bare, "Y", g, design, 1, false, c); },
         "Invalid member data: the module has no settings."},
        {"row-column, no trait",
         [&] { BuildRowColumnModelScript(node, "", g, Design(CDesign::eRowColumn, "", ""), 1, false, c); },
         "Invalid data: the trait name is empty."},
        {"row-column, no settings",
         [&] { BuildRowColumnModelScript(bare, "Y", g, Design(CDesign::eRowColumn, "", ""), 1, false, c); },
         "Invalid member data: the module has no settings."},
    };
    for (const auto& c2 : cases)
    {
        try
        {
            c2.build();
            // Reached only when the builder returned normally. The failure is recorded and the
            // loop goes on, so one run reports every row that fails.
            ADD_FAILURE() << c2.what << ": no exception";
        }
        catch (const CQXException& e)
        {
            // Compares the characters of the two C strings; comparing the pointers would fail even
            // for equal texts. Exceptions of other types are not caught here and end the test.
            EXPECT_STREQ(e.what(), c2.message) << c2.what;
        }
    }
}

// Fixes the complete text of each template, including spacing and order, which the fragment checks
// elsewhere leave open. The numbers 2 and 3 are used so that an index written as a constant 1
// would show up.
TEST_F(FieldTrialScripts, GoldenScripts)
{
    // Stays on for all the scripts below, so the golden files that contain the information
    // criteria were made with this option on.
    settings->AIC = 1;
    const CGenotypes tester = SampleGenotypes(true);
    // Combines what other tests check one by one: replicates used as blocks, both positions, a
    // tester, a covariate and the spatial request.
    ExpectGolden("field_trial_block_rcbd_spatial_tester.txt",
                 BlockModel(Design(CDesign::eRandomizedBlock, "Rep", "", "RowPos", "ColPos"), tester,
                            SampleCovariates(1), true));
    ExpectGolden(
        "field_trial_rowcolumn_coordinates_tester.txt",
        BuildRowColumnModelScript(node, "Yield", tester,
                                  Design(CDesign::eResolvableRowColumn, "Rep", "", "RowPos", "ColPos"), 3,
                                  false, SampleCovariates(1)));
    // The refit takes its fixed model as finished text, so the model is written out here rather
    // than formed from a design.
    ExpectGolden(
        "field_trial_refit_tester.txt",
        BuildFixedGenotypeModelScript(node, "Yield", tester, "Rep+Tester+Line+Line.Tester", 3, true, 4));
    // The counterpart without a tester: a single genotype term, another trait number, and the last
    // two arguments at false and 0.
    ExpectGolden("field_trial_refit_plain.txt",
                 BuildFixedGenotypeModelScript(node, "Yield", SampleGenotypes(false), "Geno", 2, false, 0));
    ExpectGolden("field_trial_heritability_tester.txt",
                 BuildHeritabilityScript(tester, "_heritability", 3, true));
    ExpectGolden("field_trial_save_components.txt", BuildSaveComponentsScript());
    ExpectGolden("field_trial_diagnostic_plot.txt", BuildDiagnosticPlotScript(node, "Yield", 3));
    ExpectGolden("field_trial_layout_plot.txt", BuildFieldLayoutPlotScript(node, "Yield", 3, "Row", "Col"));
    // BuildTraitScript is the outermost builder used here, so this file and the next show the
    // complete script for one trait.
    ExpectGolden("field_trial_trait_resolvable_ibd.txt",
                 BuildTraitScript(node, "Yield", SampleGenotypes(false),
                                  Design(CDesign::eResolvableIncompleteBlock, "Rep", "Block"), 2,
                                  SampleCovariates(1)));
    // A row-column design without replicates but with both positions, which is a combination the
    // fragment tests do not cover.
    ExpectGolden("field_trial_trait_rowcolumn_tester.txt",
                 BuildTraitScript(node, "Yield", tester,
                                  Design(CDesign::eRowColumn, "", "", "RowPos", "ColPos"), 2,
                                  SampleCovariates(0)));
    // FormatRNameList supplies the covariates as R text, here with two names, whereas the R tests
    // above pass one name or none.
    ExpectGolden("field_trial_analysis.r",
                 BuildAnalysisScriptR(node, "Yield", FormatRNameList({"Cov", "Moisture"}), tester, 3,
                                      "/data/store.RData", "/out/E1", 0, "E1"));
}

} // namespace

// The AMMI and GGE biplot scripts and the names of the biplot scaling codes.

#include "core/exceptions.h"
#include "tests/nodes/gxe_script_support.h"

namespace
{

// Codes outside 0 to 2 have an empty name, and a text that names no code gives back the caller's
// second argument. So 2 becomes "symmetric" and comes back as 2, while -1 and 3, just beyond both
// ends, become "".
TEST(BiplotScaling, NamesAndCodesRoundTripAndUnknownOnesFallBack)
{
    const std::vector<std::pair<std::int32_t, std::string>> names = {
        {0, "genotype"}, {1, "environment"}, {2, "symmetric"}, {-1, ""}, {3, ""}};
    for (const auto& [code, name] : names)
    {
        EXPECT_EQ(ScalingName(code), name) << code;
        // The empty name is shared by -1 and 3 and cannot be turned back into a code. The fallback
        // 7 is none of the listed codes, so a failed look-up cannot pass as a match.
        if (!name.empty())
        {
            EXPECT_EQ(ScalingCode(name, 7), code) << name;
        }
    }
    // The look-up is exact: another case, a trailing blank, no text at all and a mere prefix each
    // end in the fallback.
    for (const char* text : {"Genotype", "genotype ", "", "sym"})
        EXPECT_EQ(ScalingCode(text, 2), 2) << text;
}

// Members are constructed in the order they are declared, so the scope on settings id 5 is in
// place before the node is made. Tests change the settings afterwards and expect the scripts to
// follow, which means that the builder must read the values at build time.
class AmmiScript : public ::testing::Test
{
protected:
    SettingsScope<AMMIOptions> settings{5};
    RecordingNodeTrait nodeTrait;
    CAMMINode node{"Geno", "Env", SampleMegaEnvironments(false)};

    // Only part 2 is given a plot file and only part 0 a file for the fitted values; part 1 gets
    // neither. The index 3 reappears in the subset names, as in _subGeno[3].
    std::string Part(int part)
    {
        return BuildAmmiScript(node, nodeTrait, "Yield", 3, part,
                               part == 2 ? "/out/Yield_ammi2biplot001.png" : "",
                               part == 0 ? "/out/AmmiFittedValues.csv" : "");
    }
};

TEST_F(AmmiScript, PartsMatchTheirGoldenFiles)
{
    settings->Estimates = 1;
    settings->MeanPlot = 1;
    settings->XDimension = 1;
    settings->YDimension = 3;
    settings->Dimension = 2;
    ExpectGolden("ammi_part0.txt", Part(0));
    ExpectGolden("ammi_part1.txt", Part(1));
    ExpectGolden("ammi_part2.txt", Part(2));
    // Every part asks the node trait for its own subsets, so three builds leave three equal
    // entries. A builder that skipped the request for one part would leave two.
    EXPECT_EQ(nodeTrait.calls, std::vector<std::string>(3, "Yield _subGeno[3] _subEnv[3]"));
}

TEST_F(AmmiScript, PrintListFollowsTheFlagsOfTheAnalysisOnly)
{
    struct Case
    {
        OptionFlag aov, estimates, stability;
        const char* print;
    };
    // The flags add their words in a fixed order, joined by commas, and with none set the list is
    // a star. Each expected text runs from "PRINT=" to the semicolon, so one extra word fails the
    // case.
    for (const Case& c : {Case{0, 0, 0, "PRINT=*;"}, Case{0, 1, 0, "PRINT=estimates;"},
                          Case{1, 1, 1, "PRINT=aovtable,estimates,stability;"}})
    {
        settings->AovTable = c.aov;
        settings->Estimates = c.estimates;
        settings->StabilityValues = c.stability;
        EXPECT_TRUE(ContainsText(Part(0), c.print)) << c.print;
        // The biplots print nothing of their own.
        EXPECT_TRUE(ContainsText(Part(1), "PRINT=*;"));
        EXPECT_TRUE(ContainsText(Part(2), "PRINT=*;"));
    }
}

TEST_F(AmmiScript, ScalingReachesOnlyTheAmmi2Biplot)
{
    settings->XDimension = 1;
    settings->YDimension = 3;
    // Scaling is not set in this test, so "symmetric" comes from the start value of the settings
    // record.
    const std::string part2 = Part(2);
    EXPECT_TRUE(ContainsText(part2, "DIMENSIONS=1,3; PLOT=ipca; SCALING=symmetric]"));
    // The plot file stands in quotes inside a string that is itself quoted, so its own quotes are
    // doubled. Of the three quotes at the end, two give the inner closing quote and the third ends
    // the outer string.
    EXPECT_TRUE(ContainsText(part2, "STRUCTURE='@qxg =''/out/Yield_ammi2biplot001.png'''"));
    const std::string part1 = Part(1);
    // The mean plot uses XDimension alone; the 3 of YDimension must not show up in it.
    EXPECT_TRUE(ContainsText(part1, "DIMENSIONS=1; PLOT=mean"));
    EXPECT_FALSE(ContainsText(part1, "SCALING=symmetric"));
    EXPECT_FALSE(ContainsText(part1, "@qxg"));
    EXPECT_FALSE(ContainsText(Part(0), "SCALING=symmetric"));

    // Code 3 has no name, so the engine script loses the scaling word and the R script ends its
    // look-up right after "scalingVec$".
    settings->Scaling = 3;
    EXPECT_FALSE(ContainsText(Part(2), "SCALING=s"));
    EXPECT_TRUE(
        ContainsText(BuildAmmiScriptR(node, "Yield", 3, "/out", "/d/s.RData"), "scaling <- scalingVec$\n"));
}

TEST_F(AmmiScript, OnlyTheAnalysisStoresTheFittedValues)
{
    const std::string part0 = Part(0);
    EXPECT_TRUE(ContainsText(part0, "FITTEDVALUES=_ammifitted"));
    EXPECT_TRUE(ContainsText(part0, "OUTFILE='/out/AmmiFittedValues.csv'; METHOD=merge"));
    // The fitted column is named after the trait with "Afv_" in front, so Yield gives Afv_Yield.
    EXPECT_TRUE(ContainsText(part0, "COLUMNS='Environments','Genotypes$','Yield','Afv_Yield'"));
    for (int part : {1, 2})
    {
        EXPECT_FALSE(ContainsText(Part(part), "_ammifitted")) << part;
        EXPECT_TRUE(ContainsText(Part(part), "TITLEPREFIX='Yield'")) << part;
    }
}

TEST_F(AmmiScript, QuotesInNamesCannotEndTheEngineStrings)
{
    const std::string script = BuildAmmiScript(node, nodeTrait, "O'Hara", 1, 0, "", "/out/it's/Ammi.csv");
    EXPECT_TRUE(ContainsText(script, "NAME='/out/it''s/Ammi.csv'"));
    EXPECT_TRUE(ContainsText(script, "'O''Hara','Afv_O''Hara'"));
}

TEST(AmmiScriptR, MatchesItsGoldenFileAndEscapesNames)
{
    SettingsScope<AMMIOptions> settings(5);
    settings->StabilityValues = 1;
    const CAMMINode node("Geno", "Env", SampleMegaEnvironments(false));
    ExpectGolden("ammi.r", BuildAmmiScriptR(node, "Yield", 12, "/out/run", "/data/store.RData"));
    // R strings escape a double quote with a backslash, where engine strings double a single one.
    const std::string escaped = BuildAmmiScriptR(node, "Yi\"eld", 1, "/out", "/data/s.RData");
    EXPECT_TRUE(ContainsText(escaped, "trait=\"Yi\\\"eld\""));
}

TEST(GgeBiplotScript, PlainAndMegaEnvironmentForms)
{
    SettingsScope<BiplotOptions> settings(6);
    settings->ConvexHull = 1;
    settings->Normalize = 1;
    settings->Scaling = eScalingGenotype;
    const CBiplotNode node("Geno", "Env", SampleMegaEnvironments(false));
    ExpectGolden("gge_biplot.txt", BuildGgeBiplotScript(node, "Yield", 4, false));
    // The last argument alone selects the mega-environment form; node, settings, trait and index
    // stay the same.
    ExpectGolden("gge_biplot_mega.txt", BuildGgeBiplotScript(node, "Yield", 4, true));
    ExpectGolden("gge_biplot.r", BuildGgeBiplotScriptR(node, "Yield", 12, "/out/run", "/data/store.RData"));
}

TEST(GgeBiplotScript, PlotPartsThatAreOffLeaveTheirSlotsEmpty)
{
    SettingsScope<BiplotOptions> settings(6);
    settings->ConvexHull = 0;
    settings->Sectors = 0;
    settings->MegaEnvironments = 1;
    settings->ScatterOrigin = 1;
    const CBiplotNode node("Geno", "Env", SampleMegaEnvironments(false));
    const std::string plain = BuildGgeBiplotScript(node, "Yield", 4, false);
    // The two parts that are switched off leave nothing between megaenvironment and vector, not
    // even a comma.
    EXPECT_TRUE(ContainsText(plain, "megaenvironment,vector;")) << plain;
    EXPECT_TRUE(ContainsText(plain, "TITLE='GGE biplot for Yield (environment scaling)'"));
    EXPECT_TRUE(ContainsText(plain, "DATA=_subYield; GENOTYPES=_subGeno[4]; ENVIRONMENTS=_subEnv[4]"));
    const std::string mega = BuildGgeBiplotScript(node, "Yield", 4, true);
    // Scaling and Normalize are left alone here, so "environment" and "no" are start values.
    EXPECT_TRUE(ContainsText(mega, "SCALING=environment; NORMALIZE=no]"));
    EXPECT_TRUE(ContainsText(mega, "MEGAGROUPS=_megagroups"));
    EXPECT_FALSE(ContainsText(mega, "vector"));
}

TEST(GgeBiplotScriptR, IndexGoesIntoTheFileNameWithoutLeadingZeros)
{
    SettingsScope<BiplotOptions> settings(6);
    const CBiplotNode node("Geno", "Env", SampleMegaEnvironments(false));
    const std::string script = BuildGgeBiplotScriptR(node, "Yield", 12, "/out", "/data/s.RData");
    // The index is written as it is, 12, unlike the padded 001 in the AMMI plot file.
    EXPECT_TRUE(ContainsText(script, "\"_GGEbiplot12.png\""));
    EXPECT_TRUE(ContainsText(script, "scale = F, \n"));
    EXPECT_FALSE(ContainsText(script, "save("));
}

TEST(AmmiAndGgeScripts, NodesWithoutSettingsAreRefused)
{
    RecordingNodeTrait nodeTrait;
    // The helper hides the option record only while the node is constructed, and the node stays
    // without settings after the record's id is put back.
    const auto ammi = MakeNodeWithoutSettings<CAMMINode>();
    const auto biplot = MakeNodeWithoutSettings<CBiplotNode>();
    const std::vector<std::function<void()>> builders = {
        [&] { BuildAmmiScript(ammi, nodeTrait, "Yield", 1, 0, "", "f.csv"); },
        [&] { BuildAmmiScriptR(ammi, "Yield", 1, "/out", "/d/s.RData"); },
        [&] { BuildGgeBiplotScript(biplot, "Yield", 1, false); },
        [&] { BuildGgeBiplotScriptR(biplot, "Yield", 1, "/out", "/d/s.RData"); },
    };
    for (const auto& build : builders)
    {
        try
        {
            build();
            // Reached only when the builder returns. The failure is not fatal, so the remaining
            // builders are still tried.
            ADD_FAILURE() << "no exception";
        }
        catch (const CQXException& e)
        {
            EXPECT_STREQ(e.what(), "Invalid member data: the module has no settings.");
        }
    }
    // The refusal has to come before the first subset request, otherwise the AMMI builder would
    // have left a call here.
    EXPECT_TRUE(nodeTrait.calls.empty());
}

} // namespace

// The quality control of marker data scripts: the chromosome lists, the options the settings
// and the population choose, refusals and golden files.

#include "core/exceptions.h"
#include "nodes/marker_import_scripts.h"
#include "nodes/marker_qc_scripts.h"
#include "qtl_script_support.h"

namespace
{

// Checks the engine scripts that marker quality control builds: the diagnostics script, the
// genotype score plot and the genetic map plot. The tests write their options through the
// fixture's settings guard before making the node they hand to a builder, then look for statements
// that must or must not be in the returned text. Population type, options and chromosome selection
// each decide which parts of a statement appear, so many checks are for something left out. Two
// complete diagnostics scripts are also compared with golden files.
class MarkerQualityControlScripts : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture object for each test, so the guard is built and destroyed
    // around each one. A test has to set the options it depends on and can't count on values set
    // by another.
    SettingsGuard<QualityControlMarkerOptions> settings{9};
};

// Text without a comma is passed through as it is, even when empty. With a comma it becomes a
// list: !( ) if it holds only digits, commas and spaces, otherwise !T( ) for text values.
TEST(ListValues, Forms)
{
    // One item that is not a number turns the whole list into text: "1A,2" gives !T(1A,2), not a
    // mix. Spaces are kept as typed, and " ,", which has no digit at all, still counts as a number
    // list.
    const std::pair<const char*, const char*> cases[] = {{"1, 3, 5", "!(1, 3, 5)"},
                                                         {"1, 2,3", "!(1, 2,3)"},
                                                         {"1A,2B", "!T(1A,2B)"},
                                                         {"1A,2", "!T(1A,2)"},
                                                         {"2", "2"},
                                                         {"7", "7"},
                                                         {"", ""},
                                                         {"X", "X"},
                                                         {"1,X", "!T(1,X)"},
                                                         {" ,", "!( ,)"}};
    for (const auto& [text, list] : cases)
        EXPECT_EQ(FormatListValue(text), list) << text;
}

TEST_F(MarkerQualityControlScripts, PrintOptions)
{
    // The two flags are independent, so all four combinations are listed. With neither, PRINT must
    // still be written, as *, and with both, summary comes before missingvalues.
    const struct
    {
        bool density;
        bool missing;
        const char* print;
    } cases[] = {{false, false, "PRINT=*;"},
                 {true, false, "PRINT=summary;"},
                 {false, true, "PRINT=missingvalues;"},
                 {true, true, "PRINT=summary,missingvalues;"}};
    for (const auto& c : cases)
    {
        settings->TableDensity = c.density;
        settings->ShowMissing = c.missing;
        const std::string script =
            BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(1, 0, "Geno"), "Yield");
        EXPECT_TRUE(ContainsText(OnlyLine(script, "QMKDIAGNOSTICS"), c.print)) << c.print;
    }
}

TEST_F(MarkerQualityControlScripts, PopulationChoices)
{
    // Both options stay on for the first four populations, so what is missing from their scripts
    // is due to the population and not to an option that is off.
    settings->AlleleFrequency = 1;
    settings->SubsetMissing = 1;
    const std::string cp =
        BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(CQTLPopulation::eCP, 0, "Geno"), "Yield");
    const std::string diagnostics = OnlyLine(cp, "QMKDIAGNOSTICS");
    // For this type the sort direction and the segregation summary are left out although
    // AlleleFrequency is 1, and the CAPTION goes with them. The parent scores are still subset,
    // exactly once.
    EXPECT_FALSE(ContainsText(diagnostics, "PDIRECTION")) << diagnostics;
    EXPECT_FALSE(ContainsText(diagnostics, "SUMMARY")) << diagnostics;
    EXPECT_TRUE(LinesStartingWith(cp, "CAPTION").empty());
    EXPECT_EQ(LinesStartingWith(cp, "SUBSET [CONDITION=_submarker] OLDVECTOR=m_parent[]").size(), 1u);

    const std::string amp =
        BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(CQTLPopulation::eAMP, 0, "Geno"), "Yield");
    // This population has no parents in its script: PARENTS is missing from the diagnostics and
    // m_parent is not subset, even with SubsetMissing on.
    EXPECT_TRUE(ContainsText(OnlyLine(amp, "QMKDIAGNOSTICS"), "IDMGENOTYPES=m_id; SUMMARY=_segregation;"));
    EXPECT_FALSE(ContainsText(OnlyLine(amp, "QMKDIAGNOSTICS"), "PARENTS"));
    EXPECT_TRUE(LinesStartingWith(amp, "SUBSET [CONDITION=_submarker] OLDVECTOR=m_parent[]").empty());

    const std::string ril =
        BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(CQTLPopulation::eRIL, 6, "Geno"), "Yield");
    // The node's second argument comes out as NGENERATIONS, here 6; the other populations in this
    // test pass 0.
    EXPECT_TRUE(ContainsText(OnlyLine(ril, "QMKDIAGNOSTICS"), "NGENERATIONS=6; PDIRECTION=ascending]"));
    EXPECT_TRUE(ContainsText(OnlyLine(ril, "PRINT [MISSING"), "STRUCTURE=_segregation[2,3,5,6,7,8,9,10,12]"));

    // The table of a backcross gets its own heading.
    const std::string bc =
        BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(CQTLPopulation::eBC1, 0, "Geno"), "Yield");
    // The whole line is compared, so a 2/2 column would fail the test. A backcross to one parent
    // gives only that parent's homozygote and the heterozygote, hence just 1/1 and 1/2 before the
    // missing scores.
    EXPECT_EQ(OnlyLine(bc, "TEXT IDENTIFIER=tHeading"),
              "TEXT IDENTIFIER=tHeading; VALUES=!T('Marker','Chromosome','1/1','1/2','-/-', 'Prob.')");

    // With both options at 0, the SUBSET and CAPTION lines and the CHECK setting must all
    // disappear.
    settings->SubsetMissing = 0;
    settings->AlleleFrequency = 0;
    const std::string plain =
        BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(CQTLPopulation::eF2, 0, "Geno"), "Yield");
    EXPECT_TRUE(LinesStartingWith(plain, "SUBSET").empty());
    EXPECT_TRUE(LinesStartingWith(plain, "CAPTION").empty());
    EXPECT_FALSE(ContainsText(OnlyLine(plain, "QMKDIAGNOSTICS"), "CHECK"));
}

TEST_F(MarkerQualityControlScripts, SortDirection)
{
    settings->AlleleFrequency = 1;
    // The setting is an index: 0 ascending, 1 descending, and 2 gives *. The closing bracket in
    // the expected text makes sure that nothing follows the word.
    const std::pair<int, const char*> cases[] = {{0, "ascending"}, {1, "descending"}, {2, "*"}};
    for (const auto& [direction, word] : cases)
    {
        settings->FrequencyDirection = direction;
        const std::string script =
            BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(1, 0, "Geno"), "Yield");
        EXPECT_TRUE(ContainsText(OnlyLine(script, "SORT [INDEX=_segregation"),
                                 std::string("DIRECTION=") + word + "]"));
    }
}

TEST_F(MarkerQualityControlScripts, Plots)
{
    // A lower limit of 0 writes no LOWERGENOTYPE at all, while the upper limit of 50 is written.
    // The statements are compared whole, so the order of the options and the final line break
    // count too.
    settings->SubsetLower = 0;
    settings->SubsetUpper = 50;
    settings->GenotypePlotAll = 0;
    settings->MapVertical = 0;
    settings->SubsetGroups.Set("1, 3, 5");
    const CQualityControlMarkerNode node(CQTLPopulation::eAMP, 0, "Geno");
    EXPECT_EQ(BuildMarkerScoresPlotScript(node, CQTLPopulation::eAMP),
              "DQMKSCORES [PLOT=missing; UPPERGENOTYPE=50; DCHROMOSOMES=!(1, 3, 5); POPULATIONTYPE=amp] "
              "MKSCORES=m_scores; CHROMOSOMES=m_linkage\n");
    EXPECT_EQ(
        BuildGeneticMapPlotScript(node),
        "DQMAP [ORIENTATION=horizontal; DCHROMOSOMES=!(1, 3, 5); TITLE='Genetic Map'] CHROMOSOMES=m_linkage; "
        "POSITIONS=m_positions; MKNAMES=m_names\n");

    // Each change flips one part of the statement: 3 brings in LOWERGENOTYPE, GenotypePlotAll
    // turns PLOT=missing into PLOT=all, and an empty selection drops DCHROMOSOMES. Population 1 is
    // written as f2 and, unlike amp, adds the parent scores and their identifiers.
    settings->SubsetLower = 3;
    settings->GenotypePlotAll = 1;
    settings->SubsetGroups.Set("");
    EXPECT_TRUE(
        ContainsText(BuildMarkerScoresPlotScript(CQualityControlMarkerNode(1, 0, "Geno"), 1),
                     "[PLOT=all; LOWERGENOTYPE=3; UPPERGENOTYPE=50; POPULATIONTYPE=f2] "
                     "MKSCORES=m_scores; CHROMOSOMES=m_linkage; PARENTS=m_parent; IDPARENTS=m_parentid"));
}

TEST_F(MarkerQualityControlScripts, Refusals)
{
    // A node without settings must make each of the three builders throw instead of building a
    // script from nothing.
    const auto without = MakeNodeWithoutSettings<CQualityControlMarkerNode>(1, 0, "Geno");
    EXPECT_THROW(BuildMarkerDiagnosticsScript(without, "Yield"), CQXException);
    EXPECT_THROW(BuildGeneticMapPlotScript(without), CQXException);
    EXPECT_THROW(BuildMarkerScoresPlotScript(without, 1), CQXException);

    // The selection goes into the statement unquoted: a text that could end it is refused.
    settings->SubsetGroups.Set("1; SUSPEND [SYSTEM='x']");
    const CQualityControlMarkerNode node(1, 0, "Geno");
    // Both plot builders write the selection into DCHROMOSOMES, so each has to refuse it.
    EXPECT_THROW(BuildGeneticMapPlotScript(node), CQXException);
    EXPECT_THROW(BuildMarkerScoresPlotScript(node, 1), CQXException);
}

TEST_F(MarkerQualityControlScripts, GoldenFiles)
{
    // Both options are on so that the golden files hold the optional statements as well.
    settings->AlleleFrequency = 1;
    settings->SubsetMissing = 1;
    ExpectGolden(
        "marker_diagnostics_f2.txt",
        BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(CQTLPopulation::eF2, 0, "Geno"), "Yield"));
    ExpectGolden(
        "marker_diagnostics_dh1.txt",
        BuildMarkerDiagnosticsScript(CQualityControlMarkerNode(CQTLPopulation::eDH1, 0, "Geno"), "Yield"));
}

} // namespace

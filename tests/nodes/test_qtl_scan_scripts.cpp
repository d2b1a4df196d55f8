// The QTL scan scripts: population keywords, threshold methods, the property readers, the
// statements the settings choose, the graph file names, refusals, and golden files.

#include "core/exceptions.h"
#include "nodes/qtl_scan_scripts.h"
#include "qtl_script_support.h"

#include <functional>

namespace
{

// Builds QTL scan scripts over combinations of population, threshold method, dominance and
// cofactor rounds, and checks which options the statements then carry. Scan runs the complete
// builder with fixed names and paths, while some tests call the smaller builders for the
// predictors, the scan statement and the plot directly. The fixture's settings are read when a
// script is built, not when a node is made, so a test sets them first and may change them between
// two builds of the same node. The value tests need no settings and use plain TEST.
class QtlScanScripts : public ::testing::Test
{
protected:
    // Besides the node just the graph number is left open, since the graph file names count on
    // from it; other variations come in through settings.
    std::string Scan(const CQTLScanNode& node, int graphNumber = 1)
    {
        return BuildQtlScanScript(node, "Yield", 2, "/out/results/Yield_scan", graphNumber,
                                  "/out/E1/QTLPredictions.csv", "Environment1");
    }

    SettingsGuard<QTLScanOptions> settings{2};
};

TEST(QtlScanValues, PopulationKeywords)
{
    // Codes outside 1 to 6, here 0 and 7, give '*' and do not throw.
    const std::pair<int, const char*> cases[] = {{1, "f2"}, {2, "dh1"}, {3, "bc1"}, {4, "ril"},
                                                 {5, "cp"}, {6, "amp"}, {0, "*"},   {7, "*"}};
    for (const auto& [code, keyword] : cases)
        EXPECT_EQ(PopulationTypeKeyword(code), keyword) << code;
}

TEST(QtlScanValues, ThresholdMethodNamesAndCodes)
{
    for (int method = 0; method <= 2; ++method)
        EXPECT_EQ(ThresholdMethodCode(ThresholdMethodName(method)), method);
    EXPECT_EQ(ThresholdMethodName(2), "user defined");
    // Name matching is exact: 'Bonferroni' with a capital and 'given', the engine's own keyword
    // for method 2, both fall to 1, the same code as 'liji'. An empty name gives 0 instead.
    EXPECT_EQ(ThresholdMethodCode("liji"), 1);
    EXPECT_EQ(ThresholdMethodCode(""), 0);
    EXPECT_EQ(ThresholdMethodCode("Bonferroni"), 1);
    EXPECT_EQ(ThresholdMethodCode("given"), 1);
}

TEST(QtlScanValues, PropertyReaders)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        R"(<P><a value="true"/><b value="True"/><c value="2.5"/><d value="abc"/><e value="-1e3x"/><f/></P>)"));
    const pugi::xml_node root = document.child("P");
    EXPECT_TRUE(IsPropertyValue(root.child("a"), "value", "true"));
    // The comparison minds case, so 'True' is not 'true'. A missing attribute, as on f, throws,
    // where a different value just gives false.
    EXPECT_FALSE(IsPropertyValue(root.child("b"), "value", "true"));
    EXPECT_FALSE(IsPropertyValue(root.child("a"), "value", ""));
    EXPECT_THROW(IsPropertyValue(root.child("f"), "value", "true"), CXMLException);
    EXPECT_DOUBLE_EQ(GetPropertyReal(root.child("c"), "value"), 2.5);
    // Text without a leading number reads as 0, and what follows a number is ignored: '-1e3x'
    // stops at the x and gives -1000.
    EXPECT_DOUBLE_EQ(GetPropertyReal(root.child("d"), "value"), 0.0);
    EXPECT_DOUBLE_EQ(GetPropertyReal(root.child("e"), "value"), -1000.0);
    EXPECT_THROW(GetPropertyReal(root.child("f"), "value"), CXMLException);
}

// Options without a value are dropped by the formatter, so a structure that is not defined does
// not appear at all.
TEST_F(QtlScanScripts, F2WithoutDominanceKeepsDominanceOnlyInThePredictors)
{
    // The probabilities statement computes gp_dominance for an F2 even with this off; the setting
    // decides whether the later statements use it.
    settings->IncludeDominance = 0;
    const CQTLScanNode node(CQTLPopulation::eF2, 0, "Geno", true);
    const std::string script = Scan(node);
    EXPECT_TRUE(ContainsText(OnlyLine(script, "QIBDPROBABILITIES"), "DOMINANCEPREDICTORS=gp_dominance;"));
    const std::vector<std::string> scans = LinesStartingWith(script, "QSQTLSCAN");
    // One statement is the simple scan and the other belongs to the cofactor rounds, which a loop
    // repeats. ASSERT keeps the check below from passing on an empty list.
    ASSERT_EQ(scans.size(), 2u);
    for (const std::string& line : scans)
        EXPECT_FALSE(ContainsText(line, "DOMINANCEPREDICTORS")) << line;
    for (const char* statement : {"QSBACKSELECT", "QSESTIMATE"})
    {
        const std::string line = OnlyLine(script, statement);
        EXPECT_FALSE(ContainsText(line, "DOMINANCEPREDICTORS")) << line;
        EXPECT_FALSE(ContainsText(line, "DOMSELECTED")) << line;
    }

    // The node is the same object as before, so the new output comes from the changed setting
    // alone. DOMINANCEPREDICTORS and DOMSELECTED have to come and go together.
    settings->IncludeDominance = 1;
    const std::string withDominance = Scan(node);
    EXPECT_TRUE(ContainsText(OnlyLine(withDominance, "QSESTIMATE"),
                             "DOMINANCEPREDICTORS=gp_dominance; DOMSELECTED=_qtl_seldominance_pos;"));
    EXPECT_TRUE(ContainsText(OnlyLine(withDominance, "QSBACKSELECT"),
                             "DOMINANCEPREDICTORS=gp_dominance; DOMSELECTED=_qtl_seldominance_pos"));
}

TEST_F(QtlScanScripts, GenerationsOnlyForRIL)
{
    const CQTLScanNode ril(CQTLPopulation::eRIL, 6, "Geno", true);
    const std::string script = Scan(ril);
    EXPECT_TRUE(ContainsText(OnlyLine(script, "QIBDPROBABILITIES"), "NGENERATIONS=6;"));
    EXPECT_TRUE(ContainsText(OnlyLine(script, "QSESTIMATE"), "NGENERATIONS=6;"));

    // The DH node gets 6 as well, so NGENERATIONS is missing because of the population and not for
    // want of a number.
    const CQTLScanNode dh(CQTLPopulation::eDH1, 6, "Geno", true);
    const std::string other = Scan(dh);
    EXPECT_FALSE(ContainsText(OnlyLine(other, "QIBDPROBABILITIES"), "NGENERATIONS"));
    EXPECT_FALSE(ContainsText(OnlyLine(other, "QSESTIMATE"), "NGENERATIONS"));
}

TEST_F(QtlScanScripts, PredictorsOptions)
{
    // CP is expected to have second additive and dominance predictors, which AMP and BC1 must
    // lack, and AMP goes without parents too. The absent parts are searched as substrings, so
    // 'PARENTS' also rules out IDPARENTS. Code 7 still yields a statement, with '*' as its
    // population.
    const struct
    {
        int population;
        bool haldane;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {CQTLPopulation::eCP,
         true,
         {"MAPPINGFUNCTION=haldane]", "ADD2PREDICTORS=gp_additive2;", "DOMINANCEPREDICTORS=gp_dominance;",
          "PARENTS=m_parent; IDPARENTS=m_parentid;"},
         {}},
        {CQTLPopulation::eAMP,
         false,
         {"MAPPINGFUNCTION=kosambi]", "POPULATIONTYPE=amp;"},
         {"ADD2PREDICTORS", "DOMINANCEPREDICTORS", "PARENTS"}},
        {CQTLPopulation::eBC1,
         false,
         {"POPULATIONTYPE=bc1;", "STEPSIZE=2.5;", "PARENTS=m_parent;"},
         {"ADD2PREDICTORS", "DOMINANCEPREDICTORS"}},
        {7, false, {"POPULATIONTYPE=*;"}, {}},
    };
    for (const auto& c : cases)
    {
        const CQTLScanNode node(c.population, 0, "Geno", true);
        const std::string script = BuildIBDProbabilitiesScript(node, 2.5, c.haldane, c.population);
        for (const std::string& part : c.present)
            EXPECT_TRUE(ContainsText(script, part)) << c.population << ": " << part << "\n" << script;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(ContainsText(script, part)) << c.population << ": " << part << "\n" << script;
    }
}

TEST_F(QtlScanScripts, PredictorsOnlyWhenTheNodeGeneratesThem)
{
    EXPECT_TRUE(LinesStartingWith(Scan(CQTLScanNode(1, 0, "Geno", false)), "QIBDPROBABILITIES").empty());
}

TEST_F(QtlScanScripts, NoCofactorScansGoStraightToSelection)
{
    // With no rounds the FOR and the scan inside it go, which leaves the simple scan; QSBACKSELECT
    // must still be there, as it does not depend on the rounds.
    settings->NumberCofactorScans = 0;
    const std::string script = Scan(CQTLScanNode(1, 0, "Geno", false));
    EXPECT_TRUE(LinesStartingWith(script, "FOR").empty());
    EXPECT_EQ(LinesStartingWith(script, "QSQTLSCAN").size(), 1u);
    EXPECT_TRUE(ContainsText(script, "QSBACKSELECT"));
}

TEST_F(QtlScanScripts, GraphFilesFollowTheFreeNumber)
{
    // The first free file of an earlier scan's graphs is number 4: the simple scan takes it and
    // the cofactor rounds the numbers after it, in the same three-digit form.
    settings->NumberCofactorScans = 2;
    settings->ProfilePlot = 1;
    const std::string script = Scan(CQTLScanNode(1, 0, "Geno", false), 4);
    EXPECT_TRUE(ContainsText(script, "STRUCTURE='/out/results/Yield_scan004.png'\n"));
    // NVALUES is the number of rounds, and the names count on from the simple scan's 4: 4 + 1
    // gives 005 and 4 + 2 gives 006.
    EXPECT_TRUE(ContainsText(OnlyLine(script, "TEXT [NVALUES=2] IDENTIFIER=_cimgraphs"),
                             "VALUES=!t('/out/results/Yield_scan005.png','/out/results/Yield_scan006.png')"));

    settings->ProfilePlot = 0;
    const std::string noPlot = Scan(CQTLScanNode(1, 0, "Geno", false), 4);
    EXPECT_FALSE(ContainsText(noPlot, "_cimgraphs"));
    EXPECT_TRUE(LinesStartingWith(noPlot, "DQSQTLSCAN").empty());
}

TEST_F(QtlScanScripts, StatementOptions)
{
    // DISTANCE is written for method 0 and not for 1 or 2. The user's value appears for method 2,
    // while 7 also gives THRMETHOD=given but keeps _threshold. F2 follows the dominance setting,
    // CP has the dominance predictors even with it off, and DH1 lacks them even with it on. PRINT
    // joins summary and progress with a comma and becomes '*' when both are off.
    const struct
    {
        int method;
        int population;
        bool dominance;
        bool summary;
        bool progress;
        // With 1 the scan has no cofactors; with 0 it takes COFACTORS=_cofactors.
        int pass;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        // This text is looked for in QCANDIDATES and in the plot, since both have to use the
        // threshold of the scan.
        std::string threshold;
    } cases[] = {
        {0,
         1,
         false,
         false,
         false,
         1,
         {"PRINT=*;", "THRMETHOD=bonferroni; THRESHOLD=_threshold; DISTANCE=4;"},
         {"COFACTORS", "ADD2PREDICTORS", "DOMINANCEPREDICTORS"},
         "THRESHOLD=_threshold;"},
        {2,
         5,
         false,
         true,
         true,
         0,
         {"PRINT=summary,progress;", "THRMETHOD=given; THRESHOLD=3.25;", "COFACTORS=_cofactors;",
          "ADD2PREDICTORS=gp_additive2; DOMINANCEPREDICTORS=gp_dominance;"},
         {"DISTANCE"},
         "THRESHOLD=3.25;"},
        {1,
         1,
         true,
         false,
         true,
         0,
         {"PRINT=progress;", "THRMETHOD=liji; THRESHOLD=_threshold;", "DOMINANCEPREDICTORS=gp_dominance;"},
         {"DISTANCE", "ADD2PREDICTORS"},
         "THRESHOLD=_threshold;"},
        {7,
         2,
         true,
         true,
         false,
         1,
         {"PRINT=summary;", "THRMETHOD=given; THRESHOLD=_threshold;"},
         {"DOMINANCEPREDICTORS"},
         "THRESHOLD=_threshold;"},
    };
    for (const auto& c : cases)
    {
        settings->ThresholdMethod = c.method;
        settings->ThresholdValue = 3.25;
        settings->IncludeDominance = c.dominance;
        settings->Summary = c.summary;
        settings->Progress = c.progress;
        const CQTLScanNode node(c.population, 0, "Geno", false);
        const std::string script =
            BuildQtlScanStatementScript(node, node.GetSettings(), c.population, "Yield", "Geno", c.pass);
        const std::string scan = OnlyLine(script, "QSQTLSCAN");
        for (const std::string& part : c.present)
            EXPECT_TRUE(ContainsText(scan, part)) << "method " << c.method << ": " << part << "\n" << scan;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(ContainsText(scan, part)) << "method " << c.method << ": " << part << "\n" << scan;
        // c.threshold brings its own semicolon, so for method 2 the search text is
        // '[THRESHOLD=3.25; QTLWINDOW=30]'.
        EXPECT_TRUE(ContainsText(OnlyLine(script, "QCANDIDATES"), "[" + c.threshold + " QTLWINDOW=30]"))
            << c.method;
        const std::string plot =
            OnlyLine(BuildQtlScanPlotScript(node, node.GetSettings(), c.population), "DQSQTLSCAN");
        EXPECT_TRUE(ContainsText(plot, c.threshold)) << plot;
    }
}

TEST_F(QtlScanScripts, Refusals)
{
    const auto without = MakeNodeWithoutSettings<CQTLScanNode>(1, 0, "Geno", false);
    const CQTLScanNode node(1, 0, "Geno", false);
    const CQTLScanNode noGenotypes(1, 0, "", false);
    constexpr const char* kNoSettings = "Invalid member data: the module has no settings.";
    constexpr const char* kNoGenotypes = "Invalid member data: the genotype factor is empty.";
    // The calls are wrapped in functions so that they run inside the try below and not while the
    // table is filled. Each has one fault and is otherwise valid, so the exact message tells which
    // check refused it.
    const std::pair<std::function<std::string()>, const char*> builders[] = {
        {[&] { return Scan(without); }, kNoSettings},
        {[&] { return BuildQtlScanStatementScript(without, nullptr, 1, "Yield", "Geno", 1); }, kNoSettings},
        {[&] { return BuildQtlScanPlotScript(without, nullptr, 1); }, kNoSettings},
        {[&] { return BuildQtlScanStatementScript(node, node.GetSettings(), 1, "", "Geno", 1); },
         "Invalid member data: the trait name is empty."},
        {[&] { return BuildQtlScanStatementScript(node, node.GetSettings(), 1, "Yield", "", 0); },
         kNoGenotypes},
        {[&] { return Scan(noGenotypes); }, kNoGenotypes},
    };
    for (const auto& [build, message] : builders)
    {
        try
        {
            build();
            ADD_FAILURE() << "no exception: " << message;
        }
        catch (const CQXException& error)
        {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST_F(QtlScanScripts, NamesInStringsHaveTheirQuotesDoubled)
{
    const CQTLScanNode node(1, 0, "Geno", false);
    const std::string script = BuildQtlScanScript(node, "Yield", 1, "/out/O'Hara/Yield_scan", 1,
                                                  "/out/O'Hara/QTLPredictions.csv", "Field 'North'");
    EXPECT_TRUE(ContainsText(script, "STRUCTURE='/out/O''Hara/Yield_scan001.png'"));
    EXPECT_TRUE(ContainsText(script, "NAME='/out/O''Hara/QTLPredictions.csv'"));
    // The name ends in three apostrophes: two are the doubled one after North, and the third
    // closes the engine string.
    EXPECT_TRUE(ContainsText(script, "#_numValuesG('Field ''North''')"));
}

TEST_F(QtlScanScripts, GoldenFiles)
{
    settings->NumberCofactorScans = 2;
    settings->ProfilePlot = 1;
    // This has to be built before the settings change below. Starting from graph 3 with two
    // rounds, its files are numbered 003, 004 and 005.
    ExpectGolden("scan_f2_predictors.txt", Scan(CQTLScanNode(CQTLPopulation::eF2, 0, "Geno", true), 3));
    // The second file takes the other side of these choices: no rounds, no plot, no generated
    // predictors and a threshold given by the user.
    settings->NumberCofactorScans = 0;
    settings->ProfilePlot = 0;
    settings->ThresholdMethod = 2;
    settings->ThresholdValue = 3.5;
    ExpectGolden("scan_ril_no_rounds.txt", Scan(CQTLScanNode(CQTLPopulation::eRIL, 6, "Geno", false)));
}

} // namespace

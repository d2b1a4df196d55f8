// The export of field trial results: the number test, the files derived from the results path,
// the export methods, the TVX columns and the refusal of a malformed excluded-traits text.

#include "core/exceptions.h"
#include "nodes/field_trial_export_scripts.h"
#include "report_script_cases.h"

namespace
{

// The accepted form is an optional sign, then digits with at most one decimal point and at least
// one digit, so ".5" and "7." pass while "." and "-" do not. The match covers the whole text: a
// trailing space or letter makes it false. Exponents are refused here, although the data subset
// script treats an environment named 1e3 as a number, so the two tests are not interchangeable.
TEST(ExportFieldTrialScripts, IsNumericText)
{
    const std::pair<const char*, bool> cases[] = {
        {"12", true},   {"-3", true},   {"+4.5", true},   {".5", true},  {"7.", true}, {"0", true},
        {"1e5", false}, {"1-2", false}, {"1.2.3", false}, {"-", false},  {"", false},  {".", false},
        {"..5", false}, {"2a", false},  {"Loc 2", false}, {"a1", false}, {"5 ", false}};
    // The guillemets make the empty text and the trailing space in "5 " visible in a failure
    // message.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsNumericText(text), expected) << "«" << text << "»";
}

// The workbook keeps the results path and swaps its extension for .xlsx, or gains one if the path
// has none. The two summaries keep only the folder, so results written to the same folder share
// them.
TEST(ExportFieldTrialScripts, WorkbookAndSummaryFilesFollowTheResultsPath)
{
    struct Case
    {
        const char* output;
        const char* workbook;
        const char* raw;
        const char* genetic;
    };
    // Both separators are covered. In "/out/a\\b/env1.csv" the folder ends at the last slash and
    // the backslash before it stays part of the folder. A bare "env1.csv" has no folder, so the
    // summaries are bare names too.
    const Case cases[] = {
        {"C:\\res\\env1.csv", "C:\\res\\env1.xlsx", "C:\\res\\SummaryRaw.csv", "C:\\res\\SummaryGenetic.csv"},
        {"C:/res/env1.csv", "C:/res/env1.xlsx", "C:/res/SummaryRaw.csv", "C:/res/SummaryGenetic.csv"},
        {"/out/run/env1.csv", "/out/run/env1.xlsx", "/out/run/SummaryRaw.csv", "/out/run/SummaryGenetic.csv"},
        {"/out/env1", "/out/env1.xlsx", "/out/SummaryRaw.csv", "/out/SummaryGenetic.csv"},
        {"/out/a\\b/env1.csv", "/out/a\\b/env1.xlsx", "/out/a\\b/SummaryRaw.csv",
         "/out/a\\b/SummaryGenetic.csv"},
        {"env1.csv", "env1.xlsx", "SummaryRaw.csv", "SummaryGenetic.csv"},
    };
    for (const Case& c : cases)
    {
        const CExportFieldTrialResultsNode node =
            SampleExportNode(c.output, CGenotypes("Geno", "", "", ""), false, "", "");
        const std::string script = BuildExportFieldTrialScript(node, "Yield", 1);
        // The workbook takes its method from _tx_method, the summaries from _tx_method_app;
        // exchanging the two variables would fail here.
        EXPECT_TRUE(
            Holds(script, std::string("OUTFILE='") + c.workbook + "'; METHOD=#_tx_method; PLAINNAMES=yes"))
            << c.output << "\n"
            << script;
        EXPECT_TRUE(Holds(script, std::string("OUTFILE='") + c.raw + "'; METHOD=#_tx_method_app"))
            << c.output;
        EXPECT_TRUE(Holds(script, std::string("OUTFILE='") + c.genetic + "'; METHOD=#_tx_method_app"))
            << c.output;
    }
}

// Traits are exported one script at a time into one TVX summary file, so the first must overwrite
// it and later ones must append. A later trait may still be the first with results, which the
// script can only find out at run time from the bTraitVal flags.
TEST(ExportFieldTrialScripts, ExportMethodsByTraitIndex)
{
    const CExportFieldTrialResultsNode node =
        SampleExportNode("/out/E1.csv", CGenotypes("Geno", "Entry", "", ""), true, "", "");
    struct Case
    {
        int index;
        // Sums the flags of the traits before this one. Index 3 tests bTraitVal[1...2] for a sum
        // of 0; index 1 has no earlier traits, so the condition is the constant 1.
        const char* firstTraitTest;
        const char* summaryMethod;
    };
    const Case cases[] = {
        {1, "\n  IF 1\n", "METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=noquotes; MISSING=''"},
        {2, "\n  IF VSUM(!p(bTraitVal[1...1])).EQ.0\n",
         "METHOD=append; PLAINNAMES=yes; CSVOPTIONS=noquotes; MISSING=''"},
        {3, "\n  IF VSUM(!p(bTraitVal[1...2])).EQ.0\n",
         "METHOD=append; PLAINNAMES=yes; CSVOPTIONS=noquotes; MISSING=''"},
    };
    for (const Case& c : cases)
    {
        const std::string script = BuildExportFieldTrialScript(node, "Yield", c.index);
        EXPECT_TRUE(Holds(script, c.firstTraitTest)) << c.index << "\n" << script;
        // Looks for the other form of the test, so a script holding both would fail.
        EXPECT_FALSE(Holds(script, c.index == 1 ? "IF VSUM" : "\n  IF 1\n")) << c.index;
        EXPECT_TRUE(Holds(script, std::string("OUTFILE='/tvx/TVXSummary_7_1.csv'; ") + c.summaryMethod))
            << c.index;
        EXPECT_TRUE(Holds(script, "IF bTraitVal[" + std::to_string(c.index) + "].AND._exit[" +
                                      std::to_string(c.index) + "].eq.0\n"))
            << c.index;
    }
}

// A numeric trial gives a VARIATE with bare values, any other a TEXT with quoted ones. "2a" stays
// text because the whole name must be a number, and an empty trial still fills the column, here
// with 'E1'.
TEST(ExportFieldTrialScripts, TrialColumnIsNumericOnlyForANumber)
{
    struct Case
    {
        const char* trial;
        const char* column;
    };
    const Case cases[] = {
        {"2", "VARIATE [NVALUES=_nvexport] IDENTIFIER=_tvxtrial; VALUES=!(#_nvexport(2))"},
        {"Loc 2", "TEXT IDENTIFIER=_tvxtrial; VALUES=!T(#_nvexport('Loc 2'))"},
        {"2a", "TEXT IDENTIFIER=_tvxtrial; VALUES=!T(#_nvexport('2a'))"},
        {"", "TEXT IDENTIFIER=_tvxtrial; VALUES=!T(#_nvexport('E1'))"},
    };
    for (const Case& c : cases)
    {
        const CExportFieldTrialResultsNode node =
            SampleExportNode("/out/E1.csv", CGenotypes("Geno", "Entry", "", ""), true, c.trial, "");
        const std::string script = BuildExportFieldTrialScript(node, "Yield", 1);
        EXPECT_TRUE(Holds(script, c.column)) << c.trial << "\n" << script;
    }
}

// Excluded traits keep their place in the file as columns of missing values. Two names give
// 2(_varmiss) and the headings 'A','B', so the count of structures must match the count of names.
TEST(ExportFieldTrialScripts, ExcludedTraitsGiveEmptyColumnsInTheFirstTraitsFile)
{
    const CGenotypes genotypes("Geno", "Entry", "", "");
    const std::string with = BuildExportFieldTrialScript(
        SampleExportNode("/out/E1.csv", genotypes, true, "", ",'A','B'"), "Yield", 1);
    EXPECT_TRUE(Holds(with, "VALUES=!(#_nvexport(*))")) << with;
    EXPECT_TRUE(Holds(with, "_UnitErrors_f,2(_varmiss); COLUMNS='Location','Entry','Geno','Yield_Means',"
                            "'Yield_UnitErrors','A','B'"))
        << with;
    const std::string without =
        BuildExportFieldTrialScript(SampleExportNode("/out/E1.csv", genotypes, true, "", ""), "Yield", 1);
    EXPECT_FALSE(Holds(without, "_varmiss")) << without;
    // The newline closing the expected text proves that no heading follows the unit errors.
    EXPECT_TRUE(
        Holds(without, "_UnitErrors_f; COLUMNS='Location','Entry','Geno','Yield_Means','Yield_UnitErrors'\n"))
        << without;
}

// The text goes into the COLUMNS list, so each name must have a leading comma and its own closed
// quotes, with nothing after the last one. A comma inside the quotes is refused as well.
TEST(ExportFieldTrialScripts, MalformedExcludedTraitsAreRefused)
{
    const CGenotypes genotypes("Geno", "Entry", "", "");
    for (const char* text : {"A,B", ",'A'; PRINT x", ",'A", ",'A,B'", ",'A'x", "'A'"})
        EXPECT_THROW(
            BuildExportFieldTrialScript(SampleExportNode("/out/E1.csv", genotypes, true, "", text), "Y", 1),
            CQXException)
            << text;
    // A doubled quote belongs to the name and does not end it.
    EXPECT_NO_THROW(BuildExportFieldTrialScript(
        SampleExportNode("/out/E1.csv", genotypes, true, "", ",'O''Hara'"), "Y", 1));
}

// Two equal headings would be ambiguous, so the second gets a trailing space.
TEST(ExportFieldTrialScripts, EntryNamedLikeTheGenotypesGetsADistinctHeading)
{
    const CExportFieldTrialResultsNode node =
        SampleExportNode("/out/E1.csv", CGenotypes("Genotype", "Genotype", "", ""), true, "", "");
    const std::string script = BuildExportFieldTrialScript(node, "Yield", 1);
    EXPECT_TRUE(Holds(script, "COLUMNS='Location','Genotype','Genotype ','Yield_Means'")) << script;
}

// With both a line and a tester, prediction moves from VPREDICT to QXLTPREDICT and the LSD term
// from Geno to Line.Tester.
TEST(ExportFieldTrialScripts, LineByTesterDataUseTheLineByTesterTerm)
{
    const std::string plain = BuildExportFieldTrialScript(
        SampleExportNode("/out/E1.csv", CGenotypes("Geno", "Entry", "", ""), true, "", ""), "Yield", 1);
    EXPECT_TRUE(Holds(plain, "VPREDICT [PRINT=*; PREDICTIONS=PredMeans[1]; SE=SEs[1]; SED=SEDs[1]; "
                             "SAVE=_remlsavefixed[1]] CLASSIFY=Geno"))
        << plain;
    EXPECT_TRUE(Holds(plain, "%QFORMMEANS [LABEL='E1'; METHOD=create; TESTLINES=Geno"));
    EXPECT_TRUE(Holds(plain, "VKEEP [SAVE=_remlsavefixed[1]] TERMS=Geno;"));
    EXPECT_FALSE(Holds(plain, "QXLTPREDICT"));

    const std::string tester = BuildExportFieldTrialScript(
        SampleExportNode("/out/E1.csv", CGenotypes("Geno", "Entry", "Line", "Tester"), false, "", ""),
        "Yield", 1);
    EXPECT_TRUE(Holds(tester, "QXLTPREDICT")) << tester;
    // "VPREDICT" does not occur within "QXLTPREDICT", so this check can tell the two calls apart.
    EXPECT_FALSE(Holds(tester, "VPREDICT"));
    EXPECT_TRUE(Holds(tester, "TERMS=Line.Tester; LSD=templsd")) << tester;
}

// Leaving out the TVX summary drops its columns and the Wald statistic, but not the VLSD step: the
// smallest LSD still goes into position 3 of _lsds for this trait.
TEST(ExportFieldTrialScripts, WithoutTvxSummaryTheLsdsAreStillComputed)
{
    const std::string script = BuildExportFieldTrialScript(
        SampleExportNode("/out/E1.csv", CGenotypes("Geno", "Entry", "", ""), false, "", ""), "Yield", 2);
    EXPECT_FALSE(Holds(script, "CALCULATE j=NVALUES(BlueSummary[1])")) << script;
    EXPECT_FALSE(Holds(script, "'WaldStatistic'"));
    EXPECT_FALSE(Holds(script, "_tvxtrial"));
    EXPECT_TRUE(Holds(script,
                      "VLSD [PRINT=*; LSDLEVEL=5; DFMETHOD=tryfddf; SAVE=_remlsavefixed[2]] TERMS=Geno; "
                      "LSD=templsd"))
        << script;
    EXPECT_TRUE(Holds(script, "CALCULATE _lsds[2]$[3]=MIN(templsd)"));
}

TEST(ExportFieldTrialScripts, NamesInEngineStringsHaveTheirQuotesDoubled)
{
    CExportFieldTrialResultsNode node("/out/O'Neil/E1.csv", CGenotypes("Geno", "Entry's", "", ""),
                                      "Field 'A'", "", "", "", "", "", 5.0);
    const std::string script = BuildExportFieldTrialScript(node, "Kernel's weight", 1);
    EXPECT_TRUE(Holds(script, "OUTFILE='/out/O''Neil/E1.csv'")) << script;
    EXPECT_TRUE(Holds(script, "'Kernel''s weight_Means_BLUEs'"));
    // Both inner quotes are doubled, and the closing quote makes three at the end.
    EXPECT_TRUE(Holds(script, "LABEL='Field ''A'''"));
    EXPECT_TRUE(Holds(script, "'Entry''s'"));
}

// The first two cases lie at opposite ends: TVX, tester, numeric trial and excluded traits on a
// later trait, then a first trait with none of these. The third covers the R builder.
TEST(ExportFieldTrialScripts, Golden)
{
    ExpectReportGolden("export_tvx_tester_trait2.txt",
                       BuildExportFieldTrialScript(
                           SampleExportNode("/out/E1.csv", CGenotypes("Geno", "Entry", "Line", "Tester"),
                                            true, "2", ",'A','B'"),
                           "Yield", 2));
    ExpectReportGolden(
        "export_plain_trait1.txt",
        BuildExportFieldTrialScript(
            SampleExportNode("/out/E1.csv", CGenotypes("Geno", "", "", ""), false, "", ""), "Yield", 1));
    ExpectReportGolden(
        "export_results.r",
        BuildExportFieldTrialScriptR(SampleExportNode("/out/E1/E1.csv", CGenotypes(), false, "", ""), "Yield",
                                     3, "/data/store.RData", "/out/E1"));
}

} // namespace

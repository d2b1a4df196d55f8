// The scripts by which the engine reports to the program, the TVX outlier file, the combined
// report page, the analysis caption with the Wald display procedure, and the outlier and
// missing-value scripts of the quality assurance. Short scripts are checked against texts worked
// out by hand; the procedures and the long outlier scripts against golden files in
// tests/fixtures/nodes/status/. Every script is in the formatter's normal form and leaves no
// placeholder undefined but its optional defines.

#include "core/covariates.h"
#include "core/design.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/genotypes.h"
#include "corpus_support.h"
#include "nodes/analysis_caption_scripts.h"
#include "nodes/outlier_scripts.h"
#include "nodes/program_message_scripts.h"
#include "nodes/report_page_scripts.h"
#include "script_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// The list order is kept and each bool is passed on unchanged as the covariate's active flag, so
// one case can mix active and inactive covariates.
CCovariates Covariates(const std::vector<std::pair<std::string, bool>>& list)
{
    CCovariates covariates;
    for (const auto& [name, active] : list)
        covariates.Add(CCovariate(name, active));
    return covariates;
}

// The genotype factor has the fixed name Geno, which the expected texts spell out. Called without
// an argument, the scripts list Geno alone; with "Entry", the missing-value script selects
// Entry,Geno and heads the two columns 'Entry','Genotype'.
CGenotypes Genotypes(const std::string& entry = "")
{
    CGenotypes genotypes;
    genotypes.SetName("Geno");
    genotypes.SetEntry(entry);
    return genotypes;
}

// With just the replicate factor named, the outlier scripts are expected to carry a single design
// column: heading 'Replicate', data Rep.
CDesign ReplicateOnly()
{
    CDesign design;
    design.SetReplicates("Rep");
    return design;
}

// Each factor has its own name, so a swap of two of them shows in the script. The row and column
// factors (RowF, ColF) differ from the row and column positions (RowP, ColP) for the same reason:
// the missing-value list is expected to print the first pair and to leave out the second.
CDesign FullDesign()
{
    CDesign design;
    design.SetPlotNo("Plot");
    design.SetReplicates("Rep");
    design.SetBlocks("Block");
    design.SetRows("RowF");
    design.SetColumns("ColF");
    design.SetRowPos("RowP");
    design.SetColPos("ColP");
    return design;
}

// Expected caption script with `between` set after the main heading and before the test for
// values. Trait Yield and index 2 are written into the text, so a case that uses it must build
// with exactly these. The IF block sets bTraitVal[2] to 0 for a trait without values and to 1
// otherwise; the residual outlier script reads the same two scalars, bTraitVal and _exit, under
// its own index.
std::string Caption(const std::string& between)
{
    return "PRINT [IPRINT=*; SQUASH=yes] '________________________________________'; JUSTIFICATION=left\n"
           "CAPTION TEXT='Analysis for pipeline'; STYLE=major\n" +
           between +
           "IF NOBS(Yield).EQ.0\n"
           "  CAPTION TEXT='Trait does not contain any values.'; STYLE=plaintext\n"
           "  SCALAR bTraitVal[2]; VALUE=0\n"
           "ELSE\n"
           "  SCALAR bTraitVal[2]; VALUE=1\n"
           "ENDIF\n"
           "SCALAR _exit[2]; VALUE=0\n";
}

// Stands in each caption case, after the environment line where there is one and before the
// covariate title. The string is ready before the case lists use it, because those lists are built
// inside functions that first run from a test.
const std::string kTraitTitle = "TXCONSTRUCT [TEXT=_trait_title] 'Trait: ',!p(Yield)\n"
                                "CAPTION TEXT=_trait_title; STYLE=minor\n";

// `text` goes between the quotes as it is, so a name with a quote would have to be passed with the
// quote already doubled.
std::string CovariateTitle(const std::string& text)
{
    return "TEXT IDENTIFIER=_covariate_title[2]; VALUES='Covariates: " + text +
           "'\n"
           "CAPTION TEXT=_covariate_title[2]; STYLE=minor\n";
}

// Both arguments are pasted in unchanged, so the caller passes them already escaped for HTML and
// with doubled quotes: the folder a<b & O'Hara" comes in as a&lt;b &amp; O''Hara&quot;. The link
// climbs two folders because the page lies two below the common root: from
// /r/Combined/2016-05-01T10-00-00/ the prefix ../../ leads to /r/, and the target
// North/2016-05-01T10-00-00/Report.htm then reaches the environment's own report.
std::string LinkLine(const std::string& label, const std::string& target)
{
    return "TXCONSTRUCT [TEXT=_tfilelink] STRUCTURE='~h{<}a href=\"\"../../" + target + "\"\" ~h{>}" +
           target +
           "~h{<}/a~h{>}'\n"
           "PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='" +
           label + ": ',_tfilelink\n";
}

// The page path is part of this text, so each page case must build for exactly this path. The page
// is cut into head, date and tail because the project line, when there is one, belongs between
// head and date, and the link lines between date and tail.
const std::string kPageHead =
    "SCALAR IDENTIFIER=_chan; VALUE=*\n"
    "OPEN NAME='/r/Combined/2016-05-01T10-00-00/Report.htm'; CHANNEL=_chan; FILETYPE=output; WIDTH=400; "
    "STYLE=html; HTMLHEAD='%QRNDIR%/support/Mirelta.css'\n"
    "OUTPUT _chan\n"
    "CAPTION TEXT='Summary report from sequential single trait QTL analysis'; STYLE=major\n";
const std::string kPageDate = "CAPTION TEXT='Date: 2016-05-01T10-00-00'; STYLE=plaintext\n"
                              "CAPTION TEXT='Individual trial reports'; STYLE=minor\n";
// Output is switched back to channel 1 before the page's channel is closed, so that later output
// does not go to a closed channel.
const std::string kPageTail = "OUTPUT 1\n"
                              "CLOSE CHANNEL=_chan; FILETYPE=output\n";
// The same stamp is written out in the page path of kPageHead and in the date line of kPageDate; a
// change here has to be made there too.
const std::string kStamp = "2016-05-01T10-00-00";

// Each case holds a label, the builder call, the full expected text and the names of the
// placeholders that may stay undefined. The captions need such names because their optional parts
// are left out by not defining them: a run that is not GxE leaves IsGxE undefined, and a caption
// without an environment leaves HasEnvName undefined. Two tests walk this list, so a new or
// changed case also changes what is compared with the formatter corpus.
const std::vector<BuilderScriptCase>& ShortCases()
{
    static const std::vector<BuilderScriptCase> cases = {
        {"stage message",
         [] { return BuildQxPMessageCallScript("qxp", "3"); },
         "QXPMESSAGE CODE='qxp'; ID='3'\n",
         {}},
        {"status text",
         [] { return BuildSendCodeMessageScript("qxsb", "Running: trait=Yield"); },
         "TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxsb = ''Running: trait=Yield'''\n%SEND _result_\n",
         {}},
        {"status text with a quote",
         [] { return BuildSendCodeMessageScript("qxsb", "Running: environment=It's, trait=Yield"); },
         "TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxsb = ''Running: environment=It''s, trait=Yield'''\n"
         "%SEND _result_\n",
         {}},
        {"outlier file without traits",
         [] { return BuildOutlierFileScript("/tvx/out/outliers.csv", "Env", "Plot", ""); },
         "QXOUTLIERFILE ENVIRONMENTS=Env; PLOTNUMBER=Plot; TRAITS=!p(); "
         "OUTLIERFILENAME='/tvx/out/outliers.csv'\n",
         {}},
        {"outlier file of two traits in a folder with a quote",
         [] { return BuildOutlierFileScript("/tvx/O'Hara/outliers.csv", "Env", "Plot", "Yield,Height"); },
         "QXOUTLIERFILE ENVIRONMENTS=Env; PLOTNUMBER=Plot; TRAITS=!p(Yield,Height); "
         "OUTLIERFILENAME='/tvx/O''Hara/outliers.csv'\n",
         {}},
        {"link line",
         [] { return BuildEnvironmentLinkScript("/r/North 2016/2016-05-01T10-00-00/Report.htm"); },
         LinkLine("North 2016", "North 2016/2016-05-01T10-00-00/Report.htm"),
         {}},
        {"link line of a short path",
         [] { return BuildEnvironmentLinkScript("North/Report.htm"); },
         "TXCONSTRUCT [TEXT=_tfilelink] STRUCTURE='~h{<}a href=\"\"../../\"\" ~h{>}~h{<}/a~h{>}'\n"
         "PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE=': ',_tfilelink\n",
         {}},
        {"link line of exactly three separators",
         [] { return BuildEnvironmentLinkScript("/North/t/Report.htm"); },
         LinkLine("North", "North/t/Report.htm"),
         {}},
        {"link line escaped for the page and the engine",
         [] { return BuildEnvironmentLinkScript("/r/a<b & O'Hara\"/t/Report.htm"); },
         LinkLine("a&lt;b &amp; O''Hara&quot;", "a&lt;b &amp; O''Hara&quot;/t/Report.htm"),
         {}},
        {"caption without environment or covariates",
         []
         { return BuildAnalysisCaptionScript("Yield", 2, CEnvironment("", "", true), CCovariates(), false); },
         Caption(kTraitTitle),
         {"HasEnvName", "IsGxE"}},
        {"caption of an environment and a trial with covariates",
         []
         {
             // Three covariates go in and one comes out: Yield is active but is the trait itself,
             // and Moist is inactive, so the title names Stand alone.
             return BuildAnalysisCaptionScript(
                 "Yield", 2, CEnvironment("North", "T1", true),
                 Covariates({{"Stand", true}, {"Yield", true}, {"Moist", false}}), false);
         },
         Caption("CAPTION TEXT='Environment: North - T1'; STYLE=minor\n" + kTraitTitle +
                 CovariateTitle("Stand")),
         {"IsGxE"}},
        {"caption whose only covariate is the trait",
         []
         {
             // Leaving out the trait empties the list here, and the title then reads < none >.
             // This differs from a caption built with no covariates at all, where the title line
             // is absent.
             return BuildAnalysisCaptionScript("Yield", 2, CEnvironment("O'Brien", "", true),
                                               Covariates({{"Yield", true}}), false);
         },
         Caption("CAPTION TEXT='Environment: O''Brien'; STYLE=minor\n" + kTraitTitle +
                 CovariateTitle("< none >")),
         {"IsGxE"}},
        {"caption of a GxE run",
         []
         { return BuildAnalysisCaptionScript("Yield", 2, CEnvironment("", "", true), CCovariates(), true); },
         Caption(kTraitTitle) +
             "IF bHasMega.AND.(NOBS(Yield).GT.0)\n"
             "  CAPTION 'Environment groupings'; STYLE=major\n"
             "  PRINT [IPRINT=*; SQUASH=yes] megvartitle; JUSTIFICATION=left\n"
             "  VARIATE [MODIFY=yes; DECIMALS=megdec] megclass[1]\n"
             "  PRINT [RLPRINT=*; IPRINT=*] megclass[1],meglabsort; HEADING='Group','Environment'\n"
             "ENDIF\n",
         {"HasEnvName"}},
        {"missing values without design factors",
         [] { return BuildMissingValueListScript("Yield", 1, "3,17", CDesign(), Genotypes()); },
         "DELETE [REDEFINE=yes; REMOVE=yes] pMvList[1]\n"
         "TEXT tMvListHeadings; VALUES=!T('Genotype','Value')\n"
         "CALCULATE nMvListHeadings=NVALUES(tMvListHeadings)\n"
         "SUBSET [CONDITION=_unitnumber.IN.!(3,17); SETLEVELS=yes] Geno,Yield; "
         "NEWVECTOR=pMvList[1][1...#nMvListHeadings]\n"
         "CAPTION 'The following observations have been set to missing for the analysis'; STYLE=plain\n"
         "PRINT pMvList[1][]; HEADING=#tMvListHeadings\n"
         "CALCULATE Yield=MVINSERT(Yield; _unitnumber.IN.!(3,17))\n",
         {}},
        {"missing values of a full design with entries",
         [] { return BuildMissingValueListScript("Yield", 2, "3,17", FullDesign(), Genotypes("Entry")); },
         "DELETE [REDEFINE=yes; REMOVE=yes] pMvList[2]\n"
         "TEXT tMvListHeadings; VALUES=!T('Entry','Genotype','Plot "
         "No.','Replicate','SubBlock','Row','Column',"
         "'Value')\n"
         "CALCULATE nMvListHeadings=NVALUES(tMvListHeadings)\n"
         "SUBSET [CONDITION=_unitnumber.IN.!(3,17); SETLEVELS=yes] "
         "Entry,Geno,Plot,Rep,Block,RowF,ColF,Yield; "
         "NEWVECTOR=pMvList[2][1...#nMvListHeadings]\n"
         "CAPTION 'The following observations have been set to missing for the analysis'; STYLE=plain\n"
         "PRINT pMvList[2][]; HEADING=#tMvListHeadings\n"
         "CALCULATE Yield=MVINSERT(Yield; _unitnumber.IN.!(3,17))\n",
         {}},
        {"outlier units for TVX",
         []
         {
             // Units 3 and 17 select two plot numbers, so nsubs is 2 and the environment and trait
             // names are each repeated twice to fill columns of equal length. Whether the file
             // exists is asked before the export: a new file is written with the headings Env,
             // Plot and Trait, while an existing one gets the rows appended by column position and
             // no second heading. The quotes in the folder and in the environment name must come
             // out doubled in each place they appear.
             return BuildOutlierUnitsExportScript("/tvx/O'Hara/outliers.csv", "Env",
                                                  CEnvironment("It's", "", true), "Yield", "Plot", "3,17");
         },
         "IF SUM(_unitnumber.IN.!(3,17)).GT.0\n"
         "  ENQUIRE CHANNEL=-1; NAME='/tvx/O''Hara/outliers.csv'; EXIST=_bFound\n"
         "  SUBSET [CONDITION=_unitnumber.IN.!(3,17)] Plot; NEWVECTOR=_newplotno\n"
         "  CALCULATE nsubs=NVALUES(_newplotno)\n"
         "  TEXT _txsenvnames; VALUES=!T(#nsubs('It''s'))\n"
         "  TEXT _txstrait; VALUES=!T(#nsubs('Yield'))\n"
         "  IF _bFound\n"
         "    EXPORT [PRINT=*; OUTFILE='/tvx/O''Hara/outliers.csv'; METHOD=append; PLAINNAMES=yes; "
         "CSVOPTIONS=noquotes; COLMATCH=position] DATA=_txsenvnames,_newplotno,_txstrait\n"
         "  ELSE\n"
         "    EXPORT [PRINT=*; OUTFILE='/tvx/O''Hara/outliers.csv'; METHOD=overwrite; PLAINNAMES=yes; "
         "CSVOPTIONS=noquotes] DATA=_txsenvnames,_newplotno,_txstrait; COLUMNS='Env','Plot','Trait'\n"
         "  ENDIF\n"
         "ENDIF\n",
         {}},
    };
    return cases;
}

// The procedures and the long outlier scripts, each with its golden file.
struct GoldenCase
{
    // Name of the golden file in the status folder; it also labels failures and names the script
    // in the formatter corpus.
    const char* file;
    // Called afresh by each test, so that the build happens while that test's own log and output
    // capture are active.
    std::function<std::string()> build;
};

// The three procedures take no arguments, so one file covers each. The two outlier scripts depend
// on their inputs, and these cases take opposite ends: all design factors with an entry, and
// replicates without one.
const std::vector<GoldenCase>& GoldenCases()
{
    static const std::vector<GoldenCase> cases = {
        {"qxpmessage_procedure.txt", [] { return QxPMessageProcedure(); }},
        {"qxoutlierfile_procedure.txt", [] { return QxOutlierFileProcedure(); }},
        {"vfwalddisplay_procedure.txt", [] { return VFWaldDisplayProcedure(); }},
        {"outlier_detection_full_design.txt",
         [] {
             return BuildOutlierDetectionScript("Yield", Genotypes("Entry"), FullDesign(),
                                                "/r/North/QAReport.csv");
         }},
        {"outlier_residual_replicates.txt",
         [] {
             // The last argument is the trait index that the script puts into subscripts such as
             // bTraitVal[2].
             return BuildResidualOutlierScript("Yield", Genotypes(), ReplicateOnly(),
                                               "/r/QAReportResidual.csv", 2);
         }},
    };
    return cases;
}

TEST(StatusAndOutlierScripts, ExactTextInNormalFormWithOnlyOptionalDefinesUndefined)
{
    ExpectExactScriptsInNormalForm(ShortCases());
}

// Unlike the short cases, nothing here may leave a placeholder undefined, since these cases carry
// no list of permitted names.
TEST(StatusAndOutlierScripts, ProceduresAndOutlierScriptsMatchTheirGoldenFilesInNormalForm)
{
    for (const GoldenCase& c : GoldenCases())
    {
        // The log has to exist before the script is built, because it collects the expansions made
        // during its lifetime. A new one for each case keeps the count of expansions to that case.
        CUndefinedPlaceholderLog log;
        ::testing::internal::CaptureStdout();
        const std::string script = c.build();
        // Normal form means that formatting changes nothing: the formatter must return the very
        // text it was given.
        EXPECT_EQ(FormatScript(script, kNodeScriptWidth, "    "), script) << c.file;
        // The capture spans both build and formatting, because the formatter reports trouble as
        // text on standard output. It is ended before the ASSERT below, which could leave the
        // function with the capture still open.
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("Error while formatting"), std::string::npos) << c.file << printed;
        // This has to be an ASSERT: the next line reads element 0, which does not exist if nothing
        // was logged.
        ASSERT_EQ(log.GetExpansions().size(), 1u) << c.file;
        EXPECT_TRUE(log.GetExpansions()[0].undefined.empty()) << c.file;
        ExpectGoldenIn("status", c.file, script);
    }
}

// Failures here mean that a builder's text and the stored corpus have drifted apart, even if the
// exact texts above were updated along with the builder.
TEST(StatusAndOutlierScripts, TheFormatterCorpusHoldsTheScripts)
{
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const BuilderScriptCase& c : ShortCases())
        scripts.emplace_back(c.label, c.build());
    for (const GoldenCase& c : GoldenCases())
        scripts.emplace_back(c.file, c.build());
    // The page is added by hand because its cases live in their own test and in neither list. One
    // of its paths has <, & and a quote, so the corpus also holds a page with escaped text.
    scripts.emplace_back(
        "summary page", BuildSummaryPageScript("/r/Combined/t/Report.htm",
                                               {"/r/North 2016/t/Report.htm", "/r/a<b & O'Hara/t/Report.htm"},
                                               kStamp, "Wheat"));
    ExpectInFormatterCorpus("status_and_outliers.script", scripts);
}

// Headings and data are two separate lists matched by position, so a factor must enter both at the
// same place.
TEST(OutlierScripts, DetectionFileHeadingsFollowTheNamedFactors)
{
    // Here the pairs are TraitValue with Yield, UnitNumber with _unitnumber, Genotypes with Geno
    // and Replicate with Rep. TraitName is put in front of these headings and Similar, for
    // _notoutlier, behind them.
    const std::string replicates =
        BuildOutlierDetectionScript("Yield", Genotypes(), ReplicateOnly(), "/r/QAReport.csv");
    EXPECT_TRUE(ContainsText(replicates, "TEXT _subcolNames; VALUES=!T('TraitValue','UnitNumber','Genotypes',"
                                         "'Replicate')\n"))
        << replicates;
    EXPECT_TRUE(ContainsText(replicates, "POINTER [VALUES=Yield,_unitnumber,Geno,Rep,_notoutlier] _pdata\n"))
        << replicates;
    EXPECT_TRUE(ContainsText(replicates, "COLUMNS='TraitName',#_subcolNames,'Similar'\n")) << replicates;

    // The entry goes between genotype and replicate in both lists; placed elsewhere in one of
    // them, its values would stand under another heading.
    const std::string withEntry =
        BuildOutlierDetectionScript("Yield", Genotypes("Entry"), ReplicateOnly(), "/r/QAReport.csv");
    EXPECT_TRUE(
        ContainsText(withEntry, "VALUES=!T('TraitValue','UnitNumber','Genotypes','Entry','Replicate')\n"))
        << withEntry;
    // The entry column holds the genotype level texts, not the entry factor.
    EXPECT_TRUE(ContainsText(withEntry, "POINTER [VALUES=Yield,_unitnumber,Geno,_entryName,Rep,_notoutlier]"))
        << withEntry;

    // Without design factors the headings end at Genotypes. Index 4 differs from the 2 of the
    // golden case, so an index fixed in the template would be noticed.
    const std::string residual =
        BuildResidualOutlierScript("Yield", Genotypes(), CDesign(), "/r/O'Hara/QAReportResidual.csv", 4);
    // The test must be the first statement, so that a trait the caption script marked as having no
    // values is stopped before any of the work.
    EXPECT_TRUE(residual.starts_with("IF bTraitVal[4].AND._exit[4].eq.0\n")) << residual;
    EXPECT_TRUE(ContainsText(residual, "VALUES=!T('TraitValue','UnitNumber','Genotypes')\n")) << residual;
    EXPECT_TRUE(ContainsText(residual, "SAVE=_remlsavefixed[4]]")) << residual;
    EXPECT_TRUE(ContainsText(residual, "OUTFILE='/r/O''Hara/QAReportResidual.csv'")) << residual;
    EXPECT_TRUE(ContainsText(residual, "COLUMNS='TraitName',#_subcolNames,'Residual','Similar'\n"))
        << residual;
}

// The page holds the link lines as their builder made them, processed once more.
TEST(ReportPageScripts, SummaryPageCaptionsAndLinkLines)
{
    struct PageCase
    {
        const char* label;
        std::function<std::string()> build;
        std::string expected;
    };
    // The second case shows that an empty project name and an empty list drop their lines
    // altogether, leaving no empty caption behind.
    const std::vector<PageCase> cases = {
        {"summary page of two environments",
         []
         {
             // Label and target come from the last three parts of each path:
             // /r/North/2016-05-01T10-00-00/Report.htm gives the label North and the target
             // North/2016-05-01T10-00-00/Report.htm. The project name is escaped for HTML, so
             // <2016> becomes &lt;2016&gt;.
             return BuildSummaryPageScript(
                 "/r/Combined/2016-05-01T10-00-00/Report.htm",
                 {"/r/North/2016-05-01T10-00-00/Report.htm", "/r/South/2016-05-01T10-00-00/Report.htm"},
                 kStamp, "Wheat <2016>");
         },
         kPageHead + "CAPTION TEXT='Project: Wheat &lt;2016&gt;'; STYLE=minor\n" + kPageDate +
             LinkLine("North", "North/2016-05-01T10-00-00/Report.htm") +
             LinkLine("South", "South/2016-05-01T10-00-00/Report.htm") + kPageTail},
        {"summary page without project name or environments",
         [] { return BuildSummaryPageScript("/r/Combined/2016-05-01T10-00-00/Report.htm", {}, kStamp, ""); },
         kPageHead + kPageDate + kPageTail},
    };
    for (const PageCase& c : cases)
    {
        ::testing::internal::CaptureStdout();
        const std::string script = c.build();
        // The result is kept and compared only after the capture has ended, so that a failure
        // report is printed and not swallowed by the capture.
        const std::string formatted = FormatScript(script, kNodeScriptWidth, "    ");
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(script, c.expected) << c.label;
        // Together with the comparison above, this also proves that the text written by hand is in
        // normal form.
        EXPECT_EQ(formatted, script) << c.label;
        EXPECT_EQ(printed.find("Error while formatting"), std::string::npos) << printed;
    }
}

// Each refusal is checked by its exact message, so that a builder which fails for another reason
// does not pass.
TEST(StatusAndOutlierScripts, RefusalsOfEmptyOrUnsafeInputs)
{
    const std::vector<std::tuple<const char*, std::function<std::string()>, std::string>> refusals = {
        {"message without code", [] { return BuildSendCodeMessageScript("", "text"); },
         "Invalid data: the message code is empty."},
        {"message without text", [] { return BuildSendCodeMessageScript("qxsb", ""); },
         "Invalid data: the message text is empty."},
        {"outlier file without path", [] { return BuildOutlierFileScript("", "Env", "Plot", "Yield"); },
         "Invalid data: the outlier file is empty."},
        {"outlier file without environments",
         [] { return BuildOutlierFileScript("/o.csv", "", "Plot", "Yield"); },
         "Invalid data: the setting \"Environment factor\" is empty."},
        {"outlier file without plots", [] { return BuildOutlierFileScript("/o.csv", "Env", "", "Yield"); },
         "Invalid data: the plot-number column is empty."},
        {"link without path", [] { return BuildEnvironmentLinkScript(""); },
         "Invalid data: the report page is empty."},
        {"page with an empty report path",
         [] {
             // The empty path comes first and a usable one second. The message is the same as for
             // a single link without a path, so one bad report refuses the whole page.
             return BuildSummaryPageScript("/r/p.htm", {"", "/r/a/t/Report.htm"}, kStamp, "P");
         },
         "Invalid data: the report page is empty."},
        {"caption without trait",
         [] { return BuildAnalysisCaptionScript("", 1, CEnvironment("", "", true), CCovariates(), false); },
         "Invalid data: the trait name is empty."},
        {"missing values without trait",
         [] { return BuildMissingValueListScript("", 1, "3", CDesign(), Genotypes()); },
         "Invalid data: the trait name is empty."},
        {"missing values without units",
         [] { return BuildMissingValueListScript("Yield", 1, "", CDesign(), Genotypes()); },
         "Invalid data: the list of units set missing is empty."},
        {"missing values with code among the units",
         []
         { return BuildMissingValueListScript("Yield", 1, "3)); DELETE Yield; ((", CDesign(), Genotypes()); },
         "Invalid data: the list of units set missing cannot be \"3)); DELETE Yield; ((\"."},
        {"export without trait",
         [] {
             return BuildOutlierUnitsExportScript("/o.csv", "Env", CEnvironment("A", "", true), "", "Plot",
                                                  "3");
         },
         "Invalid data: the trait name is empty."},
        {"export without units",
         [] {
             return BuildOutlierUnitsExportScript("/o.csv", "Env", CEnvironment("A", "", true), "Yield",
                                                  "Plot", "");
         },
         "Invalid data: the list of units set missing is empty."},
        {"export with code among the units",
         []
         {
             // The unit list stands unquoted inside !(...), where doubling quotes is no help: a
             // single semicolon would end the statement early. One such character is enough for
             // the list to be refused.
             return BuildOutlierUnitsExportScript("/o.csv", "Env", CEnvironment("A", "", true), "Yield",
                                                  "Plot", "3;");
         },
         "Invalid data: the list of units set missing cannot be \"3;\"."},
    };
    for (const auto& [label, build, message] : refusals)
    {
        // Created before the build so that it would catch an expansion made ahead of the refusal.
        CUndefinedPlaceholderLog log;
        try
        {
            build();
            // A non-fatal failure, so the remaining cases still run. Only CQXException is caught
            // below; another type would leave the loop and end the test.
            ADD_FAILURE() << label << " was built";
        }
        catch (const CQXException& error)
        {
            EXPECT_EQ(error.what(), message) << label;
        }
        // Inputs must be checked before a template is expanded; an entry here would mean that a
        // script was already partly made when the refusal came.
        EXPECT_TRUE(log.GetExpansions().empty()) << label;
    }
    // The call of a stage message checks nothing.
    EXPECT_EQ(BuildQxPMessageCallScript("", ""), "QXPMESSAGE CODE=''; ID=''\n");
}

} // namespace

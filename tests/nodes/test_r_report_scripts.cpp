// The R report scripts of a single-environment run: the report of one environment and the
// combined report, with and without a TVX session and its runtime folder. The texts are worked
// out by hand; every variant parses with Rscript, and the combined script runs against the ZIRAD
// stand-in with a project name and a folder that need escaping.

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/tvx_information.h"
#include "engine/template_processor.h"
#include "nodes/r_report_scripts.h"
#include "nodes/script_builder.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "tests/case_names.h"
#include "tests/nodes/script_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Checks the R text that two builders make for a single-environment project, one for one
// environment's report and one for the combined report. MakeProject sets up the project,
// FieldTrialScript and CombinedScript call the builders with fixed paths, and the tests compare
// the result with the constants and with CombinedOpening. Later tests parse the scripts in R, run
// the combined one against an installed ZIRAD package and read a produced workbook back. The
// expected calls are kept open, without their closing parenthesis, because a session with a
// runtime folder adds a JAVA_HOME argument there.
constexpr const char* kWorkbookCall = "ST.csv2xlsx(filein=c(\"trait_means.csv\",\"summxlsx.csv\",\"rawstats."
                                      "csv\"), fileout=\"trait_means.xlsx\", "
                                      "sheetName=c(\"BLUPs\",\"Summary\",\"Raw Summary Stats\")";

// A single-environment project: factors Geno, Entry and Env, traits Yield and Height (and the
// inactive Weight), environments E1 and E2 as asked, a TVX session when asked.
std::unique_ptr<CProject> MakeProject(bool tvx, bool secondActive, const std::string& plotNo = "Plot")
{
    auto project = std::make_unique<CProject>(CProject::eSEA, "Trial");
    project->SetDataStoreFile("/res/Datastore.rData");
    // The combined script contains this stamp, so expectations read it back with GetTimeStamp
    // instead of using a fixed text.
    project->MakeTimeStamp();
    if (tvx)
        project->SetTVXInformation(CTVXInformation("http://tvx/api", "/tvx/out", "", 7, 1, false));
    // The pointer is dereferenced unchecked, which relies on the project being of the eSEA kind.
    CSEAPipeline& sea = *project->GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    sea.genotypes.SetEntry("Entry");
    sea.environments.SetEnvironmentFactor("Env");
    sea.environments.Add(CEnvironment("E1", "", true));
    // E2 is in the list in both cases and only its active flag changes, so tests that depend on
    // one environment depend on the active ones, not on the length of the list.
    sea.environments.Add(CEnvironment("E2", "", secondActive));
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.design.SetReplicates("Rep");
    // An empty name stands for a design without plot numbers, for which the scripts write
    // plotno="PlotNo".
    sea.design.SetPlotNo(plotNo);
    sea.traits.Append("Yield", true);
    // The inactive trait sits between the two active ones, so the expected c("Yield","Height")
    // fails for a builder that ignores the flag or takes the first two.
    sea.traits.Append("Weight", false);
    sea.traits.Append("Height", true);
    return project;
}

// The fields are filled by position: these three paths come out as TVXname, TVXsummaryname and
// TVXoutliername, in that order.
const RReportTVXFiles kTvxFiles{"/tvx/out/TVXOutput_7_1.csv", "/tvx/out/TVXSummary_7_1.csv",
                                "/tvx/out/TVXOutlier_7_1.csv"};

// The tvx flag picks only the file arguments here; the session itself belongs to the project, so
// callers pass the same value to MakeProject. The environment is E1 whatever the project holds.
std::string FieldTrialScript(const CProject& project, bool tvx, const std::string& javaHome,
                             bool multipleTraits)
{
    return BuildFieldTrialReportScriptR(project, "/res/E1/T",
                                        tvx ? "/res/E1/T/E1_trait_means_for_qtl_analysis.csv" : "",
                                        tvx ? kTvxFiles : RReportTVXFiles{}, javaHome, "/p/trial.txt",
                                        CEnvironment("E1", "", true), multipleTraits);
}

// The three lists are passed already quoted and separated by commas, and the builder puts them
// inside c(...). They name E1 and E2 even when the project's second environment is inactive.
std::string CombinedScript(const CProject& project, bool tvx, const std::string& javaHome)
{
    return BuildCombinedReportScriptR(
        project, "/res", tvx ? "/res/Combined/T/Results_trait_means_for_qtl_analysis.csv" : "",
        tvx ? "/res/Combined/T/summary.csv" : "", "\"E1\",\"E2\"",
        "\"Results_E1_trait_means.csv\",\"Results_E2_trait_means.csv\"",
        "\"E1_trait_means_for_qtl_analysis.csv\",\"E2_trait_means_for_qtl_analysis.csv\"",
        tvx ? kTvxFiles : RReportTVXFiles{}, javaHome, "/p/trial.txt");
}

// Matches the folder that FieldTrialScript passes; changing one means changing the other.
const std::string kPreamble = "library(ZIRAD)\ndname = \"/res/E1/T\"\nsetwd(dname)\n";

// Both environments are active, yet the expected text has envs="E1": this report covers the
// environment it is given, not the project's list.
TEST(FieldTrialReportScriptR, OutsideATvxSessionSummarisesAndWritesTheWorkbookWithoutJavaOrExport)
{
    const auto project = MakeProject(false, true);
    // The whole text is compared, so a stray export call or JAVA_HOME argument would fail here
    // without a check of its own.
    EXPECT_EQ(FieldTrialScript(*project, false, "", true),
              "# summarise all traits of the environment and write the trait-means workbook\n" + kPreamble +
                  "# Summary of all traits\n"
                  "ST.combine(traits=c(\"Yield\",\"Height\"), envs=\"E1\", htmlname='FieldTrial_Report.html',"
                  "bipname=\"traits_blues_biplot.png\",scale=T)\n"
                  "# Trait-means workbook\n" +
                  std::string(kWorkbookCall) + ")\n");
    // A runtime folder outside a session changes nothing.
    EXPECT_EQ(FieldTrialScript(*project, false, "/opt/jre", true),
              FieldTrialScript(*project, false, "", true));
}

// With the session on, this project has one active environment, which is the setting that exports
// when there are several traits. Getting the bare preamble shows that the trait condition comes
// before the session and runtime conditions.
TEST(FieldTrialReportScriptR, OneTraitOnlyLoadsThePackageAndSetsTheFolder)
{
    for (const bool tvx : {false, true})
    {
        const auto project = MakeProject(tvx, false);
        EXPECT_EQ(FieldTrialScript(*project, tvx, "/opt/jre", false), kPreamble) << "TVX " << tvx;
    }
}

// The summary name is relative and so depends on the setwd line of the preamble, while the other
// files have full paths. The renaming values are the factor names set in MakeProject.
const std::string kExportCall =
    "ST.export.results.tvx(fname='/res/E1/T/E1_trait_means_for_qtl_analysis.csv', "
    "datname=\"/res/Datastore.rData\", "
    "TVXname=\"/tvx/out/TVXOutput_7_1.csv\", summaryname='summary.csv', "
    "TVXsummaryname=\"/tvx/out/TVXSummary_7_1.csv\", "
    "TVXoutliername=\"/tvx/out/TVXOutlier_7_1.csv\", file.missing.traits=\"/p/trial.txt\", "
    "renaming=c(env=\"Env\", entryno=\"Entry\", genotype=\"Geno\", plotno=\"Plot\"))\n";

using case_names::operator<<;

struct FieldTrialTvxCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* label;
    bool secondActive;
    // Empty means that there is no runtime folder, and then no JAVA_HOME argument is expected.
    std::string javaHome;
    std::string workbookTail; // what follows the workbook call's sheet names
    // Whether the export call is expected; inside a session this depends on the number of active
    // environments.
    bool exports;
};

class FieldTrialReportTvx : public testing::TestWithParam<FieldTrialTvxCase>
{
};

TEST_P(FieldTrialReportTvx, ExportsWithOneActiveEnvironmentAndPassesTheRuntimeFolderWhenThereIsOne)
{
    const FieldTrialTvxCase& c = GetParam();
    const auto project = MakeProject(true, c.secondActive);
    const std::string script = FieldTrialScript(*project, true, c.javaHome, true);
    // The tail holds the closing parenthesis and a line break follows, so an additional argument
    // in the call would be noticed.
    EXPECT_TRUE(ContainsText(script, std::string(kWorkbookCall) + c.workbookTail + "\n")) << script;
    EXPECT_EQ(ContainsText(script, "# Result files for TVX\n" + kExportCall), c.exports) << script;
    // The check above looks for the exact block. This one looks for the bare function name, so
    // that a case without export also fails when the call appears with other arguments.
    EXPECT_EQ(ContainsText(script, "ST.export.results.tvx("), c.exports) << script;
}

// The third case keeps the runtime folder and activates E2: the workbook call still gets
// JAVA_HOME, but the export disappears. The first two differ only in the folder, so the export is
// shown not to depend on it.
INSTANTIATE_TEST_SUITE_P(Cases, FieldTrialReportTvx,
                         testing::Values(FieldTrialTvxCase{"OneEnvironmentWithRuntime", false, "/opt/jre",
                                                           ", JAVA_HOME=\"/opt/jre\")", true},
                                         FieldTrialTvxCase{"OneEnvironmentWithoutRuntime", false, "", ")",
                                                           true},
                                         FieldTrialTvxCase{"TwoEnvironments", true, "/opt/jre",
                                                           ", JAVA_HOME=\"/opt/jre\")", false}),
                         [](const testing::TestParamInfo<FieldTrialTvxCase>& caseInfo)
                         { return std::string(caseInfo.param.label); });

// Ends after the fname argument with a line break and the call still open. A caller adds ")\n", or
// ", JAVA_HOME=...\n)\n" when a runtime folder is expected.
std::string CombinedOpening(const CProject& project)
{
    return "# combine the results for all environments and produce a combined report\n"
           "library(ZIRAD)\ndname = \"/res\"\nsetwd(dname)\n# Combine environment results\n"
           "ST.combine2(envs=c(\"E1\",\"E2\"), timestamp=\"" +
           project.GetTimeStamp() +
           "\", projectname=\"Trial\", "
           "predname=c(\"Results_E1_trait_means.csv\",\"Results_E2_trait_means.csv\"), "
           "bname=c(\"E1_trait_means_for_qtl_analysis.csv\",\"E2_trait_means_for_qtl_analysis.csv\"), "
           "summaryname=\"summary.csv\", BLUPsForXLSXFile=\"trait_means.csv\", "
           "fname=\"FieldTrial_Report.html\"\n";
}

// Not interchangeable with kExportCall: summaryname comes before datname and has a full path, and
// there is no space before genotype. The comparison is exact, so these details count.
const std::string kCombinedExport =
    "ST.export.results.tvx(fname=\"/res/Combined/T/Results_trait_means_for_qtl_analysis.csv\", "
    "summaryname=\"/res/Combined/T/summary.csv\", datname=\"/res/Datastore.rData\", "
    "TVXname=\"/tvx/out/TVXOutput_7_1.csv\", TVXsummaryname=\"/tvx/out/TVXSummary_7_1.csv\", "
    "TVXoutliername=\"/tvx/out/TVXOutlier_7_1.csv\", file.missing.traits=\"/p/trial.txt\", "
    "renaming=c(env=\"Env\", entryno=\"Entry\",genotype=\"Geno\", plotno=\"Plot\"))\n";

TEST(CombinedReportScriptR, CombinesTheActiveEnvironmentsAndExportsOnlyInATvxSession)
{
    const auto outside = MakeProject(false, true);
    // A runtime folder is passed on purpose: outside a session it must leave no JAVA_HOME in the
    // call.
    EXPECT_EQ(CombinedScript(*outside, false, "/opt/jre"), CombinedOpening(*outside) + ")\n");

    const auto session = MakeProject(true, true);
    // Two environments are active here and the export is still expected, unlike in the report of
    // one environment.
    EXPECT_EQ(CombinedScript(*session, true, ""), CombinedOpening(*session) + ")\n" + kCombinedExport);
    EXPECT_EQ(CombinedScript(*session, true, "/opt/jre"),
              CombinedOpening(*session) + ", JAVA_HOME=\"/opt/jre\"\n)\n" + kCombinedExport);
}

TEST(RReportScripts, ADesignWithoutPlotNumbersRenamesThePlotNumberColumn)
{
    // The second environment is inactive because the field trial script exports only with one
    // active environment; with two there would be no renaming list to look at.
    const auto project = MakeProject(true, false, "");
    EXPECT_TRUE(ContainsText(FieldTrialScript(*project, true, "", true), "plotno=\"PlotNo\"))"));
    EXPECT_TRUE(ContainsText(CombinedScript(*project, true, ""), "plotno=\"PlotNo\"))"));
}

TEST(RReportScripts, OnlyTheOptionalDefinesAreLeftUndefined)
{
    // Created before the builder calls so that it records them. The indexes used below follow the
    // order of the five calls.
    CUndefinedPlaceholderLog log;
    const auto outside = MakeProject(false, true);
    // The returned text is dropped, as only the entry in the log matters.
    FieldTrialScript(*outside, false, "", false);
    CombinedScript(*outside, false, "");
    FieldTrialScript(*outside, false, "", true);
    const auto session = MakeProject(true, false);
    FieldTrialScript(*session, true, "/opt/jre", true);
    CombinedScript(*session, true, "/opt/jre");
    using Names = std::set<std::string>;
    // Fatal, because the lines below index up to 4 and would read past the end of a shorter list.
    ASSERT_EQ(log.GetExpansions().size(), 5u);
    // With one trait the TVX conditions are never reached.
    EXPECT_EQ(log.GetExpansions()[0].undefined, Names{"MultipleTraits"});
    EXPECT_EQ(log.GetExpansions()[1].undefined, (Names{"RunningFromTVX"}));
    EXPECT_EQ(log.GetExpansions()[2].undefined, Names{"RunningFromTVX"});
    // Several traits, a session, a runtime folder and one active environment together leave
    // nothing undefined.
    EXPECT_EQ(log.GetExpansions()[3].undefined, Names{});
    EXPECT_EQ(log.GetExpansions()[4].undefined, Names{});
}

TEST(RReportScripts, RefuseAProjectWithoutASingleEnvironmentPipeline)
{
    // The other arguments are the ones that work elsewhere, so the kind of project is what gets
    // refused.
    CProject project(CProject::eGxE, "Trial");
    EXPECT_THROW(FieldTrialScript(project, false, "", true), CQXException);
    EXPECT_THROW(CombinedScript(project, false, ""), CQXException);
}

// A project name, factor names and paths with quotes and backslashes.
std::unique_ptr<CProject> MakeAwkwardProject(const std::string& folder, bool tvx)
{
    auto project = MakeProject(tvx, true);
    project->SetName("O'Brien \"x\"");
    // The data store gets the same folder as the caller's script paths, so its path needs escaping
    // as well.
    project->SetDataStoreFile(folder + "/Datastore.rData");
    project->GetSEAPipeline()->genotypes.SetName("Ge\"no");
    return project;
}

TEST(RReportScripts, EveryVariantParsesWithNamesThatNeedEscaping)
{
    // The real characters are /res/a\b 'c". Left unescaped in an R string, \b would be read as a
    // backspace and the double quote would end the string.
    const std::string folder = "/res/a\\b 'c\"";
    // Keyed by the script text, so variants that come out identical are parsed once.
    std::map<std::string, std::string> scripts;
    for (const bool tvx : {false, true})
    {
        const auto project = MakeAwkwardProject(folder, tvx);
        const RReportTVXFiles files{folder + "/o.csv", folder + "/s.csv", folder + "/x.csv"};
        // In R an unescaped \r is a carriage return, so this folder also depends on the backslash
        // being doubled.
        for (const std::string javaHome : {"", "/opt/j\\re"})
        {
            // The environment name ends in a backslash, which would swallow the closing quote of
            // an R string if it were not doubled.
            scripts[BuildFieldTrialReportScriptR(*project, folder, folder + "/f.csv", files, javaHome,
                                                 folder + "/m.txt", CEnvironment("E'1\\", "T\"", true),
                                                 true)] = "field trial";
            scripts[BuildCombinedReportScriptR(*project, folder, folder + "/f.csv", folder + "/s.csv",
                                               "\"E'1\\\\ - T\\\"\"", "\"a\\\\b.csv\"", "\"q.csv\"", files,
                                               javaHome, folder + "/m.txt")] = "combined";
        }
    }
    ExpectEveryRScriptParses(scripts);
}

TEST(RReportScripts, TheCombinedScriptHandsTheStandInTheNamesUnchanged)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/Rscript", "r-base-core"));
    ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folderTemplate[] = "/tmp/mirelta-r-reports-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const fs::path scratch(folderTemplate);
    // The base folder of the run, with a backslash and quotes in its name.
    const fs::path base = scratch / "ba\\se 'q\"";
    const auto project = MakeAwkwardProject(base.string(), false);
    // The stamp names the folders made below and also appears in the script, so both must come
    // from the same project.
    const std::string stamp = project->GetTimeStamp();
    // The lists handed to the builder hold bare file names such as E1.csv and qE1.csv; the files
    // themselves lie in base/E1/stamp and base/E2/stamp.
    for (const char* environment : {"E1", "E2"})
    {
        fs::create_directories(base / environment / stamp);
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before R reads it. The script file below relies on the same thing.
        std::ofstream(base / environment / stamp / (std::string(environment) + ".csv"))
            << "Geno,Yield\nG1,1\n";
        std::ofstream(base / environment / stamp / (std::string("q") + environment + ".csv"))
            << "Geno,Yield\nG1,1\n";
    }
    fs::create_directories(base / "Combined" / stamp);
    // The project has no session, so the export paths, the TVX files and the runtime folder are
    // empty.
    const std::string script =
        BuildCombinedReportScriptR(*project, base.string(), "", "", "\"E1\",\"E2\"", "\"E1.csv\",\"E2.csv\"",
                                   "\"qE1.csv\",\"qE2.csv\"", {}, "", "");
    const fs::path scriptFile = scratch / "combined.r";
    std::ofstream(scriptFile) << script;

    // With --vanilla R skips its environment and profile files, so the library folder is passed
    // through the environment that the child inherits. The variable stays set for the rest of the
    // test process.
    setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
    const int status =
        RunProgram({"/usr/bin/Rscript", "--vanilla", scriptFile.string()}, scratch / "output.txt");
    // The log is looked for in the base folder because the script makes that its working
    // directory.
    const std::string log = ReadWholeFile(base / "ZIRAD_calls.log");
    // Not fatal, so the remaining checks and the removal of the scratch folder still take place
    // after a failed run.
    EXPECT_EQ(status, 0) << ReadWholeFile(scratch / "output.txt");
    // R's own form of the texts: the escapes read back to the original characters.
    EXPECT_TRUE(ContainsText(log, "projectname=\"O'Brien \\\"x\\\"\"")) << log;
    EXPECT_TRUE(fs::exists(base / "Combined" / stamp / "FieldTrial_Report.html"));
    fs::remove_all(scratch);
}

// The workbook that the stand-in's ST.csv2xlsx writes from the report's three tables, read back
// by openpyxl: one sheet per table, named as asked, texts and numbers in their cells.
TEST(RReportScripts, TheStandInWorkbookOfTheReportOpensInOpenpyxl)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/Rscript", "r-base-core"));
    ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    char folderTemplate[] = "/tmp/mirelta-r-workbook-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const fs::path folder(folderTemplate);
    // The first genotype is G<1> & "x" once the doubled CSV quotes are undone, which tests the
    // characters that XML reserves. The value -1e3 must arrive as a number.
    std::ofstream(folder / "trait_means.csv") << "Genotype,Yield\n\"G<1> & \"\"x\"\"\",5.25\nG2,-1e3\n";
    std::ofstream(folder / "summxlsx.csv") << "Trait,Mean\nYield,4.5\n";
    std::ofstream(folder / "rawstats.csv") << "Statistic\nN\n";
    // The folder is passed as a command line argument, so it needs no escaping inside the R text.
    // The shared call is closed here without JAVA_HOME.
    const std::string script =
        "library(ZIRAD); setwd(commandArgs(trailingOnly=TRUE)[1]); " + std::string(kWorkbookCall) + ")";
    setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
    // Fatal, since without a workbook the Python step has nothing to open; the folder then stays
    // in place.
    ASSERT_EQ(RunProgram({"/usr/bin/Rscript", "--vanilla", "-e", script, folder.string()}, folder / "r.txt"),
              0)
        << ReadWholeFile(folder / "r.txt");
    // Python prints texts in quotes and numbers without them, so a number stored as text would
    // show up as '5.25' instead of 5.25.
    const std::string reader =
        "import sys, openpyxl\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "for sheet in book.worksheets:\n"
        "    print(sheet.title, [[c.value for c in row] for row in sheet.iter_rows()])\n";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", reader, (folder / "trait_means.xlsx").string()},
                         folder / "python.txt"),
              0)
        << ReadWholeFile(folder / "python.txt");
    // The sheets follow the order of the filein list, and -1e3 is read back as -1000.
    EXPECT_EQ(ReadWholeFile(folder / "python.txt"),
              "BLUPs [['Genotype', 'Yield'], ['G<1> & \"x\"', 5.25], ['G2', -1000]]\n"
              "Summary [['Trait', 'Mean'], ['Yield', 4.5]]\n"
              "Raw Summary Stats [['Statistic'], ['N']]\n");
    fs::remove_all(folder);
}

} // namespace

// The R scripts of the node kinds, run in the order of a run by Rscript against the ZIRAD
// stand-in, which refuses what the real package would refuse (argument names, missing arguments
// and files, columns that are not in the data, option keys, design codes). Each chain runs in
// one Rscript process (R starts slowly): the import makes the data store that the later scripts
// read, and each script reads what the earlier ones wrote. The settings are those of the golden
// files of each builder; the paths are those of a scratch folder.

#include "node_script_cases.h"
#include "node_script_support.h"
#include "nodes/ammi_gge_scripts.h"
#include "nodes/field_trial_export_scripts.h"
#include "nodes/field_trial_report_scripts.h"
#include "nodes/finlay_wilkinson_scripts.h"
#include "nodes/gxe_report_scripts.h"
#include "nodes/mega_environment_scripts.h"
#include "nodes/qtl_report_scripts.h"
#include "nodes/varcomp_scripts.h"
#include "tests/outside_programs.h"

#include <cstdlib>
#include <set>
#include <utility>

namespace
{

const std::filesystem::path kBuildFolder = std::filesystem::path(MIRELTA_BIN_DIR).parent_path();
const std::filesystem::path kStandinLibrary = kBuildFolder / "rlib";
const std::filesystem::path kPellixLibrary = kBuildFolder / "rlib-pellix";

// Runs each script file in order, each in an environment of its own, and stops at the first
// that fails, naming it.
constexpr const char* kDriver = "for (f in commandArgs(trailingOnly=TRUE)) {\n"
                                "  cat('== ', basename(f), '\\n', sep='')\n"
                                "  ok <- tryCatch({ sys.source(f, envir=new.env()); TRUE },\n"
                                "                 error=function(e) { cat('Error in ', basename(f), ': ', "
                                "conditionMessage(e), '\\n', sep=''); FALSE })\n"
                                "  if (!ok) quit(status=1)\n"
                                "}\n";

class NodeScriptsUnderR : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram("/usr/bin/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(kStandinLibrary, "ZIRAD", "mirelta_zirad_rlib"));
        ASSERT_TRUE(HaveRPackage(kPellixLibrary, "pellix", "mirelta_pellix_rlib"));
        InitAnalysisOptions();
        ASSERT_FALSE(folder.Path().empty());
        std::ofstream(Path("trial.csv")) << "Geno,Env,Rep,Line,Tester,Yield,Height,Moist,Cov,Moisture\n"
                                            "G1,E1,1,L1,T1,5.1,80,12,1,20\nG2,E1,1,L2,T1,4.8,78,13,2,21\n"
                                            "G1,E1,2,L1,T1,5.3,81,12,1,19\nG2,E1,2,L2,T1,4.9,79,14,3,22\n"
                                            "G1,E2,1,L1,T1,6.0,85,11,2,18\nG2,E2,1,L2,T1,5.5,84,12,1,20\n"
                                            "G1,E2,2,L1,T1,6.2,86,11,2,19\nG2,E2,2,L2,T1,5.7,83,13,1,21\n"
                                            "G1,E3,1,L1,T1,4.2,75,15,1,23\nG2,E3,1,L2,T1,4.0,74,16,2,24\n";
    }

    // Every other test of the program starts from the default settings.
    void TearDown() override { InitAnalysisOptions(); }

    std::string Folder() const { return folder.Path().string(); }
    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }

    void Add(const std::string& name, const std::string& script) { scripts.emplace_back(name, script); }

    // Runs the scripts added so far in one Rscript process with R_LIBS naming the stand-in
    // library, and pellix's too when `withPellix`; R's output and the scripts go into the
    // failure message.
    void RunScripts(bool withPellix)
    {
        const std::string libraries =
            kStandinLibrary.string() + (withPellix ? ":" + kPellixLibrary.string() : std::string());
        setenv("R_LIBS", libraries.c_str(), 1);
        std::vector<std::string> arguments = {"/usr/bin/Rscript", "--vanilla", "-e", kDriver};
        std::string listing;
        for (const auto& [name, script] : scripts)
        {
            std::ofstream(Path(name), std::ios::binary) << script;
            arguments.push_back(Path(name));
            listing += "---- " + name + "\n" + script;
        }
        const std::string output = Path("R-output.txt");
        const int status = RunProgram(arguments, output);
        EXPECT_EQ(status, 0) << ReadWholeFile(output) << "\n" << listing;
        scripts.clear();
    }

    void ExpectFiles(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names)
            EXPECT_TRUE(std::filesystem::exists(Path(name))) << name << " was not written";
    }

    // The stand-in's record of the calls of one function, one line each.
    std::vector<std::string> LoggedCalls(const std::string& function) const
    {
        std::vector<std::string> calls;
        std::istringstream log(ReadWholeFile(Path("ZIRAD_calls.log")));
        for (std::string line; std::getline(log, line);)
            if (line.starts_with(function + "("))
                calls.push_back(line);
        return calls;
    }

    // Opens each workbook with openpyxl, as a person's spreadsheet program would open it.
    void ExpectWorkbooksOpen(const std::vector<std::string>& names) const
    {
        ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
        std::vector<std::string> arguments = {"/usr/bin/python3", "-c",
                                              "import sys, openpyxl\n"
                                              "for name in sys.argv[1:]:\n"
                                              "    assert openpyxl.load_workbook(name).sheetnames, name\n"};
        for (const std::string& name : names)
            arguments.push_back(Path(name));
        const std::string output = Path("python-output.txt");
        EXPECT_EQ(RunProgram(arguments, output), 0) << ReadWholeFile(output);
    }

    std::vector<CColumnSpec> SingleEnvironmentColumns(bool tester) const
    {
        std::vector<CColumnSpec> columns = {CColumnSpec("Geno!", 1, true), CColumnSpec("Env!", 1, true),
                                            CColumnSpec("Rep!", 1, true)};
        if (tester)
        {
            columns.emplace_back("Line!", 1, true);
            columns.emplace_back("Tester!", 1, true);
        }
        for (const char* numeric : {"Yield", "Cov", "Moisture"})
            columns.emplace_back(numeric, 0, true);
        return columns;
    }

    ScratchFolder folder;
    std::vector<std::pair<std::string, std::string>> scripts;
};

// Import, quality control, analysis (without pellix), report of one trait, export and the
// export for QTL analysis of one environment.
TEST_F(NodeScriptsUnderR, SingleEnvironmentRun)
{
    const std::string store = Path("store.RData");
    const CGenotypes genotypes("Geno", "", "", "");
    Add("import.r",
        BuildSheetImportScriptR(CImportNode(Path("trial.csv"), "", SingleEnvironmentColumns(false)), store,
                                Folder(), genotypes, FormatRNameList({"Cov"}),
                                {"Rep", "", "", "", "", "", "", ""}, "Env", "E1", Path("project.txt")));

    FindAnalysisSettings<QualityControlTraitOptions>(0)->Boxplot = 1;
    const CQualityControlTraitNode quality(1, "Geno", "Env", false, CMegaEnvironments());
    Add("quality.r", BuildPhenotypeSummaryScriptR(quality, "Yield", 1, store, Folder(), "E1", "2,3"));

    Add("analysis.r",
        BuildAnalysisScriptR(CPhenotypicFieldTrialAnalysisNode(), "Yield", FormatRNameList({"Cov"}),
                             genotypes, 1, store, Folder(), CDesign::eRandomizedBlock, "E1"));

    FieldTrialReportOptions& report = *FindAnalysisSettings<FieldTrialReportOptions>(8);
    report.BLUPs = 1;
    report.SeBLUPs = 1;
    report.SeBLUEs = 1;
    Add("report.r",
        BuildReportScriptR(CFieldTrialReportNode({"Yield"}, 1, Path("E1.xlsx")), 1, Folder(), false));

    const CExportFieldTrialResultsNode exportNode(Path("E1.csv"), CGenotypes(), "E1", "",
                                                  "Summary_traits.csv", "", "", "", 5.0);
    Add("export.r", BuildExportFieldTrialScriptR(exportNode, "Yield", 1, store, Folder()));

    const CExportForQTLAnalysisNode qtlNode(Path("qtl_export.csv"), CGenotypes("Geno", "Entry", "", ""),
                                            "E1");
    Add("export_qtl.r", BuildExportForQtlRScript(qtlNode, "Yield", 1, Folder()));

    RunScripts(false);
    EXPECT_EQ(ReadWholeFile(Path("tenvnames.csv")), "\"E1\"\n\"E2\"\n\"E3\"\n");
    ExpectFiles({"store.RData", "project.txt", "Yield_boxplot1.png", "ST_model_results1.RData",
                 "ResidualPlot1.png", "FieldTrial_Report.html", "E1.csv", "summary.csv", "qtl_export.csv"});
    const std::vector<std::string> model = LoggedCalls("ST.run.model");
    ASSERT_EQ(model.size(), 1u);
    EXPECT_TRUE(ContainsText(model[0], "engine=\"lme4\"")) << model[0];
    EXPECT_FALSE(ContainsText(model[0], "maxiter=")) << model[0];
}

// Without the analysis package the scripts of a single-environment run stop at its loading, with
// R's own message naming the package, before anything of theirs runs: no script gets as far as
// "could not find function" of a package function.
TEST_F(NodeScriptsUnderR, WithoutThePackageEachScriptStopsNamingIt)
{
    const std::string store = Path("store.RData");
    const CGenotypes genotypes("Geno", "", "", "");
    const CImportNode import(Path("trial.csv"), "", SingleEnvironmentColumns(false));
    const CQualityControlTraitNode quality(1, "Geno", "Env", false, CMegaEnvironments());
    const CExportFieldTrialResultsNode exportNode(Path("E1.csv"), CGenotypes(), "E1", "",
                                                  "Summary_traits.csv", "", "", "", 5.0);
    const CExportForQTLAnalysisNode qtlNode(Path("qtl_export.csv"), CGenotypes("Geno", "Entry", "", ""),
                                            "E1");
    const std::pair<const char*, std::string> cases[] = {
        {"import",
         BuildSheetImportScriptR(import, store, Folder(), genotypes, FormatRNameList({"Cov"}),
                                 {"Rep", "", "", "", "", "", "", ""}, "Env", "E1", Path("project.txt"))},
        {"unit import",
         BuildUnitSheetImportScriptR(import, store, Folder(), genotypes, "NULL",
                                     {"Rep", "", "", "", "", "", "", ""}, Path("project.txt"))},
        {"quality control", BuildPhenotypeSummaryScriptR(quality, "Yield", 1, store, Folder(), "E1", "")},
        {"analysis", BuildAnalysisScriptR(CPhenotypicFieldTrialAnalysisNode(), "Yield", "NULL", genotypes, 1,
                                          store, Folder(), CDesign::eRandomizedBlock, "E1")},
        {"report",
         BuildReportScriptR(CFieldTrialReportNode({"Yield"}, 1, Path("E1.xlsx")), 1, Folder(), false)},
        {"export", BuildExportFieldTrialScriptR(exportNode, "Yield", 1, store, Folder())},
        {"export for QTL analysis", BuildExportForQtlRScript(qtlNode, "Yield", 1, Folder())},
    };
    const ScratchFolder emptyLibrary;
    setenv("R_LIBS", emptyLibrary.Path().c_str(), 1);
    for (const auto& [name, script] : cases)
    {
        std::ofstream(Path("script.r"), std::ios::binary) << script;
        const std::string output = Path("R-output.txt");
        EXPECT_NE(RunProgram({"/usr/bin/Rscript", "--vanilla", Path("script.r")}, output), 0) << name;
        const std::string text = ReadWholeFile(output);
        EXPECT_TRUE(ContainsText(text, "there is no package called")) << name << ":\n" << text;
        EXPECT_TRUE(ContainsText(text, "ZIRAD")) << name << ":\n" << text;
        EXPECT_FALSE(ContainsText(text, "could not find function")) << name << ":\n" << text;
    }
}

// A data file and a results folder whose names hold quotes, a backslash, a placeholder, a
// directive and command separators, and an environment label written to break out of its
// string: the import, quality control and analysis run under R, write only into the results
// folder, and nothing that a name holds is run.
TEST_F(NodeScriptsUnderR, HostileNamesRunAndWriteOnlyIntoTheResultsFolder)
{
    namespace fs = std::filesystem;
    const std::string dataFile = Path("trial'); file.create('injected'); ('.csv");
    const std::string label = "E1\"); file.create(\"injected\"); (\"";
    // The data name that environment: the trial's first environment renamed, quoted as CSV.
    std::string data = ReadWholeFile(Path("trial.csv"));
    const std::string quoted = "\"E1\"\"); file.create(\"\"injected\"\"); (\"\"\"";
    for (std::size_t at = data.find(",E1,"); at != std::string::npos; at = data.find(",E1,", at))
    {
        data.replace(at + 1, 2, quoted);
        at += quoted.size();
    }
    std::ofstream(dataFile, std::ios::binary) << data;
    const std::string results = Path("res 'a' \"b\" \\ <Other> #define X ;%CD%");
    ASSERT_TRUE(fs::create_directory(results));
    const std::string store = results + "/store.RData";
    const CGenotypes genotypes("Geno", "", "", "");
    Add("import.r",
        BuildSheetImportScriptR(CImportNode(dataFile, "", SingleEnvironmentColumns(false)), store, results,
                                genotypes, FormatRNameList({"Cov"}), {"Rep", "", "", "", "", "", "", ""},
                                "Env", label, results + "/project.txt"));
    FindAnalysisSettings<QualityControlTraitOptions>(0)->Boxplot = 1;
    const CQualityControlTraitNode quality(1, "Geno", "Env", false, CMegaEnvironments());
    Add("quality.r", BuildPhenotypeSummaryScriptR(quality, "Yield", 1, store, results, label, ""));
    Add("analysis.r",
        BuildAnalysisScriptR(CPhenotypicFieldTrialAnalysisNode(), "Yield", FormatRNameList({"Cov"}),
                             genotypes, 1, store, results, CDesign::eRandomizedBlock, label));
    RunScripts(false);

    EXPECT_TRUE(fs::exists(store));
    EXPECT_TRUE(fs::exists(results + "/ResidualPlot1.png"));
    const std::set<std::string> ours = {"trial.csv",
                                        fs::path(dataFile).filename().string(),
                                        fs::path(results).filename().string(),
                                        "import.r",
                                        "quality.r",
                                        "analysis.r",
                                        "R-output.txt"};
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(ours.count(entry.path().filename().string()), 1u)
            << "written outside the results folder: " << entry.path();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().filename(), "injected") << entry.path();
    EXPECT_FALSE(fs::exists("injected"));
}

// The analysis when ST.init finds pellix: the iteration limit and the spatial option go to the
// model, and a tester factor asks for the line-by-tester analysis.
TEST_F(NodeScriptsUnderR, FieldTrialAnalysisWithPellix)
{
    const std::string store = Path("store.RData");
    const CGenotypes tester("Geno", "", "Line", "Tester");
    Add("import.r",
        BuildSheetImportScriptR(CImportNode(Path("trial.csv"), "", SingleEnvironmentColumns(true)), store,
                                Folder(), tester, FormatRNameList({"Cov", "Moisture"}),
                                {"Rep", "", "", "", "", "", "", ""}, "Env", "E1", Path("project.txt")));
    Add("analysis.r", BuildAnalysisScriptR(CPhenotypicFieldTrialAnalysisNode(), "Yield",
                                           FormatRNameList({"Cov", "Moisture"}), tester, 3, store, Folder(),
                                           CDesign::eRandomizedBlock, "E1"));
    RunScripts(true);
    ExpectFiles({"ST_model_results3.RData", "ResidualPlot3.png"});
    const std::vector<std::string> model = LoggedCalls("ST.run.model");
    ASSERT_EQ(model.size(), 1u);
    EXPECT_TRUE(ContainsText(model[0], "engine=\"pellix\", fname=\"ST_model_results3.RData\", "
                                       "p1name=\"ResidualPlot3.png\", maxiter=50, tryspatial=\"always\", "
                                       "linextester=TRUE)"))
        << model[0];
}

// Import, mega-environments, quality control, AMMI of every trait, GGE biplot,
// Finlay-Wilkinson, stability, variance-covariance models (with pellix, so that they run) and
// the report at the last trait.
TEST_F(NodeScriptsUnderR, GxERun)
{
    const std::vector<std::string> traits = {"Yield", "Height", "Moist"};
    const std::string store = Path("gxe.RData");
    const std::vector<CColumnSpec> columns = {CColumnSpec("Geno!", 1, true), CColumnSpec("Env!", 1, true),
                                              CColumnSpec("Yield", 0, true), CColumnSpec("Height", 0, true),
                                              CColumnSpec("Moist", 0, true)};
    Add("import.r", BuildGxEImportScriptR(CImportNode(Path("trial.csv"), "", columns), store, Folder(),
                                          "Geno", "Env", ""));

    CEnvironments environments("", "Env");
    for (const char* name : {"E1", "E2", "E3"})
        environments.Add(CEnvironment(name, "", true));
    CMegaEnvironments generated;
    generated.AddGenerate(true);
    generated.SetTrait("Yield");
    Add("mega.r",
        BuildSetMegaEnvironmentScriptR(CMegaEnvironmentNode("Geno", environments, traits, generated), "Yield",
                                       1, Folder(), store));

    FindAnalysisSettings<QualityControlTraitOptions>(0)->Histogram = 1;
    const CQualityControlTraitNode quality(3, "Geno", "Env", true, generated);
    Add("quality.r", BuildGxEPhenotypeSummaryScriptR(quality, "Yield", 1, store, Folder()));

    CMegaEnvironments none;
    none.Add(CMegaEnvironment("M1", false));
    FindAnalysisSettings<AMMIOptions>(5)->StabilityValues = 1;
    for (int index = 1; index <= 3; ++index)
        Add("ammi" + std::to_string(index) + ".r",
            BuildAmmiScriptR(CAMMINode("Geno", "Env", none), traits[index - 1], index, Folder(), store));

    BiplotOptions& biplot = *FindAnalysisSettings<BiplotOptions>(6);
    biplot.ConvexHull = 1;
    biplot.Normalize = 1;
    biplot.Scaling = eScalingGenotype;
    Add("gge.r", BuildGgeBiplotScriptR(CBiplotNode("Geno", "Env", none), "Yield", 12, Folder(), store));

    FinlayWilkinsonOptions& fw = *FindAnalysisSettings<FinlayWilkinsonOptions>(4);
    fw.FittedLines = 1;
    fw.TrellisFittedLines = 1;
    fw.Estimates = 0;
    fw.NumberBest = 5;
    Add("fw.r",
        BuildFinlayWilkinsonScriptR(CFinlayWilkinsonNode("Geno", "Env", none), "Yield", 3, Folder(), store));

    StabilityCoeffOptions& stability = *FindAnalysisSettings<StabilityCoeffOptions>(3);
    stability.BestIsMaximum = 0;
    stability.NumberBest = 12;
    Add("stability.r", BuildStabilityScriptR(CStabilityCoeffNode("Geno", "Env", none), "Yield", 2, Folder(),
                                             store, false, false, true, true));

    CMegaEnvironments active;
    active.Add(CMegaEnvironment("M1", true));
    Add("varcov.r",
        BuildVarCovarScriptR(CVarCovarModellingNode(true, "Geno", "Env", active), "Moist", Folder(), store));

    GxEReportOptions& report = *FindAnalysisSettings<GxEReportOptions>(7);
    report.AmmiOptions = FindAnalysisSettings<AMMIOptions>(5);
    report.BiplotOptions = FindAnalysisSettings<BiplotOptions>(6);
    report.SortTrait.Set("Height");
    Add("report.r", BuildGxEReportScriptR(CGxEReportNode(traits, "Geno", "Env"), "Moist", 3, Folder(), store,
                                          "Trial 7", ""));

    RunScripts(true);
    ExpectFiles({"gxe.RData", "GE_grouping.txt", "Yield_histogram1.png", "GE_ammi_Yield.txt",
                 "GE_ammi_Moist.txt", "Height_ammi2_biplot2.png", "Yield_GGEbiplot12.png", "GE_FW_Yield.txt",
                 "Yield_sensitivities3.png", "Yield_fittedLines3.png", "Yield_fwtrellis3.png",
                 "Yield_stability_means2.png", "GxE_Means.xlsx", "GxE_AMMI.xlsx", "GxE_BLUPs.xlsx",
                 "GxE_report.html"});
    // The report script reads the fitted values of the AMMI runs and then removes them.
    EXPECT_FALSE(std::filesystem::exists(Path("AmmiFittedValues.csv")));
    EXPECT_EQ(LoggedCalls("GE.VarComp").size(), 1u);
    const std::vector<std::string> table = LoggedCalls("GE.GxETable");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(ContainsText(table[0], "maxiter=200")) << table[0];
    ExpectWorkbooksOpen({"GxE_Means.xlsx", "GxE_AMMI.xlsx", "GxE_BLUPs.xlsx"});
}

} // namespace

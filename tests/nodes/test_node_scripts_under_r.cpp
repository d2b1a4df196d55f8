// The R scripts of one single-environment run and one GxE run, run in order by Rscript against
// the ZIRAD stand-in (which refuses argument names the real package does not have): the import
// makes the data store that the quality control and the analysis read.

#include "node_script_cases.h"
#include "node_script_support.h"

#include <cstdlib>

namespace
{

const std::filesystem::path kStandinLibrary = std::filesystem::path(MIRELTA_BIN_DIR).parent_path() / "rlib";

class NodeScriptsUnderR : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kStandinLibrary / "ZIRAD" / "DESCRIPTION"))
            GTEST_SKIP() << "the ZIRAD stand-in is not installed in " << kStandinLibrary;
        InitAnalysisOptions();
        ASSERT_FALSE(folder.Path().empty());
        setenv("R_LIBS", kStandinLibrary.c_str(), 1);
        std::ofstream(Path("trial.csv")) << "Geno,Env,Rep,Yield,Cov\n"
                                            "G1,E1,1,5.1,1\nG2,E1,1,4.8,2\nG1,E1,2,5.3,1\nG2,E1,2,4.9,3\n"
                                            "G1,E2,1,6.0,2\nG2,E2,1,5.5,1\nG1,E2,2,6.2,2\nG2,E2,2,5.7,1\n";
    }

    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }

    // Runs one script; its R output goes into the failure message.
    void Run(const std::string& name, const std::string& script)
    {
        std::ofstream(Path(name)) << script;
        const int status = RunProgram({"/usr/bin/Rscript", "--vanilla", Path(name)}, Path(name + ".out"));
        EXPECT_EQ(status, 0) << name << "\n" << ReadWholeFile(Path(name + ".out")) << "\n" << script;
    }

    std::vector<CColumnSpec> Columns() const
    {
        return {CColumnSpec("Geno!", 1, true), CColumnSpec("Env!", 1, true), CColumnSpec("Rep!", 1, true),
                CColumnSpec("Yield", 0, true), CColumnSpec("Cov", 0, true)};
    }

    ScratchFolder folder;
};

TEST_F(NodeScriptsUnderR, SingleEnvironmentRun)
{
    const CImportNode import(Path("trial.csv"), "", Columns());
    const std::string store = Path("store.RData");
    const CGenotypes genotypes("Geno", "", "", "");
    Run("import.r", BuildSheetImportScriptR(import, store, folder.Path().string(), genotypes,
                                            FormatRNameList({"Cov"}), {"Rep", "", "", "", "", "", ""}, "Env", "E1",
                                            Path("project.txt")));
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_EQ(ReadWholeFile(Path("tenvnames.csv")), "\"E1\"\n\"E2\"\n");

    FindAnalysisSettings<QualityControlTraitOptions>(0)->Boxplot = 1;
    const CQualityControlTraitNode quality(1, "Geno", "Env", false, CMegaEnvironments());
    Run("quality.r", BuildPhenotypeSummaryScriptR(quality, "Yield", 1, store, folder.Path().string(), "E1", "2,3"));
    EXPECT_TRUE(std::filesystem::exists(Path("Yield_boxplot1.png")));

    const CPhenotypicFieldTrialAnalysisNode analysis;
    Run("analysis.r", BuildAnalysisScriptR(analysis, "Yield", FormatRNameList({"Cov"}), genotypes, 1, store,
                                           folder.Path().string(), CDesign::eRandomizedBlock, "E1"));
    EXPECT_TRUE(std::filesystem::exists(Path("ST_model_results1.RData")));
}

TEST_F(NodeScriptsUnderR, GxERun)
{
    const CImportNode import(Path("trial.csv"), "", Columns());
    const std::string store = Path("gxe.RData");
    Run("import.r", BuildGxEImportScriptR(import, store, folder.Path().string(), "Geno", "Env", ""));
    EXPECT_TRUE(std::filesystem::exists(store));

    QualityControlTraitOptions& settings = *FindAnalysisSettings<QualityControlTraitOptions>(0);
    settings.Histogram = 1;
    const CQualityControlTraitNode quality(2, "Geno", "Env", true, CMegaEnvironments());
    Run("quality.r", BuildGxEPhenotypeSummaryScriptR(quality, "Yield", 1, store, folder.Path().string()));
    EXPECT_TRUE(std::filesystem::exists(Path("Yield_histogram1.png")));
}

} // namespace

// The project's structures in the engine's data store and the GxE summary statistics import, with
// an endpoint under the engine server's names recording what the program sends at once: which
// names each kind of project stores, that a reopened project retrieves the same ones, and what is
// sent (or not) for the summary statistics file.

#include "core/genotypes.h"
#include "engine/script_dispatch.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/gxe_mean_tables_procedures.h"
#include "nodes/gxe_selection_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/data_store.h"
#include "runs/module_steps.h"
#include "tests/engine/engine_test_support.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The names of the first statement of the script that begins with `statement`, split at ",".
Strings IdentifierList(const std::string& script, const std::string& statement)
{
    // Long statements are sent wrapped over several lines, so they are joined first; otherwise a
    // list of names could be cut off at the first line end.
    const std::string text = engine_test::JoinContinuations(script);
    // The leading line break ties the match to the start of a line. Callers therefore put a line
    // break before a script that may begin with the statement, and the indented STORE of
    // BlueSummary is passed over.
    const std::size_t at = text.find("\n" + statement);
    // The marker is no valid name, so a missing statement fails the comparison and is readable in
    // the failure text.
    if (at == std::string::npos)
        return {"<no " + statement + ">"};
    // 11 is the length of "IDENTIFIER=", so `list` points at the first name.
    const std::size_t list = text.find("IDENTIFIER=", at) + 11;
    const std::string names = text.substr(list, text.find('\n', list) - list);
    Strings split;
    // For "Geno,Env", with 8 characters, the first comma is at 4, then the search fails and is
    // limited to 8, and `from` becomes 9, which ends the loop. Because the bound is inclusive, an
    // empty name after a trailing comma is kept and would show up in a comparison.
    for (std::size_t from = 0; from <= names.size();)
    {
        const std::size_t comma = std::min(names.find(',', from), names.size());
        split.push_back(names.substr(from, comma - from));
        from = comma + 1;
    }
    return split;
}

// The fake server takes the place of the engine and records the scripts sent to it. The tests
// build a project with one of the two helpers, call a store or import function, and compare what
// Sent returns.
class DataStoreTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_server.listening); }

    std::string Scratch(const std::string& name) const { return m_environment.scratch() / name; }
    std::string StoreFile() const { return Scratch("Datastore.qsv"); }

    // Builds a fresh current project and hands it back through the reference. Its traits cover the
    // cases that matter for storing: Yield is chosen, one trait has no name and must be left out,
    // and Height is not chosen but is stored all the same.
    CGxEPipeline& GxE(CProject*& project)
    {
        project = CreateCurrentProject(CProject::eGxE);
        CGxEPipeline& gxe = *project->GetGxEPipeline();
        gxe.genotypes = CGenotypes("Geno", "", "", "");
        gxe.environments.SetEnvironmentFactor("Env");
        gxe.traits.Append("Yield", true);
        gxe.traits.Append("", true);
        gxe.traits.Append("Height", false);
        // Adds the "@Generate" entry, which stands for no column and so must not turn up among the
        // stored names.
        gxe.megaEnvironments.AddGenerate(false);
        return gxe;
    }

    CSEAPipeline& SingleEnvironment(CProject*& project)
    {
        project = CreateCurrentProject(CProject::eSEA);
        project->SetDataStoreFile(StoreFile());
        CSEAPipeline& sea = *project->GetSEAPipeline();
        // Genotype and entry are the same column here, so even the plainest case shows that a
        // column in two roles is stored once.
        sea.genotypes = CGenotypes("Geno", "Geno", "", "");
        sea.traits.Append("Yield", true);
        sea.traits.Append("", true);
        sea.traits.Append("Height", false);
        return sea;
    }

    // Taking the scripts empties the record, so each call returns only what was sent since the one
    // before, and the counts of 1 in the tests depend on that.
    std::vector<std::string> Sent() { return m_server.TakeScripts(); }

    engine_test::EngineLinkEnvironment m_environment;
    engine_test::FakeEngineServer m_server;
};

// The names are compared three times for each case: as computed, as sent in the STORE statement
// and as sent in the RETRIEVE statement. If the two sides disagreed, a reopened project would ask
// for structures that were not stored, or miss some that were.
TEST_F(DataStoreTest, AGxEProjectStoresAndRetrievesTheSameNamesAndTheSummaryWhenItHasValues)
{
    struct Case
    {
        const char* label;
        std::function<void(CGxEPipeline&)> change;
        Strings names;
    };
    // The expected order is genotype, environment, traits, then mega-environments. South is listed
    // although it is added with false, and factors with empty names simply drop out.
    const std::vector<Case> cases = {
        {"only \"@Generate\"", nullptr, {"Geno", "Env", "Yield", "Height"}},
        {"mega-environments of their own",
         [](CGxEPipeline& gxe)
         {
             gxe.megaEnvironments.Add(CMegaEnvironment("North", true));
             gxe.megaEnvironments.Add(CMegaEnvironment("South", false));
         },
         {"Geno", "Env", "Yield", "Height", "North", "South"}},
        {"no factors",
         [](CGxEPipeline& gxe) { gxe.genotypes.SetName(""), gxe.environments.SetEnvironmentFactor(""); },
         {"Yield", "Height"}},
    };
    for (const Case& c : cases)
    {
        CProject* project = nullptr;
        CGxEPipeline& gxe = GxE(project);
        // The first case has no change, and calling an empty function object would throw.
        if (c.change)
            c.change(gxe);
        EXPECT_EQ(GxEDataStoreNames(gxe), c.names) << c.label;

        StoreGxEData(StoreFile(), project);
        const Strings stored = Sent();
        // The columns and the conditional store of BlueSummary must travel in one script.
        ASSERT_EQ(stored.size(), 1u) << c.label;
        EXPECT_EQ(IdentifierList("\n" + stored[0], "STORE"), c.names) << c.label << "\n" << stored[0];
        // "BlueSummary" follows only when it has values.
        EXPECT_NE(stored[0].find("IF NVALUES(BlueSummary).NE.C('*')\n"
                                 "  STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=BlueSummary\n"),
                  std::string::npos)
            << stored[0];

        EXPECT_TRUE(RetrieveBlueSummary(StoreFile(), project)) << c.label;
        const Strings retrieved = Sent();
        ASSERT_EQ(retrieved.size(), 1u) << c.label;
        EXPECT_EQ(IdentifierList("\n" + retrieved[0], "RETRIEVE"), c.names) << c.label << "\n"
                                                                            << retrieved[0];
        // The retrieval of the summary is part of the same script as that of the columns.
        EXPECT_NE(retrieved[0].find("SUBTEXT='BlueSummary'"), std::string::npos) << retrieved[0];
    }
}

TEST_F(DataStoreTest, ASingleEnvironmentProjectStoresEachUsedColumnOnceAsItsRunsRetrieveThem)
{
    struct Case
    {
        const char* label;
        std::function<void(CSEAPipeline&)> change;
        Strings names;
    };
    // The second case has Height as trait and as covariate, and the third has Parent as line and
    // as tester. Each appears once, at the place of its first role.
    const std::vector<Case> cases = {
        {"no design factors", nullptr, {"Geno", "Yield", "Height"}},
        {"entry, tester, line, trial and a covariate",
         [](CSEAPipeline& sea)
         {
             sea.genotypes = CGenotypes("Geno", "Entry", "Line", "Tester");
             sea.design = CDesign(CDesign::eRandomizedBlock, "Rep", "", "", "", "", "", "Plot");
             sea.environments.SetEnvironmentFactor("Env");
             sea.environments.SetTrialFactor("Trial");
             sea.covariates.Add(CCovariate("Stand", true));
             sea.covariates.Add(CCovariate("Height", true));
         },
         {"Geno", "Rep", "Plot", "Entry", "Tester", "Line", "Env", "Trial", "Yield", "Height", "Stand"}},
        {"one column in two roles",
         [](CSEAPipeline& sea)
         {
             sea.genotypes = CGenotypes("Geno", "Geno", "Parent", "Parent");
             sea.design.SetPlotNo("Plot");
         },
         {"Geno", "Plot", "Parent", "Yield", "Height"}},
    };
    for (const Case& c : cases)
    {
        CProject* project = nullptr;
        CSEAPipeline& sea = SingleEnvironment(project);
        if (c.change)
            c.change(sea);
        EXPECT_EQ(SEADataStoreNames(sea), c.names) << c.label;

        StoreSEAData(StoreFile(), project);
        const Strings stored = Sent();
        ASSERT_EQ(stored.size(), 1u) << c.label;
        // The whole script is compared, not just its names. A single-environment project passes an
        // empty last argument, so there is no extra part for summary statistics.
        EXPECT_EQ(stored[0], WrapLongLines(BuildStoreScript(StoreFile(), c.names, ""), kWrapMinimumLength))
            << c.label;

        // A run of the reopened project retrieves the columns from the data store before anything
        // else: the same columns (a column in two roles is named there for each), the plot
        // numbers being set.
        if (sea.design.GetPlotNo().empty())
            continue;
        // The preparation leaves its script pending, so the test reads it from there instead of
        // from the server.
        ASSERT_TRUE(PrepareEnvironmentData(project, CEnvironment("North", "", true))) << c.label;
        Strings retrieved;
        // A column may be named once for each role, so repeats are dropped while the order of
        // first appearance is kept. Names such as Geno, Plot, Geno become Geno, Plot, which can be
        // compared with the stored list directly.
        for (const std::string& name : IdentifierList("\n" + GetPendingScript(), "RETRIEVE"))
            if (std::find(retrieved.begin(), retrieved.end(), name) == retrieved.end())
                retrieved.push_back(name);
        EXPECT_EQ(retrieved, c.names) << c.label;
        // Empties the pending script and then the server's record; otherwise the next case would
        // find the retrieval of this one among its own scripts.
        FlushPendingScript();
        Sent();
    }
}

// Each call lacks exactly what it needs: a project, names, the right kind of pipeline or a file
// name. One check at the end covers them all, since a single stray script would be left in the
// record.
TEST_F(DataStoreTest, MissingInputsSendNothing)
{
    StoreSEAData(StoreFile(), nullptr);
    StoreGxEData(StoreFile(), nullptr);
    EXPECT_FALSE(RetrieveBlueSummary(StoreFile(), nullptr));

    // A GxE project without names has nothing to store or retrieve, and no single-environment
    // pipeline.
    CProject* gxe = CreateCurrentProject(CProject::eGxE);
    StoreGxEData(StoreFile(), gxe);
    // With no names there is nothing to fetch, which counts as success, whereas a missing project
    // or one of the wrong kind returns false.
    EXPECT_TRUE(RetrieveBlueSummary(StoreFile(), gxe));
    StoreSEAData(StoreFile(), gxe);
    // Points `gxe` at a new project that does have names, so only the empty file name can hold
    // back the next store.
    GxE(gxe);
    StoreGxEData("", gxe);

    CProject* sea = nullptr;
    SingleEnvironment(sea);
    StoreSEAData("", sea);
    StoreGxEData(StoreFile(), sea);
    EXPECT_FALSE(RetrieveBlueSummary(StoreFile(), sea));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DataStoreTest, TheSummaryStatisticsFileIsImportedAtOnceOnlyWhenItExists)
{
    const fs::path folder = fs::path(Scratch("O'Hara"));
    fs::create_directories(folder);
    const std::string summary = (folder / "summary.csv").string();
    engine_test::WriteFile(summary, "Env,Trait,Mean\nNorth,Yield,5.1\n");

    // The data import that the session queued before goes with it.
    CProject* project = nullptr;
    CGxEPipeline& gxe = GxE(project);
    project->SetDataFile(Scratch("trial.csv"));
    project->SetSummaryStatsFile(summary);
    // Stands for the data import that a session leaves waiting; it must reach the server ahead of
    // the summary import and in the same script.
    DispatchScript("\"queued before\"\n", true, kNoNodeType);
    ASSERT_TRUE(ImportGxESummaryStatistics(project));
    EXPECT_TRUE(gxe.IsSummaryImported());
    // The expected text is the procedure's definition followed by its call, with the quote of the
    // folder name doubled.
    const std::string import = GxEImportSummaryStatisticsProcedure() + "GXEIMPORTSUMMARYSTATISTICS '" +
                               Scratch("O''Hara") + "/summary.csv'; SUMMARYSTATISTICS=BlueSummary\n";
    const Strings sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string wrapped = WrapLongLines(import, kWrapMinimumLength);
    // Each part is wrapped on its own and then joined, so wrapping the combined text in one go is
    // not what is expected here.
    EXPECT_EQ(sent[0], WrapLongLines("\"queued before\"\n", kWrapMinimumLength) + wrapped);
    EXPECT_TRUE(GetPendingScript().empty());
    EXPECT_NE(m_environment.shell().inputEcho.find(wrapped), std::string::npos)
        << m_environment.shell().inputEcho;

    // Nothing is sent or marked without the file, the data file or a GxE project.
    const std::vector<std::pair<const char*, std::function<void(CProject&)>>> refusals = {
        {"missing summary file", [&](CProject& p) { p.SetSummaryStatsFile((folder / "none.csv").string()); }},
        {"no summary file", [](CProject& p) { p.SetSummaryStatsFile(""); }},
        {"no data file", [](CProject& p) { p.SetDataFile(""); }},
    };
    for (const auto& [label, change] : refusals)
    {
        CProject* other = nullptr;
        CGxEPipeline& pipeline = GxE(other);
        other->SetDataFile(Scratch("trial.csv"));
        other->SetSummaryStatsFile(summary);
        change(*other);
        EXPECT_FALSE(ImportGxESummaryStatistics(other)) << label;
        EXPECT_FALSE(pipeline.IsSummaryImported()) << label;
    }
    // Both files are set and valid, which leaves the kind of project as the only reason to refuse.
    CProject* sea = nullptr;
    SingleEnvironment(sea);
    sea->SetDataFile(Scratch("trial.csv"));
    sea->SetSummaryStatsFile(summary);
    EXPECT_FALSE(ImportGxESummaryStatistics(sea));
    EXPECT_FALSE(ImportGxESummaryStatistics(nullptr));
    EXPECT_TRUE(Sent().empty());
    // A refused import must not leave anything queued either, since the next flush would send it.
    EXPECT_TRUE(GetPendingScript().empty());
}

} // namespace

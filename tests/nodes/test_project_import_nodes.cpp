// The import nodes of a project's data file and the factor test of single-environment columns.
// One configuration holds the cases that tell the imports apart: an inactive trait, an entry
// factor equal to the genotype factor, tester and line, a covariate that is also a trait, and
// environment and trial factors; variations of it drop or change one name.

#include "nodes/data_import_scripts.h"
#include "nodes/project_import_nodes.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The C++ literal holds one quote and one backslash. The nodes are expected to report the path as
// kImportedPath: the backslash becomes a forward slash and the quote stays single, so one data
// file tests both rules.
const char* const kDataFile = "/d/O'Hara\\trial.csv";
const char* const kImportedPath = "/d/O'Hara/trial.csv";

// Height is deliberately both an inactive trait and a covariate, and the entry factor repeats the
// genotype name. The expected column lists below depend on both overlaps. Line is passed before
// Tester here, yet the imports are expected to list Tester first, so the column order is not the
// argument order.
CSEAPipeline Configuration()
{
    CSEAPipeline pipeline;
    pipeline.design = CDesign(CDesign::eRandomizedBlock, "Rep", "", "", "", "", "", "");
    pipeline.genotypes = CGenotypes("Geno", "Geno", "Line", "Tester");
    pipeline.traits.Append("Yield", true);
    pipeline.traits.Append("Height", false);
    pipeline.covariates.Add(CCovariate("Stand", true));
    pipeline.covariates.Add(CCovariate("Height", true));
    pipeline.environments.SetEnvironmentFactor("Env");
    pipeline.environments.SetTrialFactor("Trial");
    return pipeline;
}

// Each call starts from a new Configuration() and returns it by value, so a change made for one
// case cannot leak into another.
CSEAPipeline Changed(const std::function<void(CSEAPipeline&)>& change)
{
    CSEAPipeline pipeline = Configuration();
    change(pipeline);
    return pipeline;
}

// Columns as "name" for a variate and "name!" for a factor, all selected.
std::vector<std::string> Texts(const CImportNode& node)
{
    // Order and duplicates are kept, because the tests compare whole lists: Height listed twice by
    // a node must appear twice here.
    std::vector<std::string> texts;
    for (const CColumnSpec& column : node.GetColumns())
    {
        // A non-fatal EXPECT is needed in this helper: the ASSERT macros return without a value
        // and do not compile in a function that returns one.
        EXPECT_TRUE(column.IsSelected()) << column.GetName();
        texts.push_back(column.ToString());
    }
    return texts;
}

// One expected import. The node is made through a function so that it is built in the checking
// loop, next to its label. The last three strings are the factor names the node must report, where
// an empty string means that it reports none; they are checked apart from the columns, since a
// name can be reported without a column and the other way round.
struct ImportCase
{
    const char* label;
    std::function<CImportNode()> make;
    std::vector<std::string> columns;
    std::int32_t dataType;
    std::string environment;
    std::string trial;
    std::string entry;
};

TEST(ProjectImportNodes, ColumnsAndFactorNamesOfEachImport)
{
    const std::vector<ImportCase> cases = {
        {"engine",
         [] { return MakePhenotypicImportNode(Configuration(), kDataFile); },
         {"Rep!", "Geno!", "Yield", "Height", "Tester!", "Line!", "Stand", "Env", "Trial"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "Trial",
         ""},
        {"engine, entry factor of its own",
         []
         {
             // With an entry name that differs from the genotype, Entry joins as a variate after
             // the traits and is reported as the entry factor. In the case before, entry and
             // genotype are both Geno, so there is no second column and the reported name is
             // empty. Height also appears only once there, although it is trait and covariate.
             return MakePhenotypicImportNode(Changed([](CSEAPipeline& p) { p.genotypes.SetEntry("Entry"); }),
                                             kDataFile);
         },
         {"Rep!", "Geno!", "Yield", "Height", "Entry", "Tester!", "Line!", "Stand", "Env", "Trial"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "Trial",
         "Entry"},
        {"engine, no trial factor",
         []
         {
             // Clearing the trial factor takes away the Trial column and the reported trial name,
             // while Env stays in both places.
             return MakePhenotypicImportNode(
                 Changed([](CSEAPipeline& p) { p.environments.SetTrialFactor(""); }), kDataFile);
         },
         {"Rep!", "Geno!", "Yield", "Height", "Tester!", "Line!", "Stand", "Env"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "",
         ""},
        {"engine, no environment factor",
         []
         {
             // The trial factor is still configured here, but without an environment factor its
             // column and its name are both expected to go. The entry factor splits: the Entry
             // column stays among the variates, while the reported entry name becomes empty.
             return MakePhenotypicImportNode(Changed(
                                                 [](CSEAPipeline& p)
                                                 {
                                                     p.environments.SetEnvironmentFactor("");
                                                     p.genotypes.SetEntry("Entry");
                                                 }),
                                             kDataFile);
         },
         {"Rep!", "Geno!", "Yield", "Height", "Entry", "Tester!", "Line!", "Stand"},
         CImportNode::eColumnsWithUnits,
         "",
         "",
         ""},
        {"R",
         [] { return MakeFieldTrialImportNode(Configuration(), kDataFile); },
         {"Rep!", "Geno!", "Stand", "Height", "Yield", "Height", "Tester!", "Line!"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "Trial",
         "Geno"},
        {"R, no entry factor",
         [] {
             // The R import differs from the engine's in three ways: covariates come before
             // traits, Height is listed for both roles, and Env and Trial are reported as names
             // without being columns. Its entry name is Geno even when that equals the genotype;
             // clearing the entry empties the name and leaves the columns alone.
             return MakeFieldTrialImportNode(Changed([](CSEAPipeline& p) { p.genotypes.SetEntry(""); }),
                                             kDataFile);
         },
         {"Rep!", "Geno!", "Stand", "Height", "Yield", "Height", "Tester!", "Line!"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "Trial",
         ""},
        {"R, no entry or environment factor",
         []
         {
             // As in the engine import, removing the environment factor also empties the reported
             // trial name, although Trial is still set. The columns do not change, since they
             // never held either factor.
             return MakeFieldTrialImportNode(Changed(
                                                 [](CSEAPipeline& p)
                                                 {
                                                     p.genotypes.SetEntry("");
                                                     p.environments.SetEnvironmentFactor("");
                                                 }),
                                             kDataFile);
         },
         {"Rep!", "Geno!", "Stand", "Height", "Yield", "Height", "Tester!", "Line!"},
         CImportNode::eColumnsWithUnits,
         "",
         "",
         ""},
        {"R, no covariates or line-by-tester factors",
         []
         {
             return MakeFieldTrialImportNode(Changed(
                                                 [](CSEAPipeline& p)
                                                 {
                                                     // This removes Stand and the first of the two Height
                                                     // columns; the Height that remains comes from the
                                                     // traits.
                                                     p.covariates.Clear();
                                                     // Replacing the whole object clears entry, line and
                                                     // tester together, so the entry name is empty and
                                                     // the Tester and Line columns disappear.
                                                     p.genotypes = CGenotypes("Geno", "", "", "");
                                                 }),
                                             kDataFile);
         },
         {"Rep!", "Geno!", "Yield", "Height"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "Trial",
         ""},
        {"GxE",
         []
         {
             // The GxE import puts the environment first, as a factor column, and expects the type
             // eColumns. The environment, trial and entry names set here are not reported by the
             // node, and Entry and Trial give no column either.
             CGxEPipeline pipeline;
             pipeline.environments.SetEnvironmentFactor("Env");
             pipeline.environments.SetTrialFactor("Trial");
             pipeline.genotypes = CGenotypes("Geno", "Entry", "", "");
             pipeline.traits.Append("Yield", true);
             pipeline.traits.Append("Height", false);
             // The generated mega-environment adds no column. Only the named one, Region, is
             // expected, as a factor after the traits.
             pipeline.megaEnvironments.AddGenerate(true);
             pipeline.megaEnvironments.Add(CMegaEnvironment("Region", false));
             return MakeGxEImportNode(pipeline, kDataFile);
         },
         {"Env!", "Geno!", "Yield", "Height", "Region!"},
         CImportNode::eColumns,
         "",
         "",
         ""},
    };
    for (const ImportCase& c : cases)
    {
        const CImportNode node = c.make();
        EXPECT_EQ(Texts(node), c.columns) << c.label;
        EXPECT_EQ(node.GetDataType(), c.dataType) << c.label;
        // The path and the empty sheet name are the same for all cases, so they are compared with
        // fixed values and have no field in ImportCase.
        EXPECT_EQ(node.GetDataFileName(), kImportedPath) << c.label;
        EXPECT_EQ(node.GetSheetName(), "") << c.label;
        EXPECT_EQ(node.GetEnvironmentFactor(), c.environment) << c.label;
        EXPECT_EQ(node.GetTrialFactor(), c.trial) << c.label;
        EXPECT_EQ(node.GetEntryFactor(), c.entry) << c.label;
    }
}

// The node keeps the path's quote as it is, so that the import statement doubles it once.
TEST(ProjectImportNodes, TheEngineImportDoublesTheQuoteOfThePathOnce)
{
    CImportFollowUpBuilders followUp;
    const std::string script = BuildUnitSheetImportScript(
        MakePhenotypicImportNode(Configuration(), kDataFile), "/p/Datastore.qsv", followUp);
    // Inside the quoted FILE string a single quote is written as two, so O'Hara must read O''Hara.
    EXPECT_NE(script.find("FILE='/d/O''Hara/trial.csv'"), std::string::npos) << script;
    // If the node had already doubled the quote, the statement would double it again and give
    // four. This searches the whole script, not just the FILE setting.
    EXPECT_EQ(script.find("O''''Hara"), std::string::npos) << script;
}

TEST(ProjectImportNodes, FactorColumnsOfASingleEnvironmentDataSet)
{
    CSEAPipeline pipeline = Configuration();
    // The shared configuration names only the replicate factor. All design names are filled in
    // here so that each can be asked about.
    pipeline.design =
        CDesign(CDesign::eRandomizedBlock, "Rep", "Block", "Row", "Col", "RowPos", "ColPos", "Plot");
    // Each row holds a name, the answer under the engine and the answer under R. Env is the only
    // name where they differ. RowPos and ColPos belong to the design but are not factors, and
    // "rep" shows that the comparison is case sensitive.
    const std::vector<std::tuple<const char*, bool, bool>> cases = {
        {"Rep", true, true},     {"Geno", true, true},    {"Block", true, true},    {"Row", true, true},
        {"Col", true, true},     {"Plot", true, true},    {"Tester", true, true},   {"Line", true, true},
        {"Env", false, true},    {"Trial", false, false}, {"RowPos", false, false}, {"ColPos", false, false},
        {"Yield", false, false}, {"Stand", false, false}, {"", false, false},       {"rep", false, false},
    };
    for (const auto& [name, underEngine, underR] : cases)
    {
        EXPECT_EQ(IsFactorColumn(name, &pipeline, false), underEngine) << name << " under the engine";
        EXPECT_EQ(IsFactorColumn(name, &pipeline, true), underR) << name << " under R";
    }
    // Without a pipeline no name can be matched, so even Rep, a factor in the table above, gives
    // false.
    EXPECT_FALSE(IsFactorColumn("Rep", nullptr, true));
    // An empty design name matches no column, not even an empty one.
    const CSEAPipeline empty;
    EXPECT_FALSE(IsFactorColumn("", &empty, true));
}

} // namespace

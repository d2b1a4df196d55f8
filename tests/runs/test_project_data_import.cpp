// The imports of a project's data into the engine, with the node runs replaced by a recorder:
// which import node each import runs, under which engine and with which arguments, and when it
// runs none. One configuration holds the cases that tell the imports apart: an inactive trait, an
// entry factor equal to the genotype factor, tester and line, a covariate that is also a trait,
// and environment and trial factors.

#include "core/environments.h"
#include "engine/node_run_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "platform/hierarchical_memory.h"
#include "project_files/project_data_preparation.h"
#include "runs/project_data_import.h"
#include "sheet/files/book_sheet_list.h"
#include "tests/engine/engine_test_support.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

// What one node run was asked to do.
struct RecordedRun
{
    ENodeRunOperation operation;
    // A copy, because Run receives the node by reference and the tests read its columns and names
    // after the import has returned.
    CImportNode node;
    std::string trait;
    std::int32_t index;
    std::string environment;
    bool environmentActive;
};

// Registers itself as the node runs for its own lifetime, so a test needs no setup beyond having
// one as a member. Copying is deleted because the registered pointer is the address of this one
// object.
class RecordingNodeRuns final : public INodeRuns
{
public:
    RecordingNodeRuns() { SetNodeRuns(this); }
    ~RecordingNodeRuns() override { SetNodeRuns(nullptr); }
    RecordingNodeRuns(const RecordingNodeRuns&) = delete;
    RecordingNodeRuns& operator=(const RecordingNodeRuns&) = delete;

    bool Run(ENodeRunOperation operation, CProject&, CPipelineNode& node, const std::string& trait,
             std::int32_t runIndex, const CEnvironment& environment) override
    {
        // A node of another type fails the test but does not stop it: nothing is recorded for it,
        // and the configured result is still returned.
        const auto* import = dynamic_cast<const CImportNode*>(&node);
        EXPECT_NE(import, nullptr) << "an import ran a node that is not an import";
        if (import != nullptr)
            runs.push_back(
                {operation, *import, trait, runIndex, environment.GetName(), environment.IsActive()});
        return result;
    }

    std::vector<RecordedRun> runs;
    // The answer Run gives to its caller. Setting it to false plays a failing node without needing
    // an engine that fails.
    bool result = true;
};

// Columns as "name" for a variate and "name!" for a factor, with " (not selected)" after a
// column that is not selected.
Strings Texts(const CImportNode& node)
{
    // A selected factor Rep reads "Rep!", a selected variate Yield reads "Yield", and an
    // unselected column keeps its place in the list with the suffix, as in "_C3 (not selected)".
    Strings texts;
    for (const CColumnSpec& column : node.GetColumns())
        texts.push_back(column.ToString() + (column.IsSelected() ? "" : " (not selected)"));
    return texts;
}

class ProjectDataImportTest : public testing::Test
{
protected:
    // The members are built before this body runs, so the scratch folder is there to write into. A
    // heading without data rows is enough: the imports need the file to exist, and the recorder
    // never reads it.
    ProjectDataImportTest() { engine_test::WriteFile(DataFile(), "Geno,Rep,Yield\n"); }

    std::string DataFile() const { return m_environment.scratch() / "trial data.csv"; }

    // The single-environment configuration; `change` varies it.
    CProject& SingleEnvironmentProject(const std::function<void(CSEAPipeline&)>& change = nullptr)
    {
        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetDataFile(DataFile());
        CSEAPipeline& pipeline = *project.GetSEAPipeline();
        pipeline.design = CDesign(CDesign::eRandomizedBlock, "Rep", "", "", "", "", "", "");
        // The second argument is the entry factor, here the same as the genotype factor; the cases
        // below clear it with SetEntry. Line is given before Tester, yet the imports are expected
        // to list Tester first.
        pipeline.genotypes = CGenotypes("Geno", "Geno", "Line", "Tester");
        pipeline.traits.Append("Yield", true);
        // Height is the inactive trait. The expected columns still contain it, so an import must
        // not filter the traits by their active flag.
        pipeline.traits.Append("Height", false);
        pipeline.covariates.Add(CCovariate("Stand", true));
        // Height is now both a trait and a covariate, which separates the two single-environment
        // imports: one lists it once, the other twice.
        pipeline.covariates.Add(CCovariate("Height", true));
        pipeline.environments.SetEnvironmentFactor("Env");
        pipeline.environments.SetTrialFactor("Trial");
        // Runs after all the defaults are set, so a change can overwrite any of them. The default
        // nullptr makes an empty function, which tests as false and is skipped.
        if (change)
            change(pipeline);
        return project;
    }

    CProject& GxEProject()
    {
        CProject& project = *CreateCurrentProject(CProject::eGxE);
        project.SetDataFile(DataFile());
        CGxEPipeline& pipeline = *project.GetGxEPipeline();
        pipeline.environments.SetEnvironmentFactor("Env");
        pipeline.genotypes = CGenotypes("Geno", "", "", "");
        pipeline.traits.Append("Yield", true);
        pipeline.traits.Append("Height", false);
        // The generated entry has no column in the data, so the expected list gains nothing from
        // it. Region does name a column and is expected as "Region!", although it is added with
        // false.
        pipeline.megaEnvironments.AddGenerate(true);
        pipeline.megaEnvironments.Add(CMegaEnvironment("Region", false));
        return project;
    }

    engine_test::EngineLinkEnvironment m_environment;
    RecordingNodeRuns m_runs;
};

// The tests call this before the import because the engine in place decides the operation that the
// recorder sees: eR under CRStatsEngine, eQuarnel under CQuarnelStatsEngine.
void UseEngine(bool underR)
{
    if (underR)
        SetStatsEngine(std::make_unique<CRStatsEngine>());
    else
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
}

struct ProjectImportCase
{
    const char* label;
    bool underR;
    // A function and not a finished project, so that the project is created when its case runs,
    // after the engine has been chosen.
    std::function<CProject&()> project;
    std::function<bool(CProject*)> import;
    Strings columns;
    std::int32_t dataType;
    std::string environment;
    std::string trial;
    std::string entry;
};

TEST_F(ProjectDataImportTest, EachImportRunsTheColumnsOfItsKindInOrder)
{
    // The return type is spelled out because a lambda without it would return the project by value
    // instead of a reference to the current one.
    const auto configured = [this]() -> CProject& { return SingleEnvironmentProject(); };
    const auto gxe = [this]() -> CProject& { return GxEProject(); };
    const std::vector<ProjectImportCase> cases = {
        // The covariate that is a trait comes once, as a trait; the entry factor, being the
        // genotype factor, does not come again.
        {"phenotypic data",
         false,
         configured,
         ImportPhenotypicData,
         {"Rep!", "Geno!", "Yield", "Height", "Tester!", "Line!", "Stand", "Env", "Trial"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "Trial",
         ""},
        // The covariate that is a trait comes twice, as covariate and as trait.
        {"field-trial data",
         true,
         configured,
         ImportFieldTrialData,
         {"Rep!", "Geno!", "Stand", "Height", "Yield", "Height", "Tester!", "Line!"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "Trial",
         "Geno"},
        {"field-trial data without an entry factor",
         true,
         [this]() -> CProject&
         { return SingleEnvironmentProject([](CSEAPipeline& p) { p.genotypes.SetEntry(""); }); },
         ImportFieldTrialData,
         {"Rep!", "Geno!", "Stand", "Height", "Yield", "Height", "Tester!", "Line!"},
         CImportNode::eColumnsWithUnits,
         "Env",
         "Trial",
         ""},
        {"field-trial data without an entry or an environment factor",
         true,
         [this]() -> CProject&
         {
             return SingleEnvironmentProject(
                 [](CSEAPipeline& p)
                 {
                     p.genotypes.SetEntry("");
                     // The configuration still names Trial as its trial factor, but this case
                     // expects an empty trial as well: without an environment factor the trial
                     // factor is not passed on.
                     p.environments.SetEnvironmentFactor("");
                 });
         },
         ImportFieldTrialData,
         {"Rep!", "Geno!", "Stand", "Height", "Yield", "Height", "Tester!", "Line!"},
         CImportNode::eColumnsWithUnits,
         "",
         "",
         ""},
        {"GxE data under the engine",
         false,
         gxe,
         ImportGxEData,
         {"Env!", "Geno!", "Yield", "Height", "Region!"},
         CImportNode::eColumns,
         "",
         "",
         ""},
        {"GxE data under R",
         true,
         gxe,
         ImportGxEData,
         {"Env!", "Geno!", "Yield", "Height", "Region!"},
         CImportNode::eColumns,
         "",
         "",
         ""},
    };
    for (const ProjectImportCase& c : cases)
    {
        // The recorder adds to its list across cases, so it is emptied here for the count below to
        // concern this case alone.
        m_runs.runs.clear();
        UseEngine(c.underR);
        CProject& project = c.project();
        EXPECT_TRUE(c.import(&project)) << c.label;
        // This has to be a fatal check, since front() on an empty vector is undefined. It also
        // catches an import that runs its node twice.
        ASSERT_EQ(m_runs.runs.size(), 1u) << c.label;
        const RecordedRun& run = m_runs.runs.front();
        EXPECT_EQ(run.operation, c.underR ? ENodeRunOperation::eR : ENodeRunOperation::eQuarnel) << c.label;
        EXPECT_EQ(Texts(run.node), c.columns) << c.label;
        EXPECT_EQ(run.node.GetDataType(), c.dataType) << c.label;
        EXPECT_EQ(run.node.GetDataFileName(), DataFile()) << c.label;
        EXPECT_EQ(run.node.GetSheetName(), "") << c.label;
        EXPECT_EQ(run.node.GetEnvironmentFactor(), c.environment) << c.label;
        EXPECT_EQ(run.node.GetTrialFactor(), c.trial) << c.label;
        EXPECT_EQ(run.node.GetEntryFactor(), c.entry) << c.label;
        // No trait, run index 0 and an empty active environment.
        EXPECT_EQ(run.trait, "") << c.label;
        EXPECT_EQ(run.index, 0) << c.label;
        EXPECT_EQ(run.environment, "") << c.label;
        EXPECT_TRUE(run.environmentActive) << c.label;
    }
}

TEST_F(ProjectDataImportTest, TheNodesFailureIsTheImportsResult)
{
    m_runs.result = false;
    for (const bool underR : {false, true})
    {
        UseEngine(underR);
        CProject& project = SingleEnvironmentProject();
        // Each engine is paired with its own single-environment import: field-trial data under R,
        // phenotypic data otherwise.
        EXPECT_FALSE(underR ? ImportFieldTrialData(&project) : ImportPhenotypicData(&project)) << underR;
        EXPECT_FALSE(ImportGxEData(&GxEProject())) << underR;
    }
    // Two engines times two imports give four runs. The count shows that the false results came
    // from the nodes and not from an import that refused to start.
    EXPECT_EQ(m_runs.runs.size(), 4u);
}

TEST_F(ProjectDataImportTest, AnImportThatCannotRunRunsNoNode)
{
    // Each case has one reason for refusal and is otherwise able to run; the last one, for
    // instance, is given an existing data file so that only its kind stands in the way.
    struct Case
    {
        const char* label;
        std::function<CProject*()> project;
    };
    const std::vector<Case> cases = {
        {"no project", [] { return nullptr; }},
        {"no data file",
         [this]
         {
             CProject* project = &SingleEnvironmentProject();
             project->SetDataFile("");
             return project;
         }},
        {"a data file that is not there",
         [this]
         {
             CProject* project = &SingleEnvironmentProject();
             // The path lies in the scratch folder but nothing writes it, so the name is set while
             // the file is missing.
             project->SetDataFile(m_environment.scratch() / "gone.csv");
             return project;
         }},
        {"a project of the other kind", [this] { return &GxEProject(); }},
        {"a project without a single pipeline",
         [this]
         {
             CProject* project = CreateCurrentProject(CProject::eNoSinglePipeline);
             project->SetDataFile(DataFile());
             return project;
         }},
    };
    for (const Case& c : cases)
    {
        CProject* project = c.project();
        EXPECT_FALSE(ImportPhenotypicData(project)) << c.label;
        EXPECT_FALSE(ImportFieldTrialData(project)) << c.label;
    }
    // The GxE import refuses a single-environment project the same way.
    EXPECT_FALSE(ImportGxEData(&SingleEnvironmentProject()));
    EXPECT_FALSE(ImportGxEData(nullptr));
    // One check at the end covers all the calls above, because the list is not cleared between the
    // cases and a single stray run would remain in it.
    EXPECT_TRUE(m_runs.runs.empty());
}

TEST_F(ProjectDataImportTest, OpeningASessionRunsTheRealImports)
{
    // The run side's data services, as the shell installs them, and the data preparation that
    // opening a session makes.
    CRunProjectDataServices services;
    SetProjectDataServices(&services);
    struct Case
    {
        const char* label;
        bool underR;
        std::function<CProject&()> project;
        ENodeRunOperation operation;
        std::int32_t dataType;
    };
    const std::vector<Case> cases = {
        {"single environment", false, [this]() -> CProject& { return SingleEnvironmentProject(); },
         ENodeRunOperation::eQuarnel, CImportNode::eColumnsWithUnits},
        {"single environment under R", true, [this]() -> CProject& { return SingleEnvironmentProject(); },
         ENodeRunOperation::eR, CImportNode::eColumnsWithUnits},
        {"GxE", false, [this]() -> CProject& { return GxEProject(); }, ENodeRunOperation::eQuarnel,
         CImportNode::eColumns},
        {"GxE under R", true, [this]() -> CProject& { return GxEProject(); }, ENodeRunOperation::eR,
         CImportNode::eColumns},
    };
    for (const Case& c : cases)
    {
        m_runs.runs.clear();
        UseEngine(c.underR);
        // The test names no import itself: the preparation has to pick one from the project's kind
        // and the engine, and run it exactly once.
        PrepareProjectData(&c.project());
        ASSERT_EQ(m_runs.runs.size(), 1u) << c.label;
        EXPECT_EQ(m_runs.runs[0].operation, c.operation) << c.label;
        // The data type tells a GxE import from a single-environment one: eColumns for the first,
        // eColumnsWithUnits for the second.
        EXPECT_EQ(m_runs.runs[0].node.GetDataType(), c.dataType) << c.label;
        EXPECT_EQ(m_runs.runs[0].node.GetDataFileName(), DataFile()) << c.label;
    }
    SetProjectDataServices(nullptr);
}

// A sheet list built in memory as the book file reader builds it; freed with the test.
class SheetList
{
public:
    struct Column
    {
        const char* name;
        std::int32_t type;
        bool chosen;
    };

    explicit SheetList(const std::vector<std::pair<const char*, std::vector<Column>>>& pages)
        : m_list(Allocate_Book_Sheet_List(static_cast<std::int32_t>(pages.size())))
    {
        EXPECT_NE(m_list, nullptr);
        m_list->kind = LISTED_BOOK_FILE;
        for (std::size_t p = 0; p < pages.size(); ++p)
        {
            Book_Sheet_Page& page = m_list->pages[p];
            page.sheet_type = SHEET_VECTOR;
            // strncpy fills the rest of the field with zeros but adds no terminator to a name as
            // long as the limit, so the page names used in these tests must stay shorter.
            std::strncpy(page.name, pages[p].first, LISTED_PAGE_NAME_LENGTH);
            const std::vector<Column>& columns = pages[p].second;
            // The columns must be allocated before page.columns is indexed below. The check is not
            // a fatal one because googletest's ASSERT macros cannot be used in a constructor.
            EXPECT_EQ(Allocate_Page_Columns(m_list, static_cast<std::int32_t>(p),
                                            static_cast<std::int32_t>(columns.size())),
                      1);
            for (std::size_t c = 0; c < columns.size(); ++c)
            {
                Book_Sheet_Column& column = page.columns[c];
                std::strncpy(column.name, columns[c].name, NAME_LENGTH);
                column.column_type = columns[c].type;
                column.chosen = columns[c].chosen ? 1 : 0;
            }
        }
    }
    ~SheetList() { platform::MemFree(m_list); }
    // A copy would hold the same list pointer, and both destructors would then free it.
    SheetList(const SheetList&) = delete;
    SheetList& operator=(const SheetList&) = delete;

    const Book_Sheet_List* get() const { return m_list; }
    // The writable form lets a test alter the list after it is built, as the one with the
    // unterminated name does.
    Book_Sheet_List* get() { return m_list; }

private:
    Book_Sheet_List* m_list;
};

// An unselected column is not dropped, as that would shift the ones after it. It stays under a
// name made from its place counted from 1: Comment is third and becomes "_C3", Block is sixth and
// becomes "_C6".
TEST_F(ProjectDataImportTest, TheSelectedColumnsKeepTheirPlaces)
{
    // The first page is a decoy: the second is chosen.
    const SheetList sheets({{"Notes", {{"Remark", COLUMN_TEXT, true}}},
                            {"Data",
                             {{"Rep", COLUMN_VARIATE, true},
                              {"Yield", COLUMN_VARIATE, true},
                              {"Comment", COLUMN_TEXT, false},
                              {"Geno", COLUMN_TEXT, true},
                              {"Env", COLUMN_FACTOR, true},
                              {"Block", COLUMN_FACTOR, false}}}});
    const SheetList quoted({{"O'Brien", {{"Yield", COLUMN_VARIATE, true}}}});
    struct Case
    {
        const char* label;
        bool underR;
        CProject::EKind kind;
        std::int32_t fileKind;
        // A reference, because SheetList cannot be copied. The lists are declared before the cases
        // and so outlive them.
        const SheetList& sheets;
        Strings columns;
        // Expected only for the workbook kind, in single quotes; the kinds 4 and 3 give an empty
        // name although their list has a chosen page too.
        std::string sheetName;
    };
    const std::vector<Case> cases = {
        // Single-environment projects ask the design: Rep and Geno are factors whatever their
        // type, Env only under R.
        {"single environment, a workbook",
         false,
         CProject::eSEA,
         kExcelWorkbookDataFileKind,
         sheets,
         {"Rep!", "Yield", "_C3 (not selected)", "Geno!", "Env", "_C6 (not selected)"},
         "'Data'"},
        {"single environment under R, a book",
         true,
         CProject::eSEA,
         4,
         sheets,
         {"Rep!", "Yield", "_C3 (not selected)", "Geno!", "Env!", "_C6 (not selected)"},
         ""},
        // The other kinds go by the column's type.
        {"GxE, a workbook",
         false,
         CProject::eGxE,
         kExcelWorkbookDataFileKind,
         sheets,
         {"Rep", "Yield", "_C3 (not selected)", "Geno", "Env!", "_C6 (not selected)"},
         "'Data'"},
        {"QTL, a CSV file",
         false,
         CProject::eSEQTL,
         3,
         sheets,
         {"Rep", "Yield", "_C3 (not selected)", "Geno", "Env!", "_C6 (not selected)"},
         ""},
        // A quote in a sheet name cannot end the engine string early.
        {"a workbook sheet with a quote",
         false,
         CProject::eGxE,
         kExcelWorkbookDataFileKind,
         quoted,
         {"Yield"},
         "'O''Brien'"},
    };
    for (const Case& c : cases)
    {
        m_runs.runs.clear();
        UseEngine(c.underR);
        CProject* project =
            c.kind == CProject::eSEA ? &SingleEnvironmentProject() : CreateCurrentProject(c.kind);
        // Page indexes start at 0 and the last page is taken: the two-page list gives 1, which is
        // Data, and the quoted one gives 0.
        const std::int32_t chosen = c.sheets.get()->page_count - 1;
        // Nothing here creates this path, and success is expected all the same: unlike the imports
        // of a project's data file, this one does not require the file to exist.
        EXPECT_TRUE(ImportSelectedColumns(project, "/data/trial.qwb", c.fileKind, c.sheets.get(), chosen))
            << c.label;
        ASSERT_EQ(m_runs.runs.size(), 1u) << c.label;
        const RecordedRun& run = m_runs.runs.front();
        EXPECT_EQ(run.operation, c.underR ? ENodeRunOperation::eR : ENodeRunOperation::eQuarnel) << c.label;
        EXPECT_EQ(Texts(run.node), c.columns) << c.label;
        // Plain eColumns even for a single-environment project, whose data file imports expect
        // eColumnsWithUnits.
        EXPECT_EQ(run.node.GetDataType(), CImportNode::eColumns) << c.label;
        EXPECT_EQ(run.node.GetDataFileName(), "/data/trial.qwb") << c.label;
        EXPECT_EQ(run.node.GetSheetName(), c.sheetName) << c.label;
        EXPECT_EQ(run.trait, "") << c.label;
        EXPECT_EQ(run.index, 0) << c.label;
    }

    m_runs.runs.clear();
    m_runs.result = false;
    EXPECT_FALSE(ImportSelectedColumns(&GxEProject(), "/data/trial.qwb", 4, sheets.get(), 1));
    // The one recorded run shows that the node was reached and that its failure became the
    // import's result.
    EXPECT_EQ(m_runs.runs.size(), 1u);
}

TEST_F(ProjectDataImportTest, ASelectionThatCannotBeImportedRunsNoNode)
{
    // With a single page, 0 is the only valid index, so -1 and 1 below are the nearest values
    // outside the range on either side.
    const SheetList sheets({{"Data", {{"Yield", COLUMN_VARIATE, true}}}});
    CProject* project = &GxEProject();
    // Each call spoils one argument and keeps the others valid, so a refusal can be put down to
    // that argument.
    EXPECT_FALSE(ImportSelectedColumns(nullptr, "/data/trial.qwb", 4, sheets.get(), 0));
    EXPECT_FALSE(ImportSelectedColumns(project, "", 4, sheets.get(), 0));
    EXPECT_FALSE(ImportSelectedColumns(project, "/data/trial.qwb", 4, nullptr, 0));
    EXPECT_FALSE(ImportSelectedColumns(project, "/data/trial.qwb", 4, sheets.get(), -1));
    EXPECT_FALSE(ImportSelectedColumns(project, "/data/trial.qwb", 4, sheets.get(), 1));
    EXPECT_TRUE(m_runs.runs.empty());
}

TEST_F(ProjectDataImportTest, ANameThatFillsItsFieldIsReadNoFurther)
{
    // A reader that filled a name field to its last byte left no terminator.
    SheetList sheets({{"Data", {{"Yield", COLUMN_VARIATE, true}}}});
    Book_Sheet_Column& column = sheets.get()->pages[0].columns[0];
    // Fills the whole array, the last byte included, so a read that looks for a terminator would
    // run on into the fields behind the name.
    std::memset(column.name, 'A', sizeof column.name);
    EXPECT_TRUE(ImportSelectedColumns(&GxEProject(), "/data/trial.qwb", 4, sheets.get(), 0));
    ASSERT_EQ(m_runs.runs.size(), 1u);
    // The expected text is as long as the array itself: the reader must stop at the field's size,
    // without losing its last character. The parentheses inside the braces make one string of that
    // many letters.
    EXPECT_EQ(Texts(m_runs.runs.front().node), Strings{std::string(sizeof column.name, 'A')});
}

} // namespace

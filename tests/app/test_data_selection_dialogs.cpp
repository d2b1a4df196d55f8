// The two data-selection dialogs run through the recording modal host, without an engine: what
// their lists and combos offer from a converted CSV file, their layout by design type and project
// kind, and every refusal, each one error box with the focus where the table puts it and the
// project's configuration untouched; names that the current engine does not take, refused at OK.

#include "app/field_trial_data_dialog.h"
#include "app/phenotypic_data_dialog.h"
#include "core/structure_name.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/toolkit/gui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QListWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace data_selection_test;
using testsupport::Press;
using toolkit::Dialog;
using Strings = std::vector<std::string>;

constexpr int kOk = 1;

// Geno and Tester hold text and the other columns hold numbers, which decides where a column is
// offered. Yield_UnitErrors is numeric too, but its ending keeps it out of the trait candidates.
const char kTrialCsv[] =
    "Geno,Tester,Rep,Block,Row,Col,Yield,Height,Moist,Yield_UnitErrors,fieldRow,fieldCol\n"
    "G1,T1,1,1,1,1,5.1,90,12,0.1,1,1\n"
    "G2,T2,1,2,1,2,4.8,85,13,0.2,1,2\n"
    "G1,T2,2,1,2,1,5.3,92,11,0.1,2,1\n"
    "G2,T1,2,2,2,2,4.9,88,12,0.3,2,2\n";

// Converts the CSV text once per test and runs either dialog on it with a script. The dialog
// functions get m_source at each run, so a test can point it at another file between runs.
class DataSelectionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteText(m_folder.File("trial.csv"), kTrialCsv);
        m_source = CsvSource(m_folder.File("trial.csv"), m_folder.File("trial.qwb"));
    }
    // A test that fails early can leave a project behind; tests that loop also delete theirs after
    // each case.
    void TearDown() override { DeleteCurrentProject(); }

    // The returned reference is to the current project, so it must not be used after
    // DeleteCurrentProject().
    CProject& FieldProject(CDesign::EType type)
    {
        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.GetSEAPipeline()->design.SetType(type);
        return project;
    }

    // Runs the dialog with the steps, the box shown so that focus can be read; true when the
    // steps ended it.
    bool RunField(CProject& project, const std::function<void(Dialog&)>& steps)
    {
        bool ended = false;
        m_host.QueueDialog(
            [&](Dialog& dialog)
            {
                // A dialog that cannot read its file has already ended by now. The steps are then
                // skipped and the result is true, which the test with the unreadable book relies
                // on.
                if (!dialog.HasEnded())
                {
                    dialog.Box()->show();
                    steps(dialog);
                }
                ended = dialog.HasEnded();
                // The modal result is 0 however the steps left the dialog, so the dialog function
                // reports that nothing was accepted. These helpers suit refusals and looks, not a
                // successful OK.
                return 0;
            });
        EXPECT_FALSE(RunFieldTrialDataDialog(m_source, project));
        return ended;
    }

    // Works as RunField does, for the phenotypic dialog: an already ended dialog skips its steps,
    // and the modal result is 0.
    bool RunPhenotypic(CProject& project, const std::function<void(Dialog&)>& steps)
    {
        bool ended = false;
        m_host.QueueDialog(
            [&](Dialog& dialog)
            {
                if (!dialog.HasEnded())
                {
                    dialog.Box()->show();
                    steps(dialog);
                }
                ended = dialog.HasEnded();
                return 0;
            });
        EXPECT_FALSE(RunPhenotypicDataDialog(m_source, project, nullptr));
        return ended;
    }

    testsupport::RecordingModalHost m_host;
    testsupport::TemporaryFolder m_folder;
    DataSelectionSource m_source;
};

TEST_F(DataSelectionDialogTest, FieldTrialListsOfferTheSheetsColumnsByKindAndPreselectTheConfiguration)
{
    CProject& project = FieldProject(CDesign::eRandomizedBlock);
    CSEAPipeline& sea = *project.GetSEAPipeline();
    // Sets factors before the dialog opens, to see which are taken over. "NotInTheFile" is no
    // column of the file, so its combo box must fall back to "No columns".
    sea.genotypes.SetName("Geno");
    sea.design.SetReplicates("Rep");
    sea.design.SetRowPos("fieldRow");
    sea.design.SetColumns("NotInTheFile");
    RunField(project,
             [&](Dialog& dialog)
             {
                 // A converted file has one sheet: no sheet choice.
                 EXPECT_FALSE(IsShown(dialog, kFieldSheetCombo));
                 EXPECT_EQ(dialog.ControlText(kFieldSheetLabel), "Select data from file");
                 // The file has 12 columns. Without the two text columns and Yield_UnitErrors,
                 // nine remain as candidates.
                 EXPECT_EQ(ListItemTexts(dialog, kFieldCandidates),
                           (Strings{"Rep", "Block", "Row", "Col", "Yield", "Height", "Moist", "fieldRow",
                                    "fieldCol"}));
                 const Strings columns = {"Geno",  "Tester", "Rep",   "Block",    "Row",     "Col",
                                          "Yield", "Height", "Moist", "fieldRow", "fieldCol"};
                 // Text columns may be factors, so here just Yield_UnitErrors is left out and 11
                 // names remain.
                 EXPECT_EQ(ComboTexts(dialog, kFieldLines), columns);
                 Strings withNone = {"No replicates"};
                 withNone.insert(withNone.end(), columns.begin(), columns.end());
                 EXPECT_EQ(ComboTexts(dialog, kFieldReplicates), withNone);
                 // Positions are numbers, so this list leaves out Geno and Tester, unlike the one
                 // for the replicates.
                 EXPECT_EQ(ComboTexts(dialog, kFieldRowPositions),
                           (Strings{"No row positions", "Rep", "Block", "Row", "Col", "Yield", "Height",
                                    "Moist", "fieldRow", "fieldCol"}));
                 EXPECT_EQ(ComboTexts(dialog, kFieldEnvironment).front(), "Single environment");
                 // The configuration's factors where the file has them, else "none".
                 EXPECT_EQ(dialog.ControlText(kFieldLines), "Geno");
                 EXPECT_EQ(dialog.ControlText(kFieldReplicates), "Rep");
                 EXPECT_EQ(dialog.ControlText(kFieldRowPositions), "fieldRow");
                 EXPECT_EQ(dialog.ControlText(kFieldColumns), "No columns");
                 EXPECT_EQ(dialog.ControlText(kFieldEnvironment), "Single environment");
                 // The testers have no "none" entry to fall back on, so nothing is selected at the
                 // start.
                 EXPECT_EQ(dialog.FindControlAs<QComboBox>(kFieldTesters)->currentIndex(), -1);
                 EXPECT_FALSE(IsShown(dialog, kFieldTesters));
                 Press(dialog, kFieldLineByTester);
                 EXPECT_TRUE(IsShown(dialog, kFieldTesters));
                 Press(dialog, kFieldSingleLines);
                 EXPECT_FALSE(IsShown(dialog, kFieldTesters));

                 // Copies keep no duplicates; "<-" and the Delete key remove the selected ones.
                 Pick(dialog, kFieldCandidates, {"Yield", "Height"}, kFieldAddTrait);
                 // Yield is already in the list, so this second pick adds only Moist, at the end.
                 Pick(dialog, kFieldCandidates, {"Yield", "Moist"}, kFieldAddTrait);
                 EXPECT_EQ(ListItemTexts(dialog, kFieldTraits), (Strings{"Yield", "Height", "Moist"}));
                 Pick(dialog, kFieldTraits, {"Height"}, kFieldRemoveTrait);
                 EXPECT_EQ(ListItemTexts(dialog, kFieldTraits), (Strings{"Yield", "Moist"}));
                 auto* traits = dialog.FindControlAs<QListWidget>(kFieldTraits);
                 // The earlier selection is cleared so that the key acts on one known item, Yield
                 // at index 0, and leaves Moist.
                 traits->clearSelection();
                 traits->item(0)->setSelected(true);
                 QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                 // The event goes straight to the list, so the result does not depend on which
                 // control has the focus.
                 QApplication::sendEvent(traits, &del);
                 EXPECT_EQ(ListItemTexts(dialog, kFieldTraits), (Strings{"Moist"}));
                 Pick(dialog, kFieldCandidates, {"Row", "Col"}, kFieldAddCovariate);
                 Pick(dialog, kFieldCovariates, {"Row"}, kFieldRemoveCovariate);
                 EXPECT_EQ(ListItemTexts(dialog, kFieldCovariates), (Strings{"Col"}));
                 Press(dialog, 2);
             });
    EXPECT_TRUE(m_host.Boxes().empty());
}

// The candidates stay as the dialog has them (a column may be a trait and a covariate), but
// what is already chosen, in a list or as a design factor, is greyed with a tip saying as what;
// the factor combo boxes of every group start at one x position.
TEST_F(DataSelectionDialogTest, FieldTrialCandidatesShowWhatIsChosenAndTheFactorsLineUp)
{
    // This design type shows both replicates and blocks, so a factor from the configuration and
    // one chosen by hand can be checked in one dialog.
    CProject& project = FieldProject(CDesign::eResolvableIncompleteBlock);
    project.GetSEAPipeline()->design.SetReplicates("Rep");
    RunField(project,
             [&](Dialog& dialog)
             {
                 auto* candidates = dialog.FindControlAs<QListWidget>(kFieldCandidates);
                 // A missing column gives its own text, which cannot be mistaken for the empty tip
                 // of a column that is not chosen.
                 const auto tip = [&](const char* name)
                 {
                     const QList<QListWidgetItem*> items = candidates->findItems(name, Qt::MatchExactly);
                     return items.isEmpty() ? std::string("(not a candidate)")
                                            : items.front()->toolTip().toStdString();
                 };
                 // An item has valid data for the foreground role only when a colour was set on
                 // it, so this tells greyed items from normal ones without naming the colour. The
                 // name must be in the list, since the first match is used unchecked.
                 const auto greyed = [&](const char* name) {
                     return candidates->findItems(name, Qt::MatchExactly)
                         .front()
                         ->data(Qt::ForegroundRole)
                         .isValid();
                 };
                 EXPECT_EQ(ListItemTexts(dialog, kFieldCandidates),
                           (Strings{"Rep", "Block", "Row", "Col", "Yield", "Height", "Moist", "fieldRow",
                                    "fieldCol"}));
                 // Rep comes from the configuration, so it must be marked before any step has been
                 // taken.
                 EXPECT_EQ(tip("Rep"), "Already chosen as the replicates.");
                 EXPECT_TRUE(greyed("Rep"));
                 EXPECT_EQ(tip("Yield"), "");
                 EXPECT_FALSE(greyed("Yield"));

                 // Three ways of choosing are tried: as a trait, as a covariate and as a design
                 // factor. Each must change the tip at once.
                 Pick(dialog, kFieldCandidates, {"Yield"}, kFieldAddTrait);
                 Pick(dialog, kFieldCandidates, {"Moist"}, kFieldAddCovariate);
                 ChooseText(dialog, kFieldBlocks, "Block");
                 EXPECT_EQ(tip("Yield"), "Already chosen as a trait.");
                 EXPECT_EQ(tip("Moist"), "Already chosen as a covariate.");
                 EXPECT_EQ(tip("Block"), "Already chosen as the blocks.");
                 EXPECT_EQ(ListItemTexts(dialog, kFieldCandidates).size(), 9u) << "the texts stay";
                 Pick(dialog, kFieldTraits, {"Yield"}, kFieldRemoveTrait);
                 // Removing the trait must take back both the tip and the colour, not the tip
                 // alone.
                 EXPECT_EQ(tip("Yield"), "");
                 EXPECT_FALSE(greyed("Yield"));

                 // Forces the pending layout now; otherwise the positions read below could be
                 // those from before it.
                 dialog.Box()->layout()->activate();
                 // The position is taken relative to the whole box, because x() counts from the
                 // parent widget and the factor groups may have different parents.
                 const auto left = [&](int id)
                 { return dialog.FindControl(id)->mapTo(dialog.Box(), QPoint(0, 0)).x(); };
                 for (int id : {kFieldReplicates, kFieldRowPositions, kFieldEnvironment})
                     EXPECT_EQ(left(id), left(kFieldLines)) << id;
                 Press(dialog, 2);
             });
}

// A column named like an environment is pointed out on the environment factor; the choice stays
// "Single environment" until the user makes it.
TEST_F(DataSelectionDialogTest, AColumnNamedLikeAnEnvironmentIsPointedOut)
{
    CProject& project = FieldProject(CDesign::eRandomizedBlock);
    // Opens the dialog anew at each call, so it sees the file that m_source names at that moment.
    // The starting text is not empty, so a script that did not run cannot pass as "no tip".
    const auto environmentTip = [&]
    {
        std::string tip = "(not run)";
        RunField(project,
                 [&](Dialog& dialog)
                 {
                     EXPECT_EQ(dialog.ControlText(kFieldEnvironment), "Single environment");
                     tip = dialog.FindControl(kFieldEnvironment)->toolTip().toStdString();
                     Press(dialog, 2);
                 });
        return tip;
    };
    EXPECT_EQ(environmentTip(), "") << "the trial file has no such column";
    // The names differ in case, in number and in length, as "ENV" and "Environments" do, and each
    // must be recognized and quoted as the file spells it.
    for (const char* name : {"Location", "sites", "ENV", "Trial", "Environments"})
    {
        WriteText(m_folder.File("sites.csv"),
                  std::string("Geno,Rep,") + name + ",Yield\nG1,1,North,5\nG2,1,South,4\n");
        // The CSV file is overwritten on each turn, while the converted file is named after the
        // column, so no turn reads the book of an earlier one.
        m_source = CsvSource(m_folder.File("sites.csv"), m_folder.File(std::string(name) + ".qwb"));
        EXPECT_EQ(environmentTip(),
                  std::string("The column ") + name + " looks like the environment factor.");
    }
    // "Sitewide" only begins like a known name. It must give no tip, so the whole name counts and
    // not its start.
    WriteText(m_folder.File("plain.csv"), "Geno,Rep,Sitewide,Yield\nG1,1,North,5\nG2,1,South,4\n");
    m_source = CsvSource(m_folder.File("plain.csv"), m_folder.File("plain.qwb"));
    EXPECT_EQ(environmentTip(), "");
}

// One row of the expected layout: which groups of controls a design type shows and the text of its
// blocks label. The label is compared even where the blocks are hidden.
struct LayoutCase
{
    CDesign::EType type;
    bool replicates, blocks, rowsAndColumns, positions;
    const char* blocksLabel;
};

TEST_F(DataSelectionDialogTest, FieldTrialLayoutShowsTheFactorsOfTheDesignTypeInTheirPlaces)
{
    // Only the p-rep design renames the blocks label, and only the plain row-column design hides
    // the positions. A type not yet chosen is laid out like randomized blocks.
    const LayoutCase cases[] = {
        {CDesign::eRandomizedBlock, true, false, false, true, "Sub-&blocks:"},
        {CDesign::eIncompleteBlock, false, true, false, true, "Sub-&blocks:"},
        {CDesign::eResolvableIncompleteBlock, true, true, false, true, "Sub-&blocks:"},
        {CDesign::eRowColumn, false, false, true, false, "Sub-&blocks:"},
        {CDesign::eResolvableRowColumn, true, false, true, true, "Sub-&blocks:"},
        {CDesign::ePRep, false, true, false, true, "&Blocks:"},
        {CDesign::eNotChosen, true, false, false, true, "Sub-&blocks:"},
    };
    // Holds what is measured in one dialog, because the comparisons need several design types and
    // each dialog is gone once its run ends.
    struct Geometry
    {
        int replicatesX = 0, blocksX = 0, rowsY = 0, height = 0;
    };
    std::map<int, Geometry> seen;
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        CProject& project = FieldProject(c.type);
        RunField(project,
                 [&](Dialog& dialog)
                 {
                     // Sizes the box and handles waiting events, so that the coordinates below are
                     // those of the finished layout for this design type.
                     dialog.Box()->adjustSize();
                     QApplication::processEvents();
                     EXPECT_EQ(IsShown(dialog, kFieldReplicates), c.replicates);
                     EXPECT_EQ(IsShown(dialog, kFieldReplicatesLabel), c.replicates);
                     EXPECT_EQ(IsShown(dialog, kFieldBlocks), c.blocks);
                     for (int id : {kFieldRows, kFieldColumns, kFieldRowsLabel, kFieldColumnsLabel})
                         EXPECT_EQ(IsShown(dialog, id), c.rowsAndColumns) << id;
                     for (int id : {kFieldPositionsHeading, kFieldPositionsLine, kFieldRowPositions,
                                    kFieldColumnPositions})
                         EXPECT_EQ(IsShown(dialog, id), c.positions) << id;
                     EXPECT_EQ(dialog.ControlText(kFieldBlocksLabel), c.blocksLabel);
                     // The height of the rows is measured from the design heading, so a shift of
                     // the whole group does not count as a difference. The total height is what
                     // the layout asks for, not what the window got.
                     seen[c.type] = {
                         dialog.FindControl(kFieldReplicates)->x(), dialog.FindControl(kFieldBlocks)->x(),
                         dialog.FindControl(kFieldRows)->y() - dialog.FindControl(kFieldDesignHeading)->y(),
                         dialog.Box()->sizeHint().height()};
                     Press(dialog, 2);
                 });
        DeleteCurrentProject();
    }
    // The blocks of incomplete-block and p-rep designs stand where the replicates stand in the
    // others; a row-column design has its rows a line higher under the design heading and is
    // lower without positions.
    const int besideReplicates = seen[CDesign::eResolvableIncompleteBlock].blocksX;
    // The resolvable design shows replicates and blocks side by side, so its blocks give the
    // right-hand position against which the other designs are compared.
    EXPECT_GT(besideReplicates, seen[CDesign::eResolvableIncompleteBlock].replicatesX);
    EXPECT_LT(seen[CDesign::ePRep].blocksX, besideReplicates);
    EXPECT_LT(seen[CDesign::eIncompleteBlock].blocksX, besideReplicates);
    EXPECT_LT(seen[CDesign::eRowColumn].rowsY, seen[CDesign::eResolvableRowColumn].rowsY);
    EXPECT_LT(seen[CDesign::eRowColumn].height, seen[CDesign::eResolvableRowColumn].height);
}

// Describes the choices made before OK and the refusal they lead to. An empty text leaves that
// control alone, while a text such as "No blocks" picks that entry. An empty testers text switches
// to line-by-tester without choosing a tester.
struct RefusalCase
{
    const char* what;
    CDesign::EType type;
    Strings traits;
    const char* lines;
    const char* testers; // null: a single set of lines
    const char* replicates;
    const char* blocks;
    const char* rows;
    const char* columns;
    const char* box;
    // The control that must have the focus once the box has been closed.
    int focus;
};

TEST_F(DataSelectionDialogTest, FieldTrialRefusalsKeepTheDialogOpenAndTheConfigurationAsItWas)
{
    // Each case has one thing wrong, so a single box is expected. For a missing design factor the
    // focus goes to the traits list, not to the combo box of that factor.
    const RefusalCase cases[] = {
        {"no traits",
         CDesign::eRandomizedBlock,
         {},
         "Geno",
         nullptr,
         "Rep",
         "",
         "",
         "",
         "No traits have been selected to import.\nPlease select the data.",
         kFieldTraits},
        {"no lines",
         CDesign::eRandomizedBlock,
         {"Yield"},
         "",
         nullptr,
         "Rep",
         "",
         "",
         "",
         "No lines have been selected to import.\nPlease select the lines.",
         kFieldLines},
        {"line-by-tester without testers",
         CDesign::eRandomizedBlock,
         {"Yield"},
         "Geno",
         "",
         "Rep",
         "",
         "",
         "",
         "No testers have been selected to import.\nPlease select the testers.",
         kFieldTesters},
        {"randomized blocks without replicates",
         CDesign::eRandomizedBlock,
         {"Yield"},
         "Geno",
         nullptr,
         "No replicates",
         "",
         "",
         "",
         "The replicates must be specified.",
         kFieldTraits},
        {"incomplete blocks without blocks",
         CDesign::eIncompleteBlock,
         {"Yield"},
         "Geno",
         nullptr,
         "",
         "No blocks",
         "",
         "",
         "The blocks must be specified.",
         kFieldTraits},
        {"p-rep without blocks",
         CDesign::ePRep,
         {"Yield"},
         "Geno",
         nullptr,
         "",
         "No blocks",
         "",
         "",
         "The blocks must be specified.",
         kFieldTraits},
        {"resolvable incomplete blocks without blocks",
         CDesign::eResolvableIncompleteBlock,
         {"Yield"},
         "Geno",
         nullptr,
         "Rep",
         "No blocks",
         "",
         "",
         "The replicates and sub-blocks must be specified.",
         kFieldTraits},
        {"row-column without rows",
         CDesign::eRowColumn,
         {"Yield"},
         "Geno",
         nullptr,
         "",
         "",
         "No rows",
         "Col",
         "The rows and columns must be specified.",
         kFieldTraits},
        {"resolvable row-column without replicates",
         CDesign::eResolvableRowColumn,
         {"Yield"},
         "Geno",
         nullptr,
         "No replicates",
         "",
         "Row",
         "Col",
         "The replicates must be specified.",
         kFieldTraits},
        {"the lines named like the replicates",
         CDesign::eRandomizedBlock,
         {"Yield"},
         "Rep",
         nullptr,
         "Rep",
         "",
         "",
         "",
         "The name of the lines factor (Rep) must not be the\nsame as the replicate factor.\n",
         kFieldLines},
        {"a blocks factor that is a chosen trait",
         CDesign::eResolvableIncompleteBlock,
         {"Yield", "Block"},
         "Geno",
         nullptr,
         "Rep",
         "Block",
         "",
         "",
         "The name of the sub-block factor (Block) must not be in\nthe list of traits.\n",
         kFieldTraits},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CProject& project = FieldProject(c.type);
        // A trait that is not in the file marks the configuration. If a refused OK cleared or
        // replaced the traits, the comparison with the copy would show it.
        project.GetSEAPipeline()->traits.Append("Old", true);
        const CSEAPipeline before(*project.GetSEAPipeline());
        // The host keeps its boxes from case to case, so without this the second case would find
        // two.
        m_host.Clear();
        const bool ended = RunField(project,
                                    [&](Dialog& dialog)
                                    {
                                        if (!c.traits.empty())
                                            Pick(dialog, kFieldCandidates, c.traits, kFieldAddTrait);
                                        if (*c.lines != '\0')
                                            ChooseText(dialog, kFieldLines, c.lines);
                                        if (c.testers != nullptr)
                                        {
                                            // Line-by-tester has to be pressed first, because the
                                            // testers are hidden for a single set of lines.
                                            Press(dialog, kFieldLineByTester);
                                            if (*c.testers != '\0')
                                                ChooseText(dialog, kFieldTesters, c.testers);
                                        }
                                        // The first pair is written with its type and the others
                                        // follow it. Texts that are empty are passed over, so
                                        // controls hidden in this design are not touched.
                                        for (auto [id, text] : {std::pair{kFieldReplicates, c.replicates},
                                                                {kFieldBlocks, c.blocks},
                                                                {kFieldRows, c.rows},
                                                                {kFieldColumns, c.columns}})
                                            if (*text != '\0')
                                                ChooseText(dialog, id, text);
                                        Press(dialog, kOk);
                                        // Checked inside the steps, while the dialog is still open
                                        // and shown; afterwards there is no focus to read.
                                        EXPECT_EQ(dialog.Box()->focusWidget(), dialog.FindControl(c.focus));
                                    });
        EXPECT_FALSE(ended);
        // Comparing the whole list also proves that no second box followed the first.
        EXPECT_EQ(m_host.BoxTexts(), Strings{c.box});
        EXPECT_TRUE(*project.GetSEAPipeline() == before);
        DeleteCurrentProject();
    }
}

TEST_F(DataSelectionDialogTest, AFileThatIsNoBookClosesTheDialogsWithTheirMessageAndAnExcelCodeSilently)
{
    WriteText(m_folder.File("plain.qwb"), "not a book at all\n");
    // The same unreadable file is used for both kinds, so the difference in boxes comes from the
    // kind alone.
    for (const std::int32_t kind : {kDataFileCsv, kDataFileExcel})
    {
        SCOPED_TRACE(kind);
        m_source.fileToRead = m_folder.File("plain.qwb");
        m_source.fileKind = kind;
        const bool expectBox = kind != kDataFileExcel;
        m_host.Clear();
        // The steps are empty because they are not reached: the dialog ends by itself, which makes
        // the result true.
        EXPECT_TRUE(RunField(FieldProject(CDesign::eRandomizedBlock), [](Dialog&) {}));
        Strings boxes = m_host.BoxTexts();
        // Counts this one message instead of comparing the whole list, so other boxes would not
        // fail the test. The two dialogs word it differently: this one ends with a full stop and
        // the phenotypic one does not.
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), m_source.fileToRead + " is not a Mirelta file."),
                  expectBox ? 1 : 0);
        DeleteCurrentProject();
        m_host.Clear();
        EXPECT_TRUE(RunPhenotypic(*CreateCurrentProject(CProject::eGxE), [](Dialog&) {}));
        boxes = m_host.BoxTexts();
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), m_source.fileToRead + " is not a Mirelta file"),
                  expectBox ? 1 : 0);
        DeleteCurrentProject();
    }
}

// Follows the convention of the field trial cases: an empty text or list means that the control is
// left alone.
struct PhenotypicRefusal
{
    const char* what;
    Strings traits;
    const char* genotype;
    const char* environment;
    Strings megas;
    const char* box;
    int focus; // 0: unchanged
};

TEST_F(DataSelectionDialogTest, PhenotypicRefusalsOfAGxEProjectKeepTheDialogOpen)
{
    // Rep serves as the environment factor here. One case picks Block and Rep as
    // mega-environments, so a valid first entry must not hide the clash of the second.
    const PhenotypicRefusal cases[] = {
        {"no traits",
         {},
         "Geno",
         "Rep",
         {},
         "No traits have been selected to import.\nPlease select the traits.",
         kPhenoTraits},
        {"no genotype factor",
         {"Yield"},
         "",
         "Rep",
         {},
         "The genotype factor has not been selected to import.\nPlease select the genotype factor.",
         kPhenoGenotype},
        {"no environment factor",
         {"Yield"},
         "Geno",
         "",
         {},
         "The environment factor has not been selected to import.\nPlease select the environment factor.",
         kPhenoEnvironment},
        {"a mega-environment factor that is the environment factor",
         {"Yield"},
         "Geno",
         "Rep",
         {"Block", "Rep"},
         "The mega-environment factors cannot be the same as the environmment factor.",
         0},
        {"a mega-environment factor that is the genotype factor",
         {"Yield"},
         "Geno",
         "Rep",
         {"Geno"},
         "The mega-environment factors cannot be the same as the genotype factor.",
         0},
    };
    for (const PhenotypicRefusal& c : cases)
    {
        SCOPED_TRACE(c.what);
        CProject& project = *CreateCurrentProject(CProject::eGxE);
        // A copy of the pipeline as it was before the dialog, to be compared with it after the
        // refused OK.
        const CGxEPipeline before(*project.GetGxEPipeline());
        m_host.Clear();
        const bool ended =
            RunPhenotypic(project,
                          [&](Dialog& dialog)
                          {
                              EXPECT_TRUE(IsShown(dialog, kPhenoMegas));
                              if (!c.traits.empty())
                                  Pick(dialog, kPhenoCandidates, c.traits, kPhenoAddTrait);
                              if (*c.genotype != '\0')
                                  ChooseText(dialog, kPhenoGenotype, c.genotype);
                              if (*c.environment != '\0')
                                  ChooseText(dialog, kPhenoEnvironment, c.environment);
                              if (!c.megas.empty())
                                  Pick(dialog, kPhenoMegaCandidates, c.megas, kPhenoAddMega);
                              // Puts the focus on a button that no refusal moves it to. A case
                              // with focus 0 can then tell that the focus stayed where it was.
                              dialog.FocusControl(kPhenoAddMega);
                              Press(dialog, kOk);
                              EXPECT_EQ(dialog.Box()->focusWidget(),
                                        dialog.FindControl(c.focus != 0 ? c.focus : kPhenoAddMega));
                          });
        EXPECT_FALSE(ended);
        EXPECT_EQ(m_host.BoxTexts(), Strings{c.box});
        EXPECT_TRUE(*project.GetGxEPipeline() == before);
        DeleteCurrentProject();
    }
}

TEST_F(DataSelectionDialogTest, AQtlProjectHasNoMegaEnvironmentsAndStartsWithASingleEnvironment)
{
    // Filled by the first dialog and compared in the second, so the GxE run has to come first.
    int gxeHeight = 0;
    RunPhenotypic(*CreateCurrentProject(CProject::eGxE),
                  [&](Dialog& dialog)
                  {
                      dialog.Box()->adjustSize();
                      gxeHeight = dialog.Box()->height();
                      // A GxE project needs an environment factor, so nothing is preselected and
                      // the list starts with a column instead of "Single environment".
                      EXPECT_EQ(dialog.FindControlAs<QComboBox>(kPhenoEnvironment)->currentIndex(), -1);
                      EXPECT_EQ(ComboTexts(dialog, kPhenoEnvironment).front(), "Geno");
                      // Mega-environment candidates include the "_UnitErrors" columns; traits do not.
                      const Strings megas = ListItemTexts(dialog, kPhenoMegaCandidates);
                      EXPECT_NE(std::find(megas.begin(), megas.end(), "Yield_UnitErrors"), megas.end());
                      const Strings traits = ListItemTexts(dialog, kPhenoCandidates);
                      EXPECT_EQ(std::find(traits.begin(), traits.end(), "Yield_UnitErrors"), traits.end());
                      // Fills both lists and the genotype before Clear is pressed; on an untouched
                      // dialog the checks after it would pass without proving anything.
                      Pick(dialog, kPhenoCandidates, {"Yield"}, kPhenoAddTrait);
                      Pick(dialog, kPhenoMegaCandidates, {"Block"}, kPhenoAddMega);
                      ChooseText(dialog, kPhenoGenotype, "Geno");
                      Press(dialog, kPhenoClear);
                      EXPECT_TRUE(ListItemTexts(dialog, kPhenoTraits).empty());
                      EXPECT_TRUE(ListItemTexts(dialog, kPhenoMegas).empty());
                      // Index -1 means no selection at all, the state in which OK asks for the
                      // genotype factor.
                      EXPECT_EQ(dialog.FindControlAs<QComboBox>(kPhenoGenotype)->currentIndex(), -1);
                      Press(dialog, 2);
                  });
    DeleteCurrentProject();
    RunPhenotypic(*CreateCurrentProject(CProject::eSEQTL),
                  [&](Dialog& dialog)
                  {
                      dialog.Box()->adjustSize();
                      for (int id : {kPhenoMegasLabel, kPhenoMegas, kPhenoMegaCandidatesLabel,
                                     kPhenoMegaCandidates, kPhenoAddMega, kPhenoRemoveMega})
                          EXPECT_FALSE(IsShown(dialog, id)) << id;
                      // Hiding the mega-environment controls must also give their space back, so
                      // the box has to be lower than that of the GxE project.
                      EXPECT_LT(dialog.Box()->height(), gxeHeight);
                      EXPECT_EQ(dialog.ControlText(kPhenoEnvironment), "Single environment");
                      Press(dialog, 2);
                  });
}

} // namespace

// The two data dialogs read right, the field trial dialog in the layout of every design type: each
// label whose text marks a mnemonic reaches a control, so none shows its "&", every text of a
// label, button or drop-down list fits its control, and each label stands by the control it names.
TEST_F(DataSelectionDialogTest, EveryLabelOfTheDataDialogsReadsRight)
{
    std::vector<std::string> titles;
    std::vector<std::string> showing;
    std::vector<std::string> cut;
    std::vector<std::string> away;
    // Adds the findings of one dialog to lists that all runs share, then ends the dialog itself.
    // RunField and RunPhenotypic have shown the box before this, so its controls can be measured.
    const auto inspect = [&](Dialog& dialog)
    {
        titles.push_back(dialog.Title());
        const std::vector<std::string> found = testsupport::LabelsShowingAmpersand(dialog);
        showing.insert(showing.end(), found.begin(), found.end());
        const std::vector<std::string> cutOff = testsupport::TextsCutOff(dialog);
        cut.insert(cut.end(), cutOff.begin(), cutOff.end());
        const std::vector<std::string> apart = testsupport::LabelsAwayFromTheirControls(dialog);
        away.insert(away.end(), apart.begin(), apart.end());
        dialog.EndDialog(testsupport::kCancel);
    };
    for (const CDesign::EType type : {CDesign::eNotChosen, CDesign::eRandomizedBlock,
                                      CDesign::eIncompleteBlock, CDesign::eResolvableIncompleteBlock,
                                      CDesign::eRowColumn, CDesign::eResolvableRowColumn, CDesign::ePRep})
    {
        RunField(FieldProject(type), inspect);
        DeleteCurrentProject();
    }
    RunPhenotypic(*CreateCurrentProject(CProject::eGxE), inspect);
    DeleteCurrentProject();
    RunPhenotypic(*CreateCurrentProject(CProject::eSEQTL), inspect);
    // Seven design types and two phenotypic dialogs make nine. Without this count, a dialog whose
    // inspection did not run would leave the lists empty and the checks below would pass.
    EXPECT_EQ(titles.size(), 9u);
    EXPECT_EQ(showing, std::vector<std::string>{});
    EXPECT_EQ(away, std::vector<std::string>{});
    EXPECT_EQ(cut, std::vector<std::string>{});
}

// Under R the sheet's name for the column "2nd score", "%2nd_score", is no name R takes for a
// data structure, and a project file holding it does not open again. OK refuses it wherever it is
// chosen, with the message that opening would give, the dialog open and the configuration as it
// was.
TEST_F(DataSelectionDialogTest, UnderRANameThatOpeningWouldRefuseIsRefusedAtOk)
{
    // Answers name checks with the R engine's own test while the program's engine stays as it is.
    // It reports itself as not being the engine language.
    class CRNameRule final : public IStructureNameRule
    {
    public:
        bool IsValidIdentifier(std::string_view name) const override { return m_r.IsValidIdentifier(name); }
        bool IsQuarnel() const override { return false; }

    private:
        CRStatsEngine m_r;
    };
    const CRNameRule rule;
    // Hands out the address of a local object for program-wide use, so the rule must be taken back
    // before this test ends.
    SetStructureNameRule(&rule);
    // Declared after the rule and therefore destroyed before it, so the pointer is reset while the
    // rule still exists, also when the test is left early.
    const struct EngineLanguageRuleAfterwards
    {
        ~EngineLanguageRuleAfterwards() { SetStructureNameRule(nullptr); }
    } restore;
    WriteText(m_folder.File("scores.csv"),
              "Geno,Rep,\"2nd score\",Yield\nG1,1,3,5.1\nG2,1,4,4.8\nG1,2,2,5.3\n");
    m_source = CsvSource(m_folder.File("scores.csv"), m_folder.File("scores.qwb"));
    // The closing part of the expected message, the same for both dialogs and for each factor.
    const std::string ruleText = "\n\nA name must start with a non-numeric character.\n"
                                 "It can include alpha-numeric characters plus the '_' and '.' characters.";
    const std::string name = "%2nd_score";

    // Puts the refused name in one place at a time. The description is the word the message uses
    // for that place, which can differ from the dialog's: the lines are called "genotype".
    struct FieldCase
    {
        const char* what;
        Strings traits;
        std::string lines, replicates, environment, description;
    };
    // In the first case the valid Yield is picked along with the refused name, so one good trait
    // must not let the other through.
    const FieldCase fieldCases[] = {
        {"a trait", {"Yield", name}, "Geno", "Rep", "", "trait"},
        {"the lines", {"Yield"}, name, "Rep", "", "genotype"},
        {"the replicates", {"Yield"}, "Geno", name, "", "replicates"},
        {"the environments", {"Yield"}, "Geno", "Rep", name, "environments factor"},
    };
    for (const FieldCase& c : fieldCases)
    {
        SCOPED_TRACE(c.what);
        CProject& project = FieldProject(CDesign::eRandomizedBlock);
        project.GetSEAPipeline()->traits.Append("Old", true);
        const CSEAPipeline before(*project.GetSEAPipeline());
        m_host.Clear();
        const bool ended = RunField(project,
                                    [&](Dialog& dialog)
                                    {
                                        Pick(dialog, kFieldCandidates, c.traits, kFieldAddTrait);
                                        ChooseText(dialog, kFieldLines, c.lines);
                                        ChooseText(dialog, kFieldReplicates, c.replicates);
                                        // An empty environment leaves the combo box at "Single
                                        // environment", which is no column name and raises no box
                                        // in the other cases.
                                        if (!c.environment.empty())
                                            ChooseText(dialog, kFieldEnvironment, c.environment);
                                        Press(dialog, kOk);
                                    });
        EXPECT_FALSE(ended);
        // For the lines the box begins "Illegal characters in genotype data structure name:
        // %2nd_score", followed by the two sentences of the rule.
        EXPECT_EQ(m_host.BoxTexts(), Strings{"Illegal characters in " + c.description +
                                             " data structure name: " + name + ruleText});
        EXPECT_TRUE(*project.GetSEAPipeline() == before);
        DeleteCurrentProject();
    }

    // The same cases for the phenotypic dialog, which has no replicates to choose.
    struct PhenotypicCase
    {
        const char* what;
        Strings traits;
        std::string genotype, environment, description;
    };
    const PhenotypicCase phenotypicCases[] = {
        {"a trait", {name}, "Geno", "Rep", "trait"},
        {"the genotypes", {"Yield"}, name, "Rep", "genotype"},
        {"the environments", {"Yield"}, "Geno", name, "environments factor"},
    };
    for (const PhenotypicCase& c : phenotypicCases)
    {
        SCOPED_TRACE(c.what);
        CProject& project = *CreateCurrentProject(CProject::eGxE);
        // Copied before the dialog runs, so the comparison after the refusal covers the whole
        // pipeline and not just the factor with the bad name.
        const CGxEPipeline before(*project.GetGxEPipeline());
        m_host.Clear();
        const bool ended = RunPhenotypic(project,
                                         [&](Dialog& dialog)
                                         {
                                             Pick(dialog, kPhenoCandidates, c.traits, kPhenoAddTrait);
                                             ChooseText(dialog, kPhenoGenotype, c.genotype);
                                             ChooseText(dialog, kPhenoEnvironment, c.environment);
                                             Press(dialog, kOk);
                                         });
        // The dialog has to stay open, so that the user can choose another column without starting
        // again.
        EXPECT_FALSE(ended);
        EXPECT_EQ(m_host.BoxTexts(), Strings{"Illegal characters in " + c.description +
                                             " data structure name: " + name + ruleText});
        EXPECT_TRUE(*project.GetGxEPipeline() == before);
        DeleteCurrentProject();
    }
}

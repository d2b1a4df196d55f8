/*
 * Runs the modal dialog in which the user picks the columns of a data file for a field trial, and
 * imports them into the project. The controls are built first; the create event then reads the
 * sheets and fills them, and later control events change the choices. OK collects the choices in a
 * separate pipeline object, checks it, marks the columns and puts the configuration into the
 * project for the import, which takes it out again on failure. Under an engine other than R,
 * further statements follow the import. The outcome travels through the shared dialog state, not
 * through the dialog's result.
 */
#include "app/field_trial_data_dialog.h"

#include "app/add_data.h"
#include "app/add_data_lists.h"
#include "app/app_state.h"
#include "app/design_factor_checks.h"
#include "app/message_boxes.h"
#include "core/data_configuration_names.h"
#include "core/exceptions.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/data_preparation_scripts.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "project_files/add_data_guess.h"
#include "runs/project_data_import.h"
#include "sheet/files/book_sheet_list.h"
#include "toolkit/dialog.h"
#include "toolkit/modal_host.h"
#include "toolkit/task_window.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr int kOk = 1;
constexpr int kCancel = 2;

// Each of these texts is used twice, to fill a combo box and to read its choice back. Both places
// must use the same constant, or the "none" entry would be taken for a column's name.
constexpr char kNoBlocks[] = "No blocks";
constexpr char kNoReplicates[] = "No replicates";
constexpr char kNoRows[] = "No rows";
constexpr char kNoColumns[] = "No columns";
constexpr char kNoRowPositions[] = "No row positions";
constexpr char kNoColumnPositions[] = "No column positions";
constexpr char kSingleEnvironment[] = "Single environment";

// The data configuration of a single-environment pipeline; the pipeline's nodes and module
// settings are not part of it and stay with the project's pipeline.
struct FieldTrialConfiguration
{
    CDesign design;
    CGenotypes genotypes;
    CTraits traits;
    CEnvironments environments;
    CCovariates covariates;
};

FieldTrialConfiguration TakeConfiguration(const CSEAPipeline& pipeline)
{
    return {pipeline.design, pipeline.genotypes, pipeline.traits, pipeline.environments, pipeline.covariates};
}

// The counterpart of TakeConfiguration, used both to install the new configuration and to restore
// the old one. A part added to the structure must be added to both functions, or a failed import
// would not restore it.
void PutConfiguration(CSEAPipeline& pipeline, const FieldTrialConfiguration& configuration)
{
    pipeline.design = configuration.design;
    pipeline.genotypes = configuration.genotypes;
    pipeline.traits = configuration.traits;
    pipeline.environments = configuration.environments;
    pipeline.covariates = configuration.covariates;
}

struct FieldTrialDialogState
{
    // The source and project are borrowed from the caller of RunFieldTrialDataDialog and must
    // outlive the dialog.
    const DataSelectionSource* source = nullptr;
    CProject* project = nullptr;
    Book_Sheet_List* sheets = nullptr;
    // Index into the sheets' pages, -1 until the dialog has been filled. OK does nothing while it
    // is negative, so the import can index the pages without a further test.
    int chosenSheet = -1;
    // Set once an import has succeeded; this is what RunFieldTrialDataDialog returns.
    bool changed = false;
    QGridLayout* design = nullptr; // the design factors' grid, whose places the design type decides

    // The state owns the sheets, so it is shared by pointer and must not be copied: two copies
    // would free the same list twice.
    ~FieldTrialDialogState() { FreeSheetList(sheets); }
};

void ShowControl(toolkit::Dialog& dialog, int id, bool shown)
{
    if (QWidget* control = dialog.FindControl(id))
        control->setVisible(shown);
}

void Refuse(toolkit::Dialog& dialog, const std::string& text, int focus)
{
    // The focus moves before the message appears, so the user is back at the given control once
    // the box is closed. Refuse itself stops nothing; its callers return false after it.
    dialog.FocusControl(focus);
    ShowMessage(text, kMessageError, &dialog);
}

void FillFromSheet(toolkit::Dialog& dialog, const Book_Sheet_List* sheets, int page)
{
    // Runs at opening and after each change of sheet. It rebuilds the candidates and every factor
    // combo box, so earlier choices in those boxes are lost; the lists of chosen traits and
    // covariates are not touched.
    FillColumnList(dialog, kFieldCandidates, sheets, page, true, true);
    FillFactorCombo(dialog, kFieldLines, sheets, page, false, nullptr);
    FillFactorCombo(dialog, kFieldTesters, sheets, page, false, nullptr);
    FillFactorCombo(dialog, kFieldBlocks, sheets, page, false, kNoBlocks);
    FillFactorCombo(dialog, kFieldReplicates, sheets, page, false, kNoReplicates);
    FillFactorCombo(dialog, kFieldRows, sheets, page, false, kNoRows);
    FillFactorCombo(dialog, kFieldColumns, sheets, page, false, kNoColumns);
    FillFactorCombo(dialog, kFieldRowPositions, sheets, page, true, kNoRowPositions);
    FillFactorCombo(dialog, kFieldColumnPositions, sheets, page, true, kNoColumnPositions);
    FillFactorCombo(dialog, kFieldEnvironment, sheets, page, false, kSingleEnvironment);
    // Lines and testers start unchosen; the other combos on their "none" entry.
    for (int id : {kFieldLines, kFieldTesters})
        dialog.FindControlAs<QComboBox>(id)->setCurrentIndex(-1);
    // The choice stays the user's; a column named like an environment is pointed out.
    dialog.FindControl(kFieldEnvironment)
        ->setToolTip(QString::fromStdString(EnvironmentColumnHint(GuessEnvironmentColumn(sheets, page))));
}

// The current configuration's factors chosen where the sheet has them.
void Preselect(toolkit::Dialog& dialog, const CSEAPipeline* current)
{
    if (current == nullptr)
        return;
    // The last argument is the entry to fall back on when the sheet lacks the column: -1 leaves
    // lines and testers unchosen, and 0 selects the "none" entry of an optional factor. This has
    // to follow FillFromSheet, which fills the boxes and resets their choice.
    SelectComboText(dialog, kFieldLines, current->genotypes.GetName(), -1);
    SelectComboText(dialog, kFieldTesters, current->genotypes.GetTester(), -1);
    SelectComboText(dialog, kFieldBlocks, current->design.GetBlocks(), 0);
    SelectComboText(dialog, kFieldReplicates, current->design.GetReplicates(), 0);
    SelectComboText(dialog, kFieldRows, current->design.GetRows(), 0);
    SelectComboText(dialog, kFieldColumns, current->design.GetColumns(), 0);
    SelectComboText(dialog, kFieldRowPositions, current->design.GetRowPos(), 0);
    SelectComboText(dialog, kFieldColumnPositions, current->design.GetColPos(), 0);
}

void MoveInGrid(QGridLayout& grid, QWidget* widget, int row, int column)
{
    if (widget == nullptr)
        return;
    // The widget leaves its old cell first, so that the grid holds it in one place only. Removing
    // it from the layout neither deletes nor hides it.
    grid.removeWidget(widget);
    grid.addWidget(widget, row, column);
}

// Shows the design factors the design type uses, in the places the type gives them.
void LayOutByDesign(toolkit::Dialog& dialog, FieldTrialDialogState& state, int type)
{
    // The three flags decide which factors are visible. A randomised block design shows replicates
    // only, a resolvable incomplete block design replicates and blocks, a row-column design rows
    // and columns only, and a resolvable row-column design replicates, rows and columns.
    // Replicates are defined by exclusion, so a type not named here, such as eNotChosen, shows
    // them too.
    const bool blocks = type == CDesign::eIncompleteBlock || type == CDesign::eResolvableIncompleteBlock ||
                        type == CDesign::ePRep;
    const bool replicates =
        !(type == CDesign::eIncompleteBlock || type == CDesign::eRowColumn || type == CDesign::ePRep);
    const bool rowsAndColumns = type == CDesign::eRowColumn || type == CDesign::eResolvableRowColumn;
    for (int id : {kFieldBlocksLabel, kFieldBlocks})
        ShowControl(dialog, id, blocks);
    for (int id : {kFieldReplicatesLabel, kFieldReplicates})
        ShowControl(dialog, id, replicates);
    for (int id : {kFieldRowsLabel, kFieldRows, kFieldColumnsLabel, kFieldColumns})
        ShowControl(dialog, id, rowsAndColumns);
    // The moves go one way and nothing puts the controls back. That is enough because the layout
    // is chosen once, at opening, from the project's design type, which the dialog does not let
    // the user change.
    if (type == CDesign::eIncompleteBlock || type == CDesign::ePRep)
    {
        // Into the replicates' place, which these designs leave empty.
        MoveInGrid(*state.design, dialog.FindControl(kFieldBlocksLabel), 0, 0);
        MoveInGrid(*state.design, dialog.FindControl(kFieldBlocks), 0, 1);
        if (type == CDesign::ePRep)
            dialog.SetControlText(kFieldBlocksLabel, "&Blocks:");
    }
    if (type == CDesign::eRowColumn)
    {
        // A row-column design has its positions in its rows and columns: no plot positions, and
        // the rows and columns one line up, where the replicates would be.
        for (int id : {kFieldPositionsHeading, kFieldPositionsLine, kFieldRowPositionsLabel,
                       kFieldRowPositions, kFieldColumnPositionsLabel, kFieldColumnPositions})
            ShowControl(dialog, id, false);
        MoveInGrid(*state.design, dialog.FindControl(kFieldRowsLabel), 0, 0);
        MoveInGrid(*state.design, dialog.FindControl(kFieldRows), 0, 1);
        MoveInGrid(*state.design, dialog.FindControl(kFieldColumnsLabel), 0, 2);
        MoveInGrid(*state.design, dialog.FindControl(kFieldColumns), 0, 3);
    }
    // Controls were hidden or moved up, so the box is sized again to what is left.
    dialog.Box()->adjustSize();
}

// False when the dialog closes at once.
bool OpenFieldTrialDialog(toolkit::Dialog& dialog, FieldTrialDialogState& state)
{
    for (int id : {kFieldGenotypesLine, kFieldDesignLine, kFieldPositionsLine, kFieldEnvironmentsLine})
        MakeSeparatorLine(dialog, id);
    dialog.CheckControl(kFieldSingleLines, true);
    // Matches the radio button checked just above; the testers appear when the user changes to
    // line-by-tester.
    for (int id : {kFieldTestersLabel, kFieldTesters})
        ShowControl(dialog, id, false);

    const DataSelectionSource& source = *state.source;
    // Stored in the state at once, so the sheets are freed with it even when a later step makes
    // the dialog close.
    state.sheets = ReadSelectionSheets(source.fileToRead);
    if (state.sheets == nullptr)
    {
        // The Excel converter has said what it could not read.
        if (source.fileKind != kDataFileExcel)
            ShowMessage(source.fileToRead + " is not a Mirelta file.", kMessageError, &dialog);
        return false;
    }
    // Filling the combo box and setting its index would otherwise look like a user's choice of
    // sheet while no sheet is recorded yet. The blocker lasts until the function returns, so the
    // first fill below is the only one.
    const QSignalBlocker sheetSignals(dialog.FindControl(kFieldSheetCombo));
    if (!FillSheetCombo(dialog, kFieldSheetCombo, *state.sheets))
    {
        ShowMessage(kNoVectorSheetMessage, kMessageError, &dialog);
        return false;
    }
    dialog.FindControlAs<QComboBox>(kFieldSheetCombo)->setCurrentIndex(0);
    // Only a book lets the user choose among sheets. For other kinds the combo box is hidden but
    // stays filled with its first entry selected, because the chosen sheet is still read from it
    // below.
    if (source.fileKind != kDataFileBook)
    {
        ShowControl(dialog, kFieldSheetCombo, false);
        dialog.SetControlText(kFieldSheetLabel, "Select data from file");
        dialog.SetControlText(kFieldCandidatesLabel, "Choose traits to import from &file:");
    }
    state.chosenSheet = ChosenSheetIndex(dialog, kFieldSheetCombo);
    FillFromSheet(dialog, state.sheets, state.chosenSheet);
    const CSEAPipeline* current = state.project->GetSEAPipeline();
    Preselect(dialog, current);
    // The design type comes from the project's pipeline; a project without one gets the layout for
    // a type not chosen.
    LayOutByDesign(dialog, state, current != nullptr ? current->design.GetType() : CDesign::eNotChosen);
    dialog.FocusControl(kFieldTraits);
    return true;
}

void ChangeSheet(toolkit::Dialog& dialog, FieldTrialDialogState& state)
{
    const int chosen = ChosenSheetIndex(dialog, kFieldSheetCombo);
    // Choosing the current sheet again must not refill the boxes, since that would discard the
    // factors already chosen.
    if (chosen < 0 || chosen == state.chosenSheet)
        return;
    state.chosenSheet = chosen;
    FillFromSheet(dialog, state.sheets, chosen);
    dialog.FocusControl(kFieldTraits);
}

// The statements that follow an import under the engine language, sent at once: plot numbers
// for a design without them, the line-by-tester combinations, the store of the used columns and
// the environment names.
void SendEngineFollowUp(CProject& project, CSEAPipeline& pipeline, const std::string& environmentFactor)
{
    if (pipeline.design.GetPlotNo().empty())
    {
        // Built before the genotypes' name is replaced below, so this statement still refers to
        // the column the user chose as lines.
        DispatchScriptNow(
            BuildEnvironmentCountsScript(pipeline.genotypes, CEnvironment(environmentFactor, "", true)),
            false, kNoNodeType);
        // The configuration is told of the new column before the used column names are collected
        // for the store statement.
        pipeline.design.SetPlotNo("PlotNumber");
    }
    // The line is set only for a line-by-tester trial and keeps the chosen lines column. The name
    // can therefore be replaced by that of the combined factor, and the statement is built from
    // genotypes that know both.
    if (!pipeline.genotypes.GetLine().empty())
    {
        pipeline.genotypes.SetName("LxTCombinations");
        DispatchScriptNow(BuildLineTesterFactorScript(pipeline.genotypes), false, kNoNodeType);
    }
    // Comes after the two steps above because they create columns and change names; the list of
    // used columns must be read from the updated pipeline.
    DispatchScriptNow(BuildStoreScript(project.GetDataStoreFile(), pipeline.GetUsedColumnNames(), ""), false,
                      kNoNodeType);
    // Without an environment factor there are no names to write, so the file is not asked for.
    if (!environmentFactor.empty())
        DispatchScriptNow(BuildEnvironmentNamesScript(
                              QuoteForEngine(MakeScriptPath(project.GetOutputFolder(), "tenvnames.csv", "")),
                              environmentFactor),
                          true, kNoNodeType);
}

// The names of the new configuration by the rule that opening a project file applies, so that a
// name the current engine does not take (R: "%2nd_score", the sheet's name for "2nd score") is
// refused here, with the message opening would give, and never reaches a saved project.
bool IsNamedByEngineRule(toolkit::Dialog& dialog, const CSEAPipeline& configuration,
                         const std::string& environmentFactor)
{
    try
    {
        // The checks stop at the first name refused, so one message appears even if several names
        // are bad. Traits come first, then genotypes, design and the environment factor.
        ValidateTraitNames(configuration.traits);
        ValidateGenotypeNames(configuration.genotypes);
        ValidateDesignNames(configuration.design);
        // The factor is tried on a copy, because the configuration is constant here and the factor
        // enters the project's pipeline only after all checks.
        CEnvironments environments = configuration.environments;
        if (!environmentFactor.empty())
            environments.SetEnvironmentFactor(environmentFactor);
        ValidateEnvironmentFactorName(environments);
    }
    catch (const CQXException& error)
    {
        Refuse(dialog, error.what(), kFieldTraits);
        return false;
    }
    return true;
}

// The steps of OK; true when the data were imported and the dialog may close.
bool AcceptFieldTrialData(toolkit::Dialog& dialog, FieldTrialDialogState& state)
{
    CProject& project = *state.project;
    const std::vector<std::string> traits = ListItemTexts(dialog, kFieldTraits);
    if (traits.empty())
    {
        Refuse(dialog, "No traits have been selected to import.\nPlease select the data.", kFieldTraits);
        return false;
    }
    const CSEAPipeline* current = project.GetSEAPipeline();
    // Everything is collected in a new pipeline object, so that a refusal at any check below
    // leaves the project as it was.
    auto fresh = std::make_unique<CSEAPipeline>();
    // The dialog offers no choice of design type; it comes from the project and decides which
    // factors are required below.
    fresh->design.SetType(current != nullptr ? current->design.GetType() : CDesign::eNotChosen);
    const CDesign::EType type = fresh->design.GetType();

    // Lines have no "none" entry, hence the null. An empty result means that nothing is chosen.
    const std::string lines = GetComboSelection(dialog, kFieldLines, nullptr);
    if (lines.empty())
    {
        Refuse(dialog, "No lines have been selected to import.\nPlease select the lines.", kFieldLines);
        return false;
    }
    fresh->genotypes.SetName(lines);
    const bool lineByTester = dialog.IsControlChecked(kFieldLineByTester);
    // Testers are read for a line-by-tester trial only. A tester chosen before changing back to a
    // single set of lines stays in its hidden box and is not used.
    if (lineByTester)
    {
        const std::string testers = GetComboSelection(dialog, kFieldTesters, nullptr);
        if (testers.empty())
        {
            Refuse(dialog, "No testers have been selected to import.\nPlease select the testers.",
                   kFieldTesters);
            return false;
        }
        fresh->genotypes.SetTester(testers);
    }
    CDesign& design = fresh->design;
    // The "none" entry is read back as an empty name, and the checks below rely on that to tell a
    // missing factor from a chosen one.
    design.SetBlocks(GetComboSelection(dialog, kFieldBlocks, kNoBlocks));
    design.SetReplicates(GetComboSelection(dialog, kFieldReplicates, kNoReplicates));
    if (type == CDesign::eRandomizedBlock && design.GetReplicates().empty())
    {
        Refuse(dialog, "The replicates must be specified.", kFieldTraits);
        return false;
    }
    if ((type == CDesign::eIncompleteBlock || type == CDesign::ePRep) && design.GetBlocks().empty())
    {
        Refuse(dialog, "The blocks must be specified.", kFieldTraits);
        return false;
    }
    // Both are needed here: blocks "Block" with "No replicates" is refused, as is a replicates
    // column with "No blocks".
    if (type == CDesign::eResolvableIncompleteBlock &&
        (design.GetBlocks().empty() || design.GetReplicates().empty()))
    {
        Refuse(dialog, "The replicates and sub-blocks must be specified.", kFieldTraits);
        return false;
    }
    design.SetRowPos(GetComboSelection(dialog, kFieldRowPositions, kNoRowPositions));
    design.SetColPos(GetComboSelection(dialog, kFieldColumnPositions, kNoColumnPositions));
    design.SetRows(GetComboSelection(dialog, kFieldRows, kNoRows));
    design.SetColumns(GetComboSelection(dialog, kFieldColumns, kNoColumns));
    const std::string environmentFactor = GetComboSelection(dialog, kFieldEnvironment, kSingleEnvironment);
    // Both row-column types need rows and columns; the resolvable one also needs replicates, which
    // the next check demands. With columns missing and replicates missing too, the message about
    // rows and columns comes first.
    if ((type == CDesign::eRowColumn || type == CDesign::eResolvableRowColumn) &&
        (design.GetRows().empty() || design.GetColumns().empty()))
    {
        Refuse(dialog, "The rows and columns must be specified.", kFieldTraits);
        return false;
    }
    if (type == CDesign::eResolvableRowColumn && design.GetReplicates().empty())
    {
        Refuse(dialog, "The replicates must be specified.", kFieldTraits);
        return false;
    }
    // An empty item names no column: it is no trait or covariate.
    for (const std::string& trait : traits)
        if (!trait.empty())
            fresh->traits.Append(trait, false);
    const std::vector<std::string> covariates = ListItemTexts(dialog, kFieldCovariates);
    for (const std::string& covariate : covariates)
        if (!covariate.empty())
            fresh->covariates.Add(CCovariate(covariate, false));

    // Only what this OK names is imported, whatever an earlier, refused OK marked.
    Book_Sheet_Page& page = state.sheets->pages[state.chosenSheet];
    ClearColumnMarks(page);
    std::vector<std::string> marked = {
        fresh->genotypes.GetName(), fresh->genotypes.GetTester(), design.GetBlocks(), design.GetReplicates(),
        design.GetRows(),           design.GetColumns(),          design.GetRowPos(), design.GetColPos(),
        environmentFactor};
    marked.insert(marked.end(), traits.begin(), traits.end());
    marked.insert(marked.end(), covariates.begin(), covariates.end());
    // Each column is compared with each chosen name. With columns Line, Rep, Yield and Notes, and
    // Line, Rep and Yield chosen as lines, replicates and trait, Notes matches nothing and stays
    // unmarked.
    for (std::int32_t j = 0; j < page.column_count; ++j)
        for (const std::string& name : marked)
            MarkColumnByName(page.columns[j], name);

    // True means refused here, the opposite of the other checks in this function.
    if (CheckDesignFactors(fresh.get(), &dialog))
        return false;

    // The dialog edits only the environment factor, so the rest of the environments' settings is
    // carried over from the current pipeline; without this the new configuration would replace
    // them with empty ones.
    if (current != nullptr)
        fresh->environments = current->environments;
    // Keeps the lines column under a second name, because the follow-up statements later overwrite
    // the genotypes' name with that of the line-by-tester combinations.
    if (lineByTester)
        fresh->genotypes.SetLine(fresh->genotypes.GetName());
    if (!IsNamedByEngineRule(dialog, *fresh, environmentFactor))
        return false;
    // A project without a pipeline gets one only now, after the checks, so that a refused OK does
    // not leave an empty pipeline behind.
    if (project.GetSEAPipeline() == nullptr)
        project.SetPipeline(std::make_unique<CSEAPipeline>());
    CSEAPipeline& pipeline = *project.GetSEAPipeline();
    // The import reads the new configuration from the project; a failed one puts this back.
    const FieldTrialConfiguration previous = TakeConfiguration(pipeline);
    PutConfiguration(pipeline, TakeConfiguration(*fresh));
    if (!environmentFactor.empty())
        pipeline.environments.SetEnvironmentFactor(environmentFactor);

    if (!ImportSelectedColumns(&project, state.source->chosenFile, state.source->fileKind, state.sheets,
                               state.chosenSheet))
    {
        PutConfiguration(pipeline, previous);
        Refuse(dialog, "Cannot import data.", kFieldTraits);
        return false;
    }
    // Set before the follow-up statements: the import has changed the project already, so the
    // caller must learn of it even if one of them fails. The dialog closes in that case too, after
    // the message.
    state.changed = true;
    if (!IsREngine())
    {
        try
        {
            SendEngineFollowUp(project, pipeline, environmentFactor);
        }
        catch (const std::exception& error)
        {
            // The data are in the engine and the configuration is the project's.
            const std::string text = error.what();
            ShowMessage(text.empty() ? "Unknown exception" : text, kMessageError, &dialog);
        }
    }
    // Index 0 exists only in a list that is not empty, hence the test.
    if (!pipeline.traits.IsEmpty())
        pipeline.traits.SetSingleActive(0);
    return true;
}

QLabel* AddLabel(toolkit::Dialog& dialog, int id, const char* text)
{
    // These helpers create widgets without a parent; they get one when their layout becomes part
    // of the box's layout. An id of 0 means that the label is not registered, so it cannot be
    // found, hidden or renamed later.
    auto* label = new QLabel(text);
    if (id != 0)
        dialog.AttachControl(id, label);
    return label;
}

QComboBox* AddCombo(toolkit::Dialog& dialog, int id)
{
    auto* combo = new QComboBox;
    dialog.AttachControl(id, combo);
    return combo;
}

QListWidget* AddList(toolkit::Dialog& dialog, int id)
{
    auto* list = new QListWidget;
    // Several items can be selected with Ctrl or Shift, and the arrow buttons then work on all of
    // them at once.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog.AttachControl(id, list);
    return list;
}

QPushButton* AddButton(toolkit::Dialog& dialog, int id, const char* text)
{
    auto* button = new QPushButton(text);
    dialog.AttachControl(id, button);
    return button;
}

// A heading with the separator line after it.
void AddHeading(toolkit::Dialog& dialog, QVBoxLayout& column, int headingId, const char* text, int lineId)
{
    auto* row = new QHBoxLayout;
    row->addWidget(AddLabel(dialog, headingId, text));
    auto* line = new QFrame;
    dialog.AttachControl(lineId, line);
    // The stretch of 1 gives the line all the width the heading leaves. The frame is still plain
    // here; it is turned into a separator by its id when the dialog opens.
    row->addWidget(line, 1);
    column.addLayout(row);
}

// The groups of factors are grids of a label, a combo box, a label and a combo box a row; their
// first combo boxes start at one x position when every group's columns start as wide as the
// widest control of that column in any group (a control that spans several columns is not
// counted) and the combo box columns share the rest.
void AlignFactorColumns(const std::vector<QGridLayout*>& groups)
{
    // Suppose the groups' widest labels in the first column are 60, 85 and 110 wide: column 0
    // becomes 110 in every group. If the widest combo boxes are 140 in column 1 and 120 in column
    // 3, both columns become 140.
    int widths[4] = {0, 0, 0, 0};
    for (QGridLayout* group : groups)
        for (int index = 0; index < group->count(); ++index)
        {
            int row = 0;
            int column = 0;
            int rowSpan = 0;
            int columnSpan = 0;
            group->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            QWidget* widget = group->itemAt(index)->widget();
            // Nested layouts have no widget and are skipped. A control over several columns is
            // skipped because its width says nothing about a single one; the environment's combo
            // box is such a case.
            if (widget != nullptr && columnSpan == 1 && column >= 0 && column < 4)
                widths[column] = std::max(widths[column], widget->sizeHint().width());
        }
    // The two combo box columns are alike, so that the second ones line up too.
    widths[1] = widths[3] = std::max(widths[1], widths[3]);
    for (QGridLayout* group : groups)
        for (int column = 0; column < 4; ++column)
        {
            group->setColumnMinimumWidth(column, widths[column]);
            // Columns 1 and 3 hold the combo boxes and get stretch 1, so they share extra width
            // equally while the label columns stay at their minimum.
            group->setColumnStretch(column, column % 2 == 1 ? 1 : 0);
        }
}

void LayOutControls(toolkit::Dialog& dialog, FieldTrialDialogState& state)
{
    // Giving the box to the constructor installs the layout on it, which makes the box the parent
    // of the widgets placed below.
    auto* column = new QVBoxLayout(dialog.Box());
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(AddLabel(dialog, kFieldSheetLabel, "Select sheet name:"));
    sheetRow->addWidget(AddCombo(dialog, kFieldSheetCombo), 1);
    column->addLayout(sheetRow);

    // The candidates' label and the labels of the two chosen lists sit in rows of their own, each
    // right above its list; only the rows of the lists grow.
    auto* lists = new QGridLayout;
    QLabel* candidatesLabel = AddLabel(dialog, kFieldCandidatesLabel, "Choose traits to import from &file:");
    QListWidget* candidates = AddList(dialog, kFieldCandidates);
    candidatesLabel->setBuddy(candidates);
    lists->addWidget(candidatesLabel, 0, 0);
    // The candidates span rows 1 to 3, beside the traits' list in row 1, the covariates' label in
    // row 2 and their list in row 3. Their own label shares row 0 with the traits' label.
    lists->addWidget(candidates, 1, 0, 3, 1);
    const auto addButtonPair = [&](int row, int addId, int removeId)
    {
        auto* pair = new QVBoxLayout;
        // The equal stretches above and below keep the two buttons centred beside their list,
        // however tall it grows.
        pair->addStretch(1);
        pair->addWidget(AddButton(dialog, addId, "->"));
        pair->addWidget(AddButton(dialog, removeId, "<-"));
        pair->addStretch(1);
        lists->addLayout(pair, row, 1);
    };
    // Rows 1 and 3 are where addChosenList puts the lists, one below the label row it is given, so
    // each pair of buttons stands beside the list it serves.
    addButtonPair(1, kFieldAddTrait, kFieldRemoveTrait);
    addButtonPair(3, kFieldAddCovariate, kFieldRemoveCovariate);
    const auto addChosenList = [&](int row, const char* text, int listId)
    {
        QLabel* label = AddLabel(dialog, 0, text);
        QListWidget* list = AddList(dialog, listId);
        label->setBuddy(list);
        lists->addWidget(label, row, 2);
        lists->addWidget(list, row + 1, 2);
    };
    addChosenList(0, "&Traits:", kFieldTraits);
    addChosenList(2, "Co&variates:", kFieldCovariates);
    // The two list rows share added height equally; the label rows have no stretch and keep their
    // height.
    lists->setRowStretch(1, 1);
    lists->setRowStretch(3, 1);
    column->addLayout(lists);

    AddHeading(dialog, *column, 0, "Genotypes", kFieldGenotypesLine);
    auto* genotypes = new QGridLayout;
    genotypes->addWidget(AddLabel(dialog, 0, "Trial type:"), 0, 0);
    auto* single = new QRadioButton("Si&ngle set of lines");
    dialog.AttachControl(kFieldSingleLines, single);
    genotypes->addWidget(single, 0, 1);
    auto* lineByTester = new QRadioButton("Line-b&y-tester");
    dialog.AttachControl(kFieldLineByTester, lineByTester);
    genotypes->addWidget(lineByTester, 0, 2);
    genotypes->addWidget(AddLabel(dialog, 0, "&Lines:"), 1, 0);
    genotypes->addWidget(AddCombo(dialog, kFieldLines), 1, 1);
    genotypes->addWidget(AddLabel(dialog, kFieldTestersLabel, "Te&sters:"), 1, 2);
    genotypes->addWidget(AddCombo(dialog, kFieldTesters), 1, 3);
    column->addLayout(genotypes);

    AddHeading(dialog, *column, kFieldDesignHeading, "Design factors", kFieldDesignLine);
    // Kept in the state because LayOutByDesign later moves controls within it. These first places,
    // replicates and blocks above rows and columns, suit the designs that use replicates; the
    // others are rearranged at opening.
    state.design = new QGridLayout;
    state.design->addWidget(AddLabel(dialog, kFieldReplicatesLabel, "&Replicates:"), 0, 0);
    state.design->addWidget(AddCombo(dialog, kFieldReplicates), 0, 1);
    state.design->addWidget(AddLabel(dialog, kFieldBlocksLabel, "Sub-&blocks:"), 0, 2);
    state.design->addWidget(AddCombo(dialog, kFieldBlocks), 0, 3);
    state.design->addWidget(AddLabel(dialog, kFieldRowsLabel, "Ro&ws:"), 1, 0);
    state.design->addWidget(AddCombo(dialog, kFieldRows), 1, 1);
    state.design->addWidget(AddLabel(dialog, kFieldColumnsLabel, "Colu&mns:"), 1, 2);
    state.design->addWidget(AddCombo(dialog, kFieldColumns), 1, 3);
    column->addLayout(state.design);

    AddHeading(dialog, *column, kFieldPositionsHeading, "Plot positions", kFieldPositionsLine);
    auto* positions = new QGridLayout;
    positions->addWidget(AddLabel(dialog, kFieldRowPositionsLabel, "Row &positions:"), 0, 0);
    positions->addWidget(AddCombo(dialog, kFieldRowPositions), 0, 1);
    positions->addWidget(AddLabel(dialog, kFieldColumnPositionsLabel, "Col&umn positions:"), 0, 2);
    positions->addWidget(AddCombo(dialog, kFieldColumnPositions), 0, 3);
    column->addLayout(positions);

    AddHeading(dialog, *column, kFieldEnvironmentsHeading, "Environments", kFieldEnvironmentsLine);
    auto* environment = new QGridLayout;
    environment->addWidget(AddLabel(dialog, kFieldEnvironmentLabel, "&Environment factor: "), 0, 0);
    environment->addWidget(AddCombo(dialog, kFieldEnvironment), 0, 1, 1, 3);
    column->addLayout(environment);
    // Called when all the groups are filled and before the create event hides anything, so the
    // testers and unused design factors count towards the widths too and showing the testers does
    // not shift the columns.
    AlignFactorColumns({genotypes, state.design, positions, environment});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = AddButton(dialog, kOk, "OK");
    // As the default button, OK is also pressed by Enter.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(AddButton(dialog, kCancel, "Cancel"));
    column->addLayout(buttons);
    DeleteOnKey(dialog, kFieldTraits);
}

// What the candidates may already be chosen as, for the hint on the candidates.
void MarkChosenFieldCandidates(toolkit::Dialog& dialog)
{
    // The list must name every control from which AcceptFieldTrialData takes a column. A factor
    // added there but not here would be missing from the hint.
    MarkChosenCandidates(dialog, kFieldCandidates,
                         {{kFieldTraits, "a trait"},
                          {kFieldCovariates, "a covariate"},
                          {kFieldLines, "the lines"},
                          {kFieldTesters, "the testers"},
                          {kFieldReplicates, "the replicates"},
                          {kFieldBlocks, "the blocks"},
                          {kFieldRows, "the rows"},
                          {kFieldColumns, "the columns"},
                          {kFieldRowPositions, "the row positions"},
                          {kFieldColumnPositions, "the column positions"},
                          {kFieldEnvironment, "the environment factor"}});
}

long HandleFieldTrialEvent(toolkit::Dialog& dialog, FieldTrialDialogState& state, const toolkit::Event& event)
{
    switch (event.type)
    {
    case toolkit::EventType::Create:
        // Without readable sheets or a sheet to choose from, the dialog ends as soon as it opens;
        // the state then still says that nothing changed.
        if (!OpenFieldTrialDialog(dialog, state))
            dialog.EndDialog(0);
        MarkChosenFieldCandidates(dialog);
        return 0;
    case toolkit::EventType::Close:
        dialog.EndDialog(0);
        return 0;
    case toolkit::EventType::Control:
        break;
    default:
        // Tells the toolkit that the event was not handled here; handled events return 0.
        return 1;
    }
    switch (event.controlId)
    {
    case kFieldSingleLines:
    case kFieldLineByTester:
        // Both radio buttons lead here, and the visibility follows the state of the line-by-tester
        // button, not the button that sent the event. The result is the same in whatever order the
        // two report.
        for (int id : {kFieldTestersLabel, kFieldTesters})
            ShowControl(dialog, id, dialog.IsControlChecked(kFieldLineByTester));
        break;
    case kFieldSheetCombo:
        // Other notifications of the combo box, and events from before the sheets were read, are
        // ignored.
        if (event.notification == toolkit::ControlNotification::Selected && state.sheets != nullptr)
            ChangeSheet(dialog, state);
        break;
    case kFieldCandidates:
        CopyOnDoubleClick(dialog, kFieldCandidates, kFieldTraits, event.notification);
        break;
    case kFieldAddTrait:
        CopySelectedListItems(dialog, kFieldCandidates, kFieldTraits);
        break;
    case kFieldRemoveTrait:
        DeleteSelectedListItems(dialog, kFieldTraits);
        break;
    case kFieldAddCovariate:
        CopySelectedListItems(dialog, kFieldCandidates, kFieldCovariates);
        break;
    case kFieldRemoveCovariate:
        DeleteSelectedListItems(dialog, kFieldCovariates);
        break;
    case kOk:
        if (state.sheets == nullptr || state.chosenSheet < 0)
            break;
        // An exception from the checks or the import is shown as a message and the dialog stays
        // open, because EndDialog is reached only when the data were accepted.
        try
        {
            if (AcceptFieldTrialData(dialog, state))
                dialog.EndDialog(0);
        }
        catch (const std::exception& error)
        {
            const std::string text = error.what();
            ShowMessage(text.empty() ? "Unknown exception" : text, kMessageError, &dialog);
        }
        break;
    case kCancel:
        dialog.EndDialog(0);
        break;
    default:
        break;
    }
    // The choices may have changed, so the hint is brought up to date after every control event,
    // unless that event ended the dialog.
    if (!dialog.HasEnded())
        MarkChosenFieldCandidates(dialog);
    return 0;
}

} // namespace

bool RunFieldTrialDataDialog(const DataSelectionSource& source, CProject& project)
{
    // Projects of another kind are turned away before anything is built, with the same false as a
    // cancelled dialog.
    if (project.GetKind() != CProject::eSEA)
        return false;
    // Shared between this function and the dialog's handler, so that the outcome can still be read
    // after the dialog is destroyed. The sheets are freed when the last of the two lets go.
    auto state = std::make_shared<FieldTrialDialogState>();
    // Only the address is kept. That is sufficient because the modal run ends before this function
    // returns, while the caller's objects still exist.
    state->source = &source;
    state->project = &project;
    auto* dialog = new toolkit::Dialog(
        "Select Field Trial Data For Analysis",
        [state](toolkit::Window* window, const toolkit::Event& event) -> long
        { return HandleFieldTrialEvent(static_cast<toolkit::Dialog&>(*window), *state, event); },
        GetMainWindow());
    // The controls must exist before the dialog runs: the create event looks them up by id and
    // uses several of them without a test for null.
    LayOutControls(*dialog, *state);
    toolkit::RunModalDialog(*dialog);
    toolkit::DestroyWindow(dialog);
    return state->changed;
}

/*
 * Lets the user pick one sheet's trait, genotype, environment and mega-environment columns,
 * imports them and records them in the project's configuration. A shared state object carries the
 * source, the project and the sheet list from opening to OK. The event handler fills the controls
 * when the dialog is created, then answers the buttons; refusals reach it as exceptions that leave
 * the dialog open. On OK the checks come first, then the marking of columns, a possible conversion
 * with a second reading of the file, and the import, with the configuration updated around it.
 */
#include "app/phenotypic_data_dialog.h"

#include "app/add_data.h"
#include "app/add_data_lists.h"
#include "app/app_state.h"
#include "app/dialog_utilities.h"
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
#include "project_files/add_data_guess.h"
#include "runs/project_data_import.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/model/records/sheet_types.h"
#include "toolkit/dialog.h"
#include "toolkit/modal_host.h"
#include "toolkit/task_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace
{

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr char kSingleEnvironment[] = "Single environment";
// Longest text, in characters, of the box that names an unreadable file, so a very long path is
// cut off together with the words after it.
constexpr std::size_t kMessageLength = 299;

// Labels, lists and arrow buttons hidden as a group when the project is not GxE. A new
// mega-environment control has to be added here too, or it stays visible for QTL projects.
const int kMegaControls[] = {kPhenoMegasLabel,     kPhenoMegas,   kPhenoMegaCandidatesLabel,
                             kPhenoMegaCandidates, kPhenoAddMega, kPhenoRemoveMega};

// The parts of a GxE or QTL configuration that the dialog changes; a failed import puts them
// back.
struct PhenotypicConfiguration
{
    CGenotypes genotypes;
    CEnvironments environments;
    CTraits traits;
    CMegaEnvironments megaEnvironments;
};

// The copy has to be taken before any factor is set, because PutConfiguration writes back exactly
// what is held here. A QTL pipeline has no mega-environments, so that part stays empty for it.
PhenotypicConfiguration TakeConfiguration(const CProject& project)
{
    if (const CGxEPipeline* gxe = project.GetGxEPipeline())
        return {gxe->genotypes, gxe->environments, gxe->traits, gxe->megaEnvironments};
    if (const CSEQTLPipeline* qtl = project.GetSEQTLPipeline())
        return {qtl->genotypes, qtl->environments, qtl->traits, CMegaEnvironments()};
    return {};
}

// Looks for the pipelines in the same order as TakeConfiguration, so the parts return to the
// pipeline they came from.
void PutConfiguration(CProject& project, const PhenotypicConfiguration& configuration)
{
    if (CGxEPipeline* gxe = project.GetGxEPipeline())
    {
        gxe->genotypes = configuration.genotypes;
        gxe->environments = configuration.environments;
        gxe->traits = configuration.traits;
        gxe->megaEnvironments = configuration.megaEnvironments;
    }
    else if (CSEQTLPipeline* qtl = project.GetSEQTLPipeline())
    {
        qtl->genotypes = configuration.genotypes;
        qtl->environments = configuration.environments;
        qtl->traits = configuration.traits;
    }
}

// The pointer leads into the project's own pipeline, so changes through it change the project. It
// is null when the project has neither pipeline.
CTraits* TraitsOf(CProject& project)
{
    if (CGxEPipeline* gxe = project.GetGxEPipeline())
        return &gxe->traits;
    if (CSEQTLPipeline* qtl = project.GetSEQTLPipeline())
        return &qtl->traits;
    return nullptr;
}

// Lives from before the dialog is built until its result has been read. The source and the project
// are borrowed and must outlive it; the sheet list is owned and freed by the destructor. A copy of
// the state would free the list twice, so it is handed on by reference or shared pointer.
struct PhenotypicDialogState
{
    const DataSelectionSource* source = nullptr;
    CProject* project = nullptr;
    Book_Sheet_List* sheets = nullptr;
    // Index into the pages of the sheet list, not the row of the sheet combo box; -1 until a sheet
    // has been chosen.
    int chosenSheet = -1;
    // Set once an import has succeeded; it becomes the result of RunPhenotypicDataDialog.
    bool changed = false;

    bool IsGxE() const { return project->GetKind() == CProject::eGxE; }
    ~PhenotypicDialogState() { FreeSheetList(sheets); }
};

// What marking found of the factor columns.
struct MarkedFactors
{
    // Filled in step with the names, one entry for each factor column, so both vectors have the
    // same length.
    std::vector<std::int32_t> kinds; // genotype, environment and mega-environment columns
    std::vector<std::string> names;  // their names in column order
    // Index of the environment column in its page, or -1 when no column matched, as for a QTL
    // project with a single environment.
    int environmentColumn = -1;
};

void ShowControl(toolkit::Dialog& dialog, int id, bool shown)
{
    if (QWidget* control = dialog.FindControl(id))
        control->setVisible(shown);
}

void ShowError(toolkit::Window* parent, const std::string& text)
{
    ShowMessage(text, kMessageError, parent);
}

// Reads the page from the state, so the chosen sheet must be set before the call. It refills the
// candidates and the factor boxes and leaves the lists of chosen traits and mega-environments
// alone.
void FillFromSheet(toolkit::Dialog& dialog, const PhenotypicDialogState& state, bool opening)
{
    const Book_Sheet_List* sheets = state.sheets;
    const int page = state.chosenSheet;
    FillColumnList(dialog, kPhenoCandidates, sheets, page, true, true);
    FillFactorCombo(dialog, kPhenoGenotype, sheets, page, false, nullptr);
    const bool singleEnvironment = opening && state.project->GetKind() == CProject::eSEQTL;
    FillFactorCombo(dialog, kPhenoEnvironment, sheets, page, false,
                    singleEnvironment ? kSingleEnvironment : nullptr);
    if (!opening || state.IsGxE())
        FillColumnList(dialog, kPhenoMegaCandidates, sheets, page, false, false);
    // Nothing chosen but "Single environment" where it is offered.
    for (int id : {kPhenoGenotype, kPhenoEnvironment})
        dialog.FindControlAs<QComboBox>(id)->setCurrentIndex(-1);
    // Has to follow the loop above, which would otherwise clear this selection again.
    if (singleEnvironment)
        SelectComboText(dialog, kPhenoEnvironment, kSingleEnvironment, -1);
    // The choice stays the user's; a column named like an environment is pointed out.
    dialog.FindControl(kPhenoEnvironment)
        ->setToolTip(QString::fromStdString(EnvironmentColumnHint(GuessEnvironmentColumn(sheets, page))));
}

// False when the dialog closes at once.
bool OpenPhenotypicDialog(toolkit::Dialog& dialog, PhenotypicDialogState& state)
{
    const DataSelectionSource& source = *state.source;
    // From here the state owns the list, so the early returns below need not free it.
    state.sheets = ReadSelectionSheets(source.fileToRead);
    if (state.sheets == nullptr)
    {
        // For an Excel file that gives no sheets the dialog closes without a message from here.
        if (source.fileKind != kDataFileExcel)
            ShowError(nullptr, (source.fileToRead + " is not a Mirelta file").substr(0, kMessageLength));
        return false;
    }
    // Filling the box and setting its index would otherwise signal a selection while no sheet has
    // been recorded yet. The block lasts until the function returns.
    const QSignalBlocker sheetSignals(dialog.FindControl(kPhenoSheetCombo));
    if (!FillSheetCombo(dialog, kPhenoSheetCombo, *state.sheets))
    {
        ShowError(&dialog, kNoVectorSheetMessage);
        return false;
    }
    dialog.FindControlAs<QComboBox>(kPhenoSheetCombo)->setCurrentIndex(0);
    // Only a book offers a choice of sheets. For other files the box is hidden but keeps its first
    // entry, from which the chosen sheet is read just below.
    if (source.fileKind != kDataFileBook)
    {
        ShowControl(dialog, kPhenoSheetCombo, false);
        dialog.SetControlText(kPhenoSheetLabel, "Select data from file");
    }
    state.chosenSheet = ChosenSheetIndex(dialog, kPhenoSheetCombo);
    if (!state.IsGxE())
    {
        for (int id : kMegaControls)
            ShowControl(dialog, id, false);
        // The box shrinks to the space that the remaining controls need.
        dialog.Box()->adjustSize();
    }
    SetButtonBitmaps(dialog, kPhenoClear, -1);
    FillFromSheet(dialog, state, true);
    dialog.FocusControl(kPhenoTraits);
    return true;
}

// Marks the chosen columns of the chosen sheet; with `asFactors` the genotype and environment
// columns become factors in the list, as the file converted again has them.
MarkedFactors MarkColumns(Book_Sheet_Page& page, const std::string& genotype, const std::string& environment,
                          const std::vector<std::string>& traits, const std::vector<std::string>& megas,
                          bool asFactors)
{
    MarkedFactors found;
    // Earlier marks go first, so that only the columns chosen now are marked when the import reads
    // the page.
    ClearColumnMarks(page);
    for (std::int32_t j = 0; j < page.column_count; ++j)
    {
        Book_Sheet_Column& column = page.columns[j];
        bool factor = false;
        if (MarkColumnByName(column, genotype))
            factor = true;
        // Tested independently of the genotype, so a column chosen for both roles is noted as the
        // environment column as well and still enters the result once.
        if (MarkColumnByName(column, environment))
        {
            factor = true;
            found.environmentColumn = j;
        }
        // Must come before the type is recorded below, so that the result already shows a factor.
        // Mega-environment columns keep the type they were read with.
        if (factor && asFactors)
            column.column_type = COLUMN_FACTOR;
        // Traits are marked for the import but do not make a column a factor, so they stay out of
        // the result.
        for (const std::string& trait : traits)
            MarkColumnByName(column, trait);
        for (const std::string& mega : megas)
            if (MarkColumnByName(column, mega))
                factor = true;
        // With columns Rep, Gen, Env and Yield, genotype Gen, environment Env and trait Yield, the
        // names become Gen and Env and the environment column is 2.
        if (factor)
        {
            found.kinds.push_back(column.column_type);
            found.names.push_back(ColumnName(column));
        }
    }
    return found;
}

// The genotype and environment factors, the environments from the levels of the environment
// column and the mega-environments of a GxE configuration.
void SetGxEFactors(CGxEPipeline& gxe, const std::string& genotype, const std::string& environment,
                   const Book_Sheet_Column* environmentColumn, const std::vector<std::string>& megas)
{
    gxe.genotypes.SetName(genotype);
    gxe.environments.SetEnvironmentFactor(environment);
    // Levels exist only where the column was read as a factor. Without a column or levels, the
    // factor name is set and no environments are added.
    if (environmentColumn != nullptr && environmentColumn->level_count > 0)
        gxe.environments.AddLevels(environmentColumn->labels, environmentColumn->level_values,
                                   environmentColumn->level_count);
    AddMegaEnvironments(gxe, megas);
}

// What the event handler does after OK when nothing was thrown. Close covers a finished import as
// well as a failed one, since after a failure the sheet list may be gone.
enum class Outcome
{
    KeepOpen,
    Close,
};

// Carries out OK. The checks that throw come before the sheet is marked or the project touched, so
// after a refusal the user can correct the choice and press OK again. Later failures show their
// own box and return Close.
Outcome AcceptPhenotypicData(toolkit::Dialog& dialog, PhenotypicDialogState& state)
{
    CProject& project = *state.project;
    const bool gxe = state.IsGxE();
    const std::vector<std::string> traits = ListItemTexts(dialog, kPhenoTraits);
    if (traits.empty())
    {
        dialog.FocusControl(kPhenoTraits);
        throw CQXException("No traits have been selected to import.\nPlease select the traits.");
    }
    const std::string genotype = GetComboSelection(dialog, kPhenoGenotype, nullptr);
    if (genotype.empty())
    {
        dialog.FocusControl(kPhenoGenotype);
        throw CQXException(
            "The genotype factor has not been selected to import.\nPlease select the genotype factor.");
    }
    // For a QTL project an empty name is accepted and means that there is no environment factor;
    // the steps below that need one are then skipped.
    const std::string environment =
        GetComboSelection(dialog, kPhenoEnvironment, gxe ? nullptr : kSingleEnvironment);
    if (gxe && environment.empty())
    {
        dialog.FocusControl(kPhenoEnvironment);
        throw CQXException(
            "The environment factor has not been selected to import.\nPlease select the environment factor.");
    }
    // Stays empty for a QTL project, so the marking below finds no mega-environment columns.
    std::vector<std::string> megas;
    if (gxe)
    {
        megas = ListItemTexts(dialog, kPhenoMegas);
        for (const std::string& mega : megas)
        {
            // The comparison is exact, so names that differ only in case count as different here.
            if (mega == environment)
                throw CQXException(
                    "The mega-environment factors cannot be the same as the environmment factor.");
            if (mega == genotype)
                throw CQXException("The mega-environment factors cannot be the same as the genotype factor.");
        }
    }

    // The names by the rule that opening a project file applies, so that the project keeps no
    // name that the current engine refuses when the saved project is opened again.
    CTraits chosenTraits;
    for (const std::string& trait : traits)
        chosenTraits.Append(trait, false);
    ValidateTraitNames(chosenTraits);
    // The validators take configuration objects, so temporary ones are built for the check. A
    // refused name therefore never reaches the project's own configuration.
    ValidateGenotypeNames(CGenotypes(genotype, "", "", ""));
    ValidateEnvironmentFactorName(CEnvironments("", environment));

    const DataSelectionSource& source = *state.source;
    // Marked without changing any type, because the test below needs the types as the file was
    // read.
    MarkedFactors marked =
        MarkColumns(state.sheets->pages[state.chosenSheet], genotype, environment, traits, megas, false);
    const bool convertible = source.fileKind == kDataFileQuantitative || source.fileKind == kDataFileCsv;
    // One chosen factor column that is not a factor is enough. If Gen is a factor and Env is
    // numeric, the file is converted with both names, so Gen stays a factor too. Without a reload
    // function the import goes on with the columns as they are.
    if (convertible &&
        HasNonFactorColumn(marked.kinds.data(), static_cast<std::int32_t>(marked.kinds.size())) &&
        source.reloadWithFactors)
    {
        // The engine reads the chosen file with the factors the list names, and the levels of the
        // environment column come from the list: both need the columns read as factors.
        const bool converted = source.reloadWithFactors(marked.names);
        // The old list is freed before the member is replaced. A failed conversion leaves it null,
        // so the destructor does not free the same list again.
        FreeSheetList(state.sheets);
        state.sheets = converted ? ReadSelectionSheets(source.fileToRead) : nullptr;
        // The file read again may hold fewer pages. Index 2, for example, needs a page count of at
        // least 3.
        if (state.sheets == nullptr || state.chosenSheet >= state.sheets->page_count)
        {
            // The configuration has not been changed at this point, so there is nothing to put
            // back.
            ShowError(nullptr, "Could not open data file");
            return Outcome::Close;
        }
        // The marks went with the old list, and the environment column has to be found afresh in
        // the new one.
        marked =
            MarkColumns(state.sheets->pages[state.chosenSheet], genotype, environment, traits, megas, true);
    }
    // Taken only now, since a reference from before the conversion would point into the freed
    // list.
    const Book_Sheet_Page& page = state.sheets->pages[state.chosenSheet];
    const Book_Sheet_Column* environmentColumn =
        marked.environmentColumn >= 0 ? &page.columns[marked.environmentColumn] : nullptr;

    // Must come before the factors are set just below, or a failed import would put back the new
    // ones.
    const PhenotypicConfiguration previous = TakeConfiguration(project);
    const bool underR = IsREngine();
    // Under R the GxE factors are in the configuration before the import runs; under the other
    // engine they follow it, further down. The two conditions exclude each other, so the factors
    // and levels are entered once.
    if (gxe && underR && project.GetGxEPipeline() != nullptr)
        SetGxEFactors(*project.GetGxEPipeline(), genotype, environment, environmentColumn, megas);
    if (!ImportSelectedColumns(&project, source.chosenFile, source.fileKind, state.sheets, state.chosenSheet))
    {
        // Undoes the factors set before the import under R.
        PutConfiguration(project, previous);
        ShowError(nullptr, "Could not load data file");
        return Outcome::Close;
    }

    if (CTraits* configured = TraitsOf(project))
    {
        // Traits configured earlier stay, and a name already present is not added twice.
        for (const std::string& trait : traits)
            configured->AddIfMissing(trait);
        // Index 0 counts in the configuration's whole trait list, so the active trait may be one
        // from before this import rather than the first one chosen now.
        configured->SetSingleActive(0);
    }
    // Null for a GxE project, which also keeps the scripts at the end from running for it.
    CSEQTLPipeline* qtl = project.GetSEQTLPipeline();
    if (qtl != nullptr)
    {
        qtl->genotypes.SetName(genotype);
        // Without an environment factor the name configured before is left as it was.
        if (!environment.empty())
            qtl->environments.SetEnvironmentFactor(environment);
    }
    if (gxe && !underR && project.GetGxEPipeline() != nullptr)
        SetGxEFactors(*project.GetGxEPipeline(), genotype, environment, environmentColumn, megas);
    // Set before the scripts are sent: if one of them throws, the dialog stays open but the caller
    // still learns that data was imported.
    state.changed = true;
    // Comes last because the used column names are taken from the QTL configuration, which must
    // already hold the new traits and factors.
    if (qtl != nullptr && !underR)
    {
        DispatchScriptNow(BuildStoreScript(project.GetDataStoreFile(), qtl->GetUsedColumnNames(), ""), true,
                          kNoNodeType);
        // The script needs an environment column to read names from, so a single environment sends
        // none.
        if (!environment.empty())
            DispatchScriptNow(
                BuildEnvironmentNamesScript(
                    QuoteForEngine(MakeScriptPath(project.GetOutputFolder(), "tenvnames.csv", "")),
                    environment),
                true, kNoNodeType);
    }
    return Outcome::Close;
}

// Empties the user's choices only; the sheet and the candidate lists stay as they are.
void ClearChoices(toolkit::Dialog& dialog)
{
    for (int id : {kPhenoTraits, kPhenoMegas})
        if (auto* list = dialog.FindControlAs<QListWidget>(id))
            list->clear();
    for (int id : {kPhenoGenotype, kPhenoEnvironment})
        dialog.FindControlAs<QComboBox>(id)->setCurrentIndex(-1);
    dialog.FocusControl(kPhenoTraits);
}

void ChangeSheet(toolkit::Dialog& dialog, PhenotypicDialogState& state)
{
    const int chosen = ChosenSheetIndex(dialog, kPhenoSheetCombo);
    // Selecting the current sheet again must not refill the boxes, which would lose the genotype
    // and environment already chosen.
    if (chosen < 0 || chosen == state.chosenSheet)
        return;
    // Recorded first, because FillFromSheet takes the page from the state.
    state.chosenSheet = chosen;
    FillFromSheet(dialog, state, false);
    dialog.FocusControl(kPhenoTraits);
}

// What the candidates may already be chosen as, for the hint on the candidates.
void MarkChosenPhenotypicCandidates(toolkit::Dialog& dialog)
{
    MarkChosenCandidates(dialog, kPhenoCandidates,
                         {{kPhenoTraits, "a trait"},
                          {kPhenoGenotype, "the genotype factor"},
                          {kPhenoEnvironment, "the environment factor"},
                          {kPhenoMegas, "a mega-environment factor"}});
}

// Returns 0 for the events it deals with and 1 for other types. Control events leave the first
// switch and are sorted by control id in the second.
long HandlePhenotypicEvent(toolkit::Dialog& dialog, PhenotypicDialogState& state, const toolkit::Event& event)
{
    switch (event.type)
    {
    case toolkit::EventType::Create:
        if (!OpenPhenotypicDialog(dialog, state))
            dialog.EndDialog(0);
        MarkChosenPhenotypicCandidates(dialog);
        return 0;
    case toolkit::EventType::Close:
        dialog.EndDialog(0);
        return 0;
    case toolkit::EventType::Control:
        break;
    default:
        return 1;
    }
    switch (event.controlId)
    {
    case kPhenoSheetCombo:
        // Waits for a finished selection, and for a sheet list to choose from.
        if (event.notification == toolkit::ControlNotification::Selected && state.sheets != nullptr)
            ChangeSheet(dialog, state);
        break;
    case kPhenoCandidates:
        CopyOnDoubleClick(dialog, kPhenoCandidates, kPhenoTraits, event.notification);
        break;
    case kPhenoAddTrait:
        CopySelectedListItems(dialog, kPhenoCandidates, kPhenoTraits);
        break;
    case kPhenoRemoveTrait:
        DeleteSelectedListItems(dialog, kPhenoTraits);
        break;
    case kPhenoMegaCandidates:
        CopyOnDoubleClick(dialog, kPhenoMegaCandidates, kPhenoMegas, event.notification);
        break;
    case kPhenoAddMega:
        CopySelectedListItems(dialog, kPhenoMegaCandidates, kPhenoMegas);
        break;
    case kPhenoRemoveMega:
        DeleteSelectedListItems(dialog, kPhenoMegas);
        break;
    case kPhenoClear:
        ClearChoices(dialog);
        break;
    case kOk:
        // Without a sheet there is no page to mark, and AcceptPhenotypicData uses the list and the
        // index unchecked.
        if (state.sheets == nullptr || state.chosenSheet < 0)
            break;
        // Turns the refusals thrown by AcceptPhenotypicData, and errors from the calls it makes,
        // into a box. EndDialog is skipped then, so the choices remain on screen.
        try
        {
            if (AcceptPhenotypicData(dialog, state) == Outcome::Close)
                dialog.EndDialog(0);
        }
        catch (const std::exception& error)
        {
            const std::string text = error.what();
            ShowError(&dialog, text.empty() ? "Unknown exception" : text);
        }
        break;
    case kCancel:
        dialog.EndDialog(0);
        break;
    default:
        break;
    }
    // Any control event may have changed what is chosen, so the hints on the candidates are
    // renewed, unless the dialog has just ended.
    if (!dialog.HasEnded())
        MarkChosenPhenotypicCandidates(dialog);
    return 0;
}

QLabel* AddLabel(toolkit::Dialog& dialog, int id, const char* text)
{
    auto* label = new QLabel(text);
    dialog.AttachControl(id, label);
    return label;
}

QListWidget* AddList(toolkit::Dialog& dialog, int id)
{
    auto* list = new QListWidget;
    // Several rows can be selected at once, so one press of an arrow button copies or removes them
    // together.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog.AttachControl(id, list);
    return list;
}

// Hands the attached widget back, so that it can be created, registered under its id and placed in
// one expression.
QWidget* AddControl(toolkit::Dialog& dialog, int id, QWidget* control)
{
    return dialog.AttachControl(id, control);
}

// Three columns: candidates, arrow buttons, chosen items. The lists span two rows so that both
// arrows fit beside them. Must run before the dialog does, since the Create event looks the
// controls up by id.
void LayOutControls(toolkit::Dialog& dialog)
{
    auto* grid = new QGridLayout(dialog.Box());
    grid->addWidget(AddLabel(dialog, kPhenoSheetLabel, "&Select sheet name:"), 0, 0);
    grid->addWidget(AddControl(dialog, kPhenoSheetCombo, new QComboBox), 0, 1, 1, 2);
    grid->addWidget(AddLabel(dialog, kPhenoCandidatesLabel, "Choose traits to i&mport from file:"), 1, 0);
    grid->addWidget(AddLabel(dialog, kPhenoTraitsLabel, "&Trait means:"), 1, 2);
    grid->addWidget(AddList(dialog, kPhenoCandidates), 2, 0, 2, 1);
    grid->addWidget(AddControl(dialog, kPhenoAddTrait, new QPushButton("->")), 2, 1);
    grid->addWidget(AddControl(dialog, kPhenoRemoveTrait, new QPushButton("<-")), 3, 1);
    grid->addWidget(AddList(dialog, kPhenoTraits), 2, 2, 2, 1);
    grid->addWidget(AddLabel(dialog, kPhenoGenotypeLabel, "&Genotype factor:"), 4, 0);
    grid->addWidget(AddControl(dialog, kPhenoGenotype, new QComboBox), 4, 1, 1, 2);
    grid->addWidget(AddLabel(dialog, kPhenoEnvironmentLabel, "&Environment factor:"), 5, 0);
    grid->addWidget(AddControl(dialog, kPhenoEnvironment, new QComboBox), 5, 1, 1, 2);
    grid->addWidget(
        AddLabel(dialog, kPhenoMegaCandidatesLabel, "Choose mega-environment factors to i&mport from file:"),
        6, 0);
    grid->addWidget(AddLabel(dialog, kPhenoMegasLabel, "Mega-environment factors:"), 6, 2);
    grid->addWidget(AddList(dialog, kPhenoMegaCandidates), 7, 0, 2, 1);
    grid->addWidget(AddControl(dialog, kPhenoAddMega, new QPushButton("->")), 7, 1);
    grid->addWidget(AddControl(dialog, kPhenoRemoveMega, new QPushButton("<-")), 8, 1);
    grid->addWidget(AddList(dialog, kPhenoMegas), 7, 2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddControl(dialog, kPhenoClear, new QPushButton("&C")));
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK");
    // Enter presses OK while no other button has the focus.
    ok->setDefault(true);
    buttons->addWidget(AddControl(dialog, kOk, ok));
    buttons->addWidget(AddControl(dialog, kCancel, new QPushButton("Cancel")));
    grid->addLayout(buttons, 9, 0, 1, 3);
    // Needs both lists attached already, as it is given only their ids.
    DeleteOnKey(dialog, kPhenoTraits);
    DeleteOnKey(dialog, kPhenoMegas);
}

} // namespace

// The call blocks until the dialog has ended, so the borrowed source and project stay valid while
// events arrive.
bool RunPhenotypicDataDialog(const DataSelectionSource& source, CProject& project, toolkit::Window* parent)
{
    if (project.GetKind() != CProject::eGxE && project.GetKind() != CProject::eSEQTL)
        return false;
    // Shared with the event function, so the state outlives the dialog and its result can be read
    // after the window is destroyed.
    auto state = std::make_shared<PhenotypicDialogState>();
    state->source = &source;
    state->project = &project;
    auto* dialog = new toolkit::Dialog(
        "Select Phenotypic Data For Analysis",
        [state](toolkit::Window* window, const toolkit::Event& event) -> long
        { return HandlePhenotypicEvent(static_cast<toolkit::Dialog&>(*window), *state, event); },
        parent != nullptr ? parent : GetMainWindow());
    LayOutControls(*dialog);
    toolkit::RunModalDialog(*dialog);
    toolkit::DestroyWindow(dialog);
    return state->changed;
}

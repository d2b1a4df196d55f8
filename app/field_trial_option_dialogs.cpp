/*
 * Builds three option dialogs for a field trial: what an analysis prints and how long it may
 * iterate, what the report of means shows, and where the means are exported. Each one fills an
 * OptionDialogDefinition with rows and handlers and hands it to RunOptionDialog. The open handler
 * copies stored values into the controls; the accept handler checks the input and copies it back.
 * The first two dialogs write straight into the objects that FindAnalysisSettings returns, the
 * third into the project's CSEAPipeline. The handlers hold raw pointers to these objects, so they
 * must stay alive until RunOptionDialog returns.
 */
#include "app/field_trial_option_dialogs.h"

#include "app/file_choosers.h"
#include "app/message_boxes.h"
#include "app/number_fields.h"
#include "app/option_dialog.h"
#include "core/environments.h"
#include "pipeline/analysis_options.h"
#include "pipeline/project.h"
#include "runs/module_steps.h"
#include "runs/result_folders.h"
#include "toolkit/dialog.h"

#include <QLineEdit>
#include <QWidget>
#include <cctype>
#include <memory>
#include <vector>

namespace
{

// Controls by id, as the dialogs' tables give them; the dialogs share several ids.
constexpr int kFirstCheck = 2374;
// The numbered checks mean something different in each dialog: kFirstCheck is the model in the
// analysis options and the BLUEs in the report options. Read them together with the rows of the
// dialog at hand.
constexpr int kSecondCheck = 1834;
constexpr int kThirdCheck = 3196;
constexpr int kFourthCheck = 2721;
constexpr int kFifthCheck = 2209;
constexpr int kSortCheck = 3198;
constexpr int kLsdCheck = 3219;
constexpr int kVarianceComponentsCheck = 3217;
constexpr int kEffectsCheck = 3218;
constexpr int kHeritabilityCheck = 3220;
constexpr int kBicCheck = 3221;
constexpr int kTrySpatialCheck = 3259;
// One id serves three edit fields: the iteration limit, the number of genotypes to display and the
// export file name.
constexpr int kNumberField = 2846;
constexpr int kLsdLabel = 3263;
constexpr int kLsdField = 3241;
// The sort trait list in the report options, the file type list in the export options.
constexpr int kList = 2730;
constexpr int kAscendingRadio = 2924;
constexpr int kDescendingRadio = 2925;
constexpr int kBrowseButton = 3170;

// The longest export file name the field takes.
constexpr int kFileNameLength = 255;

// Zero is refused as well; 1 is the smallest count that passes.
constexpr const char kIterationsMessage[] = "The number of iterations must be greater than 0.";
constexpr const char kLsdRangeMessage[] =
    "The value for the LSD significance level\nmust be in the range 0 to 100.";

// Converts a check or radio button to the integer form in which the settings keep their flags, 1
// or 0. Tick is its inverse, and there any nonzero flag counts as set.
OptionFlag Flag(const toolkit::Dialog& dialog, int id)
{
    return dialog.IsControlChecked(id) ? 1 : 0;
}

void Tick(toolkit::Dialog& dialog, int id, OptionFlag flag)
{
    dialog.CheckControl(id, flag != 0);
}

// Shows the error over the dialog, then moves the focus to the offending field. The result is
// always false, so an accept handler can report and refuse in one return statement.
bool Fail(toolkit::Dialog& dialog, int fieldId, const std::string& message)
{
    ShowMessage(message, kMessageError, &dialog);
    dialog.FocusControl(fieldId);
    return false;
}

// Walks the pipeline's linked trait list and keeps its order. The result is empty when the project
// has no CSEAPipeline or no trait is active. The project must not be null.
std::vector<std::string> ActiveTraitNames(const CProject& project)
{
    std::vector<std::string> names;
    const CSEAPipeline* pipeline = project.GetSEAPipeline();
    if (pipeline == nullptr)
        return names;
    for (const CTrait* trait = pipeline->traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        if (trait->IsActive())
            names.push_back(trait->GetName());
    }
    return names;
}

// Byte-wise equality that ignores the letter case of ASCII letters, as the default export path
// is compared with the name typed.
bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // Equal lengths are also what makes indexing b with a's positions valid in the loop.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The casts are needed because std::tolower is undefined for negative values, which a
        // plain char can hold for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Derives the enabled state from the current ticks, so it must run after the checks are set and
// again whenever one of the governing checks changes. It only enables or disables: a dependent
// check keeps its tick while its parent is off.
void EnableReportParts(toolkit::Dialog& dialog)
{
    const bool blues = dialog.IsControlChecked(kFirstCheck);
    // The LSD label is switched with its field so that both look alike.
    for (int id : {kSecondCheck, kThirdCheck, kLsdCheck, kLsdLabel, kLsdField})
        dialog.EnableControl(id, blues);
    dialog.EnableControl(kFifthCheck, dialog.IsControlChecked(kFourthCheck));
    const bool sort = dialog.IsControlChecked(kSortCheck);
    for (int id : {kAscendingRadio, kDescendingRadio, kNumberField})
        dialog.EnableControl(id, sort);
}

} // namespace

// Returns false without opening anything when the settings are not found. Otherwise the result is
// that of RunOptionDialog.
bool RunFieldAnalysisOptionsDialog(CProject* project, toolkit::Window* parent)
{
    FieldTrialAnalysisOptions* options = FindAnalysisSettings<FieldTrialAnalysisOptions>(1);
    if (options == nullptr)
        return false;
    // Read once and captured by both handlers, so that showing the spatial check and storing it
    // follow the same decision.
    const bool fieldLayout = HasFieldLayout(project);
    OptionDialogDefinition definition;
    definition.title = "Field Analysis Options";
    definition.controls = {
        CheckRow(kFirstCheck, "&Model"),
        CheckRow(kVarianceComponentsCheck, "&Variance components"),
        CheckRow(kEffectsCheck, "&Estimated effects"),
        CheckRow(kHeritabilityCheck, "&Heritability"),
        CheckRow(kFourthCheck, "&Deviance"),
        CheckRow(kFifthCheck, "&Akaike information criterion (AIC)"),
        CheckRow(kBicCheck, "Schwarz (&Bayesian) information criterion (SIC/BIC)"),
        EditRow(kNumberField, "Ma&ximum number of iterations for optimization method:"),
        CheckRow(kTrySpatialCheck, "Run automatic selection of random covariance models"),
    };
    definition.open = [options, fieldLayout](toolkit::Dialog& dialog)
    {
        Tick(dialog, kFirstCheck, options->PrintOptions.Model);
        Tick(dialog, kVarianceComponentsCheck, options->PrintOptions.VarianceComponents);
        Tick(dialog, kEffectsCheck, options->PrintOptions.Effects);
        Tick(dialog, kHeritabilityCheck, options->Heritability);
        Tick(dialog, kFourthCheck, options->PrintOptions.Deviance);
        Tick(dialog, kFifthCheck, options->AIC);
        Tick(dialog, kBicCheck, options->BIC);
        // A count of 0 or less cannot run the fitting; the dialog puts the start value back.
        if (options->MaxCycle <= 0)
            options->MaxCycle = 50;
        dialog.SetControlText(kNumberField, std::to_string(options->MaxCycle));
        if (fieldLayout)
            Tick(dialog, kTrySpatialCheck, options->TrySpatial);
        else if (QWidget* box = dialog.FindControl(kTrySpatialCheck))
            box->hide();
    };
    definition.accept = [options, fieldLayout](toolkit::Dialog& dialog)
    {
        // The count is checked before anything is written, so a refused entry leaves all settings
        // as they were.
        const std::optional<long> iterations = GetSignedField(dialog, kNumberField);
        if (!iterations || *iterations <= 0)
            return Fail(dialog, kNumberField, kIterationsMessage);
        options->MaxCycle = static_cast<std::int32_t>(*iterations);
        options->PrintOptions.Model = Flag(dialog, kFirstCheck);
        options->PrintOptions.VarianceComponents = Flag(dialog, kVarianceComponentsCheck);
        options->PrintOptions.Effects = Flag(dialog, kEffectsCheck);
        options->Heritability = Flag(dialog, kHeritabilityCheck);
        options->PrintOptions.Deviance = Flag(dialog, kFourthCheck);
        options->AIC = Flag(dialog, kFifthCheck);
        options->BIC = Flag(dialog, kBicCheck);
        // Without a field layout the check was hidden and never filled from the settings; storing
        // it would overwrite TrySpatial with a value the user did not see.
        if (fieldLayout)
            options->TrySpatial = Flag(dialog, kTrySpatialCheck);
        return true;
    };
    return RunOptionDialog(definition, parent);
}

// Unlike the analysis options, this dialog opens even without settings or project. The handlers
// then leave the controls unfilled and store nothing.
bool RunFieldTrialReportOptionsDialog(CProject* project, toolkit::Window* parent)
{
    FieldTrialReportOptions* options = FindAnalysisSettings<FieldTrialReportOptions>(8);
    // The project is needed as well as the settings, because the trait list is read from it.
    const bool ready = options != nullptr && project != nullptr;
    OptionDialogDefinition definition;
    definition.title = "Report Options";
    definition.controls = {
        TextRow("Display"),
        CheckRow(kFirstCheck, "&Predicted means (BLUEs)"),
        CheckRow(kSecondCheck, "Standard &error of estimates"),
        CheckRow(kThirdCheck, "S&tandard error of differences (s.e.d.)"),
        CheckRow(kLsdCheck, "Approximate &LSDs"),
        EditRow(kLsdField, "LSD significance le&vel (%):", kLsdLabel),
        CheckRow(kFourthCheck, "Predicted &means (BLUPs)"),
        CheckRow(kFifthCheck, "Standard e&rror of estimates"),
        CheckRow(kSortCheck, "&Sort means"),
        RadioPairRow("", kAscendingRadio, "&Ascending", kDescendingRadio, "&Descending"),
        EditRow(kNumberField, "&Number of genotypes to display:"),
        ListRow(kList, "Sort &using trait:", {}),
    };
    definition.open = [options, project, ready](toolkit::Dialog& dialog)
    {
        if (!ready)
            return;
        Tick(dialog, kFirstCheck, options->BLUEs);
        Tick(dialog, kSecondCheck, options->SeBLUEs);
        Tick(dialog, kThirdCheck, options->SedBLUEs);
        Tick(dialog, kLsdCheck, options->LSDs);
        Tick(dialog, kFourthCheck, options->BLUPs);
        Tick(dialog, kFifthCheck, options->SeBLUPs);
        Tick(dialog, kSortCheck, options->Sort);
        SelectRadioPair(dialog, kAscendingRadio, kDescendingRadio, options->SortAscending != 0);
        // Only a positive count is shown: 10 appears as "10", while 0 leaves the field blank.
        dialog.SetControlText(kNumberField,
                              options->NumberBest > 0 ? std::to_string(options->NumberBest) : std::string());
        SetNumberField(dialog, kLsdField, options->LSDSignificance);
        // Comes after the ticks above, since it reads them back from the controls.
        EnableReportParts(dialog);
        // The list must be filled before the stored trait can be selected in it by its text.
        FillList(dialog, kList, ActiveTraitNames(*project));
        SelectListText(dialog, kList, options->SortTrait.Get());
    };
    definition.changed = [](toolkit::Dialog& dialog, int controlId)
    {
        // Only these three checks govern other controls.
        if (controlId == kFirstCheck || controlId == kFourthCheck || controlId == kSortCheck)
            EnableReportParts(dialog);
    };
    definition.accept = [options, ready](toolkit::Dialog& dialog)
    {
        if (!ready)
            return true;
        // Both checks are tested because the LSD check can stay ticked while the BLUEs are off.
        // The field is disabled then, so its content is not checked and the stored level stays.
        if (dialog.IsControlChecked(kLsdCheck) && dialog.IsControlChecked(kFirstCheck))
        {
            double significance = 0;
            if (!GetNumberField(dialog, kLsdField, &significance, 5.0,
                                "significance level for calculating the approximate LSDs"))
                return false;
            // Both ends are allowed: 0 and 100 pass, 100.5 is refused. This runs before the first
            // setting is written, so a refusal changes nothing.
            if (significance < 0 || significance > 100)
                return Fail(dialog, kLsdField, kLsdRangeMessage);
            options->LSDSignificance = significance;
        }
        options->BLUEs = Flag(dialog, kFirstCheck);
        options->SeBLUEs = Flag(dialog, kSecondCheck);
        options->SedBLUEs = Flag(dialog, kThirdCheck);
        options->LSDs = Flag(dialog, kLsdCheck);
        options->BLUPs = Flag(dialog, kFourthCheck);
        options->SeBLUPs = Flag(dialog, kFifthCheck);
        options->Sort = Flag(dialog, kSortCheck);
        // One flag holds the whole radio pair: 1 for ascending, 0 for descending.
        options->SortAscending = Flag(dialog, kAscendingRadio);
        if (const std::optional<unsigned long> number = GetUnsignedField(dialog, kNumberField))
            options->NumberBest = static_cast<std::int32_t>(*number);
        // The trait is kept by name, not by list position, and the name is cleared when nothing is
        // selected.
        options->SortTrait.Set(ListPosition(dialog, kList) >= 0 ? dialog.ControlText(kList) : std::string());
        return true;
    };
    return RunOptionDialog(definition, parent);
}

// Stores the name in the project's CSEAPipeline. An empty name, or one that matches the default
// export path of an existing pipeline, clears the stored name instead. A pipeline is created only
// when there is a name to store and the project has no pipeline of another kind.
void StoreExportMeansFileName(CProject* project, const std::string& fileName)
{
    if (project == nullptr)
        return;
    CSEAPipeline* pipeline = project->GetSEAPipeline();
    if (fileName.empty())
    {
        if (pipeline != nullptr)
            pipeline->SetExportFileName("");
        return;
    }
    const std::string defaultPath = ResultFilePath(project, "csv", true, CEnvironment("", "", true));
    if (pipeline != nullptr && EqualIgnoringCase(fileName, defaultPath))
    {
        pipeline->SetExportFileName("");
        return;
    }
    if (pipeline == nullptr)
    {
        // Making the pipeline would delete one of another kind.
        if (project->GetGxEPipeline() != nullptr || project->GetSEQTLPipeline() != nullptr)
            return;
        project->SetPipeline(std::make_unique<CSEAPipeline>());
        // Ownership has moved into the project, so the pointer is fetched again from there.
        pipeline = project->GetSEAPipeline();
    }
    pipeline->SetExportFileName(fileName);
    pipeline->SetExportFormat(CSEAPipeline::kExportFormatCsv);
}

// Changes only the text of the field; the name reaches the project when the dialog is accepted.
// Returns false, with the text untouched, when the chooser yields no file.
bool BrowseExportMeansFile(toolkit::Dialog& dialog, int fieldId)
{
    using namespace std::string_view_literals;
    // The chooser starts from the field's text and remembers the folder of the last choice.
    static FileLocation location;
    const std::string current = dialog.ControlText(fieldId);
    if (!current.empty())
    {
        // Both separators are accepted. "C:/out/means.csv" gives the folder "C:/out/" and the name
        // "means.csv"; a bare "means.csv" replaces only the name and keeps the remembered folder.
        // The folder keeps its trailing separator, so the two parts can be joined again by plain
        // concatenation.
        const std::size_t slash = current.find_last_of("/\\");
        if (slash != std::string::npos)
            location.folder = current.substr(0, slash + 1);
        location.fileName = slash == std::string::npos ? current : current.substr(slash + 1);
    }
    FileDialogOptions options;
    // The filter holds embedded null characters between its parts. The sv suffix keeps the full
    // length, where a plain C string would end at the first one.
    if (ShowFileDialog(location, "Export Means", "Comma-separated values files (*.csv)\0*.csv\0"sv, options,
                       kFileDialogSave) == 0)
    {
        dialog.FocusControl(fieldId);
        return false;
    }
    dialog.SetControlText(fieldId, (location.folder + location.fileName).substr(0, kFileNameLength));
    dialog.FocusControl(fieldId);
    return true;
}

bool RunExportMeansOptionsDialog(CProject* project, toolkit::Window* parent)
{
    OptionDialogDefinition definition;
    definition.title = "Export Means for Further Analysis Options";
    definition.controls = {
        EditRow(kNumberField, "&File name:"),
        ButtonRow(kBrowseButton, "..."),
        ListRow(kList, "&Save as type:", {}),
    };
    definition.open = [project](toolkit::Dialog& dialog)
    {
        // There is nothing to store into without a project, so the dialog ends itself as if
        // cancelled.
        if (project == nullptr)
        {
            dialog.EndDialog(kOptionCancelButton);
            return;
        }
        if (auto* field = dialog.FindControlAs<QLineEdit>(kNumberField))
            field->setMaxLength(kFileNameLength);
        // The name stored before is shown, so that OK on an unchanged dialog keeps it.
        if (const CSEAPipeline* pipeline = project->GetSEAPipeline())
            dialog.SetControlText(kNumberField, pipeline->GetExportFileName().substr(0, kFileNameLength));
        FillList(dialog, kList, {"Comma-separated values files (*.csv)"});
        SelectListPosition(dialog, kList, 0);
        dialog.FocusControl(kNumberField);
    };
    definition.changed = [](toolkit::Dialog& dialog, int controlId)
    {
        if (controlId == kBrowseButton)
            BrowseExportMeansFile(dialog, kNumberField);
    };
    definition.accept = [project](toolkit::Dialog& dialog)
    {
        // The type list is not read: it has a single entry, and StoreExportMeansFileName sets the
        // CSV format itself.
        StoreExportMeansFileName(project, dialog.ControlText(kNumberField));
        return true;
    };
    return RunOptionDialog(definition, parent);
}

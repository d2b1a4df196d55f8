/*
 * Builds and runs the option dialogs for a QTL scan, for marker quality control and for exporting
 * QTL results, and opens the export settings kept on a project's pipeline. Each dialog is an
 * OptionDialogDefinition whose open callback copies stored settings into the controls and whose
 * accept callback reads them back, all handed to RunOptionDialog. Accept checks its input before
 * it stores anything, so a refused OK leaves the settings as they were. The scan dialog also
 * carries a shared ThresholdState between its callbacks, because one edit field serves several
 * threshold methods.
 */
#include "app/qtl_option_dialogs.h"

#include "app/message_boxes.h"
#include "app/number_fields.h"
#include "app/option_dialog.h"
#include "app/pipeline_button_menu.h"
#include "app/settings_dialogs.h"
#include "core/qtl_population.h"
#include "pipeline/analysis_options.h"
#include "pipeline/project.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/qtl_step_size.h"
#include "runs/flapjack_export.h"
#include "toolkit/dialog.h"

#include <QLineEdit>
#include <QWidget>
#include <memory>
#include <string>

namespace
{

// Controls by id, as the dialogs' tables give them; the dialogs share several ids.
constexpr int kFirstCheck = 2374;
// The numbered checks mean something different in each dialog: kFirstCheck is dominance effects in
// the scan dialog, the genetic map in the marker dialog and the Flapjack export in the export
// dialog.
constexpr int kSecondCheck = 1834;
constexpr int kThirdCheck = 3196;
constexpr int kFourthCheck = 2721;
constexpr int kStepSizeField = 2846;
constexpr int kMethodList = 2730;
constexpr int kThresholdLabel = 3229;
constexpr int kThresholdField = 3226;
constexpr int kAlphaField = 3142;
constexpr int kCofactorScansField = 3224;
constexpr int kCofactorProximityField = 3214;
constexpr int kMinSeparationField = 3225;
constexpr int kProgressCheck = 3227;
constexpr int kSummaryCheck = 3228;

// Ids of the marker quality dialog. kUpperField and kGroupsField have the same numbers as
// kAlphaField and kStepSizeField of the scan dialog, 3142 and 2846, so such a pair must not be put
// into one dialog.
constexpr int kVerticalRadio = 3186;
constexpr int kHorizontalRadio = 3187;
constexpr int kGenotypePlotCheck = 3188;
constexpr int kAllScoresRadio = 3189;
constexpr int kMissingScoresRadio = 3190;
constexpr int kLowerField = 3193;
constexpr int kUpperField = 3142;
constexpr int kGroupsField = 2846;
constexpr int kDensityCheck = 3195;
constexpr int kFrequencyCheck = 3200;
constexpr int kSignificanceField = 3241;
constexpr int kMarkerPercentField = 3197;
constexpr int kGenotypePercentField = 3199;
constexpr int kDistortionCheck = 2209;
constexpr int kFixedMarkersCheck = 3201;

constexpr int kOpenInFlapjackCheck = 3230;
constexpr int kDotRadio = 2924;
constexpr int kLanguageRadio = 2925;

// The method values are also the row positions in kMethodList, so the texts of that list must stay
// in this order: 0 Bonferroni, 1 Li & Ji, 2 User defined.
constexpr int kBonferroni = 0;
constexpr int kLiJi = 1;
constexpr int kUserThreshold = 2;
// Marks a threshold that has not been entered. It cannot be mistaken for an entered one, since
// accept refuses a user threshold of 0 or less.
constexpr double kNoThreshold = -1.0;
constexpr double kDefaultDistance = 4.0;

// Stores a tick as exactly 1 or 0. Tick accepts any nonzero flag as ticked, so a stored 5 would
// come back as 1 after OK.
OptionFlag Flag(const toolkit::Dialog& dialog, int id)
{
    return dialog.IsControlChecked(id) ? 1 : 0;
}

void Tick(toolkit::Dialog& dialog, int id, OptionFlag flag)
{
    dialog.CheckControl(id, flag != 0);
}

// Returns false in every case, so an accept callback can report a bad field and refuse the OK in
// one return statement. The focus is set after the message, so that the user ends up in the field
// to correct.
bool Fail(toolkit::Dialog& dialog, int fieldId, const std::string& message)
{
    ShowMessage(message, kMessageError, &dialog);
    dialog.FocusControl(fieldId);
    return false;
}

// The values of the threshold field that the scan dialog keeps while the method changes: the
// field shows the distance between loci for Bonferroni, the threshold for a threshold of the
// user's own, and nothing that can be edited for Li and Ji.
struct ThresholdState
{
    // The method whose value the threshold field shows at present, which is not yet the newly
    // selected one while a change is being handled. The start values here remain in use when there
    // is no record or no project.
    int method = kLiJi;
    double threshold = kNoThreshold;
    double distance = kDefaultDistance;
};

// Relabels and refills the shared field from the state, so state.method must be up to date before
// the call. What was in the field is overwritten; call KeepThresholdField first if it is still
// needed.
void ShowThresholdField(toolkit::Dialog& dialog, const ThresholdState& state)
{
    // Li & Ji takes no value from the user, so label and field are disabled. The field then still
    // shows the distance, through the else branch below.
    const bool editable = state.method != kLiJi;
    dialog.EnableControl(kThresholdLabel, editable);
    dialog.EnableControl(kThresholdField, editable);
    if (state.method == kUserThreshold)
    {
        dialog.SetControlText(kThresholdLabel, "Threshol&d value:");
        // The marker value -1 is shown as an empty field, not as a number the user might take for
        // a real threshold.
        if (state.threshold == kNoThreshold)
            dialog.SetControlText(kThresholdField, "");
        else
            SetNumberField(dialog, kThresholdField, state.threshold);
    }
    else
    {
        dialog.SetControlText(kThresholdLabel, "&Distance between loci:");
        SetNumberField(dialog, kThresholdField, state.distance);
    }
}

// Keeps what the field holds for the method it shows.
void KeepThresholdField(toolkit::Dialog& dialog, ThresholdState& state)
{
    // Text that cannot be read turns into the fallback: -1 for the threshold, which shows as empty
    // next time, and 4 for the distance. Nothing is kept for Li & Ji, whose field is not editable.
    if (state.method == kUserThreshold)
        GetNumberField(dialog, kThresholdField, &state.threshold, kNoThreshold, nullptr);
    else if (state.method == kBonferroni)
        GetNumberField(dialog, kThresholdField, &state.distance, kDefaultDistance, nullptr);
}

// A missing project or pipeline counts as not F2, so the caller may ask before it has checked the
// project.
bool IsF2(const CProject* project)
{
    const CSEQTLPipeline* pipeline = project != nullptr ? project->GetSEQTLPipeline() : nullptr;
    return pipeline != nullptr && pipeline->population.GetType() == CQTLPopulation::eF2;
}

// A signed bound field shows its value only when it is above 0.
void ShowBound(toolkit::Dialog& dialog, int id, std::int32_t value)
{
    // Both 0 (bound left empty) and -1 (genotype plot off) appear as an empty field.
    dialog.SetControlText(id, value > 0 ? std::to_string(value) : std::string());
}

} // namespace

// Without a scan record or a project the dialog still runs, but open fills in nothing and accept
// agrees without storing anything.
bool RunQtlScanOptionsDialog(CProject* project, toolkit::Window* parent)
{
    QTLScanOptions* options = FindAnalysisSettings<QTLScanOptions>(2);
    const bool ready = options != nullptr && project != nullptr;
    const bool f2 = IsF2(project);
    // Shared ownership lets the three callbacks work on the same state: a value kept by changed is
    // the one that accept later reads.
    auto state = std::make_shared<ThresholdState>();
    if (ready)
        *state =
            ThresholdState{options->ThresholdMethod, options->ThresholdValue, options->DistanceBetweenLoci};
    OptionDialogDefinition definition;
    definition.title = "QTL Scan Options";
    definition.controls = {
        EditRow(kStepSizeField, "Maximum stepsi&ze along genome:"),
        TextRow("Threshold method"),
        ListRow(kMethodList, "", {"Bonferroni", "Li & Ji", "User defined"}),
        EditRow(kThresholdField, "&Distance between loci:", kThresholdLabel),
        EditRow(kAlphaField, "&Genome-wide significance level (alpha):"),
        EditRow(kCofactorScansField, "Ma&ximum rounds of QTL scan with cofactors:"),
        EditRow(kCofactorProximityField, "Maximum cofactor proximity:"),
        EditRow(kMinSeparationField, "Minimum separation for selected &QTLs:"),
        CheckRow(kProgressCheck, "&Progress of analysis"),
        CheckRow(kSummaryCheck, "S&ummary of QTLs retained in model"),
        CheckRow(kFourthCheck, "Plot QTL scan pro&file"),
        CheckRow(kFirstCheck, "&Include dominance effects"),
    };
    definition.open = [options, ready, f2, state](toolkit::Dialog& dialog)
    {
        if (!ready)
            return;
        Tick(dialog, kSummaryCheck, options->Summary);
        Tick(dialog, kProgressCheck, options->Progress);
        Tick(dialog, kFourthCheck, options->ProfilePlot);
        SetNumberField(dialog, kCofactorProximityField, options->MaxCofactorProximity);
        SetNumberField(dialog, kMinSeparationField, options->MinSeparationForQtl);
        SetNumberField(dialog, kAlphaField, options->AlphaSignificance);
        // The step size is not part of the options record; it is read and written through its own
        // pair of functions.
        SetNumberField(dialog, kStepSizeField, GetQtlMaxStepSize());
        // The state holds the method already, so selecting it is no change of method.
        SelectListPosition(dialog, kMethodList, state->method);
        ShowThresholdField(dialog, *state);
        dialog.SetControlText(kCofactorScansField, std::to_string(options->NumberCofactorScans));
        Tick(dialog, kFirstCheck, options->IncludeDominance);
        // The box is only hidden, after it was ticked from the record. Accept still reads it, so a
        // stored dominance setting survives an OK in a project that is not F2.
        if (!f2)
        {
            if (QWidget* box = dialog.FindControl(kFirstCheck))
                box->hide();
        }
    };
    definition.changed = [ready, state](toolkit::Dialog& dialog, int controlId)
    {
        if (!ready || controlId != kMethodList)
            return;
        const int method = ListPosition(dialog, kMethodList);
        // Without this test, selecting the current method again would rewrite the field and could
        // replace text that is still being typed.
        if (method == state->method)
            return;
        // The order matters: the field is saved under the old method before the method changes.
        // Going from Bonferroni with 6 typed to User defined puts 6 into distance and then shows
        // the threshold; saving after the change would store 6 as the threshold.
        KeepThresholdField(dialog, *state);
        state->method = method;
        ShowThresholdField(dialog, *state);
    };
    definition.accept = [options, ready, state](toolkit::Dialog& dialog)
    {
        if (!ready)
            return true;
        double stepSize = 0;
        // Text that cannot be read gives 1000000, which passes the check below and acts as a very
        // large maximum step.
        GetNumberField(dialog, kStepSizeField, &stepSize, 1000000.0, nullptr);
        if (stepSize <= 1.5)
            return Fail(dialog, kStepSizeField, "The step size must be greater than 1.5.");
        const int method = ListPosition(dialog, kMethodList);
        // Starts from the kept values, so the number belonging to a method that is not selected is
        // stored too. With 3.5 typed for User defined and then Li & Ji selected, OK stores method
        // 1 together with threshold 3.5.
        double threshold = state->threshold;
        double distance = state->distance;
        if (method == kUserThreshold)
        {
            // Unlike the distance, a user's own threshold has no usable fallback, so an unreadable
            // one refuses the OK.
            if (!GetNumberField(dialog, kThresholdField, &threshold, kNoThreshold, "threshold value"))
                return false;
            if (threshold <= 0)
                return Fail(dialog, kThresholdField, "The threshold value must be greater than zero.");
        }
        else if (method == kBonferroni)
        {
            GetNumberField(dialog, kThresholdField, &distance, kDefaultDistance, nullptr);
        }
        // Every check that can refuse the OK lies above this point. The fields read from here on
        // fall back to a default value instead of failing.
        options->Summary = Flag(dialog, kSummaryCheck);
        options->Progress = Flag(dialog, kProgressCheck);
        options->ProfilePlot = Flag(dialog, kFourthCheck);
        options->IncludeDominance = Flag(dialog, kFirstCheck);
        // Zero rounds is a valid entry and is kept; a negative or unreadable one becomes 2.
        const std::optional<long> scans = GetSignedField(dialog, kCofactorScansField);
        options->NumberCofactorScans = scans && *scans >= 0 ? static_cast<std::int32_t>(*scans) : 2;
        GetNumberField(dialog, kCofactorProximityField, &options->MaxCofactorProximity, 50.0, nullptr);
        // An unreadable field falls back to the record's start value.
        GetNumberField(dialog, kMinSeparationField, &options->MinSeparationForQtl, 30.0, nullptr);
        double alpha = 0.05;
        GetNumberField(dialog, kAlphaField, &alpha, 0.05, nullptr);
        // Alpha must lie strictly between 0 and 1. Anything else, such as 0, 1 or 5, is replaced
        // by 0.05 without a message.
        options->AlphaSignificance = alpha > 0 && alpha < 1 ? alpha : 0.05;
        options->ThresholdMethod = method;
        options->ThresholdValue = threshold;
        options->DistanceBetweenLoci = distance;
        SetQtlMaxStepSize(stepSize);
        return true;
    };
    return RunOptionDialog(definition, parent);
}

// Returns false without opening a dialog when there is no record, so the callbacks can use the
// pointer unchecked.
bool RunMarkerQualityOptionsDialog(toolkit::Window* parent)
{
    QualityControlMarkerOptions* options = FindAnalysisSettings<QualityControlMarkerOptions>(9);
    if (options == nullptr)
        return false;
    OptionDialogDefinition definition;
    definition.title = "Quality Control for Marker Data";
    definition.controls = {
        CheckRow(kFirstCheck, "Display &genetic map"),
        RadioPairRow("", kVerticalRadio, "&Vertical", kHorizontalRadio, "Hori&zontal"),
        CheckRow(kGenotypePlotCheck, "Display genotype data plot"),
        RadioPairRow("", kAllScoresRadio, "All genotype scores", kMissingScoresRadio,
                     "Missing genotype scores"),
        EditRow(kLowerField, "Subset genotypes from:"),
        EditRow(kUpperField, "to:"),
        EditRow(kGroupsField, "Subset linkage groups in plots:"),
        CheckRow(kDensityCheck, "Table of marker density"),
        CheckRow(kFrequencyCheck, "Display marker allele frequencies and segragation test per marker"),
        EditRow(kSignificanceField, "Only display markers with significance level less than"),
        CheckRow(kDistortionCheck, "Perform a segregation distortion test per marker"),
        CheckRow(kFixedMarkersCheck, "Display fixed markers"),
        CheckRow(kSecondCheck, "Display markers and/or genotypes"),
        CheckRow(kThirdCheck, "Subset markers and genotypes"),
        EditRow(kMarkerPercentField, "When markers contain more than"),
        EditRow(kGenotypePercentField, "When genotypes contain more than"),
    };
    definition.open = [options](toolkit::Dialog& dialog)
    {
        // The listing of markers and genotypes with too many missing values is shown switched
        // on; it is stored with the rest on OK only.
        dialog.CheckControl(kSecondCheck, true);
        Tick(dialog, kFirstCheck, options->GeneticMap);
        Tick(dialog, kGenotypePlotCheck, options->GenotypePlot);
        Tick(dialog, kDensityCheck, options->TableDensity);
        Tick(dialog, kFrequencyCheck, options->AlleleFrequency);
        Tick(dialog, kThirdCheck, options->SubsetMissing);
        SetNumberField(dialog, kGenotypePercentField, options->GenotypeMissingPercent);
        SetNumberField(dialog, kMarkerPercentField, options->MarkerMissingPercent);
        SetNumberField(dialog, kSignificanceField, options->FrequencySignificance);
        SelectRadioPair(dialog, kVerticalRadio, kHorizontalRadio, options->MapVertical != 0);
        SelectRadioPair(dialog, kAllScoresRadio, kMissingScoresRadio, options->GenotypePlotAll != 0);
        ShowBound(dialog, kLowerField, options->SubsetLower);
        ShowBound(dialog, kUpperField, options->SubsetUpper);
        // Limits what can be typed to kSubsetGroupsMaxLength characters; the limit is in place
        // before the stored text is filled in.
        if (auto* groups = dialog.FindControlAs<QLineEdit>(kGroupsField))
            groups->setMaxLength(static_cast<int>(kSubsetGroupsMaxLength));
        dialog.SetControlText(kGroupsField, options->SubsetGroups.Get());
    };
    definition.accept = [options](toolkit::Dialog& dialog)
    {
        double markerPercent = 0;
        double genotypePercent = 0;
        double significance = 0;
        // The three numbers are read in turn and the first that fails ends the accept, so the user
        // deals with one bad field at a time. The range checks follow once all three are known to
        // be numbers.
        if (!GetNumberField(dialog, kMarkerPercentField, &markerPercent, 50.0,
                            "threshold percentage of missing values for markers") ||
            !GetNumberField(dialog, kGenotypePercentField, &genotypePercent, 50.0,
                            "threshold percentage of missing values for genotypes") ||
            !GetNumberField(dialog, kSignificanceField, &significance, 0.1,
                            "significance level for displaying marker frequencies and segregation ratios"))
            return false;
        if (genotypePercent < 0 || genotypePercent > 100)
            return Fail(dialog, kGenotypePercentField,
                        "The value for the threshold percentage of missing values for genotypes\n"
                        "must be in the range 0 to 100.");
        if (markerPercent < 0 || markerPercent > 100)
            return Fail(dialog, kMarkerPercentField,
                        "The value for the threshold percentage of missing values for markers\n"
                        "must be in the range 0 to 100.");
        if (significance < 0 || significance > 100)
            return Fail(dialog, kSignificanceField, "The significance level must be in the range 0 to 100.");
        // Stays -1 for both bounds when the genotype plot is off. The bound fields are not read
        // then, so wrong text in them cannot block the OK, and bounds stored earlier are replaced.
        std::int32_t lower = -1;
        std::int32_t upper = -1;
        if (dialog.IsControlChecked(kGenotypePlotCheck))
        {
            const std::optional<long> lowerRead = GetSignedField(dialog, kLowerField);
            if (lowerRead && *lowerRead <= 0)
                return Fail(dialog, kLowerField,
                            "The lower value for the subset of genotypes must be greater than 0.");
            const std::optional<long> upperRead = GetSignedField(dialog, kUpperField);
            if (upperRead && *upperRead <= 0)
                return Fail(dialog, kUpperField,
                            "The upper value for the subset of genotypes must be greater than 0.");
            // An empty or unreadable bound is stored as 0, which is distinct from any entered
            // bound because those must be above 0.
            lower = lowerRead ? static_cast<std::int32_t>(*lowerRead) : 0;
            upper = upperRead ? static_cast<std::int32_t>(*upperRead) : 0;
            // The order is tested only when both bounds were given. From 5 to 5 is refused, from 5
            // to 6 passes, and 5 with no upper value passes as 5 and 0.
            if (upperRead && lower > 0 && lower >= upper)
                return Fail(
                    dialog, kUpperField,
                    "The upper value for the subset of genotypes must be greater than the lower value.");
        }
        // All checks are done, so the record is changed as a whole or not at all.
        options->SubsetGroups.Set(dialog.ControlText(kGroupsField));
        options->MarkerMissingPercent = markerPercent;
        options->GenotypeMissingPercent = genotypePercent;
        options->FrequencySignificance = significance;
        options->SubsetLower = lower;
        options->SubsetUpper = upper;
        options->GeneticMap = Flag(dialog, kFirstCheck);
        // Only the first button of each pair is read: 1 means vertical, and 0 stands for
        // horizontal. The same holds for all scores against missing scores.
        options->MapVertical = Flag(dialog, kVerticalRadio);
        options->GenotypePlot = Flag(dialog, kGenotypePlotCheck);
        options->GenotypePlotAll = Flag(dialog, kAllScoresRadio);
        options->TableDensity = Flag(dialog, kDensityCheck);
        options->AlleleFrequency = Flag(dialog, kFrequencyCheck);
        options->ShowMissing = Flag(dialog, kSecondCheck);
        options->SubsetMissing = Flag(dialog, kThirdCheck);
        return true;
    };
    return RunOptionDialog(definition, parent);
}

// Edits the caller's settings in place through a captured reference, so they must outlive the run
// of the dialog. They are written only in accept, which has no checks and cannot refuse.
bool ShowExportQtlResultsDialog(CFlapjackExportOptions& settings, toolkit::Window* parent)
{
    OptionDialogDefinition definition;
    definition.title = "Export QTL Analysis Results";
    definition.controls = {
        CheckRow(kFirstCheck, "Export to Flapjack project file"),
        CheckRow(kOpenInFlapjackCheck, "Open project in &Flapjack"),
        RadioPairRow("Display decimal mark using:", kDotRadio, "&Dot ( . )", kLanguageRadio,
                     "Default language &setting"),
    };
    definition.open = [&settings](toolkit::Dialog& dialog)
    {
        dialog.CheckControl(kFirstCheck, settings.exportFlapjack);
        dialog.CheckControl(kOpenInFlapjackCheck, settings.openInFlapjack);
        SelectRadioPair(dialog, kDotRadio, kLanguageRadio, settings.decimalDot);
    };
    definition.accept = [&settings](toolkit::Dialog& dialog)
    {
        settings.exportFlapjack = dialog.IsControlChecked(kFirstCheck);
        settings.openInFlapjack = dialog.IsControlChecked(kOpenInFlapjackCheck);
        settings.decimalDot = dialog.IsControlChecked(kDotRadio);
        return true;
    };
    return RunOptionDialog(definition, parent);
}

// Returns false when there is no project, no pipeline or no node. The node is obtained before the
// dialog opens, and nothing here removes it again if the user cancels.
bool EditExportQtlResultsSettings(CProject* project, toolkit::Window* parent, toolkit::Window* errorParent)
{
    if (project == nullptr || project->GetSEQTLPipeline() == nullptr)
        return false;
    // The settings live on the pipeline's export node, whatever node comes first in its list.
    CExportQTLResultsNode* node = FindOrAddExportQtlResultsNode(*project);
    if (node == nullptr)
    {
        // This message belongs to errorParent, while the dialog itself belongs to parent; the two
        // windows may differ.
        ShowMessage("Cannot create export qtl results node.", kMessageError, errorParent);
        return false;
    }
    // Passes the node's own options, so accepted changes go straight to the pipeline without a
    // copy back. The call goes through GetSettingsDialogs() and not directly to
    // ShowExportQtlResultsDialog.
    return GetSettingsDialogs().EditExportQtlResults(node->GetExportOptions(), parent);
}

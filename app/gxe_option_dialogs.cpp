/*
 * Runs the option dialogs of the GxE analyses and picks the dialog for a dialog number. Each
 * dialog built here is a definition with a table of controls, an open step that copies stored
 * settings into the controls and an accept step that copies them back on OK. Most of them edit a
 * record of the analysis option table in place through a captured pointer; the model choice, the
 * target trait and the report also reach into the project's pipeline. ShowAnalysisSettingsDialog
 * is the common entry, while ResolveTargetTrait opens the trait dialog itself when a run needs an
 * answer.
 */
#include "app/gxe_option_dialogs.h"

#include "app/app_state.h"
#include "app/field_trial_option_dialogs.h"
#include "app/message_boxes.h"
#include "app/number_fields.h"
#include "app/option_dialog.h"
#include "app/pipeline_diagram.h"
#include "app/qtl_option_dialogs.h"
#include "app/summary_statistics_dialogs.h"
#include "core/format_string.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/gxe_pipeline.h"
#include "toolkit/dialog.h"
#include "toolkit/task_window.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace
{

// Controls by id, as the dialogs' tables give them. Several dialogs use the same ids.
constexpr int kFirstCheck = 2374;
// The names give no meaning of their own: kFourthCheck is the biplot box in the AMMI dialog and
// the sensitivities box in the Finlay and Wilkinson one. The open and accept steps of a dialog
// therefore have to pair each id with the same setting.
constexpr int kSecondCheck = 1834;
constexpr int kThirdCheck = 3196;
constexpr int kFourthCheck = 2721;
constexpr int kFifthCheck = 2209;
constexpr int kSixthCheck = 3198;
constexpr int kSeventhCheck = 3219;
constexpr int kNumberField = 2846;
constexpr int kXDimensionField = 3241;
constexpr int kYDimensionField = 3142;
constexpr int kScoresField = 3258;
constexpr int kList = 2730;
constexpr int kFirstRadio = 2924;
constexpr int kSecondRadio = 2925;
constexpr int kThirdRadio = 2926;
constexpr int kFourthRadio = 2927;

// Scaling is stored as the position in this list, so changing the order would change what stored
// settings mean: 1 stands for "Environment".
const std::vector<std::string> kScalingEntries = {"Genotype", "Environment", "Symmetric"};

OptionFlag Flag(const toolkit::Dialog& dialog, int id)
{
    return dialog.IsControlChecked(id) ? 1 : 0;
}

void Tick(toolkit::Dialog& dialog, int id, OptionFlag flag)
{
    dialog.CheckControl(id, flag != 0);
}

// An unsigned field shown only when the number is above 0.
void ShowCount(toolkit::Dialog& dialog, int id, std::int32_t number)
{
    dialog.SetControlText(id, number > 0 ? std::to_string(number) : std::string());
}

void ShowUnsigned(toolkit::Dialog& dialog, int id, std::int32_t number)
{
    // Unlike ShowCount this leaves no field blank: 0 is shown as "0". The number is shown in its
    // unsigned reading.
    dialog.SetControlText(id, std::to_string(static_cast<std::uint32_t>(number)));
}

// The number when the field translates; the stored one otherwise.
void StoreCount(const toolkit::Dialog& dialog, int id, std::int32_t& number)
{
    if (const std::optional<unsigned long> value = GetUnsignedField(dialog, id))
        number = static_cast<std::int32_t>(*value);
}

// A dimension of a plot that is off: the field's value when it is 2 or more, else 1.
long DimensionOfPlotOff(const std::string& text)
{
    // A plot that is off must not hold up OK, so unusable text gives 1 without a message: "abc",
    // "0" and "1" all give 1, while "3" gives 3. The number of scores is not a limit here.
    const std::optional<unsigned long> value = UnsignedFieldValue(text);
    return value && *value >= 2 ? static_cast<long>(*value) : 1;
}

// Shows the message, puts the focus on the field at fault and returns false, so that an accept
// step can report and refuse in one statement.
bool Fail(toolkit::Dialog& dialog, const OptionFieldFailure& failure)
{
    ShowMessage(failure.message, kMessageError, &dialog);
    dialog.FocusControl(failure.fieldId);
    return false;
}

toolkit::Window* DiagramOr(toolkit::Window* parent)
{
    // A dialog asked for without a parent is placed over the pipeline window.
    return parent != nullptr ? parent : GetPipelineWindow();
}

std::vector<std::string> ActiveTraitNames(const CGxEPipeline& pipeline)
{
    std::vector<std::string> names;
    // The names keep the order of the pipeline's trait list; inactive traits are left out, so a
    // position in the result is not a position in that list.
    for (const CTrait* trait = pipeline.traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        if (trait->IsActive())
            names.push_back(trait->GetName());
    }
    return names;
}

// Null both without a project and for a project without a GxE pipeline, so callers need only one
// test.
CGxEPipeline* CurrentGxEPipeline()
{
    CProject* project = GetCurrentProject();
    return project != nullptr ? project->GetGxEPipeline() : nullptr;
}

bool RunAmmiDialog(toolkit::Window* parent)
{
    // The record number and the record type belong together and have to be changed together.
    // Without the record the dialog isn't opened at all.
    AMMIOptions* options = FindAnalysisSettings<AMMIOptions>(5);
    if (options == nullptr)
        return false;
    OptionDialogDefinition definition;
    definition.title = "AMMI";
    definition.controls = {
        CheckRow(kFirstCheck, "&Analysis of variance table"),
        CheckRow(kSecondCheck, "&Genotype estimates"),
        CheckRow(kFifthCheck, "AMMI stability values (AS&V)"),
        CheckRow(kThirdCheck, "Genotype and &environment means against IPCA scores"),
        EditRow(kNumberField, "&Dimension:"),
        CheckRow(kFourthCheck, "A&MMI biplot of IPCA scores"),
        EditRow(kXDimensionField, "&X-dimension:"),
        EditRow(kYDimensionField, "&Y-dimension:"),
        ListRow(kList, "&Scaling:", kScalingEntries),
        EditRow(kScoresField, "&Number of IPCA scores:"),
    };
    // The pointer is captured by value, but it leads to the table's own record, so what the accept
    // step writes is stored at once and needs no copying back.
    definition.open = [options](toolkit::Dialog& dialog)
    {
        Tick(dialog, kFirstCheck, options->AovTable);
        Tick(dialog, kSecondCheck, options->Estimates);
        Tick(dialog, kFifthCheck, options->StabilityValues);
        Tick(dialog, kThirdCheck, options->MeanPlot);
        Tick(dialog, kFourthCheck, options->AmmiBiplot);
        ShowUnsigned(dialog, kNumberField, options->Dimension);
        ShowUnsigned(dialog, kXDimensionField, options->XDimension);
        ShowUnsigned(dialog, kYDimensionField, options->YDimension);
        ShowUnsigned(dialog, kScoresField, options->NumberOfScores);
        SelectListPosition(dialog, kList, options->Scaling);
    };
    definition.accept = [options](toolkit::Dialog& dialog)
    {
        // The fields are gathered as plain text so that CheckAmmiDimensions can judge them without
        // a dialog. The check comes before the first write to the record: a refused OK leaves the
        // settings as they were.
        AmmiDimensionTexts texts;
        texts.meanPlot = dialog.IsControlChecked(kThirdCheck);
        texts.biplot = dialog.IsControlChecked(kFourthCheck);
        texts.scores = dialog.ControlText(kScoresField);
        texts.dimension = dialog.ControlText(kNumberField);
        texts.x = dialog.ControlText(kXDimensionField);
        texts.y = dialog.ControlText(kYDimensionField);
        AmmiDimensions dimensions;
        if (const std::optional<OptionFieldFailure> failure = CheckAmmiDimensions(texts, dimensions))
            return Fail(dialog, *failure);
        options->AovTable = Flag(dialog, kFirstCheck);
        options->Estimates = Flag(dialog, kSecondCheck);
        options->StabilityValues = Flag(dialog, kFifthCheck);
        options->MeanPlot = Flag(dialog, kThirdCheck);
        options->AmmiBiplot = Flag(dialog, kFourthCheck);
        options->Scaling = ListPosition(dialog, kList);
        // These come from the checked result and not from the fields again, because a plot that is
        // off may have had its text replaced by 1.
        options->NumberOfScores = static_cast<std::int32_t>(dimensions.scores);
        options->XDimension = static_cast<std::int32_t>(dimensions.x);
        options->YDimension = static_cast<std::int32_t>(dimensions.y);
        options->Dimension = static_cast<std::int32_t>(dimensions.dimension);
        return true;
    };
    return RunOptionDialog(definition, DiagramOr(parent));
}

// The hull, the sectors and the mega environments are parts of the second scatter plot and can be
// changed only while that plot is ticked. Their ticks are kept when they are disabled, so ticking
// the plot again brings the earlier choice back.
void EnableScatterParts(toolkit::Dialog& dialog)
{
    const bool on = dialog.IsControlChecked(kSixthCheck);
    dialog.EnableControl(kSecondCheck, on);
    dialog.EnableControl(kThirdCheck, on);
    dialog.EnableControl(kFourthCheck, on);
}

bool RunGgeBiplotDialog(toolkit::Window* parent)
{
    BiplotOptions* options = FindAnalysisSettings<BiplotOptions>(6);
    if (options == nullptr)
        return false;
    OptionDialogDefinition definition;
    definition.title = "GGE Biplot";
    definition.controls = {
        CheckRow(kFirstCheck, "Scatter plot &connecting environment scores with origin"),
        CheckRow(kSixthCheck, "Sc&atter plot displaying:"),
        CheckRow(kSecondCheck, "Convex &hull around genotype scores"),
        CheckRow(kThirdCheck, "Sec&tors"),
        CheckRow(kFourthCheck, "Scatter plot displaying &mega environments"),
        ListRow(kList, "&Scaling:", kScalingEntries),
        CheckRow(kFifthCheck, "&Normalize data"),
    };
    definition.open = [options](toolkit::Dialog& dialog)
    {
        Tick(dialog, kFirstCheck, options->ScatterOrigin);
        Tick(dialog, kSixthCheck, options->ScatterPlot);
        Tick(dialog, kSecondCheck, options->ConvexHull);
        Tick(dialog, kThirdCheck, options->Sectors);
        Tick(dialog, kFourthCheck, options->MegaEnvironments);
        Tick(dialog, kFifthCheck, options->Normalize);
        // Has to follow the tick of kSixthCheck, whose state it reads.
        EnableScatterParts(dialog);
        SelectListPosition(dialog, kList, options->Scaling);
    };
    // Only the box of the second scatter plot governs other controls, so changes elsewhere need no
    // action.
    definition.changed = [](toolkit::Dialog& dialog, int controlId)
    {
        if (controlId == kSixthCheck)
            EnableScatterParts(dialog);
    };
    definition.accept = [options](toolkit::Dialog& dialog)
    {
        // The question comes only when both plots are off. The boxes for hull, sectors and mega
        // environments don't count, as they belong to the second plot. Only the answer No refuses
        // the OK; otherwise the settings are stored with no graph selected.
        if (!dialog.IsControlChecked(kFirstCheck) && !dialog.IsControlChecked(kSixthCheck) &&
            AskQuestion("No graphs have been selected to display.\nDo you want to continue?", kQuestionYesNo,
                        1, &dialog) == kAnswerNo)
        {
            dialog.FocusControl(kFirstCheck);
            return false;
        }
        options->ScatterOrigin = Flag(dialog, kFirstCheck);
        options->ScatterPlot = Flag(dialog, kSixthCheck);
        // The parts are stored as ticked even when the scatter plot is off, so readers of the
        // record have to look at ScatterPlot as well.
        options->ConvexHull = Flag(dialog, kSecondCheck);
        options->Sectors = Flag(dialog, kThirdCheck);
        options->MegaEnvironments = Flag(dialog, kFourthCheck);
        options->Normalize = Flag(dialog, kFifthCheck);
        options->Scaling = ListPosition(dialog, kList);
        return true;
    };
    return RunOptionDialog(definition, DiagramOr(parent));
}

bool RunFinlayWilkinsonDialog(toolkit::Window* parent)
{
    FinlayWilkinsonOptions* options = FindAnalysisSettings<FinlayWilkinsonOptions>(4);
    if (options == nullptr)
        return false;
    OptionDialogDefinition definition;
    definition.title = "Finlay and Wilkinson";
    definition.controls = {
        CheckRow(kFirstCheck, "&Model"),
        CheckRow(kSecondCheck, "&Summary"),
        CheckRow(kThirdCheck, "&Estimates"),
        CheckRow(kFourthCheck, "Sensiti&vities"),
        RadioPairRow("", kFirstRadio, "&Ascending", kSecondRadio, "&Descending"),
        EditRow(kNumberField, "Number of genotypes to display:"),
        CheckRow(kFifthCheck, "Sensitivities, mean square devations and means"),
        CheckRow(kSixthCheck, "Fitted lines on same graph"),
        CheckRow(kSeventhCheck, "Fitted lines in a trellis plot (max 64 genotypes)"),
    };
    definition.open = [options](toolkit::Dialog& dialog)
    {
        Tick(dialog, kFirstCheck, options->Model);
        Tick(dialog, kSecondCheck, options->Summary);
        Tick(dialog, kThirdCheck, options->Estimates);
        Tick(dialog, kFourthCheck, options->Sensitivities);
        Tick(dialog, kFifthCheck, options->SensitivityPlot);
        Tick(dialog, kSixthCheck, options->FittedLines);
        Tick(dialog, kSeventhCheck, options->TrellisFittedLines);
        ShowCount(dialog, kNumberField, options->NumberBest);
        // One stored flag drives the pair: any value other than 0 selects ascending, 0 selects
        // descending.
        SelectRadioPair(dialog, kFirstRadio, kSecondRadio, options->SortAscending != 0);
    };
    definition.accept = [options](toolkit::Dialog& dialog)
    {
        options->Model = Flag(dialog, kFirstCheck);
        options->Summary = Flag(dialog, kSecondCheck);
        options->Estimates = Flag(dialog, kThirdCheck);
        options->Sensitivities = Flag(dialog, kFourthCheck);
        options->SensitivityPlot = Flag(dialog, kFifthCheck);
        options->FittedLines = Flag(dialog, kSixthCheck);
        options->TrellisFittedLines = Flag(dialog, kSeventhCheck);
        // Reading the first button is enough, since the second is its opposite: "Descending"
        // selected stores 0.
        options->SortAscending = Flag(dialog, kFirstRadio);
        // A field that doesn't translate to a number leaves the stored count as it was and doesn't
        // refuse the OK.
        StoreCount(dialog, kNumberField, options->NumberBest);
        return true;
    };
    return RunOptionDialog(definition, DiagramOr(parent));
}

bool RunStabilityDialog(toolkit::Window* parent)
{
    StabilityCoeffOptions* options = FindAnalysisSettings<StabilityCoeffOptions>(3);
    if (options == nullptr)
        return false;
    OptionDialogDefinition definition;
    definition.title = "Stability Coefficients";
    definition.controls = {
        CheckRow(kFirstCheck, "&Superiorty performance (Lin && Binns)"),
        CheckRow(kSecondCheck, "S&tatic stability coefficient"),
        CheckRow(kThirdCheck, "&Wricke's ecovalence"),
        CheckRow(kFourthCheck, "&Plot stability measure against mean"),
        RadioPairRow("Define best genotype using", kFirstRadio, "Ma&ximum", kSecondRadio, "&Minimum"),
        RadioPairRow("", kThirdRadio, "&Ascending", kFourthRadio, "&Descending"),
        EditRow(kNumberField, "&Number of genotypes to display:"),
    };
    definition.open = [options](toolkit::Dialog& dialog)
    {
        // The two pairs are independent: the first says whether the largest or the smallest value
        // marks the best genotype, the second only sets the sort order. Each has its own flag and
        // its own two button ids.
        SelectRadioPair(dialog, kFirstRadio, kSecondRadio, options->BestIsMaximum != 0);
        SelectRadioPair(dialog, kThirdRadio, kFourthRadio, options->SortAscending != 0);
        Tick(dialog, kFirstCheck, options->Superiority);
        Tick(dialog, kSecondCheck, options->Static);
        Tick(dialog, kThirdCheck, options->Wricke);
        Tick(dialog, kFourthCheck, options->PlotStability);
        ShowCount(dialog, kNumberField, options->NumberBest);
    };
    definition.accept = [options](toolkit::Dialog& dialog)
    {
        options->Superiority = Flag(dialog, kFirstCheck);
        options->Static = Flag(dialog, kSecondCheck);
        options->Wricke = Flag(dialog, kThirdCheck);
        options->PlotStability = Flag(dialog, kFourthCheck);
        options->BestIsMaximum = Flag(dialog, kFirstRadio);
        options->SortAscending = Flag(dialog, kThirdRadio);
        StoreCount(dialog, kNumberField, options->NumberBest);
        return true;
    };
    return RunOptionDialog(definition, DiagramOr(parent));
}

// Works on the program-wide VarCovarUseAIC and not on a record of the option table, so it has no
// record to look up and opens even without a project.
bool RunVarCovarDialog(toolkit::Window* parent)
{
    OptionDialogDefinition definition;
    definition.title = "Variance-covariance Modelling";
    definition.controls = {
        RadioPairRow("Select best model based on", kFirstRadio, "&Akaike Information Criterion (AIC)",
                     kSecondRadio, "&Schwarz (Bayesian) Information Criterion (BIC or SIC)"),
    };
    definition.open = [](toolkit::Dialog& dialog)
    { SelectRadioPair(dialog, kFirstRadio, kSecondRadio, VarCovarUseAIC); };
    definition.accept = [](toolkit::Dialog& dialog)
    {
        // The shared choice is set first and then copied into the nodes, so both agree after OK.
        // Without a GxE pipeline only the shared choice changes.
        VarCovarUseAIC = dialog.IsControlChecked(kFirstRadio);
        // The pipeline's own modelling nodes keep their copy of the choice, which the project
        // file stores with them.
        if (CGxEPipeline* pipeline = CurrentGxEPipeline())
        {
            for (std::int32_t i = 0; i < pipeline->GetNodeCount(); ++i)
            {
                // The pipeline holds nodes of several types; the cast gives null for the others,
                // which are passed over.
                if (auto* node = dynamic_cast<CVarCovarModellingNode*>(pipeline->GetNode(i)))
                    node->SetUseAIC(VarCovarUseAIC);
            }
        }
        return true;
    };
    return RunOptionDialog(definition, DiagramOr(parent));
}

// The dialog also opens when the record or the pipeline is missing. Its controls then stay as the
// definition made them, and OK closes it with true although nothing was stored, so true alone does
// not prove a change.
bool RunGxEReportDialog(toolkit::Window* parent)
{
    GxEReportOptions* options = FindAnalysisSettings<GxEReportOptions>(7);
    CGxEPipeline* pipeline = CurrentGxEPipeline();
    // Without the record and the project's GxE pipeline nothing is set up, and nothing is stored.
    const bool ready = options != nullptr && pipeline != nullptr;
    OptionDialogDefinition definition;
    definition.title = "Report Options";
    // The trait list starts empty, because its entries depend on the project and are filled in by
    // the open step.
    definition.controls = {
        TextRow("Stability coefficients"),
        CheckRow(kFirstCheck, "&Superiority performance"),
        CheckRow(kSecondCheck, "S&tatic stability coefficient"),
        CheckRow(kThirdCheck, "&Wricke's ecovalence"),
        RadioPairRow("", kFirstRadio, "&Ascending", kSecondRadio, "&Descending"),
        EditRow(kNumberField, "&Number of genotypes to display:"),
        ListRow(kList, "Sort &using trait:", {}),
        TextRow("Display in report"),
        CheckRow(kFifthCheck, "&Finlay-Wilkinson analysis"),
        CheckRow(kSixthCheck, "A&MMI"),
        CheckRow(kSeventhCheck, "&GGE biplot"),
        CheckRow(kFourthCheck, "&Variance-covariance modelling"),
    };
    definition.open = [options, pipeline, ready](toolkit::Dialog& dialog)
    {
        if (!ready)
            return;
        Tick(dialog, kFirstCheck, options->Superiority);
        Tick(dialog, kSecondCheck, options->Static);
        Tick(dialog, kThirdCheck, options->Wricke);
        Tick(dialog, kFifthCheck, options->IncludeFinlayWilkinson);
        Tick(dialog, kSixthCheck, options->IncludeAmmi);
        Tick(dialog, kSeventhCheck, options->IncludeGgeBiplot);
        Tick(dialog, kFourthCheck, options->VarianceCovariance);
        SelectRadioPair(dialog, kFirstRadio, kSecondRadio, options->SortAscending != 0);
        ShowCount(dialog, kNumberField, options->NumberBest);
        // The list has to be filled before the stored trait can be selected in it by its text.
        FillList(dialog, kList, ActiveTraitNames(*pipeline));
        SelectListText(dialog, kList, options->SortTrait.Get());
    };
    definition.accept = [options, ready](toolkit::Dialog& dialog)
    {
        if (!ready)
            return true;
        options->SortAscending = Flag(dialog, kFirstRadio);
        StoreCount(dialog, kNumberField, options->NumberBest);
        // The trait is kept by name, since its position shifts when other traits are switched on
        // or off. With nothing selected an empty name is stored.
        options->SortTrait.Set(ListPosition(dialog, kList) >= 0 ? dialog.ControlText(kList) : std::string());
        options->Superiority = Flag(dialog, kFirstCheck);
        options->Static = Flag(dialog, kSecondCheck);
        options->Wricke = Flag(dialog, kThirdCheck);
        options->IncludeFinlayWilkinson = Flag(dialog, kFifthCheck);
        options->IncludeAmmi = Flag(dialog, kSixthCheck);
        options->IncludeGgeBiplot = Flag(dialog, kSeventhCheck);
        options->VarianceCovariance = Flag(dialog, kFourthCheck);
        return true;
    };
    return RunOptionDialog(definition, DiagramOr(parent));
}

} // namespace

// Checks the texts in a fixed order and returns the first failure with the id of its field. The
// number of scores comes first because it is the upper limit of the other dimensions: with "3"
// scores, the mean plot's dimension and both biplot axes are checked against 1 to 3. The values
// are collected in a local copy, and the caller's result is written only when everything has
// passed.
std::optional<OptionFieldFailure> CheckAmmiDimensions(const AmmiDimensionTexts& texts, AmmiDimensions& result)
{
    AmmiDimensions checked;
    if (std::optional<std::string> error =
            DimensionFieldError(texts.scores, 1, INT_MAX, "number of IPCA scores", checked.scores))
        return OptionFieldFailure{kScoresField, *error};
    if (texts.meanPlot)
    {
        if (std::optional<std::string> error =
                DimensionFieldError(texts.dimension, 1, checked.scores, "dimension", checked.dimension))
            return OptionFieldFailure{kNumberField, *error};
    }
    else
    {
        checked.dimension = DimensionOfPlotOff(texts.dimension);
    }
    if (texts.biplot)
    {
        if (std::optional<std::string> error =
                DimensionFieldError(texts.x, 1, checked.scores, "x-axis dimension", checked.x))
            return OptionFieldFailure{kXDimensionField, *error};
        if (std::optional<std::string> error =
                DimensionFieldError(texts.y, 1, checked.scores, "y-axis dimension", checked.y))
            return OptionFieldFailure{kYDimensionField, *error};
        // Two equal axes are reported at the x field. It follows that a biplot needs at least 2
        // scores, since with 1 score both axes could only be 1.
        if (checked.x == checked.y)
            return OptionFieldFailure{kXDimensionField,
                                      "The x- and y-dimensions should be different for the biplot."};
    }
    else
    {
        // The axes of a biplot that is off are not compared with each other, so both may become 1.
        // Once the plot is ticked, the next OK applies the full checks to them.
        checked.x = DimensionOfPlotOff(texts.x);
        checked.y = DimensionOfPlotOff(texts.y);
    }
    result = checked;
    return std::nullopt;
}

// The parent is passed on as given, without the fallback to the pipeline window that the dialogs
// above have; callers choose the window. Without a GxE pipeline the list stays empty and OK stores
// nothing.
bool RunSelectTargetTraitDialog(CProject* project, toolkit::Window* parent)
{
    CGxEPipeline* pipeline = project != nullptr ? project->GetGxEPipeline() : nullptr;
    OptionDialogDefinition definition;
    definition.title = "Select Target Trait";
    definition.controls = {
        TextRow("Select the target trait to use to form the mega environments:"),
        ListRow(kList, "", {}),
    };
    definition.open = [pipeline](toolkit::Dialog& dialog)
    {
        if (pipeline == nullptr)
            return;
        FillList(dialog, kList, ActiveTraitNames(*pipeline));
        SelectListText(dialog, kList, pipeline->megaEnvironments.GetTrait());
    };
    definition.accept = [pipeline](toolkit::Dialog& dialog)
    {
        if (pipeline == nullptr)
            return true;
        // The list's text is read into a buffer of 200 characters.
        std::string trait = ListPosition(dialog, kList) >= 0 ? dialog.ControlText(kList) : std::string();
        // 199 characters leave room for the terminating NUL in a buffer of 200.
        if (trait.size() > 199)
            trait.resize(199);
        pipeline->megaEnvironments.SetTrait(trait);
        return true;
    };
    return RunOptionDialog(definition, parent);
}

// Makes sure that generated mega environments have a usable target trait, asking the user only as
// a last resort. The steps run from the cheapest answer to the dialog: no trait needed, the stored
// trait still active, a single active trait, and then the question. False means that there is no
// GxE pipeline or that no trait was chosen.
bool ResolveTargetTrait(CProject* project)
{
    CGxEPipeline* pipeline = project != nullptr ? project->GetGxEPipeline() : nullptr;
    if (pipeline == nullptr)
        return false;
    // Only the generating choice depends on a trait; with another name active the stored trait is
    // neither checked nor changed.
    if (pipeline->megaEnvironments.GetFirstActiveName() != kGenerateMegaEnvironment)
        return true;
    const std::string& target = pipeline->megaEnvironments.GetTrait();
    // The stored name counts only while an active trait carries it, so a trait that was switched
    // off or renamed since is not accepted. An empty name skips the search.
    for (const CTrait* trait = pipeline->traits.GetFirst(); trait != nullptr && !target.empty();
         trait = trait->GetNext())
    {
        if (trait->IsActive() && trait->GetName() == target)
            return true;
    }
    // With one active trait there is nothing to choose, so it replaces an empty or outdated name
    // without a dialog.
    if (pipeline->traits.CountActive() == 1)
    {
        pipeline->megaEnvironments.SetTrait(pipeline->traits.GetFirstActive()->GetName());
        return true;
    }
    // Emptied before the dialog opens, so that Cancel leaves it empty and the test below returns
    // false. Otherwise the outdated name would pass for an answer. This is also why the dialog's
    // own return value isn't needed.
    pipeline->megaEnvironments.SetTrait("");
    RunSelectTargetTraitDialog(project, GetMainWindow());
    return !pipeline->megaEnvironments.GetTrait().empty();
}

// False covers a cancelled dialog, a missing settings record and an unknown dialog number alike,
// so a caller can't tell these apart. The current project is looked up at the call and may be null
// for the dialogs that take one.
bool ShowAnalysisSettingsDialog(int dialogId, toolkit::Window* parent)
{
    switch (dialogId)
    {
    case kAmmiOptionsDialog:
        return RunAmmiDialog(parent);
    case kGgeBiplotOptionsDialog:
        return RunGgeBiplotDialog(parent);
    case kFinlayWilkinsonOptionsDialog:
        return RunFinlayWilkinsonDialog(parent);
    case kStabilityOptionsDialog:
        return RunStabilityDialog(parent);
    case kVarCovarOptionsDialog:
        return RunVarCovarDialog(parent);
    case kGxEReportOptionsDialog:
        return RunGxEReportDialog(parent);
    case kSelectTargetTraitDialog:
        // This dialog and the export of QTL results fall back to the main window, while the others
        // fall back to the pipeline window.
        return RunSelectTargetTraitDialog(GetCurrentProject(), parent != nullptr ? parent : GetMainWindow());
    // Both numbers open the same dialog; the flag passed on is true only for the GxE form.
    case kSummaryStatisticsDialog:
    case kGxESummaryStatisticsDialog:
        return RunSummaryStatisticsDialog(dialogId == kGxESummaryStatisticsDialog, DiagramOr(parent));
    case kMoreStatisticsDialog:
    {
        QualityControlTraitOptions* options = FindAnalysisSettings<QualityControlTraitOptions>(0);
        // The dialog takes the record by reference, so the null test has to come first; && then
        // skips the call and gives false.
        return options != nullptr && RunMoreStatisticsDialog(*options, DiagramOr(parent));
    }
    case kFieldAnalysisOptionsDialog:
        return RunFieldAnalysisOptionsDialog(GetCurrentProject(), DiagramOr(parent));
    case kFieldTrialReportOptionsDialog:
        return RunFieldTrialReportOptionsDialog(GetCurrentProject(), DiagramOr(parent));
    case kExportMeansOptionsDialog:
        return RunExportMeansOptionsDialog(GetCurrentProject(), DiagramOr(parent));
    case kQtlScanOptionsDialog:
        return RunQtlScanOptionsDialog(GetCurrentProject(), DiagramOr(parent));
    case kMarkerQualityOptionsDialog:
        return RunMarkerQualityOptionsDialog(DiagramOr(parent));
    case kExportQtlResultsDialog:
        // Takes two windows: the parent with the main window as fallback, and the parent with the
        // pipeline window as fallback. They are the same window when a parent is given.
        return EditExportQtlResultsSettings(GetCurrentProject(), parent != nullptr ? parent : GetMainWindow(),
                                            DiagramOr(parent));
    default:
        return false;
    }
}

#pragma once

// The option dialogs of the GxE analysis modules and of the GxE report, the choice of the target
// trait by which mega-environments are formed, and the one entry that opens a settings dialog by
// its number. The dialogs read their record of the analysis option table when they open and
// write it in place on OK; Cancel writes nothing. Their checks are the functions below, which
// tests call without a window.

#include <optional>
#include <string>

class CProject;

namespace toolkit
{
class Window;
}

// Dialog numbers.
inline constexpr int kAmmiOptionsDialog = 980;
inline constexpr int kGgeBiplotOptionsDialog = 976;
inline constexpr int kFinlayWilkinsonOptionsDialog = 981;
inline constexpr int kStabilityOptionsDialog = 974;
inline constexpr int kVarCovarOptionsDialog = 975;
inline constexpr int kGxEReportOptionsDialog = 982;
inline constexpr int kSelectTargetTraitDialog = 986;

// What the AMMI dialog's OK reads, and the dimensions it stores.
struct AmmiDimensionTexts
{
    bool meanPlot = false;
    bool biplot = false;
    std::string scores;    // field 3258
    std::string dimension; // field 2846
    std::string x;         // field 3241
    std::string y;         // field 3142
};

struct AmmiDimensions
{
    long scores = 0;
    long dimension = 1;
    long x = 1;
    long y = 2;
};

// A failed check: the message and the field that gets the focus.
struct OptionFieldFailure
{
    int fieldId = 0;
    std::string message;
    bool operator==(const OptionFieldFailure& other) const = default;
};

// The AMMI dialog's checks, in their order: the number of IPCA scores, then the means plot's
// dimension, then the biplot's x and y dimensions (which must differ). A dimension whose plot is
// off is taken when it is 2 or more, else 1, without a message.
std::optional<OptionFieldFailure> CheckAmmiDimensions(const AmmiDimensionTexts& texts,
                                                      AmmiDimensions& result);

// Runs the dialog with that number modally; the project tree's "Settings..." commands call it.
// Besides the dialogs above it opens those of the summary statistics, the field trial options and
// the QTL options (app/summary_statistics_dialogs.h, app/field_trial_option_dialogs.h,
// app/qtl_option_dialogs.h), the QTL results export on the export node of the current project's
// QTL pipeline. Without a parent the module dialogs sit on the pipeline diagram and the target
// trait and QTL results export dialogs on the main window. True when the dialog ended with OK;
// false for an unknown number or when its record or project is missing.
bool ShowAnalysisSettingsDialog(int dialogId, toolkit::Window* parent = nullptr);

// Dialog 986 on the project's GxE pipeline: the active traits to choose the target trait from.
// True when it ended with OK.
bool RunSelectTargetTraitDialog(CProject* project, toolkit::Window* parent);

// Makes sure a GxE run that forms its mega-environments ("@Generate" first among the active
// ones) has an active target trait: kept when it is active, the only active trait when there is
// one, else chosen in dialog 986 on the main window. False stops the run (no project, no GxE
// pipeline, or no target trait chosen).
bool ResolveTargetTrait(CProject* project);

/*
 * Builds the statistics dialogs from tables whose rows tie a control id and caption to a flag of
 * the options record. The same rows create the check boxes, tick them when a dialog opens and
 * store them when it is accepted. The main dialog chooses its tables by the gxe argument, and its
 * extra button runs the second dialog on the same record. The callbacks work on that record
 * directly, so it must outlive the dialogs.
 */
#include "app/summary_statistics_dialogs.h"

#include "app/option_dialog.h"
#include "pipeline/analysis_options.h"
#include "toolkit/dialog.h"

#include <utility>
#include <vector>

namespace
{

// Must differ from the ids of the boxes, since the changed callback recognises the button by this
// number alone.
constexpr int kMoreStatisticsButton = 3181;
constexpr int kBetweenSeparator = 1318;
constexpr int kWithinSeparator = 1317;

using Field = OptionFlag QualityControlTraitOptions::*;

// The field is a pointer to member, not to a value: it names a flag, and the record is supplied
// when TickBoxes or StoreBoxes runs. That lets the tables be constants.
struct StatisticBox
{
    int id;
    const char* caption;
    Field field;
};

// The statistics within environments, in the order of both dialogs.
const std::vector<StatisticBox> kWithinBoxes = {
    {2374, "&Number of values", &QualityControlTraitOptions::NumberOfValues},
    {3172, "Number o&f non-missing values", &QualityControlTraitOptions::NumberNonMissing},
    {3173, "Number of missing v&alues", &QualityControlTraitOptions::NumberMissing},
    {2721, "&Mean", &QualityControlTraitOptions::Mean},
    {2209, "&Variance", &QualityControlTraitOptions::Variance},
    {3174, "Standard deviation", &QualityControlTraitOptions::SD},
    {3175, "M&inimum", &QualityControlTraitOptions::Min},
    {3176, "Ma&ximum", &QualityControlTraitOptions::Max},
    {3177, "&Range (max-min)", &QualityControlTraitOptions::Range},
    {3178, "M&edian", &QualityControlTraitOptions::Median},
    {2198, "&Lower quartile", &QualityControlTraitOptions::LowerQuartile},
    {3179, "Upper &quartile", &QualityControlTraitOptions::UpperQuartile},
    {3180, "S&um of values", &QualityControlTraitOptions::Sum},
    {3182, "&Histogram", &QualityControlTraitOptions::Histogram},
    {3183, "&Boxplot", &QualityControlTraitOptions::Boxplot},
};

// Stands outside kWithinBoxes because both dialogs use that table whole, while this box is added
// only when gxe is false.
const StatisticBox kNormalPlotBox = {3184, "Normal &plot", &QualityControlTraitOptions::NormalPlot};

// The statistics between environments of the GxE dialog.
const std::vector<StatisticBox> kBetweenBoxes = {
    {3187, "Correlation matrix", &QualityControlTraitOptions::Correlation},
    {3185, "Correlation plot", &QualityControlTraitOptions::CorrelationPlot},
    {3186, "Scatter plot matrix", &QualityControlTraitOptions::ScatterMatrix},
};

const std::vector<StatisticBox> kMoreBoxes = {
    {1328, "Standard &Error of Mean", &QualityControlTraitOptions::SEMean},
    {1679, "Standard Error of &Variance", &QualityControlTraitOptions::SEVariance},
    {1681, "&Coefficient of Variation", &QualityControlTraitOptions::CV},
    {1683, "Corrected Sum of S&quares", &QualityControlTraitOptions::CorrectedSS},
    {1685, "&Uncorrected Sum of Squares", &QualityControlTraitOptions::UncorrectedSS},
    {1678, "&Skewness", &QualityControlTraitOptions::Skewness},
    {1680, "Standard Error of Ske&wness", &QualityControlTraitOptions::SESkewness},
    {1682, "&Kurtosis", &QualityControlTraitOptions::Kurtosis},
    {1684, "St&andard Error of Kurtosis", &QualityControlTraitOptions::SEKurtosis},
};

// Rows are appended in table order, so moving a table entry moves its row in the dialog.
void AddBoxes(std::vector<OptionControl>& controls, const std::vector<StatisticBox>& boxes)
{
    for (const StatisticBox& box : boxes)
        controls.push_back(CheckRow(box.id, box.caption));
}

// Any non-zero flag ticks its box. StoreBoxes writes back just 1 or 0, so a different non-zero
// value would not survive an accepted dialog.
void TickBoxes(toolkit::Dialog& dialog, const std::vector<StatisticBox>& boxes,
               const QualityControlTraitOptions& options)
{
    // The dot binds tighter than .*, so this reads options.*(box.field).
    for (const StatisticBox& box : boxes)
        dialog.CheckControl(box.id, options.*box.field != 0);
}

// Writes only the flags of the boxes passed in. The others keep their values: an accepted GxE
// dialog, for instance, leaves the NormalPlot flag as it was. Each box passed must therefore have
// a row in the dialog.
void StoreBoxes(const toolkit::Dialog& dialog, const std::vector<StatisticBox>& boxes,
                QualityControlTraitOptions& options)
{
    for (const StatisticBox& box : boxes)
        options.*box.field = dialog.IsControlChecked(box.id) ? 1 : 0;
}

} // namespace

bool RunSummaryStatisticsDialog(bool gxe, toolkit::Window* parent)
{
    QualityControlTraitOptions* options = FindAnalysisSettings<QualityControlTraitOptions>(0);
    if (options == nullptr)
        return false;
    // The boxes this dialog edits: the normal plot only for single environments, the
    // statistics between environments only for GxE.
    std::vector<StatisticBox> boxes = kWithinBoxes;
    OptionDialogDefinition definition;
    definition.title = "Summary Statistics";
    if (gxe)
    {
        definition.controls.push_back(TextRow("Between environments"));
        definition.controls.push_back(SeparatorRow(kBetweenSeparator));
        AddBoxes(definition.controls, kBetweenBoxes);
        definition.controls.push_back(TextRow("Within environments"));
        definition.controls.push_back(SeparatorRow(kWithinSeparator));
        AddBoxes(definition.controls, kWithinBoxes);
        // The list must hold the same boxes as the rows added above. Its order differs, within
        // before between, which does not matter because boxes are looked up by id.
        boxes.insert(boxes.end(), kBetweenBoxes.begin(), kBetweenBoxes.end());
    }
    else
    {
        AddBoxes(definition.controls, kWithinBoxes);
        definition.controls.push_back(CheckRow(kNormalPlotBox.id, kNormalPlotBox.caption));
        boxes.push_back(kNormalPlotBox);
    }
    definition.controls.push_back(ButtonRow(kMoreStatisticsButton, "More statistics..."));
    // The list of boxes is copied into the callback, but options is a pointer, so reads and writes
    // reach the real record and not a copy.
    definition.open = [options, boxes](toolkit::Dialog& dialog) { TickBoxes(dialog, boxes, *options); };
    // The second dialog runs from inside this one's callback with this one as its parent. Its
    // flags are in none of the boxes listed here, so accepting this dialog afterwards does not
    // overwrite them.
    definition.changed = [options](toolkit::Dialog& dialog, int controlId)
    {
        if (controlId == kMoreStatisticsButton)
            RunMoreStatisticsDialog(*options, &dialog);
    };
    definition.accept = [options, boxes](toolkit::Dialog& dialog)
    {
        StoreBoxes(dialog, boxes, *options);
        return true;
    };
    return RunOptionDialog(definition, parent);
}

bool RunMoreStatisticsDialog(QualityControlTraitOptions& options, toolkit::Window* parent)
{
    OptionDialogDefinition definition;
    definition.title = "Summary Statistics";
    AddBoxes(definition.controls, kMoreBoxes);
    // Both callbacks refer to the caller's record, which has to stay alive while the dialog runs;
    // kMoreBoxes is a namespace constant and needs no capture.
    definition.open = [&options](toolkit::Dialog& dialog) { TickBoxes(dialog, kMoreBoxes, options); };
    definition.accept = [&options](toolkit::Dialog& dialog)
    {
        StoreBoxes(dialog, kMoreBoxes, options);
        return true;
    };
    return RunOptionDialog(definition, parent);
}

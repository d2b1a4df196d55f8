#pragma once

// The option dialogs of a single-environment pipeline: the mixed-model field trial analysis,
// the field trial report (what the report lists and the trait it sorts by) and the file into
// which the predicted means are exported. The first two edit their records of the analysis
// option table in place on OK; the third edits the export file of the project's pipeline.

#include <string>

class CProject;

namespace toolkit
{
class Dialog;
class Window;
} // namespace toolkit

// Dialog numbers.
inline constexpr int kFieldAnalysisOptionsDialog = 958;
inline constexpr int kFieldTrialReportOptionsDialog = 984;
inline constexpr int kExportMeansOptionsDialog = 961;

// Dialog 958 "Field Analysis Options". A stored number of iterations of 0 or less becomes 50 as
// the dialog opens. The automatic choice of covariance models is shown and stored only when the
// project's design gives a field layout. True when it ended with OK.
bool RunFieldAnalysisOptionsDialog(CProject* project, toolkit::Window* parent);

// Dialog 984 "Report Options" on the project's active traits. Without the report's record or a
// project nothing is set up and nothing is stored. True when it ended with OK.
bool RunFieldTrialReportOptionsDialog(CProject* project, toolkit::Window* parent);

// Dialog 961 "Export Means for Further Analysis Options", showing the export file name stored
// before; without a project it closes at once. True when it ended with OK.
bool RunExportMeansOptionsDialog(CProject* project, toolkit::Window* parent);

// What OK of dialog 961 does with the file name typed: an empty name, or the default export
// path in any letter case, empties the pipeline's export file name (the default path is then
// used); any other name becomes the export file name with the CSV export format, in a new empty
// single-environment pipeline when the project holds no pipeline at all. A project holding a
// pipeline of another kind is left alone. Nothing without a project.
void StoreExportMeansFileName(CProject* project, const std::string& fileName);

// The chooser behind the "..." button of dialog 961: starts from the field's text and puts the
// chosen path into it. False when nothing was chosen.
bool BrowseExportMeansFile(toolkit::Dialog& dialog, int fieldId);

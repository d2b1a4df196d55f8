#pragma once

// The option dialogs of a QTL pipeline: the QTL scan (detection), the quality control of the
// marker data, and the export of the QTL results, whose three settings the export node keeps
// itself. The first two edit their records of the analysis option table in place on OK; Cancel
// stores nothing in any of them.

class CProject;
struct CFlapjackExportOptions;

namespace toolkit
{
class Window;
}

// Dialog numbers.
inline constexpr int kQtlScanOptionsDialog = 959;
inline constexpr int kMarkerQualityOptionsDialog = 956;
inline constexpr int kExportQtlResultsDialog = 960;

// Dialog 959 "QTL Scan Options". The dominance effects are offered only for an F2 population of
// the project's QTL pipeline. Without the record or a project nothing is set up and nothing is
// stored. True when it ended with OK.
bool RunQtlScanOptionsDialog(CProject* project, toolkit::Window* parent);

// Dialog 956 "Quality Control for Marker Data". OK also switches on the listing of markers and
// genotypes with too many missing values. True when it ended with OK.
bool RunMarkerQualityOptionsDialog(toolkit::Window* parent);

// Dialog 960 "Export QTL Analysis Results" on the export node's settings: export to a Flapjack
// project file, open it in Flapjack, and the decimal mark (a dot, or the language setting).
// OK stores the three; true then.
bool ShowExportQtlResultsDialog(CFlapjackExportOptions& settings, toolkit::Window* parent);

// Dialog 960 on the export node at the front of the project's QTL pipeline, added when the
// pipeline has none. Without a QTL pipeline, or with another kind of node at the front, nothing
// opens; when no node can be added, the error "Cannot create export qtl results node." is shown
// over the error parent. True when it ended with OK.
bool EditExportQtlResultsSettings(CProject* project, toolkit::Window* parent, toolkit::Window* errorParent);

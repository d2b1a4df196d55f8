#pragma once

// The "Summary Statistics" dialogs of the phenotype quality control: one for single-environment
// and QTL projects, one for GxE projects (which adds the statistics between environments and
// leaves out the normal plot), and the "More statistics..." dialog that both open for the less
// common statistics. All three edit the quality-control settings of the analysis option table.

struct QualityControlTraitOptions;

namespace toolkit
{
class Window;
}

// Dialog numbers.
inline constexpr int kSummaryStatisticsDialog = 922;
inline constexpr int kGxESummaryStatisticsDialog = 973;
inline constexpr int kMoreStatisticsDialog = 962;

// Dialog 922 (gxe false) or 973 (gxe true) on the parent; OK stores its check boxes, Cancel
// nothing. False without the quality-control record or when cancelled.
bool RunSummaryStatisticsDialog(bool gxe, toolkit::Window* parent);

// Dialog 962 on the parent: its OK stores the nine less common statistics into the settings at
// once, whatever the dialog that opened it does afterwards.
bool RunMoreStatisticsDialog(QualityControlTraitOptions& options, toolkit::Window* parent);

#pragma once

// Dialog 957 "Select Field Trial Data For Analysis": one vector sheet of a data file becomes the
// data configuration of a single-environment project (traits, covariates, lines and testers, the
// design factors of the project's design type, plot positions, an environment factor), whose
// columns are then imported into the engine.
//
// OK builds the new configuration and refuses, in one error box with the dialog left open, what
// the design type lacks, every name clash (CheckDesignFactors) and every name that the current
// engine does not take as a data structure, with the message that opening a project file holding
// it gives (under R "%2nd_score", the sheet's name for "2nd score"). Then the new configuration
// replaces the project's and the marked columns are imported (ImportSelectedColumns); under the
// engine language the plot numbers, the line-by-tester factor, the store of the used columns and
// the environment names follow at once. A failed import says "Cannot import data." and puts the
// configuration the project had before back, so the project and its data store stay as they
// were; the dialog stays open.

#include "app/data_selection_lists.h"

class CProject;

// Control ids of dialog 957.
inline constexpr int kFieldSheetLabel = 3207;
inline constexpr int kFieldSheetCombo = 3208;
inline constexpr int kFieldCandidatesLabel = 3209;
inline constexpr int kFieldCandidates = 3210;
inline constexpr int kFieldAddTrait = 2408;
inline constexpr int kFieldRemoveTrait = 2409;
inline constexpr int kFieldTraits = 3211;
inline constexpr int kFieldAddCovariate = 2410;
inline constexpr int kFieldRemoveCovariate = 2411;
inline constexpr int kFieldCovariates = 2862;
inline constexpr int kFieldGenotypesLine = 1249;
inline constexpr int kFieldDesignLine = 1250;
inline constexpr int kFieldPositionsLine = 1251;
inline constexpr int kFieldEnvironmentsLine = 1252;
inline constexpr int kFieldDesignHeading = 3244;
inline constexpr int kFieldPositionsHeading = 3243;
inline constexpr int kFieldEnvironmentsHeading = 3262;
inline constexpr int kFieldSingleLines = 2924;
inline constexpr int kFieldLineByTester = 2925;
inline constexpr int kFieldLines = 2846;
inline constexpr int kFieldTestersLabel = 3261;
inline constexpr int kFieldTesters = 2847;
inline constexpr int kFieldReplicatesLabel = 3245;
inline constexpr int kFieldReplicates = 3212;
inline constexpr int kFieldBlocksLabel = 3246;
inline constexpr int kFieldBlocks = 3142;
inline constexpr int kFieldRowsLabel = 3247;
inline constexpr int kFieldRows = 3213;
inline constexpr int kFieldColumnsLabel = 3248;
inline constexpr int kFieldColumns = 3214;
inline constexpr int kFieldRowPositionsLabel = 3240;
inline constexpr int kFieldRowPositions = 2730;
inline constexpr int kFieldColumnPositionsLabel = 3242;
inline constexpr int kFieldColumnPositions = 3216;
inline constexpr int kFieldEnvironmentLabel = 3260;
inline constexpr int kFieldEnvironment = 3217;

// Runs dialog 957 modally on the main window for the single-environment project; true when it
// imported data into the project (the tree's trait branch and the pipeline stage then need
// their refresh, which the caller does).
bool RunFieldTrialDataDialog(const DataSelectionSource& source, CProject& project);

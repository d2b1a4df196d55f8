#pragma once

// Dialog 812 "Add to Project" of QTL projects: "&Phenotypic trait means" runs the trait-means
// path (add_data.h) over the dialog, "&Genotypic marker and map data" the marker and map data
// dialog; either sets the pipeline stage back to 0 (the trait means only when data came in,
// with the Trait data branch rebuilt) and closes the dialog. "&Close" and the close box close
// it; every close gives 1.

inline constexpr int kAddToProjectMarkerButton = 3171;
inline constexpr int kAddToProjectTraitButton = 3170;
inline constexpr int kAddToProjectCloseButton = 1;

// Runs dialog 812 modally on the main window; returns its result.
int RunAddToProjectDialog();

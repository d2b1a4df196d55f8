#pragma once

// Dialog 811 "Select Phenotypic Data For Analysis": trait means of a GxE or QTL project from one
// vector sheet of a data file, with the genotype factor, the environment factor ("Single
// environment" for a QTL project) and, for GxE projects, the mega-environment factors.
//
// OK refuses in one error box, with the dialog left open, a choice without traits, genotype
// factor or (GxE) environment factor, a mega-environment factor named like the environment or
// genotype factor, and a trait, genotype or environment factor name that the current engine does
// not take as a data structure (the message that opening a project file holding it gives). A CSV
// or quantitative file whose genotype, environment or mega-environment column is not a factor is
// converted again with those columns as factors before the import (ImportSelectedColumns). The
// factors and the new traits then enter the project's configuration; under the engine language a
// QTL project's used columns are stored and its environment names asked for at once. A failed
// import says "Could not load data file" and puts the configuration the project had before back;
// the dialog closes.

#include "app/data_selection_lists.h"

class CProject;

namespace toolkit
{
class Window;
}

// Control ids of dialog 811.
inline constexpr int kPhenoSheetLabel = 3161;
inline constexpr int kPhenoSheetCombo = 3162;
inline constexpr int kPhenoCandidatesLabel = 3163;
inline constexpr int kPhenoCandidates = 3164;
inline constexpr int kPhenoAddTrait = 2408;
inline constexpr int kPhenoRemoveTrait = 2409;
inline constexpr int kPhenoTraitsLabel = 6;
inline constexpr int kPhenoTraits = 3165;
inline constexpr int kPhenoGenotypeLabel = 3166;
inline constexpr int kPhenoGenotype = 2730;
inline constexpr int kPhenoEnvironmentLabel = 3168;
inline constexpr int kPhenoEnvironment = 2731;
inline constexpr int kPhenoMegaCandidatesLabel = 3167;
inline constexpr int kPhenoMegaCandidates = 3169;
inline constexpr int kPhenoAddMega = 2410;
inline constexpr int kPhenoRemoveMega = 2411;
inline constexpr int kPhenoMegasLabel = 7;
inline constexpr int kPhenoMegas = 3170;
inline constexpr int kPhenoClear = 1716;

// Runs dialog 811 modally on the parent window (null: the main window) for the GxE or QTL
// project; true when it imported data into the project.
bool RunPhenotypicDataDialog(const DataSelectionSource& source, CProject& project, toolkit::Window* parent);

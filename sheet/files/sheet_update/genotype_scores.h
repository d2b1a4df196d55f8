#pragma once

// Genotype score factors: a sheet that its file marks as holding genotype scores has its score
// factors recoded into one standard coding with standard labels and level colours.

struct Sheet;

// The scores in their standard order: "1/1", "2/2", "1/2", "2/-", "1/-", "-/-", "u".
extern const char* const GENOTYPE_SCORES[7];

// Recodes every factor of the sheet with labels, fewer than 7 levels and only scores as labels
// (any case). When no "2/-" or "1/-" occurs and not all of "1/1", "2/2" and "1/2" occur, the
// three-level coding is used ("1/1", "1/2", "-/-"; "2/2", "1/2", "-/-" without "1/1"; "1/1",
// "2/2", "-/-" without "1/2"), else the six-level coding "1/1", "2/2", "1/2", "2/-", "1/-",
// "-/-"; "-/-" is written "u" when "u" occurs more often. Every cell keeps the score it showed
// ("u" and "-/-" both become the missing score). The columns get the coding's level colours,
// coloured by themselves, and the sheet's level-colour mark. 1 when a column was recoded.
int Recode_Genotype_Scores(Sheet* sheet);

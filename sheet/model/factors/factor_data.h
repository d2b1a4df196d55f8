#pragma once

// Factor_Data: what a caller fills to change a factor column's levels and labels wholesale
// (and the factor part of a new column's description).

#include <cstdint>

struct Column;

struct Factor_Data
{
    Column* column;  // the factor column to change
    int32_t nlevels; // the new number of levels
    int32_t nvalues; // entries in values; 0 with values set removes the level values
    int32_t nlabels; // entries in labels; 0 with labels set removes the labels
    double* values;  // new level values; null leaves them alone
    // For each old level i (index i - 1) its new level number; below 1 drops the level;
    // null means no renumbering.
    double* renumber;
    char** labels; // new labels; null leaves them alone
    int16_t skip;  // when set the change does nothing
    int32_t* colours;
};

#pragma once

// MapQTL quantitative data files (".qua"): trait values of the individuals of a mapping
// population, read into a vector sheet with one column per trait.
//
// The file, as read: text after the first ';' of a line is a comment (on the first line, when it
// holds no header item, the comment becomes a description of the sheet). The header lines hold
// "ntrt = <traits>", "nind = <individuals>" and "miss = <missing code>", found without regard to
// case; it ends once all three are found, or after 1000 lines. Then come the trait names, one a
// line ("name ; description"); a line holding several names separated by tabs, as R/qtl writes
// them, gives each of them. Then the values, free format, individual by individual, "ntrt"
// values each, separated by blanks or tabs and wrapping over lines as they like.

#include <cstdint>

class Byte_Source;
struct Sheet;

// Reads the file at `path`. With a valid `sheet` the trait columns are added to it (it must be a
// vector sheet of "nind" rows); otherwise a new vector sheet (missing value -1e307, file kind 88)
// is made. A trait column is a variate unless one of its values that is not missing is not wholly
// a number; then it holds texts (90 characters a cell, missing values empty). Variates below the
// missing value are missing, above 9.99999e307 are 9.99999e307, and a value that reads as "nan"
// is missing. With more traits than the "Maximum Columns" option, a warning says so and only that
// many are read. On success the sheet becomes the current sheet and 1 is returned; 0 after the
// error messages ("MapQTL quantitative data file %.100s not found.", "No valid data in MapQTL
// quantitative data file %.200s.", the two refusals of the target sheet, each followed by "Could
// not read quantitative data file %.200s"). A header that announces more individuals than the
// data part of the file has bytes is refused the same way, before anything is allocated. A new
// sheet that was made stays open on failure with what was filled.
int ReadMapQtlQuantitative(Sheet* sheet, const char* path);

// The same over bytes at hand (tests, fuzzing); `path` names them in messages and becomes a new
// sheet's file.
int ReadMapQtlQuantitativeSource(Sheet* sheet, const char* path, Byte_Source& source);

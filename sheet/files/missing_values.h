#pragma once

// The missing-value test of the spreadsheet's own files. A file stores every missing number as
// FILE_MISSING_VALUE; what counts as missing is wider than "at or below the sheet's missing
// value", because a value that went to text and back may differ in its last bits.

#include <cstdint>
#include <limits>

// The standard missing value that the book and sheet files store.
constexpr double FILE_MISSING_VALUE = -1e307;

// 1 when `value` is missing for a sheet whose missing value is `missing`: a value that is not
// finite; else, below -1e36, a value not above `missing` or not above FILE_MISSING_VALUE, or one
// whose bytes other than the lowest-order one equal those of `missing` or of FILE_MISSING_VALUE.
// Values of -1e36 and above are never missing; 0 otherwise.
int Is_Missing_Value(double value, double missing);

// The whole test, out of line; Is_Missing_Value tells the finite values of -1e36 and above, nearly
// every number a writer meets, without a call.
int Is_Missing_Value_Test(double value, double missing);

inline int Is_Missing_Value(double value, double missing)
{
    if (value >= -1e36 && value <= std::numeric_limits<double>::max())
        return 0;
    return Is_Missing_Value_Test(value, missing);
}

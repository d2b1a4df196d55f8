#pragma once

// Which numbers the writers of foreign formats write as missing.

// 1 for a non-finite value, a value at or below the given missing value or the default missing
// value -1e307, or one whose bits equal either of these apart from the lowest byte (values that
// passed through a single-precision or text round trip); values from -1e36 upwards are never
// missing.
int Is_Missing_Value(double value, double missing_value);

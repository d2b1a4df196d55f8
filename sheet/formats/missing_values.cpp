/*
 * Tests a value against two missing markers, by range first and by bit pattern last for values a
 * shade above a marker.
 */
#include "sheet/formats/missing_values.h"

#include "sheet/model/records/sheet_types.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

bool Same_Apart_From_Low_Byte(double a, double b)
{
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return (x >> 8) == (y >> 8);
}

} // namespace

int Is_Missing_Value(double value, double missing_value)
{
    if (!std::isfinite(value))
        return 1;
    // Ordinary data leaves here, so the comparisons below see just numbers under -1e36.
    if (value >= -1e36)
        return 0;
    if (value <= missing_value || value <= DEFAULT_MISSING_VALUE)
        return 1;
    return Same_Apart_From_Low_Byte(value, missing_value) || Same_Apart_From_Low_Byte(value, DEFAULT_MISSING_VALUE)
               ? 1
               : 0;
}

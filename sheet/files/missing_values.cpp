#include "sheet/files/missing_values.h"

#include <cmath>
#include <cstring>

namespace
{

// The IEEE-754 form without its lowest-order byte: the byte that a trip through text may change.
bool Same_High_Bytes(double a, double b)
{
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return (x >> 8) == (y >> 8);
}

} // namespace

int Is_Missing_Value_Test(double value, double missing)
{
    if (!std::isfinite(value))
        return 1;
    if (value >= -1e36)
        return 0;
    if (value <= missing || value <= FILE_MISSING_VALUE)
        return 1;
    return Same_High_Bytes(value, missing) || Same_High_Bytes(value, FILE_MISSING_VALUE) ? 1 : 0;
}

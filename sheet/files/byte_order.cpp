/*
 * Reverses a number's bytes in place by copying them through a byte array, so one template serves
 * all three types: the 16-bit value 0x1234 becomes 0x3412.
 */
#include "sheet/files/byte_order.h"

#include <algorithm>
#include <cstring>

namespace
{

template <typename T> void Reverse_Bytes(T* value)
{
    if (!value)
        return;
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(value, bytes, sizeof(T));
}

} // namespace

void Swap_Double(double* value)
{
    Reverse_Bytes(value);
}

void Swap_Int32(int32_t* value)
{
    Reverse_Bytes(value);
}

void Swap_Int16(int16_t* value)
{
    Reverse_Bytes(value);
}

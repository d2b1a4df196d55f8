#pragma once

// Byte-order reversal in place, for the readers of files written on a machine of the other byte
// order. Null is ignored.

#include <cstdint>

void Swap_Double(double* value);
void Swap_Int32(int32_t* value);
void Swap_Int16(int16_t* value);

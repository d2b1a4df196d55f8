/*
 * Holds one program-wide flag, storing any nonzero value as 1.
 */
#include "sheet/files/internal_save.h"

namespace
{

int16_t g_internal_save = 0;

} // namespace

void Set_Internal_Save(int16_t on)
{
    g_internal_save = on ? 1 : 0;
}

int16_t Is_Internal_Save()
{
    return g_internal_save;
}

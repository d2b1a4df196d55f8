/*
 * Keeps two process-wide flags, stored as 0 or 1, which callers can read first and put back after
 * their work.
 */
#include "sheet/files/engine_update/engine_update_marks.h"

namespace
{

int16_t g_update_mark = 0;
int16_t g_transfer_mark = 0;

} // namespace

void Set_Engine_Update_Mark(int16_t on)
{
    g_update_mark = on ? 1 : 0;
}

int16_t Get_Engine_Update_Mark()
{
    return g_update_mark;
}

void Set_Engine_Transfer_Mark(int16_t on)
{
    g_transfer_mark = on ? 1 : 0;
}

int16_t Get_Engine_Transfer_Mark()
{
    return g_transfer_mark;
}

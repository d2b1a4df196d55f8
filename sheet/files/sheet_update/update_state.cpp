/*
 * Keeps three file-local values, all starting at 0, behind plain accessors without locking; the
 * restriction flag holds until set again, while taking the unsaved flag clears it.
 */
#include "sheet/files/sheet_update/update_state.h"

namespace
{

int32_t g_update_depth = 0;
int16_t g_table_restriction = 0;
int16_t g_next_load_unsaved = 0;

} // namespace

void Change_Update_Depth(int16_t raise)
{
    // Lowering at 0 changes nothing, so the next raise still gives 1.
    if (raise)
        ++g_update_depth;
    else if (g_update_depth > 0)
        --g_update_depth;
}

int32_t Get_Update_Depth()
{
    return g_update_depth;
}

int16_t Get_Table_Restriction_Flag()
{
    return g_table_restriction;
}

void Set_Table_Restriction_Flag(int16_t value)
{
    g_table_restriction = value;
}

void Set_Next_Load_Unsaved(int16_t value)
{
    g_next_load_unsaved = value;
}

int16_t Take_Next_Load_Unsaved()
{
    const int16_t value = g_next_load_unsaved;
    g_next_load_unsaved = 0;
    return value;
}

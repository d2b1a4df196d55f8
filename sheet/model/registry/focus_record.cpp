/*
 * Holds a single focus record whose window and kind are written together.
 */
#include "sheet/model/registry/focus_record.h"

namespace
{

Focus_Record g_focus;

} // namespace

Focus_Record& Get_Focus_Record()
{
    return g_focus;
}

void Set_Focus_Record(Toolkit_Window window, int32_t kind)
{
    g_focus.window = window;
    g_focus.kind = kind;
}

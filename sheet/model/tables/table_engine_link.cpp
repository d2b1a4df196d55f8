/*
 * Holds the engine link in use; installing null restores one that sends nothing.
 */
#include "sheet/model/tables/table_engine_link.h"

namespace
{

Table_Engine_Link g_unlinked;
Table_Engine_Link* g_link = &g_unlinked;

} // namespace

void Set_Table_Engine_Link(Table_Engine_Link* link)
{
    g_link = link ? link : &g_unlinked;
}

Table_Engine_Link& Get_Table_Engine_Link()
{
    return *g_link;
}

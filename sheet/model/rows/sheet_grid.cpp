/*
 * Keeps one process-wide grid pointer that is never null, falling back to a silent grid.
 */
#include "sheet/model/rows/sheet_grid.h"

namespace
{

Sheet_Grid g_silent_grid;
Sheet_Grid* g_grid = &g_silent_grid;

} // namespace

void Set_Sheet_Grid(Sheet_Grid* grid)
{
    g_grid = grid ? grid : &g_silent_grid;
}

Sheet_Grid& Get_Sheet_Grid()
{
    return *g_grid;
}

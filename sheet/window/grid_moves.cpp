#include "sheet/window/grid_interaction.h"

#include "sheet/window/sheet_events.h"

// The move events are not handled yet: the grid leaves everything as it was.
void Grid_Move_Event(Sheet* /*sheet*/, Q5S_Event_Record& event)
{
    event.refused = 1;
}

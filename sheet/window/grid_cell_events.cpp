#include "sheet/window/grid_interaction.h"

#include "sheet/window/sheet_events.h"

// The cell and record events are not handled yet: the grid leaves everything as it was.
void Grid_Cell_Event(Sheet* /*sheet*/, Q5S_Event_Record& event)
{
    event.refused = 1;
}

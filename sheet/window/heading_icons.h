#pragma once

// The pictures of the column heading icons (the view-only row labels, text columns, factors),
// drawn in code and handed to the grid layer once.

// Idempotent; needs the Qt application.
void Install_Heading_Icon_Pictures();

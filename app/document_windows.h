#pragma once

// The document windows of the frame's client area: cycling through them (Ctrl+F6 and
// Ctrl+Shift+F6) and fitting one to the client area.

namespace toolkit
{
class DocumentWindow;
}

// Forward: the bottom-most window that is shown and not minimised comes to the top and gets the
// focus. Backward: the active window goes to the bottom and the top-most window that is shown and
// not minimised gets the focus. Windows that are hidden or minimised are passed over; without
// another window nothing changes. Returns 1.
int CycleDocumentWindows(bool forward);

// Gives the window the whole client area from (0, 0) and shows it, activated when normal is set
// and without activation otherwise.
void FitWindowToClient(toolkit::DocumentWindow* window, bool normal);

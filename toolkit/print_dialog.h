#pragma once

// The print dialog request that the modal host answers (toolkit/modal_host.h); kept light, since
// the test hosts include it.

class QPrinter;

namespace toolkit
{

class Window;

// A print dialog over the printer. The printer carries the settings in and out, so a printer
// kept for the run keeps the user's choices from one dialog to the next.
struct PrintDialogRequest
{
    QPrinter* printer = nullptr;
    bool setup = false;          // printer setup only: choose and configure, print nothing
    bool offerSelection = false; // the "Selection" range is offered
    bool selection = false;      // in: the range chosen at first; out: the user chose the selection
    Window* parent = nullptr;    // null: the default box parent
};

// Shows the print dialog through the modal host; true when the user accepted it.
bool RunPrintDialog(PrintDialogRequest& request);

} // namespace toolkit

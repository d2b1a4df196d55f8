#pragma once

// Print (menu 1013) and Printer Setup (1014): the active text window, or its selection, on the
// printer, inside the margins of the application state, with the header and footer lines made
// from its templates (app/print_templates.h) when their flags are on. One printer is kept for the
// run, so the printer and the settings chosen in one dialog are there in the next.

#include <cstdint>

class QFont;

namespace toolkit
{
class TextControl;
class Window;
} // namespace toolkit

// Sets the kept printer to its start settings: one copy, collated, the document "(Untitled)".
void InitPrintSetup();

// The printer setup dialog over the kept printer; 1 when it was accepted, else 0.
int ShowPrinterSetup();

// Prints the text window after the print dialog; only kind 2 (text window) prints, and the task
// window stands for the active window. The dialog offers the selection when the window has one.
// A window that is no text window, or a cancelled dialog, prints nothing.
void PrintOutput(toolkit::Window* window, std::int32_t kind);

// The control's font for a printer of that resolution: its face and size, normal weight.
QFont CreatePrintFont(const toolkit::TextControl& edit, int dotsPerInch);

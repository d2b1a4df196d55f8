#pragma once

// The spreadsheet's answer to the errors of its grid library. The grid layer of the window
// toolkit calls Report_Grid_Error as its error callback; its out-of-memory callback is the
// spreadsheet's Report_Memory_Failure (storage/spreadsheet_memory.h).

#include <cstdint>

// The address that the grid-error messages ask users to write to; a setting ("Feedback
// Address" of the "Spreadsheet" key), read at start-up.
void Set_Feedback_Address(const char* address);

// A grid error that is not fatal shows "Warning an error occurred in the Spreadsheet (Code %li)
// \nPlease report this to Halcyr\nEmail: " and the address, and returns 0: the grid carries
// on. A fatal one shows "Fatal Error in Spreadsheet (Code %li)..." (the address and a blank),
// runs the program's end routine with its question and returns 1: the grid then ends itself.
int Report_Grid_Error(int32_t code, int fatal);

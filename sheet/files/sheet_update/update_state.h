#pragma once

// Spreadsheet-wide state of the readers that update open sheets: the depth of nested reads, the
// flag that a table sheet read from a book is to get the table restriction, and the flag that
// the next sheet marked loaded stays unsaved once. Used by the GUI thread only.

#include <cstdint>

// Raises the depth by one with `raise`, else lowers it by one but not below 0.
void Change_Update_Depth(int16_t raise);
int32_t Get_Update_Depth();

int16_t Get_Table_Restriction_Flag();
void Set_Table_Restriction_Flag(int16_t value);

// The next Mark_Sheet_Loaded leaves its sheet unsaved, once.
void Set_Next_Load_Unsaved(int16_t value);
int16_t Take_Next_Load_Unsaved();

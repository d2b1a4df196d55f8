#pragma once

// Which window holds the keyboard focus, and of what kind: the spreadsheet's book windows write
// it with kind 1 when they gain the focus, the application shell's windows with their own kind
// (6 the task window). Spreadsheet menu commands act only while a spreadsheet window holds it.

#include "sheet/model/records/sheet_types.h"

enum Focus_Kind : int32_t
{
    FOCUS_NONE = 0,
    FOCUS_SPREADSHEET = 1,
    FOCUS_TASK_WINDOW = 6,
};

struct Focus_Record
{
    Toolkit_Window window = nullptr;
    int32_t kind = FOCUS_NONE;
};

// The one record of the program.
Focus_Record& Get_Focus_Record();
void Set_Focus_Record(Toolkit_Window window, int32_t kind);

#pragma once

// The spreadsheet as the file-format fuzz targets run it: no windows, no message shown, every
// question given one answer; and the clean-up after each input, which closes every sheet and
// Book the reader left open so that the target can check no spreadsheet memory stayed behind.

#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

class Quiet_Shell : public Spreadsheet_Shell
{
public:
    explicit Quiet_Shell(int answer) : m_answer(answer) {}
    void ShowMessage(const char*, int, Native_Window) override {}
    int AskQuestion(const char*, int, int, Native_Window) override { return m_answer; }

private:
    int m_answer;
};

// Options at their defaults, the shell installed, sheets built without windows.
inline void Start_Quiet_Spreadsheet(Quiet_Shell& shell)
{
    Spreadsheet_Root();
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Spreadsheet_Shell(&shell);
    Set_Windowless_Build(1);
}

inline void Close_Open_Sheets_And_Books()
{
    while (Sheet* sheet = Get_Open_Sheet(1))
        Deallocate_Sheet(sheet, 1, 0);
    while (Book* book = Get_Open_Book(1))
        Close_Book(book, 0);
    Set_Target_Book(nullptr);
    Set_Current_Book(nullptr);
    Set_Current_Sheet(nullptr);
}

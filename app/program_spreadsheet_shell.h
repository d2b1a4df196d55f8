#pragma once

// The spreadsheet's services in the running program: its messages and questions are the program's
// boxes, its working folder is the engine's, and its reports go to the Output window. The window
// services of the spreadsheet keep the defaults of Spreadsheet_Shell until the spreadsheet
// windows exist.

#include "sheet/model/registry/spreadsheet_shell.h"

#include <string>

class ProgramSpreadsheetShell : public Spreadsheet_Shell
{
public:
    void ShowMessage(const char* text, int kind, Native_Window parent) override;
    int AskQuestion(const char* text, int style, int default_button, Native_Window parent) override;
    bool Get_Working_Folder(char* buffer, int size) override;
    bool Check_Font_Family(const char* family, int size) override;
    int Terminate_Application(bool ask) override;
    // The pieces of a report are kept until its final piece, so that the report arrives in the
    // Output window as one text that starts on a line of its own.
    bool Append_Output_Text(const char* text, bool final) override;

private:
    std::string m_report;
};

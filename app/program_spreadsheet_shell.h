#pragma once

// The spreadsheet's services in the running program: its messages and questions are the program's
// boxes, its working folder is the engine's, and its reports go to the Output window. The window
// services are those of the spreadsheet windows, which are document windows of the main frame
// once the task window is made; Book windows are entered in the program's window list.

#include "sheet/window/book_window.h"
#include "sheet/window/window_spreadsheet_shell.h"

#include <string>

class ProgramSpreadsheetShell : public Window_Spreadsheet_Shell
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
    bool Send_Engine_Text(const char* text) override;
    void Play_Message_Beep(int code) override;

private:
    std::string m_report;
};

class ProgramSheetWindowShell : public Sheet_Window_Shell
{
public:
    void Add_Window_To_List(toolkit::Window* window, const char* name) override;
    void Remove_Window_From_List(toolkit::Window* window) override;
    toolkit::Window* Output_Window() override;
    void Dispatch_Menu_Command(toolkit::Window* window, long tag, bool shift, bool control) override;
};

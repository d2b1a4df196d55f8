/*
 * Gives the spreadsheet its boxes, folder, font check, reports and engine link by way of the
 * program's own functions, turning null texts into empty ones where a box or the window list needs
 * a string. Report pieces gather in m_report across calls until the final one. The window half
 * enters sheet windows in the program's window list and turns their menu choices into command
 * events.
 */
#include "app/program_spreadsheet_shell.h"

#include "app/app_state.h"
#include "app/dialog_utilities.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/termination.h"
#include "app/text_windows.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"

#include <cstring>

void ProgramSpreadsheetShell::ShowMessage(const char* text, int kind, Native_Window)
{
    ::ShowMessage(text != nullptr ? text : "", kind);
}

int ProgramSpreadsheetShell::AskQuestion(const char* text, int style, int default_button, Native_Window)
{
    return ::AskQuestion(text != nullptr ? text : "", style, default_button);
}

bool ProgramSpreadsheetShell::Get_Working_Folder(char* buffer, int size)
{
    const AppState* state = GetAppState();
    if (state == nullptr || state->workingFolder.empty() || buffer == nullptr || size <= 0)
        return false;
    std::string folder = state->workingFolder;
    // The separator counts towards the size: "/data" becomes "/data/", six characters, so with the
    // terminating null the buffer needs at least 7 bytes; with 6 the answer is false and the
    // buffer stays untouched.
    if (folder.back() != '/')
        folder += '/';
    // A folder cut short would name another folder.
    if (folder.size() >= static_cast<std::size_t>(size))
        return false;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return true;
}

bool ProgramSpreadsheetShell::Check_Font_Family(const char* family, int size)
{
    if (family == nullptr || size <= 0)
        return false;
    FontSetting font;
    // Reads at most size bytes, so a family name that fills its buffer without a terminating null
    // is still taken whole and not read past its end.
    font.face.assign(family, ::strnlen(family, static_cast<std::size_t>(size)));
    return CheckFontFamily(font);
}

int ProgramSpreadsheetShell::Terminate_Application(bool ask)
{
    return TerminateApplication(ask);
}

bool ProgramSpreadsheetShell::Append_Output_Text(const char* text, bool final)
{
    TextWindow* output = FindTextWindowRecord(kOutputWindow);
    if (output == nullptr)
    {
        // Without an Output window the pieces gathered so far are dropped, so they cannot turn up
        // at the head of a later report.
        m_report.clear();
        return false;
    }
    if (text != nullptr)
        m_report += text;
    // A final call with null text still sends what was gathered; a report with no text at all adds
    // nothing to the window and still answers true.
    if (final)
    {
        if (!m_report.empty())
            AppendTextAndScroll(*output, m_report);
        m_report.clear();
    }
    return true;
}

// Sheet updates are statements of the Quarnel language; R has no spreadsheet to load them into.
// They follow what is pending, in order, and stay out of the Input window, which would otherwise
// fill with the sheet's data.
void ProgramSpreadsheetShell::Play_Message_Beep(int code)
{
    PlayMessageBeep(code);
}

bool ProgramSpreadsheetShell::Send_Engine_Text(const char* text)
{
    if (text == nullptr || !IsQuarnelEngine())
        return false;
    if (!DispatchScript(text, true, kNoNodeType))
        return false;
    // Reached only when the dispatch accepted the text; a refused one returns false without a
    // flush.
    FlushPendingScript();
    return true;
}

void ProgramSheetWindowShell::Add_Window_To_List(toolkit::Window* window, const char* name)
{
    AddWindowToList(window, kWindowSpreadsheet, name != nullptr ? name : "");
}

void ProgramSheetWindowShell::Remove_Window_From_List(toolkit::Window* window)
{
    RemoveWindowFromList(window);
}

toolkit::Window* ProgramSheetWindowShell::Output_Window()
{
    return FindTextWindow(0);
}

void ProgramSheetWindowShell::Dispatch_Menu_Command(toolkit::Window* window, long tag, bool shift,
                                                    bool control)
{
    DispatchMenuCommand(window, toolkit::MakeCommandEvent(tag, shift, control));
}

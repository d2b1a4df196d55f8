#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>

namespace
{

// Used until the program installs its shell: no windows, messages on standard error, and every
// question closed unanswered.
class Console_Shell : public Spreadsheet_Shell
{
public:
    void ShowMessage(const char* text, int kind, Native_Window) override
    {
        std::fprintf(stderr, "Mirelta (%d): %s\n", kind, text ? text : "");
    }
    int AskQuestion(const char*, int, int, Native_Window) override { return ANSWER_CANCEL; }
    bool Append_Output_Text(const char* text, bool) override
    {
        std::fputs(text ? text : "", stderr);
        return false; // there is no Output window: the callers show their summary as a message
    }
};

Console_Shell g_console_shell;
Spreadsheet_Shell* g_shell = &g_console_shell;

} // namespace

void Set_Spreadsheet_Shell(Spreadsheet_Shell* shell)
{
    g_shell = shell ? shell : &g_console_shell;
}

Spreadsheet_Shell& Get_Spreadsheet_Shell()
{
    return *g_shell;
}

void Show_Sheet_Message(const char* text, int kind)
{
    g_shell->ShowMessage(text, kind, nullptr);
}

void Show_Internal_Error(const char* text)
{
    g_shell->ShowMessage(text, MESSAGE_ERROR, nullptr);
}

bool Append_Output_Window_Text(const char* text, bool final)
{
    return g_shell->Append_Output_Text(text, final);
}

int Ask_Sheet_Question(const char* text, int style, int default_button)
{
    return g_shell->AskQuestion(text, style, default_button, g_shell->Get_Message_Owner());
}

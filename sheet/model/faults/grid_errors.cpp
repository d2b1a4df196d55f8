/*
 * Builds a grid error's text from its code and a stored address, shows it, and for a fatal error
 * then calls for the program's end.
 */
#include "sheet/model/faults/grid_errors.h"

#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <string>

namespace
{

std::string g_feedback_address;

} // namespace

void Set_Feedback_Address(const char* address)
{
    // A null address becomes an empty one, as a std::string must not be assigned a null pointer.
    g_feedback_address = address ? address : "";
}

int Report_Grid_Error(int32_t code, int fatal)
{
    char head[96];
    std::snprintf(head, sizeof head,
                  fatal ? "Fatal Error in Spreadsheet (Code %li)\nPlease report this to Halcyr\nEmail: "
                        : "Warning an error occurred in the Spreadsheet (Code %li)\nPlease report this to "
                          "Halcyr\nEmail: ",
                  static_cast<long>(code));
    std::string text = head + g_feedback_address;
    if (fatal)
        text += ' ';
    Show_Sheet_Message(text.c_str(), MESSAGE_ERROR);
    if (!fatal)
        return 0;
    Get_Spreadsheet_Shell().Terminate_Application(true);
    return 1;
}

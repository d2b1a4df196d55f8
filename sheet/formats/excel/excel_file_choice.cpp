/*
 * Runs the installed chooser in a loop until the user cancels or picks a file whose detected kind
 * is an Excel one. The dialog first opens in the folder of the caller's path or, failing that, the
 * shell's working folder. Set_Excel_File_Chooser has to run first, since without a chooser every
 * choice ends with 0.
 */
#include "sheet/formats/excel/excel_file_choice.h"

#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

Excel_File_Chooser g_chooser = nullptr;

constexpr int PATH_LIMIT = 256;

} // namespace

void Set_Excel_File_Chooser(Excel_File_Chooser chooser)
{
    g_chooser = chooser;
}

int Choose_Excel_File(char* path, int new_name)
{
    if (!path)
        return 0;
    // strnlen bounds the read to the caller's 256 bytes, even when no terminator is found in them.
    std::string folder(path, strnlen(path, PATH_LIMIT));
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos)
        folder.resize(slash + 1);
    else
    {
        char working[PATH_LIMIT] = {};
        folder = Get_Spreadsheet_Shell().Get_Working_Folder(working, sizeof working) ? working : "";
    }
    if (!g_chooser)
        return 0;
    char chosen[PATH_LIMIT] = {};
    // path is written only after an accepted choice, so cancelling leaves the caller's text as it
    // was.
    while (g_chooser(folder.c_str(), new_name, chosen, sizeof chosen))
    {
        const std::string full = chosen;
        const std::size_t cut = full.find_last_of('/');
        const std::string chosen_folder = cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
        const std::string name = cut == std::string::npos ? full : full.substr(cut + 1);
        const int32_t kind = Detect_Sheet_File_Kind(chosen_folder.c_str(), name.c_str());
        if (kind == FILE_EXCEL || kind == FILE_XLSX)
        {
            if (!chosen_folder.empty())
            {
                // A failed change of folder does not undo the choice, because path gets the full
                // path.
                [[maybe_unused]] const int moved = ::chdir(chosen_folder.c_str());
            }
            std::snprintf(path, PATH_LIMIT, "%s", full.c_str());
            return 1;
        }
        char text[200];
        std::snprintf(text, sizeof text, "The file, %.80s, you chose is not an Excel file.", name.c_str());
        Show_Sheet_Message(text, MESSAGE_WARNING);
        // The next dialog opens where the refused file was found.
        folder = chosen_folder;
    }
    return 0;
}

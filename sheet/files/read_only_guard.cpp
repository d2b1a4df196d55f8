/*
 * Stands between a command and the sheet it wants to change, and turns the sheet's protection,
 * view-only and link state into go on or refuse. Questions and loading happen only for a live
 * sheet that is really locked.
 */
#include "sheet/files/read_only_guard.h"

#include "sheet/files/book/book_view_only.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>

int16_t Check_Read_Only(Sheet* sheet, int16_t ignore_protection)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    // `ignore_protection` sets aside only the protected mark; a view-only sheet still goes through
    // the steps below.
    if (!sheet->view_only && (!sheet->is_protected || ignore_protection))
        return 0;
    // The earlier value is put back at the end, so a call made while the sheet is already in a
    // dialog does not end that state.
    const int16_t in_dialog = sheet->in_dialog;
    sheet->in_dialog = 1;
    int16_t result = 0;
    if (sheet->dde_linked)
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "This sheet has an active DDE link\nChange the data in the DDE server %s",
                      sheet->link_application);
        Show_Sheet_Message(text, MESSAGE_ERROR);
    }
    else if (Ask_Sheet_Question(
                 "This Sheet is in Read Only mode so may not be changed.\nDo you want to Unprotect the "
                 "data to complete this action?",
                 QUESTION_YES_NO, 1) != ANSWER_YES)
    {
        result = 1;
    }
    else
    {
        if (!Load_Column_Data(sheet, 0, 1))
        {
            Show_Sheet_Message("Failed to load column data", MESSAGE_ERROR);
            result = 1;
        }
        sheet->is_protected = 0;
    }
    sheet->in_dialog = in_dialog;
    return result;
}

/*
 * Takes a Book window through its close: it asks about saving, offers to bring the engine up to
 * date and then closes the window or refuses. Close_Request runs the steps in order and stops
 * asking at the first refusal; Update_Engine_On_Close picks between command text and a book file,
 * which Send_As_Book_File prepares. The questions and the update can outlast the sheet, so it is
 * tested again before its fields are written.
 */
#include "sheet/window/close_request.h"

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/files/engine_update/book_load_update.h"
#include "sheet/files/engine_update/engine_update_marks.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/engine_update/update_on_leave.h"
#include "sheet/files/engine_update/update_size_checks.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/model/books/unique_book_names.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/sheet_events.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

constexpr const char* DDE_WAIT =
    "Please wait until DDE server request is processed\nbefore closing the spreadsheet";
constexpr const char* UPDATE_QUESTION = "Do you want to update the data in the server with\nthe current "
                                        "values in the spreadsheet before closing?";
constexpr const char* CORRECT_QUESTION =
    "Do you want to correct this error\nbefore updating the server data?";

bool File_Exists(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The engine-update mark for the length of an update on close.
class Closing_Update_Scope
{
public:
    // The old mark is kept and put back rather than set to 0, so an update that starts inside
    // another one leaves the outer mark as it was.
    Closing_Update_Scope() : m_old(Get_Engine_Update_Mark()) { Set_Engine_Update_Mark(1); }
    ~Closing_Update_Scope() { Set_Engine_Update_Mark(m_old); }
    Closing_Update_Scope(const Closing_Update_Scope&) = delete;
    Closing_Update_Scope& operator=(const Closing_Update_Scope&) = delete;

private:
    int16_t m_old;
};

// The question about saving, with the engine marks of the page and its Book left out of it.
bool Refused_By_Save_Question(Sheet* sheet)
{
    Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    const int16_t modified = sheet->modified;
    const int16_t book_modified = book ? book->modified : 0;
    // Check_Unsaved must not see the engine marks, but Update_Question_Applies reads them straight
    // afterwards, so they are zeroed only for the call. The page and the Book are tested
    // separately before the marks go back, as either may have gone during the question.
    sheet->modified = 0;
    if (book)
        book->modified = 0;
    const int refused = Check_Unsaved(sheet, nullptr);
    if (Is_Live_Sheet(sheet))
        sheet->modified = modified;
    if (book && Is_Live_Book(book))
        book->modified = book_modified;
    return refused != 0;
}

bool Update_Question_Applies(const Sheet* sheet)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    if (!options->prompt_for_update || !options->auto_update_enabled)
        return false;
    const Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    // A page made from the engine's own data needs no update of it.
    const bool page_changed = (sheet->modified || sheet->edit_in_progress) && !sheet->from_server;
    // A changed page that came from the engine does not count by itself, yet the question still
    // comes when the Book is marked as modified and all pages are to be updated.
    return page_changed || (book && book->modified && options->update_all_pages);
}

void Check_Levels(Sheet* page)
{
    if (!Get_Deferred_Update_Flag() && !page->view_only)
        Check_Unused_Levels(page, 1, 0, nullptr);
}

void Send_As_Book_File(Sheet* sheet)
{
    Book* book = sheet->book;
    char buffer[PATH_SIZE];
    Get_Book_File_Name(book, buffer, sizeof buffer);
    const std::string name = buffer;
    // The Book's own file can stand in for the data only when the page is saved, the file type
    // covers the whole Book (a sheet file does so for a single page) and the file is really on
    // disk.
    const bool current =
        sheet->saved &&
        (sheet->file_type == FILE_BOOK || (book->page_count == 1 && sheet->file_type == FILE_SHEET)) &&
        File_Exists(name);
    std::string path = name;
    std::string temporary;
    if (!sheet->view_only && !current)
    {
        std::vector<Sheet*> pages;
        // The list names this page alone when the Book has several pages and only one is to be
        // updated; in the other cases it stays empty.
        if (book->page_count >= 2 && !Get_Spreadsheet_Options()->update_all_pages)
            pages.push_back(sheet);
        temporary = Write_Temporary_Book(book, pages);
        if (temporary.empty())
            return;
        path = temporary;
    }
    if (!File_Exists(path))
        return;
    std::string text;
    if (book->page_count >= 2 && Make_Unique_Book_Names(book, 0, 0) == 1)
        text = Book_Pages_Load_Command(name, path, Pages_In_Load_Order(book, sheet, true));
    else
    {
        for (int32_t i = 0; i < book->page_count; ++i)
            if (Is_Live_Sheet(book->pages[i]))
                Check_Levels(book->pages[i]);
        text = Book_Load_Command(name, path, Get_Spreadsheet_Options()->print_data_summary != 0);
    }
    // The removal goes behind the load command in the same text, so the engine has read the
    // temporary file before it is deleted.
    if (!temporary.empty())
        text += Temporary_File_Removal(temporary);
    Send_Engine_Command_Text(text, temporary);
}

} // namespace

void Update_Engine_On_Close(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return;
    Closing_Update_Scope closing;
    // The size check is not reached for a view-only page, which goes as a file whatever its size.
    if (!sheet->view_only && !Exceeds_Auto_Update_Size(sheet, 1))
    {
        if (sheet->book->page_count >= 2 && Get_Spreadsheet_Options()->update_all_pages)
            Update_Sheet_On_Leave(sheet, 0, 1);
        else
            Update_Sheet_To_Server(sheet, TO_SERVER, 0);
        return;
    }
    Send_As_Book_File(sheet);
}

void Close_Request(Sheet* sheet, Q5S_Event_Record& event)
{
    if (!Is_Live_Sheet(sheet))
        return;
    const int16_t busy = sheet->busy;
    // Marks the sheet as busy while the questions are open, which makes Cell_Edited skip its name
    // checks. The old value goes back on the paths where the sheet survives.
    sheet->busy = 1;
    Clear_Current_Marks(sheet);
    bool refused = false;
    if (sheet->dde_request_pending)
    {
        Show_Sheet_Message(DDE_WAIT, MESSAGE_WARNING);
        refused = true;
    }
    else
        refused = Refused_By_Save_Question(sheet);
    if (!refused && Is_Live_Sheet(sheet) && Update_Question_Applies(sheet))
    {
        const int answer = Ask_Sheet_Question(UPDATE_QUESTION, QUESTION_YES_NO_CANCEL, 1);
        if (answer == ANSWER_YES)
        {
            // An entry still being typed is committed first so that the update includes it. If
            // that fails, Yes to the second question keeps the window open for the correction,
            // while No goes on with the update.
            if (sheet->edit_in_progress && !Commit_Cell_Edit(sheet) &&
                Ask_Sheet_Question(CORRECT_QUESTION, QUESTION_YES_NO, 1) == ANSWER_YES)
            {
                if (Is_Live_Sheet(sheet))
                    sheet->busy = busy;
                event.refused = 1;
                return;
            }
            Update_Engine_On_Close(sheet);
        }
        else if (answer != ANSWER_NO)
            refused = true;
    }
    // The sheet may have ended during a question or the update; then neither it nor the event is
    // touched again.
    if (!Is_Listed_Sheet(sheet) || !Is_Live_Sheet(sheet))
        return;
    sheet->busy = busy;
    if (refused)
    {
        event.refused = 1;
        return;
    }
    Close_Sheet_Window(sheet, 1);
}

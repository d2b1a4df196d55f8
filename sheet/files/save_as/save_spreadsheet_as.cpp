/*
 * Turns a save request into a call of the one writer that fits the file kind, and settles the
 * sheet's saved state by the result. Save_Spreadsheet_As first refuses unusable sheets and
 * reserved names and has a view-only sheet loaded, then Dispatch picks the writer. Kinds written
 * elsewhere go through the shared g_writers table, whose entries are tested for null before use.
 * Throughout, 0 means that nothing may be marked as saved, whether the cause was a refusal, a No
 * from the user or a failed write.
 */
#include "sheet/files/save_as/save_spreadsheet_as.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/engine_update/book_pages.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/read_only_guard.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/text_output/sheet_text_writer.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int32_t EXCEL_WORKSHEET_COLUMNS = 256;

Sheet_Writers g_writers;

// The kinds the dispatcher knows but writes nothing for: they are only ever read.
bool Is_Read_Only_Kind(int32_t kind)
{
    // These kinds make Dispatch return 0 silently, while a kind missing both here and there brings
    // up the unknown-type message. A kind that gains a writer needs its own case in Dispatch,
    // which is looked at first.
    switch (kind)
    {
    case 10:
    case 11:
    case 14:
    case 19:
    case 20:
    case 21:
    case 24:
    case 26:
    case 33:
    case 34:
    case 36:
    case 43:
    case 45:
    case 48:
    case 51:
    case 55:
    case 86:
    case 88:
        return true;
    default:
        return kind >= 74 && kind <= 81;
    }
}

int16_t Writer_Missing(int32_t kind)
{
    // The 0 returned at the end lets a caller hand this result straight on as its own failed save.
    const char* name = File_Kind_Name(kind);
    char text[200];
    std::snprintf(text, sizeof text, "Saving a spreadsheet as %s (file type %li) is not available yet.",
                  name ? name : "this kind of file", static_cast<long>(kind));
    Show_Sheet_Message(text, MESSAGE_ERROR);
    return 0;
}

// Kind 12 for a sheet wider than a worksheet: the columns go out 256 at a time, each batch a
// worksheet appended to the file, with the columns' selection marks and the selection mode put
// back afterwards.
int16_t Write_Split_Worksheets(Sheet* sheet, const char* path)
{
    std::vector<Column*> columns;
    std::vector<int16_t> marks;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        // Columns at positions below 1 are not data columns: they are not written, not counted in
        // the batches, and their marks stay untouched.
        if (column->position < 1)
            continue;
        // `columns` and `marks` grow together, so the same index finds a column and its old mark
        // when the marks are restored. All marks are cleared first, or columns the user had
        // selected would slip into every batch.
        columns.push_back(column);
        marks.push_back(column->selected);
        column->selected = 0;
    }
    const int32_t saved_mode = sheet->selection_mode;
    sheet->selection_mode = SELECT_COLUMNS;

    int16_t status = 0;
    long worksheets = 0;
    // With 600 data columns the batches are 0 to 255, 256 to 511 and 512 to 599, giving worksheets
    // of 256, 256 and 88 columns.
    for (std::size_t first = 0; first < columns.size(); first += EXCEL_WORKSHEET_COLUMNS)
    {
        const std::size_t end = std::min(columns.size(), first + EXCEL_WORKSHEET_COLUMNS);
        for (std::size_t i = first; i < end; ++i)
            columns[i]->selected = 1;
        // The first batch starts the file and later ones add to it. The writer is called with copy
        // set because that is what limits it to the selected columns.
        const int16_t append = worksheets > 0 ? 1 : 0;
        status = g_writers.write_xls(sheet, path, 1, append);
        for (std::size_t i = first; i < end; ++i)
            columns[i]->selected = 0;
        // A failure ends the loop but not the function, so the marks and the selection mode are
        // still restored below. The page count is shown only if an earlier worksheet was written;
        // if the third batch fails, it says 2.
        if (!status)
        {
            if (append)
            {
                char text[200];
                std::snprintf(
                    text, sizeof text,
                    "Could not add any more pages to the Excel file\nOnly %li page(s) written to the file.",
                    worksheets);
                Show_Sheet_Message(text, MESSAGE_ERROR);
            }
            break;
        }
        ++worksheets;
    }

    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i]->selected = marks[i];
    sheet->selection_mode = saved_mode;
    return status;
}

int16_t Write_Excel(Sheet* sheet, const char* path, int16_t copy)
{
    if (!g_writers.write_xls)
        return Writer_Missing(FILE_EXCEL);
    // The question is skipped when the columns fit, when a copy is asked for, and when the column
    // list holds fewer than two columns; the sheet then goes out in a single call.
    if (sheet->column_count <= EXCEL_WORKSHEET_COLUMNS || copy || !sheet->first_column ||
        !sheet->first_column->next)
        return g_writers.write_xls(sheet, path, copy, 0);
    const int answer =
        Ask_Sheet_Question("This sheet has more than 256 columns and\nso cannot fit on a single Excel "
                           "worksheet.\n\nDo you want to split it across multiple worksheets?",
                           QUESTION_YES_NO, 1);
    // Declining counts as a save that did not happen, so the sheet is not marked saved.
    if (answer != ANSWER_YES)
        return 0;
    return Write_Split_Worksheets(sheet, path);
}

// Kind 8: a Book of several pages goes whole, every page in one command file.
int16_t Write_Engine_Commands(Sheet* sheet, const char* path, int16_t copy)
{
    Book* book = sheet->book;
    // A copy, a sheet without a live Book and a Book of one page send just this sheet.
    if (copy || !Is_Live_Book(book) || book->page_count <= 1)
        return Update_Sheet_To_Server(sheet, path, copy);
    // Without a choice list the pages would not go at all; saving the Book saves every page.
    Book_Sheet_List* every_page = Allocate_Book_Sheet_List(book->page_count);
    if (!every_page)
        return 0;
    for (int32_t i = 0; i < every_page->page_count; ++i)
        every_page->pages[i].whole_page_chosen = 1;
    const int16_t result = Send_Book_Pages(book, path, "Save", every_page);
    // The list belongs to this function and is freed whether or not the pages were sent.
    platform::MemFree(every_page);
    return result;
}

int16_t Dispatch(Sheet* sheet, const char* path, int32_t kind, int16_t copy)
{
    switch (kind)
    {
    case FILE_DELIMITED_TEXT:
    case FILE_TEXT:
    {
        Text_Output_Options options;
        options.title = 0;
        options.names = 1;
        return Write_Sheet_Text(sheet, path, copy, &options, TEXT_WINDOW_NONE);
    }
    case FILE_ENGINE_COMMANDS:
        return Write_Engine_Commands(sheet, path, copy);
    case FILE_SHEET:
    case FILE_PLOTRUN:
    {
        // A copy writes the file and leaves the sheet's file name and saved mark alone.
        std::string target = path;
        if (!copy)
            return Save_Sheet(sheet, target, 0);
        char file_name[PATH_SIZE];
        char folder[PATH_SIZE];
        std::memcpy(file_name, sheet->file_name, sizeof file_name);
        std::memcpy(folder, sheet->folder, sizeof folder);
        const int32_t file_type = sheet->file_type;
        const int16_t saved = sheet->saved;
        const int16_t status = Save_Sheet(sheet, target, 0);
        // Put back after a failed write as well, so the sheet keeps its own name, folder, type and
        // saved mark whatever Save_Sheet did to them.
        std::memcpy(sheet->file_name, file_name, sizeof file_name);
        std::memcpy(sheet->folder, folder, sizeof folder);
        sheet->file_type = file_type;
        sheet->saved = saved;
        return status;
    }
    case FILE_EXCEL:
        return Write_Excel(sheet, path, copy);
    case FILE_CSV_TEXT:
        return Save_Sheet_As_Text(sheet, path, copy);
    case 39:
        Show_Sheet_Message(
            "Cannot save Kestrum Mac Files with File | Save, use the Plotrun | Save | Mac File menu "
            "item.",
            MESSAGE_ERROR);
        return 0;
    case FILE_R_DATA_XDR:
    case FILE_R_DATA_ASCII:
        // The int result is compared with 0 before it is narrowed: a value such as 65536 would
        // otherwise become 0 in 16 bits and turn success into failure.
        return g_writers.write_r_data
                   ? static_cast<int16_t>(
                         g_writers.write_r_data(sheet, path, copy, kind == FILE_R_DATA_ASCII ? 1 : 0) != 0)
                   : Writer_Missing(kind);
    case FILE_BOOK:
    {
        // The Book is written with all its pages, not just the page that was passed in.
        std::string target = path;
        return Save_Book(sheet->book, target, 0, nullptr, 0, Get_Spreadsheet_Options()->compress_qwb_files);
    }
    case FILE_XLSX:
        // The last argument is the opposite of `copy`: 0 for a copy, 1 for a normal save.
        return g_writers.write_xlsx ? g_writers.write_xlsx(sheet->book, path, copy, copy ? 0 : 1)
                                    : Writer_Missing(kind);
    default:
        if (!Is_Read_Only_Kind(kind))
            Show_Sheet_Message("Unknown file type on Save Spreadsheet As command.", MESSAGE_ERROR);
        return 0;
    }
}

} // namespace

Sheet_Writers& Get_Sheet_Writers()
{
    return g_writers;
}

void Set_Sheet_Writers(const Sheet_Writers& writers)
{
    g_writers = writers;
}

int16_t Save_Spreadsheet_As(Sheet* sheet, const char* path, int32_t kind, int16_t copy)
{
    if (!sheet || !path)
        return 0;
    // Tested before anything reads the sheet's fields, since a pointer that is not null may still
    // belong to a sheet that is no longer open.
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (Is_Default_Page_Name(path))
    {
        char text[300];
        // The name is cut at 200 characters; with the 72 of the fixed text that makes at most 272,
        // which fits the buffer.
        std::snprintf(text, sizeof text,
                      "Cannot save a spreadsheet with the name\n%.200s\nas this is a reserved filename.",
                      path);
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return 0;
    }
    // A view-only sheet must be loaded before it can be written; protection alone does not stop
    // a save.
    if (Check_Read_Only(sheet, 1))
        return 0;
    const int16_t status = Dispatch(sheet, path, kind, copy);
    // A copy takes the second branch even when it succeeds, because the sheet's own file has not
    // been brought up to date.
    if (status && !copy)
        Set_Sheet_Saved(sheet, 1, 1);
    else
        Update_Sheet_Title(sheet);
    return status;
}

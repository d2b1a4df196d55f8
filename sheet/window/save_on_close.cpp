#include "sheet/window/save_on_close.h"

#include "sheet/files/file_type_codes.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/window/book_window.h"
#include "toolkit/document_window.h"
#include "toolkit/file_dialog.h"
#include "toolkit/task_window.h"

#include <string>

namespace
{

// The kinds that go back to their own file: those the save dispatcher writes without asking
// where.
bool Written_In_Place(int32_t kind)
{
    switch (kind)
    {
    case FILE_DELIMITED_TEXT:
    case FILE_TEXT:
    case FILE_SHEET:
    case FILE_CSV_TEXT:
    case FILE_BOOK:
    case FILE_EXCEL:
    case FILE_XLSX:
    case FILE_R_DATA_XDR:
    case FILE_R_DATA_ASCII:
        return true;
    default:
        return false;
    }
}

std::string Joined_Path(const Sheet* sheet)
{
    std::string path = sheet->folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + sheet->file_name;
}

bool Choose_Save_Path(Sheet* sheet, bool whole_book, std::string* path)
{
    toolkit::FileDialogRequest request;
    request.mode = toolkit::FileDialogMode::Save;
    request.title = "Save As";
    request.folder = sheet->folder;
    request.fileName = sheet->page_name;
    request.filters = {whole_book ? toolkit::FileDialogFilter{"Book files", "*.QWB"}
                                  : toolkit::FileDialogFilter{"Spreadsheet files", "*.QSH"}};
    request.defaultSuffix = whole_book ? "QWB" : "QSH";
    request.parent = Book_Document_Window(sheet->book);
    if (!toolkit::RunFileDialog(request) || request.chosen.empty())
        return false;
    *path = request.chosen.front();
    return true;
}

} // namespace

bool Save_Sheet_Before_Close(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return false;
    Book* book = sheet->book;
    const bool whole_book = book->page_count > 1;
    std::string path;
    int32_t kind = whole_book ? FILE_BOOK : sheet->file_type;
    bool known = false;
    if (whole_book)
    {
        char name[PATH_SIZE];
        // A Book that was never saved has a made-up name (1) or a page's name without a folder.
        known = Get_Book_File_Name(book, name, sizeof name) == 0 &&
                std::string(name).find('/') != std::string::npos;
        path = name;
    }
    else
    {
        known = !Has_No_File_Name(sheet) && sheet->folder[0] && Written_In_Place(kind);
        path = Joined_Path(sheet);
    }
    if (!known)
    {
        if (!Choose_Save_Path(sheet, whole_book, &path))
            return false;
        kind = whole_book ? FILE_BOOK : FILE_SHEET;
    }
    // A page going back to its own single-sheet file is written in the version it was read in
    // (or last saved in), as "Save same QSH version" does: with the option "Save QSH Version"
    // at its default (a book of one page) its file would otherwise become a book file that no
    // other reader of single-sheet files opens.
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int16_t same_version = options->save_same_qsh_version;
    if (known && kind == FILE_SHEET)
        options->save_same_qsh_version = 1;
    const int16_t status = Save_Spreadsheet_As(sheet, path.c_str(), kind, 0);
    options->save_same_qsh_version = same_version;
    return status != 0 && Is_Live_Sheet(sheet) && sheet->saved;
}

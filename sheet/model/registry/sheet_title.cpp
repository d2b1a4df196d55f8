/*
 * Builds a sheet's window title from left to right: the book's file name, the page, the structure
 * text, then the state marks. The result is stored in title_text before the window is considered,
 * so the stored title is current even when no window receives it. Structure texts carry their own
 * leading space and are appended as they are.
 */
#include "sheet/model/registry/sheet_title.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{

std::string Format_Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format_Text(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Measuring uses up an argument list, so the first pass runs on a copy and the original is
    // left for the pass that writes.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

// The part of a path after its last separator ('/' or the other platform's '\').
const char* File_Part(const char* path)
{
    // The result points into the path itself: "a/b\c.x" gives "c.x", and a path ending in a
    // separator gives an empty string.
    const char* part = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\')
            part = c + 1;
    return part;
}

bool Is_Tabbed_Book(const Book* book)
{
    return book && book->single_structure;
}

std::string Structure_Text(const Sheet* sheet, const Book* book)
{
    const char* name = sheet->structure_name;
    switch (sheet->sheet_type)
    {
    case SHEET_VECTOR:
        return sheet->verifying ? " (Verifying)" : "";
    case SHEET_MATRIX:
        return Format_Text(" Matrix %s", name);
    case SHEET_SYMMETRIC_MATRIX:
        return Format_Text(" Symmetric Matrix %s", name);
    case SHEET_DIAGONAL_MATRIX:
        return Format_Text(" Diagonal Matrix %s", name);
    case SHEET_SCALARS:
        return " Scalars";
    // Only tables go on past the switch, because their text also depends on the number of ways and
    // on the book.
    case SHEET_TABLE:
        break;
    default:
        return "";
    }
    const long ways = sheet->table_ways;
    if (ways == 1)
        return " 1-way Tables";
    if (sheet->tables_in_columns)
        return Format_Text(" %ld-way Tables in Columns", ways);
    // A null book counts as not tabbed, so tab_factor is read only from a real one. A tabbed book
    // without a tab factor gets the ordinary "-way Table" text.
    if (!Is_Tabbed_Book(book) || !book->tab_factor)
        return Format_Text(" %ld-way Table %s", ways, name);
    if (book->tab_title_plain)
        return Format_Text(" Tabbed Table %s", name);
    return Format_Text(" Tabbed Table %s, %s = %s", book->table_name ? book->table_name : "",
                       book->tab_factor->name, sheet->page_name);
}

} // namespace

void Update_Sheet_Title(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    const Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    if (book && book->genotype_score_book)
    {
        Copy_Bounded_String(sheet->title_text, sizeof sheet->title_text, "Genotype Score Errors");
        return;
    }

    std::string title;
    if (sheet == Get_Active_Sheet())
        title = "Active ";
    title += book ? Format_Text("Spreadsheet [%s]", File_Part(book->title)) : std::string("Spreadsheet ");
    // The page name directly follows the bracket, and the colon comes only before a structure:
    // "Spreadsheet [a.x]Sheet2: Matrix M".
    if (book && book->page_count > 1 && !Is_Tabbed_Book(book))
    {
        title += sheet->page_name;
        if (sheet->sheet_type != SHEET_VECTOR)
            title += ':';
    }
    title += Structure_Text(sheet, book);
    // The mark has 17 characters, so a title of 398 grows to 415 at most.
    if ((sheet->view_only || sheet->is_protected) && title.size() < 399)
        title += " [Read Only Mode]";
    // Either the sheet or its book being unsaved is enough. A title already at 415 characters,
    // such as 398 plus the read-only mark, gets no '*'.
    if ((!sheet->saved || (book && !book->saved)) && title.size() < 415)
        title += '*';
    Copy_Bounded_String(sheet->title_text, sizeof sheet->title_text, title.c_str());

    if (!sheet->window || Is_Windowless_Build() || (book && book->no_redraw))
        return;
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    shell.Set_Window_Title(sheet->window, sheet->title_text);
    shell.Update_Sheet_Status_Text(sheet, 0);
}

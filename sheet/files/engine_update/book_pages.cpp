/*
 * Sends chosen pages of a Book, whole or by column, through Send_Page to the engine or into one
 * command file. Send_Book_Pages first turns the choices into a list in type order, then sends that
 * list until a page fails. For a file, the pages are gathered in a temporary file that replaces
 * the destination in one step at the end, so a failed page leaves the destination as it was. Books
 * with a single structure or a single page take a shorter way that ignores the choices and writes
 * to the destination directly.
 */
#include "sheet/files/engine_update/book_pages.h"

#include "platform/safe_save.h"
#include "platform/server_temp_names.h"
#include "platform/temp_files.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/files/engine_update/book_update.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/append_file.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr int32_t PAGE_ORDER[] = {SHEET_SCALARS,          SHEET_VECTOR,          SHEET_MATRIX,
                                  SHEET_SYMMETRIC_MATRIX, SHEET_DIAGONAL_MATRIX, SHEET_TABLE};

int16_t Send_Page(Sheet* sheet, const char* destination, int16_t selection)
{
    Check_Repeat_Names_in_Sheet(sheet, 1);
    // Marked as changed first, because for the engine an unchanged column writes nothing.
    Set_Sheet_Changed(sheet, 1, 0);
    return Update_Sheet_To_Server(sheet, destination, selection);
}

// Copies a page's column choices into its columns' selected marks; false when none is chosen.
bool Take_Column_Choices(Sheet* sheet, const Book_Sheet_Page& entry)
{
    bool any = false;
    int32_t index = 0;
    // Choices are counted from the second column of the chain; the first is passed over. The loop
    // does not stop at the first chosen column, as marks left from before must be cleared: with
    // choices no, yes for three columns the marks become 0, 1, 0.
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next, ++index)
    {
        const bool chosen = entry.columns && index < entry.column_count && entry.columns[index].chosen;
        column->selected = chosen ? 1 : 0;
        any = any || chosen;
    }
    return any;
}

// Owns one file on disk: it is removed when the object goes out of scope, so every return below
// cleans up. Without a successful Make the path stays empty and nothing is removed.
struct Temporary_File
{
    std::string path;
    ~Temporary_File()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
    bool Make()
    {
        return platform::CreateTempFile(platform::MakeTempPrefix('Q', "D"), ".QRN", path).Succeeded();
    }
};

} // namespace

int16_t Send_Book_Pages(Book* book, const char* destination, const char* verb, Book_Sheet_List* choices)
{
    if (!Is_Live_Book(book) || !destination || !*destination || !verb)
        return 0;
    const bool to_file = std::strcmp(destination, TO_SERVER) != 0;
    if (book->single_structure)
        return Update_Book_To_Server(book, destination);
    if (book->page_count == 1)
        return Is_Live_Sheet(book->pages[0]) ? Send_Page(book->pages[0], destination, 0) : 0;
    if (!choices)
        return 1;

    // The pages that go, in type order, each with whether it goes whole.
    struct Chosen_Page
    {
        Sheet* sheet;
        bool whole;
    };
    std::vector<Chosen_Page> chosen;
    for (int32_t type : PAGE_ORDER)
        for (int32_t i = 0; i < book->page_count && i < choices->page_count; ++i)
        {
            Sheet* page = book->pages[i];
            if (!Is_Live_Sheet(page) || page->sheet_type != type)
                continue;
            const Book_Sheet_Page& entry = choices->pages[i];
            if (entry.whole_page_chosen)
                chosen.push_back({page, true});
            else if (Take_Column_Choices(page, entry))
                chosen.push_back({page, false});
        }
    if (chosen.empty())
        return 1;

    // Every page is written to a private temporary file and appended to the first one, which
    // replaces the destination only when all pages are in it.
    Temporary_File whole;
    Temporary_File page_file;
    // Both files are made before any page is sent, and neither when the engine is the target.
    if (to_file && (!whole.Make() || !page_file.Make()))
    {
        Show_Sheet_Message("Could not make a temporary file for the command file.", MESSAGE_ERROR);
        return 0;
    }
    int16_t result = 1;
    for (std::size_t n = 0; n < chosen.size() && result; ++n)
    {
        Sheet* page = chosen[n].sheet;
        // Only the last page sent ends the file with RETURN.
        Set_Omit_Return_Flag(n + 1 < chosen.size() ? 1 : 0);
        // With three pages, the first is written straight to the gathered file; the second and
        // third each go to the page file and are appended from there.
        const char* target = !to_file ? destination : (n == 0 ? whole.path.c_str() : page_file.path.c_str());
        if (!chosen[n].whole)
            page->selection_mode = SELECT_COLUMNS;
        result = Send_Page(page, target, chosen[n].whole ? 0 : 1);
        // Reset right after the send, also when it failed, so the column selection does not
        // outlive this call.
        if (!chosen[n].whole)
            page->selection_mode = SELECT_NONE;
        if (result && to_file && n > 0 && Append_File(whole.path.c_str(), page_file.path.c_str(), 0) < 0)
            result = 0;
    }
    // A failure before the last page leaves the flag set, and later command files would then lack
    // their RETURN line.
    Set_Omit_Return_Flag(0);
    if (!result || !to_file)
        return result;

    // Read in binary mode so that line ends reach the destination unchanged.
    std::ifstream in(whole.path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const platform::FileResult saved = platform::SaveFileReplacing(destination, bytes);
    if (!saved.Succeeded())
    {
        Show_Sheet_Message(saved.errorText.c_str(), MESSAGE_ERROR);
        return 0;
    }
    return 1;
}

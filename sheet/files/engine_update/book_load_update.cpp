/*
 * Brings a Book's data into the engine, either by one load command over a book file or, when that
 * route is not taken or no file is at hand, as command text per page. Update_Book_To_Engine
 * settles which pages count as modified, picks the route and the file, and joins the load, the
 * removal of a temporary file and the completion message into one text. That order matters,
 * because the engine must have read the file before it deletes it. The Book's modified marks stay
 * set until the end, since they also decide which pages the load names.
 */
#include "sheet/files/engine_update/book_load_update.h"

#include "platform/server_temp_names.h"
#include "platform/temp_files.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/files/engine_text/engine_literals.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/engine_update/update_on_leave.h"
#include "sheet/files/engine_update/update_size_checks.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace
{

constexpr long BOOK_UPDATE_MESSAGE = 1129;
constexpr int32_t ENGINE_PAGE_NAME = 64;
// A day has 86400 seconds, so 1/8640000 of a day is 0.01 second; the times it is added to are
// counted in days.
constexpr double HUNDREDTH_SECOND = 1.0 / 8640000.0;
// A page whose type is not in this list is never picked by Pages_In_Load_Order.
constexpr int32_t LOAD_ORDER[] = {SHEET_SCALARS,          SHEET_VECTOR,          SHEET_MATRIX,
                                  SHEET_SYMMETRIC_MATRIX, SHEET_DIAGONAL_MATRIX, SHEET_TABLE};

// A name or path inside a quoted engine string: separators '/', quotes doubled.
std::string Engine_String(const std::string& text)
{
    // Built by appending, as doubling can make the result longer than the input: C:\it's becomes
    // C:/it''s.
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += '/';
        else if (c == '\'' || c == '`' || c == '"')
            out.append(2, c);
        else
            out += c;
    }
    return out;
}

std::string Quoted_Page_Name(const Sheet* page)
{
    // Room for the worst case: 64 characters all doubled take 128 of the 132 bytes, which leaves
    // space for the terminator.
    char quoted[2 * ENGINE_PAGE_NAME + 4];
    Quote_Engine_Text(quoted, page->page_name, ENGINE_PAGE_NAME);
    return std::string("'") + quoted + "'";
}

bool File_Exists(const std::string& path)
{
    struct stat info;
    // The empty path is ruled out before stat is asked, and a directory of that name does not
    // count as a file.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Has_Book_Extension(const std::string& name)
{
    // Shorter names must leave here, or the tail pointer below would start before the text.
    if (name.size() < 4)
        return false;
    const char* tail = name.c_str() + name.size() - 4;
    return strcasecmp(tail, ".QWB") == 0 || strcasecmp(tail, ".QSH") == 0;
}

void Check_Levels(Sheet* page)
{
    if (!Get_Deferred_Update_Flag() && !page->view_only)
        Check_Unused_Levels(page, 1, 0, nullptr);
}

// The file type of the Book: the reference page's, replaced by that of any page that is not a
// page of a book file.
int32_t Book_File_Type(Book* book, Sheet* reference)
{
    // One page from elsewhere is enough to change the answer: pages of types FILE_BOOK,
    // FILE_SHEET, FILE_BOOK give FILE_SHEET. If several pages differ, the last one in page order
    // decides.
    int32_t type = reference->file_type;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]) && book->pages[i]->file_type != FILE_BOOK)
            type = book->pages[i]->file_type;
    return type;
}

bool Loads_Own_File(Book* book, Sheet* reference, const std::string& name)
{
    // A view-only reference page skips all the checks below, even the one that the file exists, so
    // the caller tests the path again before it composes a load.
    if (reference->view_only)
        return true;
    const int32_t type = Book_File_Type(book, reference);
    // A FILE_SHEET file stands for the Book only when the Book has a single page; with more pages
    // a temporary book is written instead.
    const bool kind = type == FILE_BOOK || (book->page_count == 1 && type == FILE_SHEET);
    return book->saved && kind && Has_Book_Extension(name) && File_Exists(name) &&
           !Book_Has_Time_Column(book);
}

} // namespace

std::vector<Sheet*> Pages_In_Load_Order(Book* book, Sheet* last, bool only_modified)
{
    std::vector<Sheet*> order;
    if (!Is_Live_Book(book) || !book->pages)
        return order;
    for (int32_t type : LOAD_ORDER)
    {
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            Sheet* page = book->pages[i];
            // The last page is passed over here and added after its type's other pages, so it
            // appears once. With pages vector A, scalar S, vector B and A as last, the order is S,
            // B, A.
            if (page == last || !Is_Live_Sheet(page) || page->sheet_type != type)
                continue;
            if (!only_modified || page->modified)
                order.push_back(page);
        }
        if (Is_Live_Sheet(last) && last->book == book && last->sheet_type == type &&
            (!only_modified || last->modified))
            order.push_back(last);
    }
    return order;
}

std::string Book_Load_Command(const std::string& name, const std::string& path, bool print_summary)
{
    return "\"Updating '" + Engine_String(name) + "' to server \"\nSPLOAD " +
           (print_summary ? "[REDEFINE=yes] '" : "[PRINT=*;REDEFINE=yes] '") + Engine_String(path) + "'\n";
}

std::string Book_Pages_Load_Command(const std::string& name, const std::string& path,
                                    const std::vector<Sheet*>& pages)
{
    std::string text = "\"Updating '" + Engine_String(name) + "' to server \"\nSPLOAD [REDEFINE=yes] '" +
                       Engine_String(path) + "'; SHEETNAME=!T(";
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        // Composing the text is not free of side effects: each page's factor levels are checked as
        // its name is added.
        Check_Levels(pages[i]);
        if (i > 0)
            text += ",";
        text += Quoted_Page_Name(pages[i]);
    }
    return text + ")\n";
}

std::string Temporary_File_Removal(const std::string& path)
{
    // The scalar _up_ch_ carries the channel from OPEN to CLOSE; closing with DELETE=yes is what
    // removes the file, and the scalar itself is deleted last.
    return "\"Remove temp QSH file\" SCALAR _up_ch_; *\nOPEN '" + Engine_String(path) +
           "'; _up_ch_; unformatted\nCLOSE _up_ch_; unformatted; DELETE=yes : DELETE [REDEFINE=yes] "
           "_up_ch_\n";
}

std::string Write_Temporary_Book(Book* book, const std::vector<Sheet*>& pages)
{
    if (!Is_Live_Book(book))
        return {};
    // A copy, because the list may be filled from the Book and gets an end mark below.
    std::vector<Sheet*> listed = pages;
    if (listed.empty())
        for (int32_t i = 0; i < book->page_count; ++i)
            if (Is_Live_Sheet(book->pages[i]))
                listed.push_back(book->pages[i]);
    if (listed.empty())
        return {};
    // Save_Book receives a bare array without a count, so a null entry ends it. It must come after
    // the test for an empty list, which it would defeat.
    listed.push_back(nullptr);
    std::string path;
    if (!platform::CreateTempFile(platform::MakeTempPrefix('Q', "D"), ".QWB", path).Succeeded())
        return {};
    // A save for the engine: no questions or messages, and the pages keep their own file names and
    // saved marks.
    Internal_Save_Scope internal;
    // The save works on its own copy of the path. If it comes back changed, the data is not in the
    // file made above, so this counts as a failure and both names are removed.
    std::string target = path;
    if (!Save_Book(book, target, 0, listed.data(), 0, 0) || target != path)
    {
        std::remove(path.c_str());
        if (target != path)
            std::remove(target.c_str());
        return {};
    }
    return path;
}

void Send_Engine_Command_Text(const std::string& text, const std::string& temporary)
{
    Append_Command_Text(text.c_str(), 1, 1, COMMAND_TARGET_ENGINE);
    // This asks about the text just appended, so nothing may be sent in between. When the text was
    // taken the file has to stay, as the engine still has to load it.
    if (!temporary.empty() && !Last_Engine_Text_Taken())
        std::remove(temporary.c_str());
}

int16_t Update_Book_To_Engine(Book* book, int16_t force)
{
    if (!Is_Live_Book(book) || book->page_count < 1 || !book->pages || !Is_Live_Sheet(book->pages[0]))
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL Book pointer in Update Book.");
        return 0;
    }
    if (force)
    {
        // Marking comes before the pages are picked, since the load of a Book with several pages
        // names only modified ones.
        for (int32_t i = 0; i < book->page_count; ++i)
            if (Is_Live_Sheet(book->pages[i]))
            {
                Set_Sheet_Changed(book->pages[i], 1, 1);
                book->pages[i]->updated = 1;
            }
        book->modified = 1;
    }
    else if (!book->modified)
        return 1;

    // Brings a stale page index into range: with three pages, -1 becomes 0 and 5 becomes 2. The
    // Book has at least one page here, so the result is a valid index.
    int32_t current = book->current_page;
    if (current < 0)
        current = 0;
    if (current >= book->page_count)
        current = book->page_count - 1;
    Sheet* reference = book->pages[current];
    if (!Is_Live_Sheet(reference))
        return 0;

    if (!Use_SPLOAD_For_Update(reference, 1))
    {
        if (book->page_count == 1)
            Update_Sheet_To_Server(reference, TO_SERVER, 0);
        else
            Update_Sheet_On_Leave(reference, 1, force);
        Clear_Book_Modified(book);
        return 1;
    }

    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]))
            book->pages[i]->updated = 1;
    char name_buffer[PATH_SIZE];
    Get_Book_File_Name(book, name_buffer, sizeof name_buffer);
    const std::string name = name_buffer;
    std::string path = name;
    std::string temporary;
    if (!Loads_Own_File(book, reference, name))
    {
        temporary = Write_Temporary_Book(book, {});
        path = temporary;
    }
    // Catches both a temporary book that could not be written and a view-only Book whose own file
    // is gone.
    if (path.empty() || !File_Exists(path))
    {
        // Nothing to load: the pages go as command text instead.
        Send_Changed_Pages(reference, force);
        Clear_Book_Modified(book);
        return 1;
    }

    const double now = Date_Now(1);
    std::string text;
    bool names_something = true;
    if (book->page_count == 1)
    {
        Check_Levels(reference);
        text = Book_Load_Command(name, path, Get_Spreadsheet_Options()->print_data_summary != 0);
        reference->last_sent = now;
    }
    else
    {
        // The current page goes in as the last one, so it is loaded after the other pages of its
        // type.
        const std::vector<Sheet*> pages = Pages_In_Load_Order(book, reference, true);
        names_something = !pages.empty();
        text = Book_Pages_Load_Command(name, path, pages);
        // Each page gets a time 0.01 second after the one before, so three pages sent at t carry
        // t, t + 0.01 s and t + 0.02 s, and their times keep the load order.
        double sent = now;
        for (Sheet* page : pages)
        {
            page->last_sent = sent;
            sent += HUNDREDTH_SECOND;
        }
    }
    // Without a modified page the list in SHEETNAME would be empty, so the composed text is
    // dropped.
    if (names_something)
    {
        if (!temporary.empty())
            text += Temporary_File_Removal(temporary);
        book->book_sent = 1;
        if (book->window)
        {
            // The fixed text takes 42 characters and two 64-bit numbers at most 20 each, so 120
            // bytes are enough. The doubled percent sign prints as one.
            char post[120];
            std::snprintf(post, sizeof post, "%%PostMessage %li; 1; %li \"Book Update Completed\"",
                          BOOK_UPDATE_MESSAGE, static_cast<long>(book->book_id));
            text += post;
        }
        Send_Engine_Command_Text(text, temporary);
    }
    else if (!temporary.empty())
        std::remove(temporary.c_str());
    Clear_Book_Modified(book);
    return 1;
}

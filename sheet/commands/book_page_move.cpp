/*
 * Puts a copy of a page into another Book, or into the same one when copying, and turns that into
 * a move by deleting the source at the end. The copy arrives as Current_Sheet, so the caller's
 * current Sheet is pushed first and either restored on failure or dropped on success. The new page
 * is then placed, named and activated, in that order.
 */
#include "sheet/commands/book_page_move.h"

#include "sheet/commands/book_page_replacement.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/sheet_commands/copy_sheet.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr std::size_t KEPT_NAME = 32;
// 29 characters, "_" and a two-digit number come to 32, the length of KEPT_NAME.
constexpr std::size_t NUMBERED_STEM = 29;
// Above this many pages a "Sheet" name is numbered from 1 again.
constexpr int32_t LARGE_BOOK = 79;

// "Sheet" followed by one or two digits and nothing else.
bool Is_Numbered_Sheet_Name(const char* name)
{
    if (std::strncmp(name, "Sheet", 5) != 0)
        return false;
    const char* digits = name + 5;
    const std::size_t count = std::strlen(digits);
    // "Sheet7" and "Sheet12" pass, "Sheet" and "Sheet123" do not. The casts keep negative char
    // values away from isdigit, which is undefined for them.
    return (count == 1 || count == 2) && std::isdigit(static_cast<unsigned char>(digits[0])) &&
           (count == 1 || std::isdigit(static_cast<unsigned char>(digits[1])));
}

void Put_Page_Name(Sheet* page, const std::string& name)
{
    std::snprintf(page->page_name, sizeof page->page_name, "%s", name.c_str());
}

// The kept name on the new page, numbered until no other page of its Book has it.
void Name_Moved_Page(Book* book, Sheet* page, const std::string& kept)
{
    // Is_Unique_Page_Name takes the page and not a name, so each candidate is written to the page
    // before it is tested.
    Put_Page_Name(page, kept);
    if (kept.empty())
    {
        Make_Unique_Sheet_Name(book, page);
        return;
    }
    if (Is_Unique_Page_Name(book, page))
        return;
    const int32_t limit = Get_Spreadsheet_Limits().max_pages;
    const bool sheet_name = Is_Numbered_Sheet_Name(kept.c_str());
    // "Sheet3" is numbered as "Sheet4", "Yield" as "Yield_1".
    const std::string stem =
        sheet_name ? std::string("Sheet")
                   : kept.substr(0, Cut_At_Character(kept.c_str(), kept.size(), NUMBERED_STEM)) + "_";
    int32_t number = 1;
    // The count already includes the new page: in a Book that now has 5 pages the first try is
    // "Sheet5", in one with 80 it is "Sheet1".
    if (sheet_name && book->page_count <= LARGE_BOOK)
        number = book->page_count;
    for (; number < limit; ++number)
    {
        Put_Page_Name(page, stem + std::to_string(number));
        if (Is_Unique_Page_Name(book, page))
            return;
    }
}

} // namespace

int Move_Page_To_Book(Book* target, Sheet* sheet, int16_t move, int32_t position)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(target))
        return 0;
    if (target->single_structure)
    {
        Show_Sheet_Message("You cannot move a page to a tabbed-table", MESSAGE_WARNING);
        return 0;
    }
    // Only a move stops here; copying a page within its own Book goes on.
    if (move && sheet->book == target)
        return 1;

    const std::string kept(sheet->page_name,
                           Cut_At_Character(sheet->page_name, std::strlen(sheet->page_name), KEPT_NAME));
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    if (Is_Live_Book(sheet->book))
        shell.Release_Interface_Focus(sheet->book);
    // The page the target showed so far, left for the new one.
    Sheet* left = Get_Current_Page(target);

    // The target Book is set just for Copy_Sheet and cleared again before the result is tested, so
    // neither outcome leaves it set.
    Set_Target_Book(target);
    Push_Current_Sheet();
    const int16_t copied = Copy_Sheet(sheet, sheet->sheet_type, 0, move ? 0 : 1);
    Sheet* page = Get_Current_Sheet();
    Set_Target_Book(nullptr);
    // If the current Sheet is still the source, no new page was made, and going on would rename or
    // delete the source itself.
    if (!copied || !Is_Live_Sheet(page) || page == sheet)
    {
        Pop_Current_Sheet();
        return 0;
    }
    Discard_Saved_Current_Sheet();
    // A full target hands the copy to a Book of its own.
    Book* book = page->book;
    if (!Is_Live_Book(book))
        return 0;

    if (move)
        Set_Sheet_Saved(page, 0, 0);
    if (!Get_Spreadsheet_Options()->update_all_pages && book == target && Is_Live_Sheet(left) && left != page)
        shell.Update_Page_On_Leave(left);
    // The page count includes the copy, so 4 pages allow positions 0 to 3. The inner max keeps the
    // upper bound from falling below 0, which clamp does not allow.
    position = std::clamp(position, 0, std::max(book->page_count - 1, 0));
    if (position != book->page_count - 1)
        Replace_Book_Page(book, page, position);

    Name_Moved_Page(book, page, kept);
    // The source goes only once the copy is placed and named; every earlier return leaves it in
    // place.
    if (move)
        Delete_Sheet(sheet, 0);
    // Tested again because the placing and the deletion ran since the last check, and both
    // pointers are used below.
    if (!Is_Live_Sheet(page) || !Is_Live_Book(book))
        return 0;
    Set_Sheet_File_Path(page, book->title);
    page->file_type = FILE_BOOK;
    shell.Layout_Book_Tabs(book);
    Activate_Sheet_Page(page);
    shell.Focus_Window(book->window);
    // Set last, so that the new page and its Book are current whatever the activation and focus
    // calls did.
    Set_Current_Book(book);
    Set_Current_Sheet(page);
    return 1;
}

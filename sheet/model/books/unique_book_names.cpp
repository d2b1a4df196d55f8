/*
 * Finds structure names that occur more than once on a Book's pages and, on request, gives the
 * later ones a counted suffix. Make_Unique_Book_Names gathers one entry per name, sorts them so
 * that equal names stand together with the earliest page first, and picks out of each run the
 * entries that clash with its first. The listing and the renaming both use indexes into that
 * sorted vector, so it must keep its order and size once the duplicates are found. One flag,
 * shared by all Books, stops a second question while the first is still up.
 */
#include "sheet/model/books/unique_book_names.h"

#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace
{

constexpr std::size_t ENTRY_NAME_LENGTH = 60;
// Each page owns 256 places: the first for its columns and structure name, the other 255 for its
// pointer groups.
constexpr int32_t POINTER_GROUPS_PER_PAGE = 256;
constexpr long LAST_COUNT = 999;
// Limits only the text of the question, in bytes; names left out of the list are still renamed.
constexpr std::size_t LISTED_NAMES_LENGTH = 400;

bool g_question_open = false;

void Add_Entry(std::vector<Structure_Entry>& entries, const char* name, Sheet* page, Column* column,
               int32_t pointer)
{
    if (!name || !name[0])
        return;
    Structure_Entry entry;
    // Only the first 60 bytes count, so two longer names that differ later are treated as equal.
    entry.name.assign(name, std::min(std::strlen(name), ENTRY_NAME_LENGTH));
    entry.page = page;
    entry.column = column;
    entry.pointer = pointer;
    // Group 3 of page 2 gets 2 * 256 + 4 = 516, while that page's columns all get 512. Within one
    // name, pages therefore sort in Book order and columns come before groups.
    entry.place = page->page_index * POINTER_GROUPS_PER_PAGE + (pointer >= 0 ? pointer + 1 : 0);
    entries.push_back(entry);
}

void Collect_Page(std::vector<Structure_Entry>& entries, Sheet* page)
{
    if (Has_Column_Structures(page) || page->sheet_type == SHEET_DIAGONAL_MATRIX)
    {
        for (Column* column = page->first_column; column; column = column->next)
            if (column->column_type != COLUMN_ROW_LABEL)
                Add_Entry(entries, column->name, page, column, -1);
        // Stopping at index 254 keeps the highest place at page start + 255, just below the first
        // place of the next page.
        for (int32_t i = 0; page->pointers && i < page->pointer_count && i < POINTER_GROUPS_PER_PAGE - 1; ++i)
            Add_Entry(entries, page->pointers[i].name, page, nullptr, i);
        return;
    }
    Add_Entry(entries, page->structure_name, page, nullptr, -1);
    // The fixed columns lead the column list: the row-label column, then the other labels.
    Column* fixed = page->first_column;
    Column* last_fixed = nullptr;
    for (int32_t i = 0; fixed && i < page->label_column_count; ++i, fixed = fixed->next)
    {
        last_fixed = fixed;
        if (page->sheet_type == SHEET_TABLE && fixed->column_type == COLUMN_FACTOR)
            Add_Entry(entries, fixed->name, page, fixed, -1);
    }
    if (Is_Matrix_Sheet(page) && page->label_column_count > 1 && last_fixed)
        Add_Entry(entries, last_fixed->name, page, last_fixed, -1);
}

// The same column seen from two pages: one structure, not two.
bool Same_Structure(const Structure_Entry& a, const Structure_Entry& b)
{
    // Structure names and pointer groups carry no column, so they can never pass as the same
    // structure, and neither can two columns of one page.
    if (!a.column || !b.column || a.page == b.page)
        return false;
    if (std::abs(a.column->column_type) != std::abs(b.column->column_type))
        return false;
    const int32_t a_type = a.page->sheet_type;
    const int32_t b_type = b.page->sheet_type;
    // A factor with 3 levels on a table page matches a 3-level factor of that name on a vector
    // page; with 4 levels there it is a duplicate.
    if (a.column->column_type == COLUMN_FACTOR && a.column->nlevels == b.column->nlevels)
    {
        const auto table_or_vector = [](int32_t type) { return type == SHEET_TABLE || type == SHEET_VECTOR; };
        if ((a_type == SHEET_TABLE && table_or_vector(b_type)) ||
            (b_type == SHEET_TABLE && table_or_vector(a_type)))
            return true;
    }
    if (a.column->value_count == b.column->value_count)
    {
        const auto matrix = [](const Sheet* page) { return Is_Matrix_Sheet(page) != 0; };
        if ((matrix(a.page) && b_type == SHEET_VECTOR) || (matrix(b.page) && a_type == SHEET_VECTOR))
            return true;
    }
    return false;
}

// The duplicates: every entry of a run of equal names after its first, unless it is the first
// one's own structure seen from another page.
std::vector<std::size_t> Find_Duplicates(const std::vector<Structure_Entry>& entries)
{
    std::vector<std::size_t> duplicates;
    for (std::size_t first = 0; first < entries.size();)
    {
        std::size_t end = first + 1;
        while (end < entries.size() && entries[end].name == entries[first].name)
            ++end;
        // Entries are compared with the first of the run only. One that matches a later entry but
        // not the first is still a duplicate.
        for (std::size_t i = first + 1; i < end; ++i)
            if (!Same_Structure(entries[first], entries[i]))
                duplicates.push_back(i);
        first = end;
    }
    return duplicates;
}

std::string List_Names(const std::vector<Structure_Entry>& entries,
                       const std::vector<std::size_t>& duplicates)
{
    std::string list;
    std::size_t line = 0;
    std::string last;
    for (std::size_t index : duplicates)
    {
        const std::string& name = entries[index].name;
        // The duplicates come in sorted order, so comparing with the last name is enough to list
        // each name once.
        if (name == last)
            continue;
        last = name;
        std::string item = list.empty() ? name : "," + name;
        // A name that would carry the line past 80 bytes starts a new line, and its comma stays at
        // the end of the old one.
        if (line + item.size() > 80)
        {
            item = list.empty() ? name : ",\n" + name;
            line = 0;
        }
        if (list.size() + item.size() > LISTED_NAMES_LENGTH)
            break;
        list += item;
        line += item.size();
    }
    return list;
}

// The base of a new name and the first count: a name ending in "_" and 1 .. 99 counts on.
void Split_Count(const std::string& name, std::string* base, long* first)
{
    *base = name;
    *first = 1;
    // At most two characters may follow the underscore. "Yield_9" gives "Yield" and 10, while
    // "Yield_100" and "Yield_07" stay whole and count from 1, as in "Yield_100_1".
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore + 1 >= name.size() || name.size() - underscore > 3)
        return;
    const std::string digits = name.substr(underscore + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits[0] == '0')
        return;
    const long number = std::strtol(digits.c_str(), nullptr, 10);
    if (number < 1 || number > 99)
        return;
    *base = name.substr(0, underscore);
    *first = number + 1;
}

void Apply_Name(Structure_Entry& entry, const std::string& name)
{
    if (entry.column)
    {
        Rename_Column(entry.column, name.c_str(), 0);
    }
    else if (entry.pointer >= 0)
    {
        char* target = entry.page->pointers[entry.pointer].name;
        std::snprintf(target, sizeof entry.page->pointers[entry.pointer].name, "%s", name.c_str());
        Make_Legal_Name(target);
    }
    else
    {
        std::snprintf(entry.page->structure_name, sizeof entry.page->structure_name, "%s", name.c_str());
        Make_Legal_Name(entry.page->structure_name);
    }
    // The caller adds entry.name to the names taken, so the entry has to follow the rename.
    entry.name = name;
}

} // namespace

int Compare_Structure_Entries(const Structure_Entry& a, const Structure_Entry& b)
{
    const int by_name = std::strcmp(a.name.c_str(), b.name.c_str());
    if (by_name != 0)
        return by_name;
    return a.place < b.place ? -1 : (a.place > b.place ? 1 : 0);
}

int Make_Unique_Book_Names(Book* book, int ask, int rename)
{
    // A Book whose user declined the renaming leaves here, with names_checked untouched.
    if (!Is_Live_Book(book) || book->keep_duplicate_names)
        return 0;
    std::vector<Structure_Entry> entries;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]))
            Collect_Page(entries, book->pages[i]);
    std::sort(entries.begin(), entries.end(),
              [](const Structure_Entry& a, const Structure_Entry& b)
              { return Compare_Structure_Entries(a, b) < 0; });
    const std::vector<std::size_t> duplicates = Find_Duplicates(entries);
    if (duplicates.empty())
        return book->names_checked = 0;
    if (!rename)
        return 1;

    if (ask)
    {
        if (g_question_open)
            return 1;
        const std::string text = "The following structure names are duplicated within this book:\n" +
                                 List_Names(entries, duplicates) +
                                 "\nDo you want to make the structure names unique?";
        // The flag covers just the time the question is up; a call with ask made meanwhile returns
        // 1 and asks nothing.
        g_question_open = true;
        const int answer = Ask_Sheet_Question(text.c_str(), QUESTION_YES_NO, 1);
        g_question_open = false;
        if (answer != ANSWER_YES)
        {
            book->keep_duplicate_names = 1;
            return 1;
        }
    }

    Sheet* current = book->current_page >= 0 && book->current_page < book->page_count
                         ? book->pages[book->current_page]
                         : nullptr;
    // A copy is needed because the renaming below may overwrite the name; the title is refreshed
    // only when the two differ afterwards.
    const std::string current_name = Is_Live_Sheet(current) ? current->structure_name : "";
    // Holds the names of all entries, not just the duplicates, so a new name cannot hit one that
    // was unique so far.
    std::set<std::string> taken;
    for (const Structure_Entry& entry : entries)
        taken.insert(entry.name);
    bool all_unique = true;
    for (std::size_t index : duplicates)
    {
        Structure_Entry& entry = entries[index];
        std::string base;
        long count = 1;
        Split_Count(entry.name, &base, &count);
        std::string name;
        for (; count <= LAST_COUNT; ++count)
        {
            char candidate[ENTRY_NAME_LENGTH + 16];
            // 56 bytes of base, the underscore and up to three digits make at most 60, the length
            // to which entries are compared. With "Yield" twice and "Yield_1" present, the second
            // "Yield" becomes "Yield_2".
            std::snprintf(candidate, sizeof candidate, "%.56s_%li", base.c_str(), count);
            if (!taken.count(candidate))
            {
                name = candidate;
                break;
            }
        }
        // Every count up to 999 was taken: this entry keeps its name and the others are still
        // tried.
        if (name.empty())
        {
            all_unique = false;
            continue;
        }
        Apply_Name(entry, name);
        taken.insert(entry.name);
    }
    if (Is_Live_Sheet(current) && current_name != current->structure_name)
        Update_Sheet_Title(current);
    if (!all_unique)
    {
        Show_Sheet_Message("Some columns could not be assigned unique names.", MESSAGE_WARNING);
        return book->names_checked = 1;
    }
    return book->names_checked = 0;
}

/*
 * Keeps a factor whose levels stand for the pages of a tabbed book, level i + 1 for pages[i].
 * Make_Tab_Factor builds it from the page names and switches single_structure on, and
 * Remove_Tab_Factor switches it off. Removing, renaming and reordering a level work only in
 * between. Each of these edits reads the level values and labels into vectors, changes them there,
 * installs them again and renumbers the factor's name last. Neither book->pages nor page_count is
 * changed here, so the caller has to bring the pages themselves into line with the levels.
 */
#include "sheet/model/tables/tab_factor.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/tables/table_margins.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t PAGE_NAME_LIMIT = 32;
constexpr std::size_t TABLE_NAME_SIZE = NAME_LENGTH + 1;

// The gate of the three level edits: null unless the book is live, single_structure is on and
// tab_factor is a live column of factor type. The edits then return 0.
Column* Tab_Factor_Of(Book* book)
{
    if (!Is_Live_Book(book) || !book->single_structure || !Is_Live_Column(book->tab_factor) ||
        book->tab_factor->column_type != COLUMN_FACTOR)
        return nullptr;
    return book->tab_factor;
}

// Passes over pages that are not live, and gives null when none is left, so the naming calls may
// receive a null sheet.
Sheet* First_Page(Book* book)
{
    for (int32_t i = 0; book->pages && i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]))
            return book->pages[i];
    return nullptr;
}

void Free_Lists(Column* factor)
{
    Free_Column_Values(factor, STORAGE_LEVEL_VALUES);
    Free_Column_Values(factor, STORAGE_LABELS);
    // Any selector other than those of the level values and labels frees the values, so the
    // column's own type serves here. The two counts are then zeroed to agree with the freed lists;
    // nlevels is left alone.
    Free_Column_Values(factor, factor->column_type);
    factor->nlevel_values = factor->nlabels = 0;
}

// The tab factor takes the next numbered form of its name.
void Renumber_Name(Book* book, Column* factor)
{
    // When no copy name can be made the old name stays, but the book still counts as modified.
    char renamed[NAME_BUFFER_SIZE] = {};
    if (Make_Copy_Name(factor->name, renamed, 1, 0, First_Page(book)))
        Copy_Bounded_String(factor->name, sizeof factor->name, renamed);
    book->modified = 1;
}

// The values a factor without lists stands for: n = 3 gives 1, 2, 3, and n below 1 an empty
// vector.
std::vector<double> Counting_Values(int32_t n)
{
    std::vector<double> values;
    for (int32_t i = 1; i <= n; ++i)
        values.push_back(i);
    return values;
}

bool Reads_Wholly_As_Number(const char* text, double* number)
{
    char* end = nullptr;
    // strtod sets errno on overflow but never clears it, so an older ERANGE would otherwise reject
    // a good number.
    errno = 0;
    *number = std::strtod(text, &end);
    // The whole text must be used up: "12" passes, while "", "12a" and "1e999" fail. The forms
    // strtod knows, such as "0x10", pass as well. *number is written even on failure.
    return end != text && *end == '\0' && errno != ERANGE;
}

} // namespace

// Everything that can fail comes first, while the book still has its old tab factor, table name
// and page names; a return of 0 therefore leaves those as they were.
int Make_Tab_Factor(Book* book, int16_t legal_labels, const char* name)
{
    if (!Is_Live_Book(book))
        return 0;
    auto* factor = static_cast<Column*>(Sheet_Alloc(sizeof(Column), book));
    auto* table_name = static_cast<char*>(Sheet_Alloc(TABLE_NAME_SIZE, book));
    if (!factor || !table_name)
    {
        platform::MemFree(factor);
        platform::MemFree(table_name);
        return 0;
    }
    factor->marker = COLUMN_MARKER;
    factor->column_type = COLUMN_FACTOR;
    factor->value_cursor_row = -1;
    factor->decimals = -1;
    std::strcpy(factor->name, "Tab_Factor");
    if (!Is_Name_Unique(factor->name, First_Page(book), nullptr, book))
        Make_Name_Unique(First_Page(book), nullptr, factor->name, book);

    std::vector<std::string> labels;
    for (int32_t i = 0; book->pages && i < book->page_count; ++i)
    {
        const Sheet* page = book->pages[i];
        char label[NAME_BUFFER_SIZE] = {};
        if (Is_Live_Sheet(page))
            Copy_Bounded_String(label, sizeof label,
                                page->page_name[0] ? page->page_name : page->structure_name);
        if (legal_labels)
            Make_Legal_Name(label);
        // A page that is not live still adds a label, so that labels[i] belongs to pages[i] in the
        // second loop below.
        labels.emplace_back(label);
    }
    // A book without pages gets a factor of 0 levels and no labels, which is not a failure.
    factor->nlevels = static_cast<int32_t>(labels.size());
    if (!labels.empty() && !Install_Labels(factor, labels))
    {
        Free_Lists(factor);
        platform::MemFree(factor);
        platform::MemFree(table_name);
        return 0;
    }
    factor->level_display = LEVELS_LABELS;
    factor->format = FORMAT_TEXT;

    // Has to come before the fields are set below, since it clears tab_factor, table_name and
    // single_structure.
    if (book->tab_factor && Is_Live_Column(book->tab_factor))
        Remove_Tab_Factor(book);
    Copy_Bounded_String(table_name, TABLE_NAME_SIZE, name ? name : "");
    Make_Legal_Name(table_name);
    for (int32_t i = 0; book->pages && i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page))
            continue;
        const std::string& label = labels[static_cast<std::size_t>(i)];
        // The page name is cut to 32 characters, the + 1 leaving room for the closing zero;
        // structure_name takes as much of the label as its own buffer holds.
        Copy_Bounded_String(page->page_name, std::min(sizeof page->page_name, PAGE_NAME_LIMIT + 1),
                            label.c_str());
        Copy_Bounded_String(page->structure_name, sizeof page->structure_name, label.c_str());
    }
    // The pages took their labels as names: the tabs show them.
    if (book->page_count > 0 && Is_Live_Sheet(book->pages[0]))
        Update_Sheet_Tab(book->pages[0]);
    book->tab_factor = factor;
    book->table_name = table_name;
    book->margins_tab = 0;
    book->tab_title_plain = legal_labels;
    book->single_structure = 1;
    book->modified = 1;
    return 1;
}

void Remove_Tab_Factor(Book* book)
{
    if (!Is_Live_Book(book))
        return;
    if (Is_Live_Column(book->tab_factor))
        Free_Lists(book->tab_factor);
    book->tab_factor = nullptr;
    platform::MemFree(book->table_name);
    book->table_name = nullptr;
    book->single_structure = 0;
}

// `page` counts from 1, unlike the index of Rename_Tab_Level. With 3 levels and a margin page,
// page 4 is the margin page and takes the first branch, which leaves the levels alone. The last
// remaining level is refused.
int Remove_Tab_Level(Book* book, int32_t page)
{
    Column* factor = Tab_Factor_Of(book);
    if (!factor)
        return 0;
    if (book->margins_tab && page == book->page_count)
    {
        // The margin page goes: so do the margins of every other page.
        book->margins_tab = 0;
        for (int32_t i = 0; book->pages && i < book->page_count; ++i)
        {
            Sheet* other = book->pages[i];
            if (Is_Live_Sheet(other) && i != page - 1 && other->has_margins)
            {
                Delete_Table_Margins(other, 0);
                Clear_Undo(other, 0);
            }
        }
        book->modified = 1;
        return 1;
    }
    if (factor->nlevels <= 1 || page < 1 || page > factor->nlevels)
        return 0;
    const auto at = static_cast<std::size_t>(page - 1);
    std::vector<double> values = Read_Level_Values(factor);
    std::vector<std::string> labels = Read_Labels(factor);
    if (at < values.size())
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    if (at < labels.size())
        labels.erase(labels.begin() + static_cast<std::ptrdiff_t>(at));
    // A list the factor does not have is passed as null rather than as an empty vector. nlevels
    // drops only after the install has succeeded, so a failure keeps the old count.
    if (!Install_Lists(factor, factor->levels ? &values : nullptr, factor->labels ? &labels : nullptr))
        return 0;
    --factor->nlevels;
    if (factor->reference_level > factor->nlevels)
        factor->reference_level = 0;
    Renumber_Name(book, factor);
    return 1;
}

// Called once the page already bears its new name: the level takes its value or label from
// page_name.
int Rename_Tab_Level(Book* book, int32_t index)
{
    Column* factor = Tab_Factor_Of(book);
    if (!factor || index < 0 || index >= book->page_count || !Is_Live_Sheet(book->pages[index]))
        return 0;
    // The margin page, whose index is one past the last level, has no level to rename, so this
    // succeeds without a change.
    if (book->margins_tab && index == factor->nlevels)
        return 1;
    if (index >= factor->nlevels)
        return 0;
    const char* page_name = book->pages[index]->page_name;
    const auto at = static_cast<std::size_t>(index);
    double number = 0;
    // A numeric page name becomes a level value only while the factor does not show labels. Once
    // labels are shown, even "7" is stored as a label.
    if (factor->level_display != LEVELS_LABELS && Reads_Wholly_As_Number(page_name, &number))
    {
        std::vector<double> values = Read_Level_Values(factor);
        if (values.empty())
        {
            // Without values level index + 1 already stands for that number: index 2 renamed to
            // "3" needs no list. Renamed to "7" among 3 levels, it makes the list 1, 2, 7.
            if (number == index + 1)
                return 1;
            values = Counting_Values(factor->nlevels);
        }
        values[at] = number;
        if (!Install_Level_Values(factor, values))
            return 0;
        factor->level_display = LEVELS_VALUES;
    }
    else
    {
        std::vector<std::string> labels = Read_Labels(factor);
        if (labels.empty())
        {
            // Default labels: what each level shows now.
            const std::vector<double> values = Read_Level_Values(factor);
            // Values 10 and 20 with 3 levels give "10", "20" and "3". %g keeps six significant
            // digits, so 1234567 becomes "1.23457e+06". The renamed level's entry is overwritten
            // afterwards.
            for (int32_t i = 0; i < factor->nlevels; ++i)
            {
                char text[32];
                if (static_cast<std::size_t>(i) < values.size())
                    std::snprintf(text, sizeof text, "%g", values[static_cast<std::size_t>(i)]);
                else
                    std::snprintf(text, sizeof text, "%ld", static_cast<long>(i + 1));
                labels.emplace_back(text);
            }
        }
        labels[at] = page_name;
        if (!Install_Labels(factor, labels))
            return 0;
        factor->level_display = LEVELS_LABELS;
        factor->format = FORMAT_TEXT;
    }
    Renumber_Name(book, factor);
    return 1;
}

// order[k] is the old index, from 0, of the level that moves to place k: {2, 0, 1} turns A, B, C
// into C, A, B. The array needs n entries, and one more when the book has a margin page.
int Reorder_Tab_Levels(Book* book, const int32_t* order)
{
    Column* factor = Tab_Factor_Of(book);
    if (!factor || !order)
        return 0;
    const int32_t n = factor->nlevels;
    if (n < 2)
        return 1;
    if (book->margins_tab && book->page_count > n && order[n] != n)
    {
        Show_Sheet_Message("The margin tab of tabbed-table cannot be moved", MESSAGE_WARNING);
        return 0;
    }
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    for (int32_t k = 0; k < n; ++k)
    {
        if (order[k] < 0 || order[k] >= n)
        {
            Show_Internal_Error(
                "Internal Spreadsheet Error: Order value out of limits in Reorder Factor levels.");
            return 0;
        }
        seen[static_cast<std::size_t>(order[k])] = true;
    }
    // With n entries all in range, a repeated index must leave another one unseen, so this test
    // catches duplicates too.
    if (std::find(seen.begin(), seen.end(), false) != seen.end())
    {
        Show_Internal_Error("Internal Spreadsheet Error: Order value missing in Reorder Factor levels.");
        return 0;
    }
    std::vector<double> values = Read_Level_Values(factor);
    const std::vector<std::string> labels = Read_Labels(factor);
    bool show_values = false;
    // A factor without lists would show 1, 2, 3 again after the move. Writing the numbers out
    // first lets them travel with their levels: {2, 0, 1} gives 3, 1, 2, and the factor is then
    // set to show values.
    if (values.empty() && labels.empty())
    {
        values = Counting_Values(n);
        show_values = true;
    }
    const std::vector<double> old_values = values;
    std::vector<double> new_values;
    std::vector<std::string> new_labels;
    for (int32_t k = 0; k < n; ++k)
    {
        const auto from = static_cast<std::size_t>(order[k]);
        if (from < values.size())
            new_values.push_back(values[from]);
        if (from < labels.size())
            new_labels.push_back(labels[from]);
    }
    if (!Install_Lists(factor, values.empty() ? nullptr : &new_values,
                       labels.empty() ? nullptr : &new_labels))
        return 0;
    if (show_values)
        factor->level_display = LEVELS_VALUES;
    const int32_t reference = factor->reference_level;
    if (reference > 0)
        factor->reference_level =
            reference <= static_cast<int32_t>(old_values.size())
                ? static_cast<int32_t>(old_values[static_cast<std::size_t>(reference - 1)])
                : 0;
    Renumber_Name(book, factor);
    return 1;
}

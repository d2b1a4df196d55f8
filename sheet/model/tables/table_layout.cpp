/*
 * Changes a table between one table, tables in columns and a tabbed table, with one worker
 * function for each target shape. A worker either edits the pages here or sends the sheet and a
 * command to the engine. Whether the Book is already a single tabbed structure decides which pages
 * are touched: all live ones, or just the given sheet. Edits made here clear the undo of the pages
 * they change, and the tab factor is made last or removed only after its labels have been read.
 */
#include "sheet/model/tables/table_layout.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/columns/table_columns.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/model/tables/table_engine_link.h"
#include "sheet/model/tables/table_ways.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t PAGE_NAME_LIMIT = 32;

// Returns a separate list of the live pages, so callers loop over it and not over the Book's own
// array. A Book without a page array gives an empty list.
std::vector<Sheet*> Pages_Of(Book* book)
{
    std::vector<Sheet*> pages;
    for (int32_t i = 0; book->pages && i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]))
            pages.push_back(book->pages[i]);
    return pages;
}

// The names "A", "B" and "C" give "A,B,C", the list form the engine commands below use.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

std::vector<std::string> Body_Names(const Sheet* sheet)
{
    std::vector<std::string> names;
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == COLUMN_TABLE_BODY)
            names.emplace_back(column->name);
    return names;
}

// The sheet goes to the engine, then the command that asks for the new shape.
int Ask_Engine(Sheet* sheet, const std::string& command)
{
    Table_Engine_Link& link = Get_Table_Engine_Link();
    // The command refers to structures of the sheet, so nothing is sent when the sheet itself did
    // not go through.
    if (!link.Send_Sheet(sheet))
        return 0;
    link.Send_Command(command.c_str(), false);
    // The command was only appended; this call, without text, flushes it.
    link.Send_Command(nullptr, true);
    return 1;
}

// A name made legal and unique among the open sheets.
std::string Legal_Unique(Sheet* sheet, const char* text)
{
    char name[NAME_BUFFER_SIZE];
    Copy_Bounded_String(name, sizeof name, text);
    Make_Legal_Name(name);
    // Tested after the name is made legal, because the legal spelling is the one that gets stored
    // and could clash.
    if (!Is_Name_Unique(name, sheet, nullptr, nullptr))
        Make_Name_Unique(sheet, nullptr, name, nullptr);
    return name;
}

void Changed_Page(Sheet* page)
{
    Set_Sheet_Modified(page, 1);
    // The shape is edited without undo records, so older records would no longer fit the page.
    Clear_Undo(page, 0);
}

void Set_Table_Name(Book* book, const char* name)
{
    // The buffer is made on first use and kept for later names. If there is no memory the Book
    // goes on without a table name.
    if (!book->table_name)
        book->table_name = static_cast<char*>(Sheet_Alloc(NAME_BUFFER_SIZE, book));
    if (!book->table_name)
        return;
    Copy_Bounded_String(book->table_name, NAME_BUFFER_SIZE, name ? name : "");
    Make_Legal_Name(book->table_name);
}

int Tabbed_Pages(Sheet* sheet, const char* name, int32_t ways, int16_t tab_flag)
{
    Book* book = sheet->book;
    // The Book is already tabbed, so only the way its pages are titled changes; the cells and the
    // tab factor stay.
    if (book->single_structure)
    {
        book->tab_title_plain = tab_flag;
        if (!tab_flag)
            Set_Table_Name(book, name);
        for (Sheet* page : Pages_Of(book))
        {
            // A page that still has a generated slice name takes its page name when pages go by
            // their own names. "Slice[2]" on a page named "North" becomes "North", or a unique
            // form of it. Other structure names stay.
            if (tab_flag && std::strncmp(page->structure_name, "Slice[", 6) == 0)
                Copy_Bounded_String(page->structure_name, sizeof page->structure_name,
                                    Legal_Unique(page, page->page_name).c_str());
            Changed_Page(page);
        }
        return 1;
    }
    if (sheet->tables_in_columns && book->page_count == 1)
        return Ask_Engine(sheet, "TABTABLE " + Joined(Body_Names(sheet)));
    // Tables in columns count one way fewer than the same data as one table, so that way is added
    // back. With two classifying factors in columns the count is 3, so asking for 2 brings up the
    // question, and No sets the ways back to 3.
    const int32_t kept = sheet->table_ways + (sheet->tables_in_columns ? 1 : 0);
    if (ways < kept)
    {
        const int answer =
            Ask_Sheet_Question("Did you intend to delete a classifying factor from the current tables?",
                               QUESTION_YES_NO_CANCEL, 2);
        if (answer == ANSWER_CANCEL)
            return 1;
        if (answer == ANSWER_NO)
            ways = kept;
    }
    for (Sheet* page : Pages_Of(book))
    {
        // A page without a structure name is named after its page name, so each page enters the
        // tabbed table with a legal name.
        const std::string structure =
            Legal_Unique(page, page->structure_name[0] ? page->structure_name : page->page_name);
        Copy_Bounded_String(page->structure_name, sizeof page->structure_name, structure.c_str());
        char column_factor[NAME_BUFFER_SIZE] = {};
        if (!Change_Table_Ways(page, column_factor, ways, 0))
            return 0;
        Clear_Undo(page, 0);
    }
    // Comes after the loop because the new factor belongs to pages that already have the right
    // number of ways.
    return Make_Tab_Factor(book, tab_flag, name);
}

int Tables_In_Columns(Sheet* sheet, int32_t ways)
{
    Book* book = sheet->book;
    if (sheet->tables_in_columns)
    {
        // Same shape and same ways: there is nothing to change, which counts as refused.
        if (ways == sheet->table_ways)
            return 0;
        char column_factor[NAME_BUFFER_SIZE] = {};
        const int done = Change_Table_Ways(sheet, column_factor, ways, 1);
        Clear_Undo(sheet, 0);
        // Set whatever the result, so the sheet remains one of tables in columns after the change
        // of ways.
        sheet->tables_in_columns = 1;
        return done;
    }
    if (book->single_structure)
    {
        // One way fewer means that the factor across the columns is given up and each body column
        // becomes a table. From three ways to two this needs no data moved: the flag, the count
        // and unique body names are enough.
        if (sheet->table_ways == ways + 1)
        {
            Remove_Tab_Factor(book);
            for (Sheet* page : Pages_Of(book))
            {
                page->tables_in_columns = 1;
                page->table_ways = ways;
                Make_Body_Names_Unique(page);
                Changed_Page(page);
            }
            return 1;
        }
        std::vector<std::string> names;
        // When pages go by their own names the engine needs every page's structure; otherwise the
        // one table name stands for them all.
        if (book->tab_title_plain)
            for (const Sheet* page : Pages_Of(book))
                names.emplace_back(page->structure_name);
        else
            names.emplace_back(book->table_name ? book->table_name : "");
        return Ask_Engine(sheet, "FSPREADSHEET [TABLEFORMAT=column] " + Joined(names));
    }
    // The same short cut as for tabbed pages, here for a single sheet.
    if (sheet->table_ways == ways + 1)
    {
        sheet->tables_in_columns = 1;
        --sheet->table_ways;
        Make_Body_Names_Unique(sheet);
        Changed_Page(sheet);
        return 1;
    }
    if (sheet->table_ways < 2)
        return 0;
    return Ask_Engine(sheet, "FSPREADSHEET [TABLEFORMAT=column] " + std::string(sheet->structure_name));
}

int One_Table(Sheet* sheet, const char* name, int32_t ways)
{
    Book* book = sheet->book;
    if (!book->single_structure)
    {
        if (ways == sheet->table_ways && !sheet->tables_in_columns)
            return 1;
        if (!sheet->tables_in_columns)
        {
            char column_factor[NAME_BUFFER_SIZE] = {};
            return Change_Table_Ways(sheet, column_factor, ways, 0);
        }
        // No way is being added, so the body columns cannot be joined into one table here; the
        // engine is asked to give each its own page.
        if (ways <= sheet->table_ways)
            return Ask_Engine(sheet, "FSPREADSHEET [TABLEFORMAT=page] " + Joined(Body_Names(sheet)));
        sheet->tables_in_columns = 0;
        // The body columns become the levels of one more factor: one classifying factor in columns
        // becomes a two-way table.
        ++sheet->table_ways;
        const std::string column_factor = Legal_Unique(sheet, sheet->row_factor_name);
        const std::string structure = Legal_Unique(sheet, name ? name : "");
        Copy_Bounded_String(sheet->row_factor_name, sizeof sheet->row_factor_name, column_factor.c_str());
        Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, structure.c_str());
        sheet->table_kind = 2;
        sheet->use_column_labels = 1;
        // The headings are now shown from the labels, so the column names are copied there.
        Copy_Names_To_Labels(sheet);
        for (Column* column = sheet->first_column; column; column = column->next)
            if (column->column_type == COLUMN_TABLE_BODY)
                Set_Column_Changed(column, 1);
        Changed_Page(sheet);
        return 1;
    }
    Column* tab = book->tab_factor;
    // Pages that already go by their own names, or have no tab factor to read from, need no new
    // names and only lose the factor.
    if (!book->tab_title_plain && Is_Live_Column(tab))
    {
        if (ways == 1)
            for (Sheet* page : Pages_Of(book))
            {
                // Kind 3 keeps its headings in the labels, but a one-way table is known by its
                // column names. They are copied before names are made unique, since labels may
                // repeat.
                if (page->table_kind == 3)
                    for (Column* column = page->first_column; column; column = column->next)
                        if (column->column_type == COLUMN_TABLE_BODY && column->column_label[0])
                            Copy_Bounded_String(column->name, sizeof column->name, column->column_label);
                Make_Body_Names_Unique(page);
                page->table_ways = 1;
                Clear_Undo(page, 0);
            }
        else
        {
            const std::vector<std::string> labels = Read_Labels(tab);
            std::size_t next = 0;
            for (Sheet* page : Pages_Of(book))
            {
                // Labels are matched to live pages in order. With 2 labels and 3 pages, the third
                // page keeps its own page name as the source.
                const std::string label =
                    next < labels.size() ? labels[next++] : std::string(page->page_name);
                const std::string legal = Legal_Unique(page, label.c_str());
                // The page name is cut to 32 characters or to its field, whichever is shorter; the
                // structure name below is bounded only by its own field.
                Copy_Bounded_String(page->page_name, std::min(sizeof page->page_name, PAGE_NAME_LIMIT + 1),
                                    legal.c_str());
                Copy_Bounded_String(page->structure_name, sizeof page->structure_name, legal.c_str());
                Changed_Page(page);
            }
            if (book->page_count > 0)
                Update_Sheet_Tab(book->pages[0]);
        }
    }
    // Must stay after the branch above, because it frees the labels read there.
    Remove_Tab_Factor(book);
    return 1;
}

} // namespace

int Change_Table_Layout(Sheet* sheet, const char* name, int32_t ways, int32_t shape, int16_t tab_flag)
{
    // The worker functions use the sheet and its Book without testing them again, so these checks
    // have to come first.
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_TABLE || !Is_Live_Book(sheet->book))
        return 0;
    switch (shape)
    {
    case TABLE_SHAPE_TABBED:
        return Tabbed_Pages(sheet, name, ways, tab_flag);
    case TABLE_SHAPE_IN_COLUMNS:
        return Tables_In_Columns(sheet, ways);
    case TABLE_SHAPE_ONE:
        return One_Table(sheet, name, ways);
    default:
        return 0;
    }
}

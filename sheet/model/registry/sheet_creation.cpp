/*
 * Builds new sheets and their columns, and takes half-made ones out again when a step fails.
 * Create_Spreadsheet_Window picks or makes a Book, adds the sheet as its last page, gives it view
 * options, a window and undo rings, and then has Create_Column make the row label column.
 * Create_Column_With_Values goes through Create_Column too and then attaches cell storage. The
 * column chain, the column positions and the two column counts of a sheet must agree, so the
 * linking helpers and the counting steps belong together. Failures give null.
 */
#include "sheet/model/registry/sheet_creation.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_clock.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{

constexpr int32_t NUMBER_ENTRY_LENGTH = 65;
constexpr int32_t FACTOR_ENTRY_LENGTH = 60;
// Turns a width in characters into grid pixels: a number column of width 6 is set to 48 pixels.
constexpr int32_t PIXELS_PER_CHARACTER = 8;
constexpr int32_t GRID_COLUMN_WIDTH = 80;
constexpr int32_t PLAIN_COLUMN_WIDTH = 8;
constexpr long LAST_SUFFIX_NUMBER = 100000;

bool Book_Can_Take_Page(const Book* book)
{
    if (!Is_Live_Book(book) || book->closing)
        return false;
    // A loading Book takes pages even in a windowless build or before it is in the open list.
    // Otherwise a windowless build refuses here, so a new sheet gets a new Book.
    if (book->loading)
        return true;
    return !Is_Windowless_Build() && Is_Open_Book(book);
}

// "Sheet%li" by the page count, made unique in the Book, marked automatic by an 'A' just after
// its terminating zero.
void Give_Default_Page_Name(Sheet* sheet)
{
    sheet->page_name[0] = '\0';
    Make_Unique_Sheet_Name(sheet->book, sheet);
    const std::size_t length = std::strlen(sheet->page_name);
    if (length + 1 < sizeof sheet->page_name)
        sheet->page_name[length + 1] = 'A';
}

// Fills the fields that later steps read: the column code checks the marker and the Book, and new
// columns copy missing_value. The cursors, anchors and range ends start at -1 because 0 is a real
// position.
void Set_New_Sheet_Defaults(Sheet* sheet, Book* book)
{
    sheet->marker = SHEET_MARKER;
    sheet->sheet_id = Next_Sheet_Id();
    sheet->book = book;
    sheet->sheet_type = SHEET_VECTOR;
    sheet->missing_value = DEFAULT_MISSING_VALUE;
    Copy_Bounded_String(sheet->margin_name, sizeof sheet->margin_name, "Margin");
    Copy_Bounded_String(sheet->title_text, sizeof sheet->title_text, "Spreadsheet");
    sheet->created = Sheet_Time_Now();
    sheet->file_type = Get_Spreadsheet_Options()->default_file_type;
    sheet->read_file_type = sheet->file_type;
    sheet->windowless = book->windowless;
    sheet->view_only = book->view_only;
    sheet->margin_level = INT_MAX;
    sheet->column_cursor_index = -1;
    sheet->row_cursor_index = -1;
    sheet->row_anchor = -1;
    sheet->column_anchor = -1;
    for (int i = 0; i < 3; ++i)
    {
        sheet->range_rows[i] = -1;
        sheet->range_columns[i] = -1;
    }
}

// Takes a half-made sheet out again; a Book made for it goes with it.
void Undo_New_Page(Sheet* sheet, Book* book, bool new_book)
{
    // The page leaves the Book before the sheet is freed, so that Close_Book does not meet a freed
    // page. The view options and columns were allocated under the sheet.
    Remove_Book_Page(book, sheet);
    sheet->marker = 0;
    platform::MemFree(sheet);
    if (new_book)
        Close_Book(book, 0);
}

// Limits what a diagonal matrix sheet accepts once it has a column. The row label is in
// label_column_count but not in column_count, so counts of 1 and 1 mean a single column beside the
// row label, and only a unit column may follow. After that the types listed in the switch are
// refused and others pass.
bool Diagonal_Sheet_Refuses(const Sheet* sheet, int32_t column_type)
{
    if (sheet->sheet_type != SHEET_DIAGONAL_MATRIX || sheet->column_count < 1)
        return false;
    const bool unit = column_type == COLUMN_UNIT_TEXT || column_type == COLUMN_UNIT_NUMBER;
    if (sheet->column_count == 1 && sheet->label_column_count <= 1)
        return !unit;
    switch (column_type)
    {
    case COLUMN_DIAGONAL:
    case COLUMN_TEXT:
    case COLUMN_UNIT_TEXT:
    case COLUMN_UNIT_NUMBER:
    case COLUMN_SCALAR:
    case COLUMN_TABLE_BODY:
    case COLUMN_LONG_TEXT:
        return true;
    default:
        return false;
    }
}

// These types skip Make_Legal_Name in Create_Column and keep the name as it was given.
bool Keeps_Raw_Name(int32_t column_type)
{
    return column_type == COLUMN_MATRIX || column_type == COLUMN_SYMMETRIC ||
           column_type == COLUMN_TABLE_BODY || column_type == COLUMN_MARGIN;
}

// Create_Column and Discard_Column both ask this when they change label_column_count, so the count
// stays balanced only while the answer for a column does not change in between.
bool Is_Label_Column(const Sheet* sheet, int32_t column_type)
{
    return column_type == COLUMN_ROW_LABEL || column_type == COLUMN_UNIT_TEXT ||
           column_type == COLUMN_UNIT_NUMBER ||
           (column_type == COLUMN_FACTOR && sheet->sheet_type == SHEET_TABLE);
}

// Mends the chain and both sheet ends but leaves positions and counts alone. A caller that takes
// out a column other than the last must renumber.
void Unlink(Sheet* sheet, Column* column)
{
    if (column->previous)
        column->previous->next = column->next;
    else
        sheet->first_column = column->next;
    if (column->next)
        column->next->previous = column->previous;
    else
        sheet->last_column = column->previous;
    column->next = nullptr;
    column->previous = nullptr;
}

// Links the column in after `after` (at the head for null).
void Link_After(Sheet* sheet, Column* column, Column* after)
{
    column->previous = after;
    // The old successor is read here, before after->next or first_column is overwritten below; the
    // other order would lose the rest of the chain.
    column->next = after ? after->next : sheet->first_column;
    if (column->next)
        column->next->previous = column;
    else
        sheet->last_column = column;
    if (after)
        after->next = column;
    else
        sheet->first_column = column;
}

// Takes back the counts that Create_Column raised, under the same conditions, then closes the gap
// in the positions and frees the column.
void Discard_Column(Sheet* sheet, Column* column)
{
    Unlink(sheet, column);
    if (column->column_type != COLUMN_ROW_LABEL)
        --sheet->column_count;
    if (Is_Label_Column(sheet, column->column_type))
        --sheet->label_column_count;
    Renumber_Columns(sheet);
    column->marker = 0;
    platform::MemFree(column);
}

// A unit column names the rows: it stands with the label columns at the left, and its cell
// notes and calculation marks go with it.
void Move_To_Label_Columns(Sheet* sheet, Column* column)
{
    Column* after = sheet->first_column;
    // The column is already in label_column_count, hence the - 1. With a row label and this column
    // the count is 2 and the walk stays on the row label; with one more label column it is 3 and
    // the walk goes one step further.
    for (int32_t i = 1; after && after->next && after->next != column && i < sheet->label_column_count - 1;
         ++i)
        after = after->next;
    if (after == column || after == column->previous)
        return;
    // Notes and marks are moved by position, so the old position is kept before renumbering
    // changes it.
    const int32_t from = column->position;
    Unlink(sheet, column);
    Link_After(sheet, column, after);
    Renumber_Columns(sheet);
    if (sheet->has_cell_notes)
        Move_Cell_Note_Column(sheet, from, column->position);
    Move_Calculation_Mark(sheet, from, column->position);
}

// Whether a column of the sheet, or of any page of its Book when names are unique across the
// Book, already has the name.
bool Column_Name_Taken(Sheet* sheet, const char* name)
{
    const Book* book = sheet->book;
    if (!Get_Spreadsheet_Options()->book_unique_names || !Is_Live_Book(book))
        return Find_Column_By_Name(sheet, name) != nullptr;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]) && Find_Column_By_Name(book->pages[i], name))
            return true;
    return false;
}

// With text suffixes not allowed, a name x['text'] becomes x[n]: the text goes to the column's
// description and n is 3 for 'Trace', else one more than the columns whose names share the base
// and its '[', raised until the name is free.
void Number_Text_Suffix(Sheet* sheet, Column* column, const char* given)
{
    // For x['low'] the quote is found at 1, so the base is x and the description becomes low. With
    // x[1] and x[2] on the sheet the count gives 3 and the name x[3]. A name without [' is left as
    // it is.
    const char* quote = std::strstr(given, "['");
    if (!quote)
        return;
    const std::size_t bracket = static_cast<std::size_t>(quote - given);
    const std::string suffix(quote + 2);
    std::string text = suffix.substr(0, DESCRIPTION_SIZE);
    const std::size_t cut = text.find('\'') != std::string::npos ? text.find('\'') : text.find(']');
    if (cut != std::string::npos)
        text.resize(cut);
    Copy_Bounded_String(column->description, sizeof column->description, text.c_str());

    long number = 3;
    if (suffix != "Trace']")
    {
        number = 1;
        for (const Column* other = sheet->first_column; other; other = other->next)
            if (std::strncmp(other->name, given, bracket + 1) == 0)
                ++number;
    }
    // The number is written from the '[' on, or from the 33rd character when the base is longer.
    const std::size_t at = std::min(bracket, static_cast<std::size_t>(NAME_BASE_LENGTH));
    const std::string base(given, std::min(at, static_cast<std::size_t>(NAME_LENGTH)));
    for (;; ++number)
    {
        std::snprintf(column->name, sizeof column->name, "%s[%li]", base.c_str(), number);
        // The search ends at 100000 even when that name is taken, so the loop is bounded. The
        // column is not linked in yet and cannot clash with itself.
        if (number >= LAST_SUFFIX_NUMBER || !Column_Name_Taken(sheet, column->name))
            break;
    }
}

// Compares prefixes without regard to case. The counts 25 and 20 are the exact lengths of the two
// literals and must change with them.
bool Is_Classification_Name(const char* name)
{
    return strncasecmp(name, "vclass['classification'][", 25) == 0 ||
           strncasecmp(name, "*['classification'][", 20) == 0;
}

// The sheet's own view options decide; the program's options serve only a sheet that has none.
bool Shows_Column_Icons(const Sheet* sheet)
{
    return sheet->view_options ? sheet->view_options->show_column_icons != 0
                               : Get_Spreadsheet_Options()->show_column_icons != 0;
}

// The heading icon a new grid column shows, 0 for none.
int32_t Creation_Icon(const Sheet* sheet, int32_t column_type)
{
    // The row label is settled before the icon setting is read, so a view-only sheet shows its
    // read-only icon even with column icons turned off.
    if (column_type == COLUMN_ROW_LABEL)
        return sheet->view_only ? ICON_READ_ONLY : 0;
    if (!Shows_Column_Icons(sheet))
        return 0;
    if (column_type == COLUMN_FACTOR)
        return ICON_FACTOR;
    if (Is_Text_Column_Type(column_type))
        return ICON_TEXT;
    return 0;
}

} // namespace

// Gives the icon by the same rule as at creation, from the column's present type and the sheet's
// present options. A null column or one without a sheet gives 0.
int32_t Heading_Icon(const Column* column)
{
    return column && column->sheet ? Creation_Icon(column->sheet, column->column_type) : 0;
}

namespace
{

// Lists the types that Create_Column_With_Values accepts. The row label is not among them, as it
// is made by Create_Column directly.
bool Allowed_Value_Type(int32_t column_type)
{
    switch (column_type)
    {
    case COLUMN_SCALAR:
    case COLUMN_FACTOR:
    case COLUMN_TEXT:
    case COLUMN_VARIATE:
    case COLUMN_MATRIX:
    case COLUMN_DIAGONAL:
    case COLUMN_SYMMETRIC:
    case COLUMN_TABLE_BODY:
    case COLUMN_MARGIN:
    case COLUMN_LONG_TEXT:
    case COLUMN_UNIT_TEXT:
    case COLUMN_UNIT_NUMBER:
        return true;
    default:
        return false;
    }
}

} // namespace

// Gives the finished sheet, made current together with its Book, or null after taking the
// half-made page out. A Book made for the sheet is closed on failure, while a Book that was there
// before stays open.
Sheet* Create_Spreadsheet_Window()
{
    Book* book = Get_Target_Book();
    bool new_book = false;
    const bool candidate_full =
        Book_Can_Take_Page(book) && book->page_count >= Get_Spreadsheet_Limits().max_pages;
    if (!Book_Can_Take_Page(book) || candidate_full)
    {
        book = Allocate_Book();
        if (!book)
            return nullptr;
        new_book = true;
        // Only a full target is replaced as the target, so that the next sheets follow into the
        // new Book. When the target was missing or unfit, the new Book is not made the target
        // here.
        if (candidate_full)
            Set_Target_Book(book);
    }

    auto* sheet = static_cast<Sheet*>(Sheet_Alloc(sizeof(Sheet), book));
    if (!sheet)
    {
        if (new_book)
            Close_Book(book, 0);
        return nullptr;
    }
    Set_New_Sheet_Defaults(sheet, book);
    if (!Insert_Book_Page(book, sheet, book->page_count))
    {
        // The page never got into the Book, so Undo_New_Page, which removes it first, is not used.
        sheet->marker = 0;
        platform::MemFree(sheet);
        if (new_book)
            Close_Book(book, 0);
        return nullptr;
    }
    sheet->view_options = static_cast<Sheet_View_Options*>(Sheet_Alloc(sizeof(Sheet_View_Options), sheet));
    if (!sheet->view_options)
    {
        Undo_New_Page(sheet, book, new_book);
        return nullptr;
    }
    // This must come before the row label is made, since Create_Column takes its date defaults
    // from these options.
    Copy_View_Options(sheet->view_options);

    if (!Is_Windowless_Build() && !Get_Spreadsheet_Shell().Create_Sheet_Window(sheet))
    {
        Show_Internal_Error(
            "Create Spreadsheet Window - cannot create window for spreadsheet.\nUser resources may be "
            "low, try closing some currently opened windows.");
        Undo_New_Page(sheet, book, new_book);
        return nullptr;
    }
    Give_Default_Page_Name(sheet);

    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    // A view-only Book, a windowless build or a limit of 0 or less gives rings of size 0.
    const bool no_undo = book->view_only || Is_Windowless_Build() || options->undo_limit <= 0;
    Allocate_Undo_Rings(sheet, no_undo ? 0 : options->undo_limit, sheet->view_options->enable_redo);

    Column* row_label = Create_Column(sheet, COLUMN_ROW_LABEL, "Row", NUMBER_ENTRY_LENGTH);
    if (!row_label)
    {
        Undo_New_Page(sheet, book, new_book);
        return nullptr;
    }
    row_label->width = 4;
    if (!Is_Windowless_Build())
        Get_Spreadsheet_Shell().Make_View_Fonts(sheet);
    Set_Current_Sheet(sheet);
    Set_Current_Book(book);
    return sheet;
}

// Makes an empty column at the right end of the sheet, without cell storage. It gives null at the
// column limit, for a type the sheet refuses, when memory or property ids run out, or when the
// grid column cannot be made. The column is allocated under the sheet.
Column* Create_Column(Sheet* sheet, int32_t column_type, const char* name, int32_t text_limit)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL sheet pointer in Create_Column.");
        return nullptr;
    }
    // The row label is not in column_count, so the limit applies to the other columns alone.
    if (sheet->column_count >= Get_Spreadsheet_Limits().max_columns)
        return nullptr;
    Book* book = sheet->book;
    const bool with_grid = !Is_Windowless_Build() && sheet->grid_list;
    if (with_grid && book->next_property_id == INT_MAX)
    {
        Show_Internal_Error(
            "Internal Spreadsheet Error: Property ID overflow in Create Column.\nClose the sheet and "
            "reopen before continuing it to reinitialize the Property IDs");
        return nullptr;
    }
    if (Diagonal_Sheet_Refuses(sheet, column_type))
        return nullptr;

    auto* column = static_cast<Column*>(Sheet_Alloc(sizeof(Column), sheet));
    if (!column)
        return nullptr;
    column->marker = COLUMN_MARKER;
    column->column_type = column_type;
    column->sheet = sheet;
    Copy_Bounded_String(column->name, sizeof column->name, name);
    // The numbering works from the full name given, not the clipped copy, and runs before the
    // column is linked in, so that it is not counted among its own rivals.
    if (!Get_Spreadsheet_Options()->allow_text_suffixes &&
        (sheet->sheet_type == SHEET_VECTOR || sheet->sheet_type == SHEET_SCALARS))
        Number_Text_Suffix(sheet, column, name);
    if (column_type == COLUMN_FACTOR && sheet->sheet_type == SHEET_TABLE &&
        Is_Classification_Name(column->name))
    {
        // Such a factor on a table sheet drops its name for a default one, and the classification
        // flag keeps the fact that it was one.
        Default_Column_Name(column->name, 0);
        column->classification = 1;
    }
    else if (!Keeps_Raw_Name(column_type))
        Make_Legal_Name(column->name);
    column->changed = 1;
    column->format = FORMAT_GENERAL;
    column->decimals = -1;
    if (column_type == COLUMN_ROW_LABEL)
    {
        column->format = FORMAT_FIXED;
        column->decimals = 0;
    }
    else if (Is_Text_Column_Type(column_type))
        column->format = FORMAT_TEXT;
    column->date_format = sheet->view_options ? sheet->view_options->default_date_format : 1;
    column->date_base = sheet->view_options ? sheet->view_options->default_date_base : 0;
    column->level_value = sheet->missing_value;
    column->minimum = sheet->missing_value;
    column->maximum = sheet->missing_value;
    column->text_limit = text_limit;
    column->created = Sheet_Time_Now();
    column->max_text_length = INT_MAX;
    column->value_cursor_row = -1;
    column->width = with_grid ? GRID_COLUMN_WIDTH : PLAIN_COLUMN_WIDTH;

    Link_After(sheet, column, sheet->last_column);
    // The first column, normally the row label, gets position 0, and each later one stands one
    // past its neighbour.
    column->position = column->previous ? column->previous->position + 1 : 0;
    if (with_grid)
    {
        // Ids are used up even when the grid column then fails, so they are not reused. Without a
        // grid no id is assigned, which Create_Column_With_Values tests before it sets a width.
        column->property_id = book->next_property_id++;
        if (!Get_Spreadsheet_Shell().Create_Grid_Column(column))
        {
            // The column stays allocated under the sheet until the sheet goes.
            Unlink(sheet, column);
            column->marker = 0;
            return nullptr;
        }
        if (const int32_t icon = Creation_Icon(sheet, column_type))
            Get_Spreadsheet_Shell().Show_Heading_Icon(column, icon);
    }
    // The counts rise only after the grid column exists, so the failure path above has none to
    // take back.
    if (column_type != COLUMN_ROW_LABEL)
        ++sheet->column_count;
    if (Is_Label_Column(sheet, column_type))
    {
        ++sheet->label_column_count;
        if (with_grid)
            Get_Sheet_Grid().Set_Fixed_Columns(sheet, sheet->label_column_count);
    }
    if (sheet->restriction_active)
    {
        sheet->restriction_changed = 1;
        Set_Sheet_Modified(sheet, 1);
    }
    return column;
}

// Makes a column with room for the given number of rows. With 0 rows no storage is allocated. A
// null name, a negative row count or a type outside the allowed list gives null before anything is
// made.
Column* Create_Column_With_Values(Sheet* sheet, int32_t column_type, const char* name, int32_t rows)
{
    if (!Is_Live_Sheet(sheet) || !name || !Allowed_Value_Type(column_type) || rows < 0)
        return nullptr;
    const bool text = Is_Text_Column_Type(column_type) != 0;
    Column* column = Create_Column(sheet, column_type, name, text ? TEXT_CELL_LENGTH : NUMBER_ENTRY_LENGTH);
    if (!column)
        return nullptr;
    if (rows > 0)
    {
        void* first = nullptr;
        void* last = nullptr;
        void** table = nullptr;
        const int32_t entries =
            Allocate_Column_Values(column, column_type, rows, text ? 1 : 0, &first, &last, &table);
        // No entries means that the storage failed; the column is already linked and counted by
        // then, so it must be discarded as a whole.
        if (entries == 0)
        {
            Discard_Column(sheet, column);
            return nullptr;
        }
        column->value_first = static_cast<Cell_Node*>(first);
        column->value_last = static_cast<Cell_Node*>(last);
        column->value_blocks = table;
        column->value_block_count = entries;
        column->value_count = rows;
    }
    if (text)
    {
        column->decimals = 0;
        column->nlevels = 0;
        // The heading has to fit: a text column named Yield gets 5 + 2 = 7 characters, or 56
        // pixels in the grid.
        column->width = static_cast<int32_t>(std::strlen(column->name)) + 2;
    }
    else
    {
        // Number cells start as missing, so an unfilled row does not read as a value.
        for (Cell_Node* node = column->value_first; node; node = node->next)
            node->value.number = sheet->missing_value;
        if (column_type == COLUMN_FACTOR)
            column->nlevels = 2;
        column->width = 6;
        column->decimals = -1;
    }
    if (column->property_id)
        Get_Sheet_Grid().Set_Column_Width(sheet, column->position, column->width * PIXELS_PER_CHARACTER);
    if (Is_Unit_Column(column))
        Move_To_Label_Columns(sheet, column);
    return column;
}

bool Is_Unit_Column(const Column* column)
{
    return column && (column->column_type == COLUMN_UNIT_TEXT || column->column_type == COLUMN_UNIT_NUMBER);
}

// The text format is tested first. The five date formats listed take the text length even for a
// factor; whatever remains gets 60 for a factor and 65 otherwise.
int32_t Column_Entry_Length(const Column* column)
{
    const bool factor = column->column_type == COLUMN_FACTOR;
    if (column->format == FORMAT_TEXT)
        return factor ? FACTOR_ENTRY_LENGTH : TEXT_CELL_LENGTH;
    if (column->format == FORMAT_DATE)
        switch (column->date_format)
        {
        case 15:
        case 16:
        case 28:
        case 35:
        case 40:
            return TEXT_CELL_LENGTH;
        default:
            break;
        }
    return factor ? FACTOR_ENTRY_LENGTH : NUMBER_ENTRY_LENGTH;
}

// Works the limit out afresh and passes it to the grid, so it has to be called again after the
// format, date format or type of a column changes. A column that is not live is ignored.
void Set_Column_Text_Size(Column* column)
{
    if (!Is_Live_Column(column))
        return;
    column->text_limit = Column_Entry_Length(column);
    Get_Spreadsheet_Shell().Set_Grid_Text_Limit(column);
}

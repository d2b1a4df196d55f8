/*
 * Makes the copy by a round trip through a temporary file, so the new page is built by the loader
 * and not field by field. Copy_Sheet drives the steps: guard objects hold what must be undone on
 * every return, Write_Copy saves the source, and the reader leaves the new sheet as the current
 * one, which is how Copy_Sheet finds it. Finish_Copy then names the copy, adds column attributes,
 * converts its type and makes names unique, in that order.
 */
#include "sheet/files/sheet_commands/copy_sheet.h"

#include "platform/server_temp_names.h"
#include "platform/temp_files.h"
#include "sheet/files/book/book_view_only.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/sheet_file/sheet_file_reader.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/sheet_type/sheet_type_change.h"
#include "sheet/model/undo/undo_ring.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// Automatic engine updates stay off while the copy is made, on every way out.
struct Auto_Update_Off
{
    // The option's value on entry; the destructor puts back this value and not 1, so updates that
    // were off before stay off.
    int16_t old;
    Auto_Update_Off() : old(Get_Spreadsheet_Options()->auto_update_enabled)
    {
        Get_Spreadsheet_Options()->auto_update_enabled = 0;
    }
    ~Auto_Update_Off() { Get_Spreadsheet_Options()->auto_update_enabled = old; }
    Auto_Update_Off(const Auto_Update_Off&) = delete;
    Auto_Update_Off& operator=(const Auto_Update_Off&) = delete;
};

// The temporary file goes whatever happens.
struct Temp_File
{
    // Empty until a file has been created; the destructor then has nothing to remove.
    std::string path;
    ~Temp_File()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// A view-only sheet's values are loaded for the copy and dropped again afterwards.
struct View_Only_Load
{
    // Stays null for a sheet that is not view-only, so values that were in memory before the copy
    // are not unloaded.
    Sheet* sheet = nullptr;
    ~View_Only_Load()
    {
        if (sheet && Is_Live_Sheet(sheet))
            Unload_Column_Data(sheet);
    }
};

// The selection mode alone is not enough for columns and rows: at least one must be flagged. A
// cell range counts by its mode.
bool Has_Selection(const Sheet* sheet)
{
    if (sheet->selection_mode == SELECT_CELL_RANGE)
        return true;
    // The first entry of the column list is passed over, as in the other column loops here.
    if (sheet->selection_mode == SELECT_COLUMNS)
        for (const Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
             column = column->next)
            if (column->selected)
                return true;
    if (sheet->selection_mode == SELECT_ROWS)
        for (const Row_Record* row = sheet->first_row; row; row = row->next)
            if (row->selected)
                return true;
    return false;
}

// Selects every row that is not restricted; false when the sheet had a selection already.
bool Select_Unrestricted_Rows(Sheet* sheet)
{
    // An existing selection is what the user wants copied and is left as it is; false also tells
    // the caller that there is nothing to clear afterwards.
    if (Has_Selection(sheet))
        return false;
    // Every row's flag is written, 0 as well as 1, so no old flag survives on a restricted row.
    for (Row_Record* row = sheet->first_row; row; row = row->next)
        row->selected = row->restricted ? 0 : 1;
    sheet->selection_mode = SELECT_ROWS;
    return true;
}

// The sheet's selection goes to the file in the engine form, which keeps the selected rows and
// columns only; the whole sheet as an internal save.
bool Write_Copy(Sheet* sheet, std::string& path, bool selection)
{
    // While this lives, Save_Sheet chooses format 5 and leaves the source's path, file type and
    // saved state alone, so the temporary file never becomes the source's own file.
    Internal_Save_Scope internal;
    if (!selection)
        return Save_Sheet(sheet, path, 0) != 0;
    Book* book = sheet->book;
    if (!Is_Live_Book(book))
        return false;
    // -1 means that the book does not list the sheet; the copy then fails before anything is
    // written.
    int32_t page = -1;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (book->pages[i] == sheet)
            page = i;
    if (page < 0)
        return false;
    // Save_Book gets no page list here, so the sheet is made the book's current page for the call.
    // The earlier page is put back before the result is looked at, so a failed save does not move
    // the user.
    const int32_t current = book->current_page;
    book->current_page = page;
    const int16_t saved = Save_Book(book, path, 0, nullptr, 1, 0);
    book->current_page = current;
    return saved != 0;
}

// True for "Sheet" followed by digits alone: "Sheet12" passes, "Sheet", "Sheet1a" and "sheet1" do
// not.
bool Is_Default_Page_Name(const char* name)
{
    if (std::strncmp(name, "Sheet", 5) != 0 || !name[5])
        return false;
    for (const char* p = name + 5; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// What the file of a selection leaves out of the selected columns.
void Copy_Column_Extras(Column* from, Column* to)
{
    // Colours go over one at a time under their source row numbers; the sheet's flag is raised
    // only when one was really set.
    for (int32_t i = 0; i < from->colour_count; ++i)
    {
        const Cell_Colour* colour = static_cast<const Cell_Colour*>(from->cell_colours) + i;
        if (Set_Cell_Colour(to, colour->row, colour->text_colour, colour->background))
            to->sheet->has_cell_colours = 1;
    }
    to->has_conditional_format = from->has_conditional_format;
    std::memcpy(to->condition_kinds, from->condition_kinds, sizeof to->condition_kinds);
    std::memcpy(to->condition_values, from->condition_values, sizeof to->condition_values);
    std::memcpy(to->condition_colours, from->condition_colours, sizeof to->condition_colours);
    to->background_kind = from->background_kind;
    to->background_colour = from->background_colour;
    std::memcpy(to->background_values, from->background_values, sizeof to->background_values);
    to->scale_palette = from->scale_palette;
    to->scale_reversed = from->scale_reversed;
    to->scale_low = from->scale_low;
    to->scale_high = from->scale_high;
    to->scale_intensity = from->scale_intensity;
    // The copy may have fewer levels than the source: with reference level 4 and three levels in
    // the copy, the copy keeps the reference level it was read with.
    if (to->column_type == COLUMN_FACTOR && from->reference_level <= to->nlevels)
        to->reference_level = from->reference_level;
    to->created = from->created;
    to->minimum = from->minimum;
    to->maximum = from->maximum;
}

// Meant for a table of two or more ways that is not held in columns; the caller checks this.
void Copy_Table_Attributes(const Sheet* from, Sheet* to)
{
    to->table_option = from->table_option;
    to->row_factor_kind = from->row_factor_kind;
    to->row_factor_number = from->row_factor_number;
    to->row_factor_decimals = from->row_factor_decimals;
    to->title_is_plain = from->title_is_plain;
    Copy_Bounded_String(to->row_factor_name, sizeof to->row_factor_name, from->row_factor_name);
    Copy_Bounded_String(to->title_name, sizeof to->title_name, from->title_name);
}

// The order matters: attributes are matched by column name before names are made unique, and the
// type is changed before Has_Column_Structures decides which names need checking.
void Finish_Copy(Sheet* source, Sheet* copy, int32_t new_type, bool selection_only, bool columns_selected,
                 int16_t unique_names)
{
    // The copy is shown in its Book's window before it is named and settled.
    Get_Spreadsheet_Shell().Activate_Sheet_Interface(copy);
    Build_Suffix_Pointers(copy, COMMAND_TARGET_NOWHERE, 0);
    // Taken from read_file_type because a user's save sets file_type to FILE_SHEET.
    copy->file_type = source->read_file_type;
    Copy_Bounded_String(copy->folder, sizeof copy->folder, source->folder);
    // The prefix has 8 characters, so the name is at most 248 long before its terminator.
    std::snprintf(copy->file_name, sizeof copy->file_name, "Copy of %.240s", source->file_name);
    // The file the copy was read from is removed when Copy_Sheet returns, so the copy starts as
    // changed.
    Set_Sheet_Changed(copy, 1, 1);

    if (selection_only && columns_selected)
    {
        // A default name such as "Sheet3" is not carried over; the copy keeps the page name it
        // has.
        if (!Is_Default_Page_Name(source->page_name))
            Copy_Bounded_String(copy->page_name, sizeof copy->page_name, source->page_name);
        if (source->sheet_type == SHEET_TABLE && source->table_ways > 1 && !source->tables_in_columns)
            Copy_Table_Attributes(source, copy);
        // Columns are paired by name because the copy holds only the selected ones, so positions
        // need not agree. A column without a twin is passed over.
        for (Column* column = source->first_column->next; column; column = column->next)
            if (column->selected)
                if (Column* twin = Find_Column_By_Name(copy, column->name))
                    Copy_Column_Extras(column, twin);
    }
    // Change_Sheet_Type below is given this name, so it must not be empty by then.
    if (!copy->structure_name[0])
        Default_Column_Name(copy->structure_name, 0);
    if (new_type != copy->sheet_type)
        Change_Sheet_Type(copy, copy->sheet_type, new_type, 1, copy->structure_name, 0, 0, 0);
    if (unique_names)
    {
        // Either each column is a structure with a name of its own, or the whole sheet has the one
        // structure name.
        if (Has_Column_Structures(copy))
        {
            for (Column* column = copy->first_column->next; column; column = column->next)
            {
                // The new name is worked out in a buffer, so the column still has its old name
                // when Rename_Column is called.
                char name[NAME_BUFFER_SIZE];
                Copy_Bounded_String(name, sizeof name, column->name);
                if (Make_Name_Unique(copy, column, name, nullptr))
                    Rename_Column(column, name, 1);
            }
        }
        else if (!Is_Name_Unique(copy->structure_name, copy, nullptr, nullptr))
        {
            Make_Name_Unique(copy, nullptr, copy->structure_name, nullptr);
            Update_Sheet_Title(copy);
        }
    }
    // Reached only when a copy exists, so a failed copy leaves the source's undo ring alone.
    Clear_Undo(source, 0);
}

} // namespace

int16_t Copy_Sheet(Sheet* sheet, int32_t new_type, int16_t selection_only, int16_t unique_names)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column)
        return 0;
    // Declared first and so destroyed last: the values are unloaded and the file is removed while
    // updates are still off.
    Auto_Update_Off updates_off;
    Temp_File file;
    if (!platform::CreateTempFile(platform::MakeTempPrefix('Q', "S"), ".qsh", file.path).Succeeded())
        return 0;
    View_Only_Load view_only;
    if (sheet->view_only)
    {
        view_only.sheet = sheet;
        Load_Column_Data(sheet, 1, 0);
    }
    // Read now, because the next step may change the selection mode to rows.
    const bool columns_selected = sheet->selection_mode == SELECT_COLUMNS;
    const bool selected_rows = selection_only && Select_Unrestricted_Rows(sheet);
    const bool written = Write_Copy(sheet, file.path, selection_only != 0);
    // The helper selection is cleared before the result is tested, so a failed write does not
    // leave rows selected.
    if (selected_rows)
        Clear_Row_Selection(sheet);
    if (!written)
        return 0;

    // Kept for comparison: the reader returns only success, and the new sheet is known by being
    // current afterwards.
    Sheet* before = Get_Current_Sheet();
    const int16_t read = Read_Sheet_File(nullptr, file.path.c_str(), 0);
    Sheet* copy = Get_Current_Sheet();
    // Without these tests a read that made no new sheet would let Finish_Copy rename and convert a
    // sheet the user already had.
    if (!read || !Is_Live_Sheet(copy) || copy == sheet || copy == before)
        return 0;
    Finish_Copy(sheet, copy, new_type, selection_only != 0, columns_selected, unique_names);
    return 1;
}

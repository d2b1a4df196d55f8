/*
 * Holds the one global options record and passes its settings on to the rest of the program.
 * Callers change the record through the pointer from Get_Spreadsheet_Options, and
 * Apply_Spreadsheet_Options must run afterwards for new limits to reach the shared table.
 * Copy_View_Options takes a snapshot for a sheet, so later changes to the global record don't
 * alter that copy.
 */
#include "sheet/model/records/spreadsheet_options.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

Spreadsheet_Options g_options;

} // namespace

Spreadsheet_Options* Get_Spreadsheet_Options()
{
    return &g_options;
}

void Reset_Spreadsheet_Options()
{
    // Assigns in place, so pointers already handed out stay valid. The shared limits keep their
    // old values until Apply_Spreadsheet_Options runs again.
    g_options = Spreadsheet_Options();
}

void Set_Default_Options(Spreadsheet_Options* options)
{
    if (!options)
        return;
    *options = Spreadsheet_Options();
    // Without any saved settings the program starts with these, which differ from what an
    // absent single setting means once settings were saved.
    options->auto_ignore_empty = 0;
    options->gregorian_dates = 1;
    options->warn_on_duplicate_columns = 1;
    options->display_extra_column_text = 1;
    options->always_use_excel_wizard = 1;
    options->print_data_summary = 0;
    options->copy_full_precision = 1;
    options->enable_redo = 1;
    options->undo_limit = 10000;
    options->quick_analysis_menus = 1;
    options->show_new_from_clipboard = 1;
    Set_Default_Fonts(options);
    Set_Default_Date_Names(options);
}

void Set_Default_Fonts(Spreadsheet_Options* options)
{
    if (!options)
        return;
    options->cell_font = {"helvetica", 10, 1};
    options->head_font = {"helvetica", 9, 0};
    options->print_font = {"fixed", 10, 0};
}

void Set_Default_Date_Names(Spreadsheet_Options* options)
{
    if (!options)
        return;
    // sizeof covers the whole two-dimensional array, 12 names of 23 bytes here, so every name
    // becomes an empty string.
    std::memset(options->month_names, 0, sizeof options->month_names);
    std::memset(options->abbreviated_month_names, 0, sizeof options->abbreviated_month_names);
    std::memset(options->day_names, 0, sizeof options->day_names);
}

void Apply_Spreadsheet_Options()
{
    // Clamping comes before the copy below and writes back to the options, so record and table
    // agree: a maximum_columns of 100 becomes 250 in both.
    g_options.maximum_columns = std::clamp(g_options.maximum_columns, 250, 50000);
    g_options.maximum_pages = std::clamp(g_options.maximum_pages, 20, 4000);
    g_options.maximum_text_length = std::clamp(g_options.maximum_text_length, 90, 10000);
    g_options.undo_limit = std::clamp(g_options.undo_limit, 0, UNDO_LIMIT_MAX);

    // Only three limits come from the options; max_column_width keeps its value. Until this runs,
    // max_columns is the table's own 1600, not the options' default of 16000.
    Spreadsheet_Limits& limits = Get_Spreadsheet_Limits();
    limits.max_columns = g_options.maximum_columns;
    limits.max_pages = g_options.maximum_pages;
    limits.max_text_length = g_options.maximum_text_length;

    platform::MemSetFailureCallback(Report_Memory_Failure);
}

void Copy_View_Options(Sheet_View_Options* view_options)
{
    if (!view_options)
        return;
    // The whole record, so that the sheet keeps every setting it was created with; the fonts
    // and the other display objects of its window are not part of it.
    static_cast<Spreadsheet_Options&>(*view_options) = g_options;
    // These fields belong to the derived record, which the assignment above doesn't reach, so each
    // is set separately. The fonts and two_heading_lines keep what they held.
    view_options->default_row_colour = 0;
    view_options->restricted_row_colour = g_options.colour_restricted_rows;
    view_options->default_date_format = g_options.date_format;
    view_options->default_date_base = g_options.gregorian_dates;
    view_options->show_descriptions = g_options.display_extra_column_text;
}

char Name_Prefix_Character()
{
    // The cast matters because isalpha is undefined for negative values, which a plain char above
    // 127 can give.
    const unsigned char prefix = static_cast<unsigned char>(g_options.numeric_col_prefix[0]);
    if (std::isalpha(prefix) || prefix == '_')
        return static_cast<char>(prefix);
    return '%';
}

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
    g_options = Spreadsheet_Options();
}

void Apply_Spreadsheet_Options()
{
    g_options.maximum_columns = std::clamp(g_options.maximum_columns, 250, 50000);
    g_options.maximum_pages = std::clamp(g_options.maximum_pages, 20, 4000);
    g_options.maximum_text_length = std::clamp(g_options.maximum_text_length, 90, 10000);
    g_options.undo_limit = std::clamp(g_options.undo_limit, 0, 100000);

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
    view_options->undo_limit = g_options.undo_limit;
    view_options->enable_redo = g_options.enable_redo;
    view_options->default_date_format = g_options.date_format;
    view_options->default_date_base = g_options.gregorian_dates;
    view_options->show_column_icons = g_options.show_column_icons;
    view_options->show_descriptions = g_options.display_extra_column_text;
    view_options->print_data_summary = g_options.print_data_summary;
    std::memcpy(view_options->def_col_prefix, g_options.def_col_prefix, sizeof view_options->def_col_prefix);
}

char Name_Prefix_Character()
{
    const unsigned char prefix = static_cast<unsigned char>(g_options.numeric_col_prefix[0]);
    if (std::isalpha(prefix) || prefix == '_')
        return static_cast<char>(prefix);
    return '%';
}

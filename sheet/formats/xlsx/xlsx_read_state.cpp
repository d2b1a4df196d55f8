#include "sheet/formats/xlsx/xlsx_read_state.h"

Xlsx_Read_State g_xlsx_read_state;

namespace
{

// The selection and the lists it points at live for the whole run.
struct Selection_Store
{
    bool made = false;
    Excel_Import_Selection selection;
    std::vector<Xlsx_Sheet_Link> links;
};

Selection_Store g_selection;

} // namespace

Excel_Import_Selection* Get_Xlsx_Selection()
{
    return g_selection.made ? &g_selection.selection : nullptr;
}

Excel_Import_Selection* Make_Xlsx_Selection()
{
    g_selection.made = true;
    return &g_selection.selection;
}

std::vector<Xlsx_Sheet_Link>& Xlsx_Sheet_Links()
{
    return g_selection.links;
}

bool Xlsx_Error_Flag()
{
    return g_xlsx_read_state.error;
}

void Set_Xlsx_Error_Flag()
{
    g_xlsx_read_state.error = true;
}

void Reset_Xlsx_Sheet_State()
{
    Xlsx_Read_State& s = g_xlsx_read_state;
    s.error = false;
    s.comments_target.clear();
    s.in_sheet_relationships = false;
    s.in_worksheet = s.in_sheet_data = s.in_row = s.in_cell = s.collecting = s.in_inline = false;
    s.inline_text_depth = 0;
    s.blank = false;
    s.has_dimension = false;
    s.first_column = s.first_row = 0;
    s.last_column = s.last_row = -1;
    s.row = s.column = -1;
    s.cell_type = 0;
    s.cell_category = STYLE_NONE;
    s.store.reset();
    std::vector<Style_Category_Count>().swap(s.statistics);
    s.no_statistics = false;
    std::string().swap(s.text);
    s.in_comments = s.in_comment_list = s.in_comment = s.in_comment_text = false;
    s.comment_t_depth = 0;
    std::vector<Excel_Comment>().swap(s.comments);
    std::deque<std::string>().swap(s.comment_texts);
}

void Reset_Xlsx_State()
{
    Xlsx_Read_State& s = g_xlsx_read_state;
    s.in_workbook = s.in_sheets = s.in_defined_names = s.in_defined_name = false;
    s.date_1904 = 0;
    s.defined_name.clear();
    s.defined_text.clear();
    s.reported_sheets.clear();
    s.in_workbook_relationships = false;
    s.in_sst = s.in_si = s.in_t = false;
    s.phonetic_depth = 0;
    s.string_capacity = 0;
    std::vector<const char*>().swap(s.strings);
    std::vector<std::unique_ptr<char[]>>().swap(s.pool_blocks);
    s.block_size = s.block_used = 0;
    s.current_string = nullptr;
    s.current_length = 0;
    s.in_style_sheet = s.in_number_formats = s.in_cell_xfs = false;
    s.number_format_count = 0;
    s.number_formats.clear();
    s.xf_count = 0;
    std::vector<int8_t>().swap(s.xf_categories);
    s.xf_total = 0;
    s.colour_mode = false;
    s.in_fonts = s.in_font = s.in_fills = s.in_fill = s.solid_fill = false;
    std::vector<int32_t>().swap(s.font_colours);
    std::vector<int32_t>().swap(s.fill_colours);
    std::vector<int32_t>().swap(s.xf_format_ids);
    std::vector<int32_t>().swap(s.xf_font_ids);
    std::vector<int32_t>().swap(s.xf_fill_ids);
    std::vector<int32_t>().swap(s.xf_border_ids);
    Reset_Xlsx_Sheet_State();
}

/*
 * Keeps one import selection and its three lists in a single static object, and resets the
 * worksheet half of a read state. The selection holds plain pointers into two of the lists, so
 * Point_Xlsx_Selection has to run after either changes: a vector that grows may move its entries
 * and leave the old pointers dangling. Until Make_Xlsx_Selection has run, Get_Xlsx_Selection
 * returns null and Point_Xlsx_Selection does nothing.
 */
#include "sheet/formats/xlsx/xlsx_read_state.h"

namespace
{

// The selection and the lists it points at live for the whole run.
struct Selection_Store
{
    bool made = false;
    Excel_Import_Selection selection;
    std::vector<Worksheet_Entry> worksheets;
    std::vector<Named_Range_Entry> named_ranges;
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

std::vector<Worksheet_Entry>& Xlsx_Worksheets()
{
    return g_selection.worksheets;
}

std::vector<Named_Range_Entry>& Xlsx_Named_Ranges()
{
    return g_selection.named_ranges;
}

void Point_Xlsx_Selection()
{
    if (!g_selection.made)
        return;
    Excel_Import_Selection& selection = g_selection.selection;
    std::vector<Worksheet_Entry>& worksheets = g_selection.worksheets;
    std::vector<Named_Range_Entry>& ranges = g_selection.named_ranges;
    selection.worksheets = worksheets.empty() ? nullptr : worksheets.data();
    selection.worksheet_count = static_cast<int32_t>(worksheets.size());
    selection.named_ranges = ranges.empty() ? nullptr : ranges.data();
    selection.named_range_count = static_cast<int32_t>(ranges.size());
}

std::vector<Xlsx_Sheet_Link>& Xlsx_Sheet_Links()
{
    return g_selection.links;
}

void Xlsx_Read_State::Clear_Worksheet()
{
    error = false;
    comments_target.clear();
    in_sheet_relationships = false;
    in_worksheet = in_sheet_data = in_row = in_cell = collecting = in_inline = false;
    inline_text_depth = 0;
    blank = false;
    has_dimension = false;
    first_column = first_row = 0;
    // Last before first is an empty range: 0 to -1 holds no column and no row.
    last_column = last_row = -1;
    row = column = -1;
    cell_type = 0;
    cell_category = STYLE_NONE;
    store.reset();
    // Swapping with an empty temporary gives the memory back, which clear() would keep, so one
    // large sheet does not weigh on the next.
    std::vector<Style_Category_Count>().swap(statistics);
    no_statistics = false;
    std::string().swap(text);
    in_comments = in_comment_list = in_comment = in_comment_text = false;
    comment_t_depth = 0;
    std::vector<Excel_Comment>().swap(comments);
    std::deque<std::string>().swap(comment_texts);
}

#include "sheet/files/book/book_page_layout.h"

#include "sheet/model/records/sheet_record.h"

int32_t Book_Page_Layout::File_Row(int32_t row) const
{
    if (keep_rows.empty())
        return row;
    int32_t place = 0;
    for (int32_t r = 0; r < row && r < static_cast<int32_t>(keep_rows.size()); ++r)
        place += keep_rows[r] ? 1 : 0;
    return place;
}

int32_t Book_Page_Layout::File_Column(int32_t position) const
{
    if (keep_columns.empty())
        return position;
    int32_t place = 0;
    for (int32_t p = 1; p <= position && p < static_cast<int32_t>(keep_columns.size()); ++p)
        place += keep_columns[p] ? 1 : 0;
    return place;
}

Book_Page_Layout Whole_Page_Layout(const Sheet* sheet)
{
    Book_Page_Layout layout;
    layout.rows_written = sheet->row_count;
    layout.columns_written = sheet->column_count;
    return layout;
}

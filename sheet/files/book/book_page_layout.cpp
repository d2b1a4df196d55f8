/*
 * Translates sheet rows and columns into their places in the book file and counts the values a
 * column writes. Index turns the keep lists into running totals that File_Row and File_Column look
 * up, so it must run before them and again after a list changes. With an empty list both return
 * their argument unchanged.
 */
#include "sheet/files/book/book_page_layout.h"

#include "sheet/model/records/sheet_record.h"

#include <algorithm>

void Book_Page_Layout::Index()
{
    // Keeping rows {1, 0, 1} gives 0, 1, 1, 2: row 2 lands at place 1, and the last entry is the
    // total.
    m_row_places.assign(keep_rows.size() + 1, 0);
    for (std::size_t r = 0; r < keep_rows.size(); ++r)
        m_row_places[r + 1] = m_row_places[r] + (keep_rows[r] ? 1 : 0);
    if (!keep_rows.empty())
        rows_written = m_row_places.back();
    // The label column at position 0 is not counted.
    m_column_places.assign(keep_columns.size(), 0);
    for (std::size_t p = 1; p < keep_columns.size(); ++p)
        m_column_places[p] = m_column_places[p - 1] + (keep_columns[p] ? 1 : 0);
}

int32_t Book_Page_Layout::File_Row(int32_t row) const
{
    if (keep_rows.empty())
        return row;
    if (row <= 0)
        return 0;
    const std::size_t at = std::min(static_cast<std::size_t>(row), keep_rows.size());
    return at < m_row_places.size() ? m_row_places[at] : 0;
}

int32_t Book_Page_Layout::File_Column(int32_t position) const
{
    if (keep_columns.empty())
        return position;
    if (position <= 0)
        return 0;
    const std::size_t at = std::min(static_cast<std::size_t>(position), keep_columns.size() - 1);
    return at < m_column_places.size() ? m_column_places[at] : 0;
}

Book_Page_Layout Whole_Page_Layout(const Sheet* sheet)
{
    Book_Page_Layout layout;
    layout.rows_written = sheet->row_count;
    layout.columns_written = sheet->column_count;
    return layout;
}

int64_t Raw_Value_Count(const Column* column)
{
    const Sheet* sheet = column->sheet;
    // With one label column and 4 rows, position 1 holds 4 values and position 4 holds 1.
    if (column->column_type == COLUMN_SYMMETRIC)
        return std::max<int64_t>(0, int64_t{sheet->label_column_count} + sheet->row_count - column->position);
    return std::max<int64_t>(0, std::min<int64_t>(column->value_count, sheet->row_count));
}

bool Thins_Rows(const Column* column, const Book_Page_Layout& layout)
{
    return layout.Drops_Rows() && column->column_type != COLUMN_SYMMETRIC;
}

int64_t Written_Value_Count(const Column* column, const Book_Page_Layout& layout)
{
    const int64_t raw = Raw_Value_Count(column);
    if (!Thins_Rows(column, layout))
        return raw;
    int64_t kept = 0;
    for (int64_t row = 0; row < raw; ++row)
        kept += layout.Keeps_Row(row) ? 1 : 0;
    return kept;
}

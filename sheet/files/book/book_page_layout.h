#pragma once

// Which rows and columns of a Sheet go into the book file: all of them, or those left after
// the empty rows and columns were dropped (or after the keep-masks of an engine-form save).
// Everything the page writes that counts or numbers rows and columns (its counts, the column
// directory, hidden columns, restrictions, the focus cell, cell colours) goes through this.

#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/column_record.h"

#include <cstdint>
#include <vector>

struct Sheet;

struct Book_Page_Layout
{
    // One entry per row (index = row) and per column position (index = position, 0 the row-label
    // column), nonzero = written; empty = every row (column) is written.
    std::vector<unsigned char> keep_rows;
    std::vector<unsigned char> keep_columns;
    int32_t rows_written = 0;
    int32_t columns_written = 0; // data columns

    bool Keeps_Row(int64_t row) const
    {
        return keep_rows.empty() ||
               (row >= 0 && row < static_cast<int64_t>(keep_rows.size()) && keep_rows[row]);
    }
    bool Keeps_Column(int32_t position) const
    {
        return keep_columns.empty() ||
               (position >= 0 && position < static_cast<int32_t>(keep_columns.size()) &&
                keep_columns[position]);
    }
    bool Drops_Rows() const { return !keep_rows.empty(); }

    // Counts the written rows and columns and indexes their places in the file; called once the
    // keep lists are set.
    void Index();

    // The place in the file of a sheet row: the number of written rows before it.
    int32_t File_Row(int32_t row) const;
    // The place in the file of a column position: the number of written data columns up to it
    // and including it (so a written column keeps its 1-based number among those written).
    int32_t File_Column(int32_t position) const;

private:
    std::vector<int32_t> m_row_places;    // written rows before each row, and after the last
    std::vector<int32_t> m_column_places; // written data columns up to each position
};

// Every row and data column of the sheet.
Book_Page_Layout Whole_Page_Layout(const Sheet* sheet);

// The values a column has on the page before rows are dropped: its own count up to the sheet's
// rows, and for a column of a symmetric matrix its part of the lower triangle.
int64_t Raw_Value_Count(const Column* column);
// Whether the layout drops rows from this column; symmetric-matrix columns hold parts of the
// triangle, not rows, and are never thinned.
bool Thins_Rows(const Column* column, const Book_Page_Layout& layout);
// The values of the column that the file holds.
int64_t Written_Value_Count(const Column* column, const Book_Page_Layout& layout);

// Calls `take` with each written node in row order (null past the column's own values); false as
// soon as `take` is.
template <typename Take>
bool For_Each_Written_Node(const Column* column, const Book_Page_Layout& layout, Take take)
{
    const int64_t raw = Raw_Value_Count(column);
    const bool thin = Thins_Rows(column, layout);
    const Cell_Node* node = column->value_first;
    for (int64_t row = 0; row < raw; ++row)
    {
        if ((!thin || layout.Keeps_Row(row)) && !take(node))
            return false;
        if (node)
            node = node->next;
    }
    return true;
}

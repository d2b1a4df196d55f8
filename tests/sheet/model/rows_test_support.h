#pragma once

// A recording grid and a fixture for the tests of rows, restrictions and notes. The grid keeps
// the sheet's grid_rows as a real grid list would: after a scroll it holds up to rows_held of
// the rows shown (restricted rows only while they are shown).

#include "sheet/model/rows/sheet_grid.h"
#include "sheet_test_support.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Recording_Grid : public Sheet_Grid
{
public:
    std::vector<std::string> calls;
    int32_t rows_held = 3;
    std::vector<int32_t> column_left;  // by position; a negative entry: no grid column
    std::vector<int32_t> column_width; // pixels by position, beside column_left
    int32_t list_left = 0;
    int32_t client_right = 400;
    bool saved_scroll = false;
    int16_t in_dialog_at_focus = -1;

    void Clear_Current_Marks(Sheet*) override { calls.push_back("marks"); }
    void Set_Multi_Column_Mode(Sheet*) override { calls.push_back("multi-column"); }
    void Set_Multi_Row_Mode(Sheet*) override { calls.push_back("multi-row"); }
    int32_t Rows_Held(Sheet*) override { return rows_held; }
    void Scroll_To_Top(Sheet* sheet) override;
    void Scroll_To_End(Sheet* sheet) override;
    void Scroll_Rows(Sheet* sheet, int32_t count) override;
    void Scroll_To_Row(Sheet* sheet, int32_t row, int32_t height, bool selected) override;
    void Scroll_Columns(Sheet*, int32_t count) override
    {
        calls.push_back("columns " + std::to_string(count));
    }
    bool Get_Column_Left(Sheet*, int32_t position, int32_t* left) override;
    bool Get_Column_Pixel_Width(Sheet*, int32_t position, int32_t* pixels) override
    {
        if (position < 0 || position >= static_cast<int32_t>(column_width.size()) ||
            position >= static_cast<int32_t>(column_left.size()) || column_left[position] < 0)
            return false;
        *pixels = column_width[position];
        return true;
    }
    bool Get_List_Span(Sheet*, int32_t* left, int32_t* right) override
    {
        *left = list_left;
        *right = client_right;
        return true;
    }
    void Focus_Cell(Sheet* sheet, int32_t place, int32_t position) override;
    void Redraw_Cell(Sheet*, int32_t place, int32_t position) override
    {
        calls.push_back("redraw " + std::to_string(place) + "," + std::to_string(position));
    }
    bool Has_Saved_Scroll_State(Sheet*) override { return saved_scroll; }
    void Rebuild_Grid(Sheet* sheet) override
    {
        calls.push_back("rebuild");
        Hold_Rows_From(sheet, sheet->first_displayed_row);
    }
    void Check_Show_Restricted_Item(Sheet*, bool checked) override
    {
        calls.push_back(checked ? "menu checked" : "menu unchecked");
    }
    void Update_Sheet_Tooltips(Sheet*) override { calls.push_back("tooltips"); }
    // What widening the Book window does ("Auto Sheet Width"); nothing when unset.
    std::function<void(Sheet*, int32_t)> on_widen;
    void Widen_Book_Window(Sheet* sheet, int32_t added_pixels) override
    {
        if (on_widen)
            on_widen(sheet, added_pixels);
    }
    int32_t fixed_columns = -1;
    void Set_Fixed_Columns(Sheet*, int32_t count) override { fixed_columns = count; }

    // Attribute bits of cells (by sheet row and column position) and of rows (by place), as a
    // list keeps them; every change is counted in attribute_changes.
    std::map<std::pair<int32_t, int32_t>, uint32_t> cell_bits;
    std::map<int32_t, uint32_t> row_bits;
    int attribute_changes = 0;
    uint32_t Get_Cell_Attributes(Sheet*, int32_t row, int32_t position) override;
    void Set_Cell_Attributes(Sheet*, int32_t row, int32_t position, uint32_t bits) override;
    int32_t Get_Selected_Cells(Sheet*, Grid_Cell* cells, int32_t capacity) override;
    uint32_t Get_Row_Attributes(Sheet*, int32_t place) override;
    void Set_Row_Attributes(Sheet*, int32_t place, uint32_t bits) override;

    // Puts the rows from `first` (shown ones only) into the sheet's grid list.
    void Hold_Rows_From(Sheet* sheet, int32_t first);
    bool Called(const std::string& call) const;

private:
    std::vector<int32_t> m_rows;
};

class Rows_Test : public Sheet_Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A vector sheet with `rows` Row_Records, the row-label column numbered and a grid list.
    Sheet* New_Rows_Sheet(int32_t rows, bool with_grid = true);
    // Gives the sheet `rows` Row_Records.
    void Give_Rows(Sheet* sheet, int32_t rows);
    void Restrict(Sheet* sheet, const std::vector<int32_t>& rows);
    std::vector<int> Restricted_Flags(Sheet* sheet);

    Recording_Grid grid;
};

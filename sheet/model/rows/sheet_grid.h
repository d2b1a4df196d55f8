#pragma once

// The grid list that shows a sheet, as the model drives it: scrolling, focus, redraw, the
// selection modes and the geometry of its columns. The spreadsheet window installs its
// implementation; tests install a recording one. Without one nothing is shown, the grid holds no
// rows and no column has a place on screen.
//
// Rows are named by their place among the rows the grid list holds (Sheet.grid_rows, kept by
// the implementation), columns by their position in the sheet (0 = row-label column).

#include <cstdint>

struct Sheet;

// A cell of the grid by sheet row and column position.
struct Grid_Cell
{
    int32_t row;
    int32_t position;
};

class Sheet_Grid
{
public:
    virtual ~Sheet_Grid() = default;

    // Gives the grid list the focus and clears its current-column and current-row marks.
    virtual void Clear_Current_Marks(Sheet*) {}

    // Sets or clears the heading mark of a column position or of a row place.
    virtual void Mark_Current_Column(Sheet*, int32_t /*position*/, bool /*on*/) {}
    virtual void Mark_Current_Row(Sheet*, int32_t /*place*/, bool /*on*/) {}

    // Switch the grid between single and multiple column (row) selection to match the sheet.
    virtual void Set_Multi_Column_Mode(Sheet*) {}
    virtual void Set_Multi_Row_Mode(Sheet*) {}

    // How many rows the grid list holds at once.
    virtual int32_t Rows_Held(Sheet*) { return 0; }

    virtual void Scroll_To_Top(Sheet*) {}
    virtual void Scroll_To_End(Sheet*) {}
    // Scrolls by a number of rows, down for a positive count.
    virtual void Scroll_Rows(Sheet*, int32_t /*count*/) {}
    // Scrolls so that a row comes first, giving the grid its height and selected attribute.
    virtual void Scroll_To_Row(Sheet*, int32_t /*row*/, int32_t /*height*/, bool /*selected*/) {}
    // Scrolls sideways by a number of columns, right for a positive count.
    virtual void Scroll_Columns(Sheet*, int32_t /*count*/) {}

    // The left edge of a column's grid column in the list's coordinates; false when the column
    // has no grid column.
    virtual bool Get_Column_Left(Sheet*, int32_t /*position*/, int32_t* /*left*/) { return false; }
    // The pixel width of a column's grid column (0 while hidden); false when it has none.
    virtual bool Get_Column_Pixel_Width(Sheet*, int32_t /*position*/, int32_t* /*pixels*/) { return false; }
    // The list's own left edge and the right edge of the window's client area, in the same
    // coordinates; false without a list.
    virtual bool Get_List_Span(Sheet*, int32_t* /*list_left*/, int32_t* /*client_right*/) { return false; }

    // Makes the cell at a row place and column position the grid's focus cell.
    virtual void Focus_Cell(Sheet*, int32_t /*place*/, int32_t /*position*/) {}
    virtual void Redraw_Cell(Sheet*, int32_t /*place*/, int32_t /*position*/) {}

    // The attribute bits (the selected bit 0x1000) of the grid cell of a sheet row and column
    // position; a cell that is not in the list has none.
    virtual uint32_t Get_Cell_Attributes(Sheet*, int32_t /*row*/, int32_t /*position*/) { return 0; }
    virtual void Set_Cell_Attributes(Sheet*, int32_t /*row*/, int32_t /*position*/, uint32_t /*bits*/) {}
    // The cells whose attributes carry the selected bit: the first `capacity` of them into
    // `cells` (may be null with capacity 0); the result is how many there are.
    virtual int32_t Get_Selected_Cells(Sheet*, Grid_Cell* /*cells*/, int32_t /*capacity*/) { return 0; }
    // The attribute bits of the grid row at a place (the selected bit 0x1000).
    virtual uint32_t Get_Row_Attributes(Sheet*, int32_t /*place*/) { return 0; }
    virtual void Set_Row_Attributes(Sheet*, int32_t /*place*/, uint32_t /*bits*/) {}

    // Whether the grid keeps a saved scroll state, and building the grid list anew from the
    // sheet's displayed rows.
    virtual bool Has_Saved_Scroll_State(Sheet*) { return false; }
    virtual void Rebuild_Grid(Sheet*) {}

    // The check mark of the "show restricted rows" menu item of the sheet's book window, when
    // the spreadsheet menus are up.
    virtual void Check_Show_Restricted_Item(Sheet*, bool /*checked*/) {}

    // Rebuilds the tooltip areas of the sheet's book window.
    virtual void Update_Sheet_Tooltips(Sheet*) {}

    // Sets the pixel width of a column's grid column (0 hides it) and redraws a grid column.
    virtual void Set_Column_Width(Sheet*, int32_t /*position*/, int32_t /*pixels*/) {}
    // "Auto Sheet Width": widens the sheet's Book window by `added_pixels` so that the widest
    // page fits, held inside the main window's client area (moved left when needed, never left of
    // 0, 10 pixels of margin); the Book's rectangle is stored and its tabs laid out again. Nothing
    // for a Book window that already fits.
    virtual void Widen_Book_Window(Sheet*, int32_t /*added_pixels*/) {}
    // The pixels that `characters` characters of a column's cells take in the font the grid draws
    // them in, with the cell's margins; at least 8 a character.
    virtual int32_t Pixels_For_Characters(Sheet*, int32_t /*position*/, int32_t characters)
    {
        return characters * 8;
    }
    virtual void Redraw_Column(Sheet*, int32_t /*position*/) {}
    // The number of leading columns that stay in place when the grid scrolls sideways.
    virtual void Set_Fixed_Columns(Sheet*, int32_t /*count*/) {}
    // The check mark of the freeze command of the sheet's window.
    virtual void Check_Freeze_Item(Sheet*, bool /*checked*/) {}
    // The client width in pixels of the program's main window; 0 when there is none.
    virtual int32_t Main_Client_Width() { return 0; }

    // Asks the grid's focus to leave the cell being edited; false when the grid refuses (the
    // edit stays open).
    virtual bool Leave_Cell_Edit(Sheet*) { return true; }
    // Whether the grid's focus is on a cell.
    virtual bool Focus_On_Cell(Sheet*) { return false; }
    // The start and end of the text selection inside the cell being edited; false when no cell
    // edit is open.
    virtual bool Get_Cell_Edit_Selection(Sheet*, int32_t* /*start*/, int32_t* /*end*/) { return false; }
};

// Installs the grid (null goes back to the silent one) and returns the one in use.
void Set_Sheet_Grid(Sheet_Grid* grid);
Sheet_Grid& Get_Sheet_Grid();

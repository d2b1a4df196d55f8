#pragma once

// The grid of the spreadsheet windows: Sheet_Grid over the toolkit's grid lists. A sheet's list
// shows its displayed rows (restricted rows only while they are shown) and asks for the texts
// of the cells on screen only; Sheet.grid_rows holds the rows on screen after every scroll. The
// list's columns follow the sheet's columns (one grid column per Column, by property id, in
// the sheet's order); Sync_Grid_Columns brings them in line after the model added, removed or
// moved columns.

#include "sheet/model/rows/sheet_grid.h"

#include <cstdint>

struct Column;

// The current-cell marks of columns and rows: a bit of the grid's attribute words of its own.
constexpr uint32_t GRID_CURRENT_MARK = 0x2000;

class Window_Sheet_Grid : public Sheet_Grid
{
public:
    void Clear_Current_Marks(Sheet* sheet) override;
    void Mark_Current_Column(Sheet* sheet, int32_t position, bool on) override;
    void Mark_Current_Row(Sheet* sheet, int32_t place, bool on) override;
    void Set_Multi_Column_Mode(Sheet* sheet) override;
    void Set_Multi_Row_Mode(Sheet* sheet) override;
    int32_t Rows_Held(Sheet* sheet) override;
    void Scroll_To_Top(Sheet* sheet) override;
    void Scroll_To_End(Sheet* sheet) override;
    void Scroll_Rows(Sheet* sheet, int32_t count) override;
    void Scroll_To_Row(Sheet* sheet, int32_t row, int32_t height, bool selected) override;
    void Scroll_Columns(Sheet* sheet, int32_t count) override;
    bool Get_Column_Left(Sheet* sheet, int32_t position, int32_t* left) override;
    bool Get_Column_Pixel_Width(Sheet* sheet, int32_t position, int32_t* pixels) override;
    bool Get_List_Span(Sheet* sheet, int32_t* list_left, int32_t* client_right) override;
    void Focus_Cell(Sheet* sheet, int32_t place, int32_t position) override;
    void Redraw_Cell(Sheet* sheet, int32_t place, int32_t position) override;
    uint32_t Get_Cell_Attributes(Sheet* sheet, int32_t row, int32_t position) override;
    void Set_Cell_Attributes(Sheet* sheet, int32_t row, int32_t position, uint32_t bits) override;
    int32_t Get_Selected_Cells(Sheet* sheet, Grid_Cell* cells, int32_t capacity) override;
    uint32_t Get_Row_Attributes(Sheet* sheet, int32_t place) override;
    void Set_Row_Attributes(Sheet* sheet, int32_t place, uint32_t bits) override;
    void Rebuild_Grid(Sheet* sheet) override;
    void Update_Sheet_Tooltips(Sheet* sheet) override;
    void Set_Column_Width(Sheet* sheet, int32_t position, int32_t pixels) override;
    int32_t Pixels_For_Characters(Sheet* sheet, int32_t position, int32_t characters) override;
    void Widen_Book_Window(Sheet* sheet, int32_t added_pixels) override;
    void Redraw_Column(Sheet* sheet, int32_t position) override;
    void Set_Fixed_Columns(Sheet* sheet, int32_t count) override;
    void Check_Freeze_Item(Sheet* sheet, bool checked) override;
    int32_t Main_Client_Width() override;
    // The cell editor of the sheet's list: the focus leaves it (its text is entered; false when
    // the entry is refused and the editor stays), the focus is on a cell, its text selection.
    bool Leave_Cell_Edit(Sheet* sheet) override;
    bool Focus_On_Cell(Sheet* sheet) override;
    bool Get_Cell_Edit_Selection(Sheet* sheet, int32_t* start, int32_t* end) override;
};

// The grid installed while the spreadsheet windows exist (installed by Install_Sheet_Windows).
Window_Sheet_Grid& Get_Window_Sheet_Grid();

// Makes the sheet's grid columns match its Columns: texts limits, widths (width x 8 pixels),
// headings and fixed columns. Sets Column.grid_column for those that have one.
void Sync_Grid_Columns(Sheet* sheet);

// Gives the list the sheet's cell texts and displayed rows and refreshes Sheet.grid_rows.
void Connect_Sheet_List(Sheet* sheet);

// Refreshes Sheet.grid_rows from the rows on screen.
void Update_Held_Rows(Sheet* sheet);

// The place (index among the displayed rows) of a sheet row; -1 when it is not displayed.
int32_t Displayed_Place_Of_Row(Sheet* sheet, int32_t row);

// Forgets what the grid kept for a sheet whose list goes.
void Forget_Sheet_Grid_State(const Sheet* sheet);

// The heading a Column shows: its name, or "name\nextra text" when the sheet's heading mode
// shows extra text and the Column has some.
void Column_Heading_Text(const Column* column, char* buffer, int size);

/*
 * Feeds a toolkit grid list from a sheet and carries out the model's grid requests on it.
 * Connect_Sheet_List builds the columns, installs callbacks that fetch cell text and colours on
 * demand, and sets the row count. Three row numberings meet here: sheet rows, list rows (the shown
 * rows counted from 0) and places (offsets from the first row on screen); they are converted to
 * list rows before the list is called. The state in g_states holds that mapping and the rows on
 * screen, which must be refreshed after vertical scrolling and dropped through
 * Forget_Sheet_Grid_State.
 */
#include "sheet/window/window_sheet_grid.h"

#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/colouring/cell_colouring.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/book_window.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/heading_icons.h"
#include "sheet/window/sheet_windows.h"
#include "sheet/window/view_fonts.h"
#include "toolkit/document_window.h"
#include "toolkit/fonts.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QFontMetrics>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace
{

// Column widths are kept in characters: a width of 10 becomes 80 pixels in the list.
constexpr int COLUMN_PIXELS_PER_CHARACTER = 8;
// Keeps the width limit in Widen_Book_Window usable when the main window is very narrow: an area
// of 120 pixels would allow 110, so 150 is used.
constexpr int MIN_BOOK_WINDOW_WIDTH = 150;

struct Sheet_Grid_State
{
    // The sheet rows the list shows, in order; empty while every row is shown (the list's row
    // n is then sheet row n), so a sheet of millions of rows costs nothing here.
    std::vector<int32_t> shown_rows;
    // Tells an empty shown_rows that means "every row is shown" from one that means "every row is
    // hidden".
    bool all_rows = true;
    // The rows on screen: what Sheet.grid_rows points at.
    std::vector<int32_t> held;
};

// The key is the sheet's address, so an entry left behind would be taken over by a later sheet at
// the same address. Adding other sheets does not move an entry, which keeps the held rows that
// Sheet.grid_rows points at in place.
std::unordered_map<const Sheet*, Sheet_Grid_State> g_states;
Window_Sheet_Grid g_grid;

// The first request for a sheet makes its entry, which starts with all rows shown and none held.
Sheet_Grid_State& State(const Sheet* sheet)
{
    return g_states[sheet];
}

// Turns a list row into a sheet row. With shown rows 0, 2 and 5, list row 1 gives 2 and list row 3
// gives -1. While all rows are shown the number comes back without a range check.
int32_t Sheet_Row_Of_Place(Sheet* sheet, int32_t list_row)
{
    const Sheet_Grid_State& state = State(sheet);
    if (state.all_rows)
        return list_row;
    if (list_row < 0 || list_row >= static_cast<int32_t>(state.shown_rows.size()))
        return -1;
    return state.shown_rows[static_cast<size_t>(list_row)];
}

// The list row of a sheet row: the row itself or, while rows are hidden, the first shown row at
// or after it (the last shown one when none follows).
int32_t List_Row_Of_Sheet_Row(Sheet* sheet, int32_t row)
{
    const Sheet_Grid_State& state = State(sheet);
    if (state.all_rows)
        return row;
    // The search needs shown_rows in ascending order. With shown rows 0, 2 and 5, sheet row 3
    // gives list row 2 (sheet row 5), and so does sheet row 9. With no shown rows the result is
    // -1, which callers must expect.
    const auto found = std::lower_bound(state.shown_rows.begin(), state.shown_rows.end(), row);
    if (found == state.shown_rows.end())
        return static_cast<int32_t>(state.shown_rows.size()) - 1;
    return static_cast<int32_t>(found - state.shown_rows.begin());
}

// Rebuilds the mapping from the restricted flags of the row records. Counting along the linked
// list gives ascending row numbers, which the binary searches rely on. It must run again whenever
// those flags or the hiding change, and before List_Row_Count is used.
void Fill_Shown_Rows(Sheet* sheet)
{
    Sheet_Grid_State& state = State(sheet);
    state.shown_rows.clear();
    state.all_rows = !Hides_Restricted(sheet);
    if (state.all_rows)
        return;
    int32_t row = 0;
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
        if (!record->restricted)
            state.shown_rows.push_back(row);
}

int32_t List_Row_Count(Sheet* sheet)
{
    const Sheet_Grid_State& state = State(sheet);
    return state.all_rows ? std::max(sheet->row_count, 0) : static_cast<int32_t>(state.shown_rows.size());
}

// The list's first row on screen of a grid row place.
int32_t List_Row_Of_Place(Sheet* sheet, toolkit::GridList* list, int32_t place)
{
    (void)sheet;
    // With list row 40 at the top of the screen, place 2 is list row 42.
    return list->FirstShownRow() + place;
}

// Walks the linked list, so the cost grows with the position; a negative position or one past the
// last column gives null.
Column* Column_At(Sheet* sheet, int32_t position)
{
    int32_t i = 0;
    for (Column* column = sheet->first_column; column; column = column->next, ++i)
        if (i == position)
            return column;
    return nullptr;
}

// Runs the call when the sheet has a grid list and skips it otherwise, so the callers need no test
// of their own.
template <typename Call> void With_List(Sheet* sheet, Call call)
{
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
        call(list);
}

} // namespace

Window_Sheet_Grid& Get_Window_Sheet_Grid()
{
    return g_grid;
}

void Column_Heading_Text(const Column* column, char* buffer, int size)
{
    if (!buffer || size < 1)
        return;
    buffer[0] = '\0';
    if (!column)
        return;
    const Sheet* sheet = column->sheet;
    // The description goes on a second heading line when the sheet has heading lines and the text
    // is not empty. A heading longer than the buffer is cut, still with its end mark.
    if (sheet && sheet->heading_lines && column->description[0])
        std::snprintf(buffer, static_cast<size_t>(size), "%s\n%s", column->name, column->description);
    else
        std::snprintf(buffer, static_cast<size_t>(size), "%s", column->name);
}

// Makes the list's columns match the sheet's in number, order and id. Other differences, such as a
// changed width or heading, do not count: if the ids agree the list is left as it is. Otherwise
// all columns are removed and made again from the column records.
void Sync_Grid_Columns(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return;
    bool same = true;
    int index = 0;
    for (Column* column = sheet->first_column; column; column = column->next, ++index)
    {
        const toolkit::GridColumnDef* def = list->ColumnAt(index);
        if (!def || def->id != column->property_id)
        {
            same = false;
            break;
        }
    }
    // Catches a list with more columns than the sheet, whose leading ids all agree.
    if (index != list->ColumnCount())
        same = false;
    if (!same)
    {
        Install_Heading_Icon_Pictures();
        list->RemoveAllColumns();
        index = 0;
        for (Column* column = sheet->first_column; column; column = column->next, ++index)
        {
            toolkit::GridColumnDef def;
            def.id = column->property_id;
            // A hidden column stays in the list with width 0, so that a column's position in the
            // sheet is also its position in the list.
            def.width = column->hidden ? 0 : column->width * COLUMN_PIXELS_PER_CHARACTER;
            // Room for the name, the line break, the description and the end mark.
            char heading[NAME_LENGTH + DESCRIPTION_SIZE + 2];
            Column_Heading_Text(column, heading, sizeof heading);
            def.heading = heading;
            def.textLimit = column->text_limit + 2;
            def.icon = Heading_Icon(column);
            def.attributes = column->selected ? toolkit::kGridSelected : 0;
            if (column->column_type != COLUMN_TEXT && column->column_type != COLUMN_UNIT_TEXT &&
                column->column_type != COLUMN_LONG_TEXT)
                def.attributes |= toolkit::kGridRightJustified;
            list->InsertColumn(index, def);
            list->SetColumnFont(def.id, Column_Font(column));
            column->grid_column = list;
        }
        // Frozen columns stay fixed when the columns are made again.
        list->SetFixedColumns(std::max(sheet->frozen ? sheet->frozen_count : sheet->label_column_count, 1));
    }
}

// Ties a list to its sheet. The columns and shown rows are prepared and both callbacks installed
// before the row count is set, so the list has its sources once it has rows; the held rows are
// read last, when the list knows what is on screen.
void Connect_Sheet_List(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return;
    list->SetData(sheet);
    Sync_Grid_Columns(sheet);
    Fill_Shown_Rows(sheet);
    list->SetCellSource(
        [sheet](int row, int column)
        {
            std::string text;
            // The callback holds a bare sheet pointer and may be called after the sheet is gone.
            // Testing first also keeps Sheet_Row_Of_Place from making a new state entry for a dead
            // sheet.
            if (!Is_Live_Sheet(sheet))
                return text;
            const int32_t sheet_row = Sheet_Row_Of_Place(sheet, row);
            if (sheet_row >= 0)
                Get_Cell_Text(sheet, column, sheet_row, &text);
            return text;
        });
    list->SetColourSource(
        [sheet](int row, int column)
        {
            toolkit::GridCellColours colours;
            if (!Is_Live_Sheet(sheet))
                return colours;
            const int32_t sheet_row = Sheet_Row_Of_Place(sheet, row);
            if (sheet_row < 0)
                return colours;
            // The text is fetched again because the choice of colours takes the cell's text as
            // well as its place.
            std::string text;
            Get_Cell_Text(sheet, column, sheet_row, &text);
            const Cell_Colours found = Cell_Display_Colours(sheet, column, sheet_row, text.c_str());
            // Keeps the low 24 bits and drops the top byte: 0xFF102030 becomes 0x102030.
            colours.text = static_cast<uint32_t>(found.text) & 0xFFFFFFu;
            colours.background = static_cast<uint32_t>(found.background) & 0xFFFFFFu;
            return colours;
        });
    list->SetRowCount(List_Row_Count(sheet));
    Update_Held_Rows(sheet);
}

// Rewrites the sheet rows on screen and points the sheet at them. Without this after a scroll, a
// change of row count or a new mapping, Sheet.grid_rows would still describe the former screen.
void Update_Held_Rows(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return;
    Sheet_Grid_State& state = State(sheet);
    state.held.clear();
    const int first = list->FirstShownRow();
    const int count = list->ShownRowCount();
    // A negative first row means nothing is on screen, and the held list stays empty.
    for (int i = 0; first >= 0 && i < count; ++i)
    {
        const int32_t row = Sheet_Row_Of_Place(sheet, first + i);
        if (row >= 0)
            state.held.push_back(row);
    }
    // Set after the filling is finished, because adding to the vector can move its storage and
    // leave an earlier pointer dangling.
    sheet->grid_rows = state.held.empty() ? nullptr : state.held.data();
    sheet->grid_row_count = static_cast<int32_t>(state.held.size());
}

// Gives the list row of exactly this sheet row, unlike List_Row_Of_Sheet_Row, which settles for a
// neighbour. With shown rows 0, 2 and 5, row 2 gives 1 and row 3 gives -1. The result is not an
// offset on screen.
int32_t Displayed_Place_Of_Row(Sheet* sheet, int32_t row)
{
    const Sheet_Grid_State& state = State(sheet);
    if (state.all_rows)
        return row >= 0 && row < sheet->row_count ? row : -1;
    const auto found = std::lower_bound(state.shown_rows.begin(), state.shown_rows.end(), row);
    return found != state.shown_rows.end() && *found == row
               ? static_cast<int32_t>(found - state.shown_rows.begin())
               : -1;
}

// The pointer serves as a key and is not followed. Erasing frees the held rows, so the sheet's
// grid_rows must not be read afterwards.
void Forget_Sheet_Grid_State(const Sheet* sheet)
{
    g_states.erase(sheet);
}

// The leading :: picks the free function; without it the method would call itself without end. The
// other forwarding methods here do the same.
void Window_Sheet_Grid::Clear_Current_Marks(Sheet* sheet)
{
    ::Clear_Current_Marks(sheet);
}

void Window_Sheet_Grid::Mark_Current_Column(Sheet* sheet, int32_t position, bool on)
{
    Column* column = Column_At(sheet, position);
    With_List(sheet,
              [&](toolkit::GridList* list)
              {
                  if (!column)
                      return;
                  // The present attributes are read first so that only the current mark changes
                  // and bits such as the selection survive.
                  const toolkit::GridColumnDef* def = list->Column(column->property_id);
                  if (def)
                      list->SetColumnAttributes(column->property_id,
                                                on ? def->attributes | GRID_CURRENT_MARK
                                                   : def->attributes & ~GRID_CURRENT_MARK);
              });
}

void Window_Sheet_Grid::Mark_Current_Row(Sheet* sheet, int32_t place, bool on)
{
    With_List(sheet,
              [&](toolkit::GridList* list)
              {
                  const int row = List_Row_Of_Place(sheet, list, place);
                  const uint32_t attributes = list->RowAttributes(row);
                  list->SetRowAttributes(row, on ? attributes | GRID_CURRENT_MARK
                                                 : attributes & ~GRID_CURRENT_MARK);
              });
}

void Window_Sheet_Grid::Set_Multi_Column_Mode(Sheet* sheet)
{
    ::Set_Multi_Column_Mode(sheet);
}

void Window_Sheet_Grid::Set_Multi_Row_Mode(Sheet* sheet)
{
    ::Set_Multi_Row_Mode(sheet);
}

// The number comes from the list itself and not from the held rows in the state; 0 without a list.
int32_t Window_Sheet_Grid::Rows_Held(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    return list ? list->RowsHeld() : 0;
}

void Window_Sheet_Grid::Scroll_To_Top(Sheet* sheet)
{
    With_List(sheet, [&](toolkit::GridList* list) { list->ScrollToTop(); });
    Update_Held_Rows(sheet);
}

void Window_Sheet_Grid::Scroll_To_End(Sheet* sheet)
{
    With_List(sheet, [&](toolkit::GridList* list) { list->ScrollToEnd(); });
    Update_Held_Rows(sheet);
}

void Window_Sheet_Grid::Scroll_Rows(Sheet* sheet, int32_t count)
{
    With_List(sheet, [&](toolkit::GridList* list) { list->ScrollRows(count); });
    Update_Held_Rows(sheet);
}

// The row is a sheet row, not a place. The height applies to the list as a whole and is set before
// scrolling, since it decides how many rows fit; 0 or less keeps the present height.
void Window_Sheet_Grid::Scroll_To_Row(Sheet* sheet, int32_t row, int32_t height, bool selected)
{
    With_List(sheet,
              [&](toolkit::GridList* list)
              {
                  const int32_t list_row = List_Row_Of_Sheet_Row(sheet, row);
                  if (height > 0)
                      list->SetRowHeight(height);
                  const uint32_t attributes = list->RowAttributes(list_row);
                  list->SetRowAttributes(list_row, selected ? attributes | toolkit::kGridSelected
                                                            : attributes & ~toolkit::kGridSelected);
                  list->ScrollToRow(list_row);
              });
    Update_Held_Rows(sheet);
}

// The rows on screen stay the same, so the held rows need no refresh here.
void Window_Sheet_Grid::Scroll_Columns(Sheet* sheet, int32_t count)
{
    With_List(sheet, [&](toolkit::GridList* list) { list->ScrollColumns(count); });
}

// The list reports the column's left edge relative to itself; adding the list's own left gives the
// position within the grid interface. On false, left is not written.
bool Window_Sheet_Grid::Get_Column_Left(Sheet* sheet, int32_t position, int32_t* left)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    Column* column = Column_At(sheet, position);
    int x = 0;
    if (!list || !column || !list->ColumnLeft(column->property_id, &x))
        return false;
    *left = list->Rect().left + x;
    return true;
}

// Reads the width the list has now, in pixels, which can differ from the record's width in
// characters; a column made as hidden gives 0.
bool Window_Sheet_Grid::Get_Column_Pixel_Width(Sheet* sheet, int32_t position, int32_t* pixels)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    Column* column = Column_At(sheet, position);
    const toolkit::GridColumnDef* def = list && column ? list->Column(column->property_id) : nullptr;
    if (!def)
        return false;
    *pixels = def->width;
    return true;
}

bool Window_Sheet_Grid::Get_List_Span(Sheet* sheet, int32_t* list_left, int32_t* client_right)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return false;
    *list_left = list->Rect().left;
    *client_right = list->Interface().ClientWidth();
    return true;
}

void Window_Sheet_Grid::Focus_Cell(Sheet* sheet, int32_t place, int32_t position)
{
    With_List(sheet, [&](toolkit::GridList* list)
              { list->SetFocusCell(List_Row_Of_Place(sheet, list, place), position); });
}

void Window_Sheet_Grid::Redraw_Cell(Sheet* sheet, int32_t place, int32_t position)
{
    With_List(sheet, [&](toolkit::GridList* list)
              { list->RedrawCell(List_Row_Of_Place(sheet, list, place), position); });
}

// Takes a sheet row, unlike the row attribute methods, which take a place. A hidden or missing row
// gives 0, the same answer as a cell without attributes.
uint32_t Window_Sheet_Grid::Get_Cell_Attributes(Sheet* sheet, int32_t row, int32_t position)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    const int32_t list_row = list ? Displayed_Place_Of_Row(sheet, row) : -1;
    return list_row >= 0 ? list->CellAttributes(list_row, position) : 0;
}

void Window_Sheet_Grid::Set_Cell_Attributes(Sheet* sheet, int32_t row, int32_t position, uint32_t bits)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (const int32_t list_row = list ? Displayed_Place_Of_Row(sheet, row) : -1; list_row >= 0)
        list->SetCellAttributes(list_row, position, bits);
}

// Returns the number of selected cells even when it exceeds the capacity: 30 selected cells with
// room for 10 fill 10 and return 30. Null cells gives the count alone, so a caller can size its
// array first.
int32_t Window_Sheet_Grid::Get_Selected_Cells(Sheet* sheet, Grid_Cell* cells, int32_t capacity)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return 0;
    int32_t count = 0;
    for (const toolkit::GridCellPlace& place : list->CellsWithAttributes(toolkit::kGridSelected))
    {
        if (cells && count < capacity)
            cells[count] = {Sheet_Row_Of_Place(sheet, place.row), place.column};
        ++count;
    }
    return count;
}

uint32_t Window_Sheet_Grid::Get_Row_Attributes(Sheet* sheet, int32_t place)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    return list ? list->RowAttributes(List_Row_Of_Place(sheet, list, place)) : 0;
}

void Window_Sheet_Grid::Set_Row_Attributes(Sheet* sheet, int32_t place, uint32_t bits)
{
    With_List(sheet, [&](toolkit::GridList* list)
              { list->SetRowAttributes(List_Row_Of_Place(sheet, list, place), bits); });
}

// Brings the list in line after columns, rows or hiding changed. The mapping must be rebuilt
// before the row count and the scroll position, which are both worked out from it, and the held
// rows are read once the list has settled.
void Window_Sheet_Grid::Rebuild_Grid(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return;
    Sync_Grid_Columns(sheet);
    Fill_Shown_Rows(sheet);
    // Cell bits are kept by list row, which may now stand for another sheet row: they are made
    // again from the selection.
    const bool had_selected_cells = !list->CellsWithAttributes(toolkit::kGridSelected).empty();
    if (had_selected_cells)
        list->ClearCellAttributes();
    list->SetRowCount(List_Row_Count(sheet));
    // The inner bound turns an unset, negative first row into 0; the outer one handles a sheet
    // with no shown rows, where the lookup gives -1.
    list->ScrollToRow(std::max(List_Row_Of_Sheet_Row(sheet, std::max(sheet->first_displayed_row, 0)), 0));
    list->Redraw();
    Update_Held_Rows(sheet);
    // Runs after the new mapping and held rows are in place, so the selection is drawn on the list
    // rows that now stand for its cells.
    if (had_selected_cells)
        Show_Selection(sheet);
}

void Window_Sheet_Grid::Update_Sheet_Tooltips(Sheet* sheet)
{
    ::Update_Sheet_Tooltips(sheet);
}

void Window_Sheet_Grid::Set_Column_Width(Sheet* sheet, int32_t position, int32_t pixels)
{
    // Comes first because a rebuild takes widths from the column records; done after the width was
    // set, it would overwrite the pixels given here.
    Sync_Grid_Columns(sheet);
    Column* column = Column_At(sheet, position);
    With_List(sheet,
              [&](toolkit::GridList* list)
              {
                  if (column)
                      list->SetColumnWidth(column->property_id, pixels);
              });
}

// Gives the pixels a column needs for a number of characters. For 10 characters with a digit 9
// pixels wide and a focus margin of 2, the text needs 10 * 9 + 2 * (2 + 1) = 96, which beats the
// plain 10 * 8 = 80.
int32_t Window_Sheet_Grid::Pixels_For_Characters(Sheet* sheet, int32_t position, int32_t characters)
{
    const int32_t unit_pixels = characters * COLUMN_PIXELS_PER_CHARACTER;
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    Column* column = Column_At(sheet, position);
    // Without a list or column there is no font to measure, so the fixed 8 pixels per character
    // stand; 0 or fewer characters also end here.
    if (!list || !column || characters <= 0)
        return unit_pixels;
    const toolkit::GridFont own = list->ColumnFont(column->property_id);
    // Size 0 means that the column has no font of its own and is drawn in the view's font.
    const QFont font =
        own.size > 0 ? toolkit::MakeFont(own.family, own.size, own.style) : list->View()->font();
    const QFontMetrics metrics(font);
    // A character as wide as the font's digits or its average letter, whichever is wider, and
    // the margins the cell keeps on both sides of its text.
    const int character = std::max(metrics.horizontalAdvance(QLatin1Char('0')), metrics.averageCharWidth());
    const int margins =
        2 * (list->View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list->View()) + 1);
    // The fixed width is the lower bound, so a small font does not make the column narrower than
    // its record asks for.
    return std::max(unit_pixels, characters * character + margins);
}

void Window_Sheet_Grid::Redraw_Column(Sheet* sheet, int32_t position)
{
    Sync_Grid_Columns(sheet);
    Column* column = Column_At(sheet, position);
    With_List(sheet,
              [&](toolkit::GridList* list)
              {
                  if (column)
                      list->RedrawColumn(column->property_id);
              });
}

void Window_Sheet_Grid::Set_Fixed_Columns(Sheet* sheet, int32_t count)
{
    With_List(sheet, [&](toolkit::GridList* list) { list->SetFixedColumns(count); });
}

void Window_Sheet_Grid::Check_Freeze_Item(Sheet* sheet, bool checked)
{
    (void)sheet;
    (void)checked;
}

// Widens the Book's window so that added pixels fit, within the main window. It does not shrink
// the window, and it moves it left when the right edge would pass the limit.
void Window_Sheet_Grid::Widen_Book_Window(Sheet* sheet, int32_t added_pixels)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book) || added_pixels <= 0)
        return;
    Book* book = sheet->book;
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    QWidget* area = Get_Spreadsheet_Frame() ? Get_Spreadsheet_Frame()->ClientArea() : nullptr;
    // A maximized or minimized window has its size from that state, so its geometry is left alone.
    if (!window || !grid || !area || window->SubWindow()->isMaximized() || window->SubWindow()->isMinimized())
        return;
    // The pages share one window, so the widest live page decides, and the added pixels count for
    // this sheet alone.
    int32_t needed = Get_Grid_Width(sheet) + added_pixels;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (book->pages[i] != sheet && Is_Live_Sheet(book->pages[i]))
            needed = std::max(needed, Get_Grid_Width(book->pages[i]));
    QWidget* sub = window->SubWindow();
    // The frame around the grid's client area, and a margin of 10 pixels inside the main window.
    const int frame_width = sub->width() - grid->ClientWidth();
    // With an area of 1000 the limit is 990; 700 pixels needed and a frame of 16 give a width of
    // 716.
    const int limit = area->width() - 10;
    const int width = std::min(needed + frame_width, std::max(limit, MIN_BOOK_WINDOW_WIDTH));
    if (width <= sub->width())
        return;
    // A window of width 716 at x 400 under a limit of 990 moves to 274. The bound of 0 keeps the
    // left edge visible when the window is wider than the limit.
    const int left = std::max(std::min(sub->x(), limit - width), 0);
    sub->setGeometry(left, sub->y(), width, sub->height());
    Window_Rect rect;
    // The rectangle is read back from the window after the change, so the Book is given the
    // geometry actually in force.
    if (Get_Book_Window_Rect(book, &rect))
        Set_Book_Window_Rect(book, &rect);
}

int32_t Window_Sheet_Grid::Main_Client_Width()
{
    toolkit::TaskWindow* frame = Get_Spreadsheet_Frame();
    return frame && frame->ClientArea() ? frame->ClientArea()->width() : 0;
}

// True means the caller may go on: there is no list, or the list committed its edit. False comes
// from a commit that did not succeed.
bool Window_Sheet_Grid::Leave_Cell_Edit(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    return !list || list->CommitEdit();
}

// Both coordinates must be set; a focus row without a focus column does not count as a cell.
bool Window_Sheet_Grid::Focus_On_Cell(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    return list && list->FocusRow() >= 0 && list->FocusColumn() >= 0;
}

// Reads into local values first, so start and end stay untouched when there is no list or no edit
// selection.
bool Window_Sheet_Grid::Get_Cell_Edit_Selection(Sheet* sheet, int32_t* start, int32_t* end)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    int from = 0;
    int to = 0;
    if (!list || !list->EditSelection(&from, &to))
        return false;
    *start = from;
    *end = to;
    return true;
}

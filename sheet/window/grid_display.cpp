/*
 * Keeps the grid of a sheet in step with its heading texts, selection counts and current-cell
 * marks. Two fields carry the heading state: heading_lines holds the wanted mode, while
 * two_heading_lines in the view options holds what the grid shows, and work is done when the two
 * disagree. Set_Heading_Lines and Show_Column_Heading call each other, which ends because the
 * shown state is recorded before the columns are gone through. Code that changes headings first
 * calls Clear_Current_Marks.
 */
#include "sheet/window/grid_display.h"

#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/window/book_window.h"
#include "sheet/window/window_sheet_grid.h"
#include "toolkit/cursor.h"
#include "toolkit/fonts.h"
#include "toolkit/grid.h"

#include <QFontMetrics>

namespace
{

bool Shows_Two_Lines(const Sheet* sheet)
{
    return sheet->view_options && sheet->view_options->two_heading_lines;
}

void Record_Two_Lines(Sheet* sheet, bool two)
{
    // Without view options nothing is recorded, and Shows_Two_Lines keeps answering false.
    if (sheet->view_options)
        sheet->view_options->two_heading_lines = two ? 1 : 0;
}

void Show_Heading_Lines(Sheet* sheet, int lines)
{
    Record_Two_Lines(sheet, lines == 2);
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
        list->SetHeadingHeight(Heading_Height(sheet, lines));
}

} // namespace

int Heading_Height(const Sheet* sheet, int lines)
{
    QFont font;
    if (sheet && sheet->view_options)
    {
        const Font_Option& head = sheet->view_options->head_font;
        font = toolkit::MakeFont(head.family, head.size, head.style);
    }
    // The font's ascent, descent and leading make one line.
    const QFontMetrics metrics(font);
    // With ascent 12, descent 3 and leading 1, two lines take 2 * 16 + 4 = 36; the 4 is added
    // once, not per line.
    return lines * (metrics.ascent() + metrics.descent() + metrics.leading()) + 4;
}

int Set_Heading_Lines(Sheet* sheet, int mode)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    const int lines = Has_Column_Extra_Text(sheet) && mode ? 2 : 1;
    // The mode is stored even when the grid keeps its height, so a later extra text can still
    // bring the second line.
    sheet->heading_lines = mode ? 1 : 0;
    if ((lines == 2) == Shows_Two_Lines(sheet) || !Sheet_Grid_List(sheet))
        return 1;
    Clear_Current_Marks(sheet);
    Show_Heading_Lines(sheet, lines);
    // The loop starts at the second column of the chain; the first one's heading is not set here.
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next)
        Show_Column_Heading(column);
    Get_Window_Sheet_Grid().Update_Sheet_Tooltips(sheet);
    return 1;
}

void Show_Column_Heading(Column* column)
{
    if (!column || column->marker != COLUMN_MARKER || !Is_Live_Sheet(column->sheet))
        return;
    Sheet* sheet = column->sheet;
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return;
    Sync_Grid_Columns(sheet);
    if (!list->Column(column->property_id))
        return;
    Clear_Current_Marks(sheet);
    if (sheet->heading_lines && column->description[0])
    {
        if (!Shows_Two_Lines(sheet))
        {
            Show_Heading_Lines(sheet, 2);
            Get_Window_Sheet_Grid().Update_Sheet_Tooltips(sheet);
        }
    }
    else if (sheet->heading_lines && Shows_Two_Lines(sheet) && !Has_Column_Extra_Text(sheet))
    {
        // The last extra text is gone: back to one line.
        Set_Heading_Lines(sheet, 1);
    }
    char heading[NAME_LENGTH + DESCRIPTION_SIZE + 2];
    Column_Heading_Text(column, heading, sizeof heading);
    list->SetColumnHeading(column->property_id, heading);
    list->RedrawColumn(column->property_id);
}

void Set_Multi_Column_Mode(Sheet* sheet)
{
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
        list->SetMultipleColumns(Count_Selected_Columns(sheet, 2) > 1);
}

void Set_Multi_Row_Mode(Sheet* sheet)
{
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
        list->SetMultipleRows(Count_Selected_Rows(sheet, 2) > 1);
}

void Clear_Current_Marks(Sheet* sheet)
{
    if (Is_Windowless_Build() || !Is_Live_Sheet(sheet))
        return;
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return;
    // The old busy value is put back instead of 0, so a caller that had already set it stays busy.
    // While it is set, Grid_Key_Event ignores keys.
    const int16_t busy = sheet->busy;
    Sheet* current = Get_Current_Sheet();
    sheet->busy = 1;
    list->ReleaseFocus();
    if (!sheet->grid_not_ready)
    {
        Mark_Current_Column(sheet, sheet->focus_column, 0);
        Mark_Current_Row(sheet, sheet->focus_position, 0);
    }
    sheet->busy = busy;
    Set_Current_Sheet(current);
}

void Set_Busy_Cursor()
{
    toolkit::ShowBusyCursorUntilIdle();
}

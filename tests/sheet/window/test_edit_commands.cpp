// The editing commands of a Book window on real windows, given as menu codes and as the usual
// keys: what each does to the page, that it records its undo, and the undo and redo of a cell.

#include "sheet/commands/edit_commands.h"
#include "sheet/commands/sheet_menu_command.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_buffer.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"
#include "sheet/window/book_window.h"
#include "tests/case_names.h"
#include "tests/sheet/window/window_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/clipboard.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTableView>
#include <functional>

namespace
{

// Sets the range by hand, as a finished selection leaves it for the commands: slots 0 and 1 both
// hold the first row or column and slot 2 the last, which is included. Rows count from 0 and
// positions from 1, so (1, 2, 1, 2) is x and a in the second and third rows.
void Select_Range(Sheet* sheet, int32_t first_row, int32_t last_row, int32_t first, int32_t last)
{
    sheet->selection_mode = SELECT_CELL_RANGE;
    sheet->range_rows[0] = sheet->range_rows[1] = first_row;
    sheet->range_rows[2] = last_row;
    sheet->range_columns[0] = sheet->range_columns[1] = first;
    sheet->range_columns[2] = last;
}

// Marks the rows themselves, next to the mode. Marks from earlier calls are not cleared, and a row
// must exist, since its record is used without a check.
void Select_Rows(Sheet* sheet, std::initializer_list<int32_t> rows)
{
    sheet->selection_mode = SELECT_ROWS;
    for (int32_t row : rows)
        Get_Row_Record(sheet, row)->selected = 1;
}

// As for rows, the marks are only added. Setting the mode back to SELECT_NONE does not take them
// off the columns, so a second selection on the same page would join the first.
void Select_Columns(Sheet* sheet, std::initializer_list<int32_t> positions)
{
    sheet->selection_mode = SELECT_COLUMNS;
    for (int32_t position : positions)
        Get_Column_Pointer(sheet, position)->selected = 1;
}

// A page of 6 rows with the columns x (1..6), a (10, 20, ...) and b (100, 200, ...).
class Edit_Commands : public Window_Test
{
protected:
    // Gives null when the page cannot be made, which callers check. New_Numbered_Page supplies x,
    // and a and b follow at positions 2 and 3. A column that could not be created leaves the
    // filling loop empty.
    Sheet* Page()
    {
        Sheet* sheet = New_Numbered_Page(6);
        if (!sheet)
            return nullptr;
        for (const char* name : {"a", "b"})
        {
            Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, name, 6);
            double factor = name[0] == 'a' ? 10 : 100;
            double number = 1;
            // Walks the column's nodes in row order and writes the numbers into them directly. The
            // counter starts at 1, so row 2 of a gets 10 * 3 = 30.
            for (Cell_Node* node = column ? column->value_first : nullptr; node; node = node->next)
                node->value.number = factor * number++;
        }
        Activate_Interface(sheet);
        Set_Focus_Record(sheet->window, FOCUS_SPREADSHEET);
        Run_Events();
        return sheet;
    }

    // Takes the position, from 1, before the row, from 0, like Get_Cell_Text. A missing value
    // reads as "*", which is how the tests recognise a cleared cell.
    static std::string Cell(Sheet* sheet, int32_t position, int32_t row)
    {
        std::string text;
        Get_Cell_Text(sheet, position, row, &text);
        return text;
    }

    // The page's cells, row by row, the columns' names first.
    static std::vector<std::string> Cells(Sheet* sheet)
    {
        std::vector<std::string> cells;
        for (int32_t position = 1; position <= sheet->column_count; ++position)
            cells.emplace_back(Get_Column_Pointer(sheet, position)->name);
        for (int32_t row = 0; row < sheet->row_count; ++row)
            for (int32_t position = 1; position <= sheet->column_count; ++position)
                cells.push_back(Cell(sheet, position, row));
        return cells;
    }

    // Sent to the grid's view, even while a cell editor is open. Queued work is finished before it
    // returns, so a test can compare cells right after a key.
    void Key(Sheet* sheet, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* view = Sheet_Grid_List(sheet)->View();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(view, &release);
        Run_Events();
    }

    // Row before position here, the other way round from Cell. The focus is shown and its events
    // run first, so the editor opens on a cell that is already in view.
    void Focus_Cell_And_Edit(Sheet* sheet, int32_t row, int32_t position)
    {
        sheet->focus_row = row;
        sheet->focus_column = position;
        Show_Focus_Cell(sheet);
        Run_Events();
        EXPECT_TRUE(Sheet_Grid_List(sheet)->OpenEdit(row, position));
        Run_Events();
    }
};

using case_names::operator<<;

// One menu command on a fresh page of 6 rows and 3 columns. Without a prepare function the command
// meets the focus in row 1, column 2, where a holds 20. The cells list both changed places and
// neighbours that must not have changed.
struct Command_Case
{
    const char* name;
    int32_t code;
    std::function<void(Sheet*)> prepare;
    int32_t rows;                                                           // after the command
    int32_t columns;                                                        // after the command
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::string>> cells; // (position, row) and text after
};

class Edit_Command_Table : public Edit_Commands, public ::testing::WithParamInterface<Command_Case>
{
};

TEST_P(Edit_Command_Table, TheCommandChangesThePageAndRecordsItsUndo)
{
    const Command_Case& c = GetParam();
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    // The focus is set before prepare runs, so a case can move it elsewhere, as PasteBlock does.
    sheet->focus_row = 1;
    sheet->focus_column = 2;
    if (c.prepare)
        c.prepare(sheet);
    // Read after prepare, because entering cell texts there may record steps of its own, and those
    // must not pass for the command's.
    const int32_t undo_before = sheet->undo_newest;
    Sheet_Menu_Command(sheet->window, c.code);
    Run_Events();
    // Checked before the sheet is read again, since a command can delete the page: cutting its
    // last column does.
    ASSERT_TRUE(Is_Live_Sheet(sheet));
    EXPECT_EQ(sheet->row_count, c.rows) << c.name;
    EXPECT_EQ(sheet->column_count, c.columns) << c.name;
    for (const auto& [place, text] : c.cells)
        EXPECT_EQ(Cell(sheet, place.first, place.second), text)
            << c.name << " at " << place.first << "," << place.second;
    // Tested for being different, not larger: the steps lie in a ring, where the newest position
    // can return to a lower number.
    EXPECT_NE(sheet->undo_newest, undo_before) << c.name << " recorded no undo";
    EXPECT_TRUE(shell.beeps.empty()) << c.name;
    for (const auto& message : shell.messages)
        ADD_FAILURE() << c.name << ": " << message.first;
}

// The function at the end makes each case's name part of its test's name, so the names must differ
// from one another and consist of letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(
    Codes, Edit_Command_Table,
    ::testing::Values(
        Command_Case{
            "ClearFocusCell", EDIT_CLEAR_SELECTED_CELLS, nullptr, 6, 3, {{{2, 1}, "*"}, {{2, 0}, "10"}}},
        Command_Case{"ClearRange",
                     EDIT_CLEAR_SELECTED_CELLS,
                     [](Sheet* s) { Select_Range(s, 2, 3, 2, 3); },
                     6,
                     3,
                     {{{2, 2}, "*"}, {{3, 3}, "*"}, {{1, 2}, "3"}, {{2, 4}, "50"}}},
        Command_Case{"DeleteRow", EDIT_DELETE_ROW, nullptr, 5, 3, {{{1, 1}, "3"}, {{1, 0}, "1"}}},
        Command_Case{"DeleteSelectedRows",
                     EDIT_DELETE_SELECTED_ROWS,
                     [](Sheet* s) {
                         // Rows 0, 2 and 5 hold 1, 3 and 6 in x, so 2, 4 and 5 remain and close up
                         // into rows 0 to 2.
                         Select_Rows(s, {0, 2, 5});
                     },
                     3,
                     3,
                     {{{1, 0}, "2"}, {{1, 1}, "4"}, {{1, 2}, "5"}}},
        Command_Case{"DeleteColumn", EDIT_DELETE_COLUMN, nullptr, 6, 2, {{{2, 0}, "100"}}},
        Command_Case{"DeleteSelectedColumns",
                     EDIT_DELETE_SELECTED_COLUMNS,
                     [](Sheet* s) {
                         // x and b go and a moves from position 2 to 1, which is why 10 is
                         // expected there.
                         Select_Columns(s, {1, 3});
                     },
                     6,
                     1,
                     {{{1, 0}, "10"}}},
        Command_Case{"DeleteBlankRows",
                     EDIT_DELETE_BLANK_ROWS,
                     [](Sheet* s)
                     {
                         // Empties row 4 in all three columns. When it is deleted, the last row,
                         // with 6 in x, moves up into its place.
                         for (int32_t p = 1; p <= 3; ++p)
                             Enter_Cell_Text(Get_Column_Pointer(s, p), 4, "", 0);
                     },
                     5,
                     3,
                     {{{1, 4}, "6"}}},
        Command_Case{"DeleteBlankColumns",
                     EDIT_DELETE_BLANK_COLUMNS,
                     [](Sheet* s)
                     {
                         // Empties column a in all six rows, so b moves from position 3 to 2 and
                         // its 100 is found there.
                         for (int32_t r = 0; r < 6; ++r)
                             Enter_Cell_Text(Get_Column_Pointer(s, 2), r, "", 0);
                     },
                     6,
                     2,
                     {{{2, 0}, "100"}}},
        Command_Case{"DeleteRestrictedRows",
                     EDIT_DELETE_RESTRICTED_ROWS,
                     [](Sheet* s)
                     {
                         // The restricted rows hold 2 and 4 in x. Without them x reads 1, 3, 5, 6,
                         // so rows 1 and 2 give 3 and 5.
                         Get_Row_Record(s, 1)->restricted = 1;
                         Get_Row_Record(s, 3)->restricted = 1;
                     },
                     4,
                     3,
                     {{{1, 1}, "3"}, {{1, 2}, "5"}}},
        Command_Case{"DeleteUnrestrictedRows",
                     EDIT_DELETE_UNRESTRICTED_ROWS,
                     [](Sheet* s)
                     {
                         // The same two rows are marked as in the case before, but now they are
                         // the ones that stay: x reads 2, 4.
                         Get_Row_Record(s, 1)->restricted = 1;
                         Get_Row_Record(s, 3)->restricted = 1;
                     },
                     2,
                     3,
                     {{{1, 0}, "2"}, {{1, 1}, "4"}}},
        Command_Case{"PasteBlock",
                     EDIT_PASTE,
                     [](Sheet* s)
                     {
                         // Two lines of two cells from row 2, column 1 cover rows 2 and 3 of x and
                         // a. Column b beside the block and row 4 below it must keep their values.
                         s->focus_row = 2;
                         s->focus_column = 1;
                         toolkit::SetClipboardContents("7\t70\n8\t80\n");
                     },
                     // The text's last line end only ends its last line: the row after keeps its cells.
                     6,
                     3,
                     {{{1, 2}, "7"}, {{2, 3}, "80"}, {{3, 2}, "300"}, {{1, 4}, "5"}, {{2, 4}, "50"}}},
        Command_Case{"Cut",
                     EDIT_CUT,
                     [](Sheet* s) { Select_Range(s, 0, 1, 2, 3); },
                     6,
                     3,
                     {{{2, 0}, "*"}, {{3, 1}, "*"}, {{1, 0}, "1"}}}),
    [](const ::testing::TestParamInfo<Command_Case>& param_info)
    { return std::string(param_info.param.name); });

TEST_F(Edit_Commands, CopyAndCutPutTheSelectedCellsOnTheClipboardAsTabbedLines)
{
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    // Known text is put there first, so a copy that does nothing cannot pass on what an earlier
    // test left on the clipboard.
    toolkit::SetClipboardContents("before");
    Select_Range(sheet, 1, 2, 1, 2);
    Sheet_Menu_Command(sheet->window, EDIT_COPY);
    std::string text;
    ASSERT_TRUE(toolkit::ClipboardText(&text));
    // Cells are parted by tabs, and the last line has its line end too, so a copied block of two
    // rows has two line ends.
    EXPECT_EQ(text, "2\t20\n3\t30\n");
    EXPECT_EQ(Cell(sheet, 1, 1), "2") << "a copy changes nothing";

    sheet->selection_mode = SELECT_NONE;
    Select_Columns(sheet, {3});
    Sheet_Menu_Command(sheet->window, EDIT_CUT);
    ASSERT_TRUE(toolkit::ClipboardText(&text));
    EXPECT_EQ(text, "100\n200\n300\n400\n500\n600\n");
    // Cutting with EDIT_CUT empties the selected column but leaves it on the page, unlike
    // EDIT_CUT_COLUMN, which takes the column out.
    EXPECT_EQ(Cell(sheet, 3, 5), "*");
}

// Copy then Paste, inside the page and from another program's text, changes exactly the cells of
// the block: every other cell of the page is as it was, whether the text ends with a line end or
// not, by keys and by menu codes.
TEST_F(Edit_Commands, CopyThenPasteChangesExactlyTheCellsOfTheBlock)
{
    struct Paste_Case
    {
        const char* name;
        const char* other_program; // the clipboard's text; null: the page's cells copied
        bool keys;                 // copied and pasted by keys, else by menu codes
        std::vector<std::pair<std::pair<int32_t, int32_t>, std::string>> block; // (position, row): text
    };
    // All cases paste at row 3, column 2. The copied block is rows 0 and 1 of x and a, so 1 and 10
    // land in row 3 and 2 and 20 in row 4, one column to the right of where they came from.
    const std::vector<Paste_Case> cases = {
        {"CopiedByKeys", nullptr, true, {{{2, 3}, "1"}, {{3, 3}, "10"}, {{2, 4}, "2"}, {{3, 4}, "20"}}},
        {"CopiedByMenu", nullptr, false, {{{2, 3}, "1"}, {{3, 3}, "10"}, {{2, 4}, "2"}, {{3, 4}, "20"}}},
        {"OtherProgramWithLineEnds",
         "7\t70\r\n8\t80\r\n",
         true,
         {{{2, 3}, "7"}, {{3, 3}, "70"}, {{2, 4}, "8"}, {{3, 4}, "80"}}},
        {"OtherProgramWithoutLastLineEnd",
         "7\t70\n8\t80",
         false,
         {{{2, 3}, "7"}, {{3, 3}, "70"}, {{2, 4}, "8"}, {{3, 4}, "80"}}},
        {"OneCellWithLineEnd", "9\n", true, {{{2, 3}, "9"}}},
    };
    for (const Paste_Case& c : cases)
    {
        // A new page for each case, so cells pasted by one case cannot hide a fault in the next.
        Sheet* sheet = Page();
        ASSERT_NE(sheet, nullptr);
        if (c.other_program)
            toolkit::SetClipboardContents(c.other_program);
        else
        {
            Select_Range(sheet, 0, 1, 1, 2);
            if (c.keys)
                Key(sheet, Qt::Key_C, Qt::ControlModifier);
            else
                Sheet_Menu_Command(sheet->window, EDIT_COPY);
        }
        // The copied range is dropped, so the focus cell alone says where the block goes.
        sheet->selection_mode = SELECT_NONE;
        sheet->focus_row = 3;
        sheet->focus_column = 2;
        Show_Focus_Cell(sheet);
        Run_Events();
        // The page before the paste, with only the block's cells replaced, is what must come out.
        // The names fill the first places, so with 3 columns position 2 in row 3 is at 3 * (3 + 1)
        // + 2 - 1 = 13.
        std::vector<std::string> expected = Cells(sheet);
        for (const auto& [place, text] : c.block)
            expected[static_cast<std::size_t>(sheet->column_count * (place.second + 1) + place.first - 1)] =
                text;
        if (c.keys)
            Key(sheet, Qt::Key_V, Qt::ControlModifier);
        else
            Sheet_Menu_Command(sheet->window, EDIT_PASTE);
        Run_Events();
        EXPECT_EQ(Cells(sheet), expected) << c.name;
        EXPECT_EQ(sheet->row_count, 6) << c.name;
        for (const auto& message : shell.messages)
            ADD_FAILURE() << c.name << ": " << message.first;
        // Emptied so that a message is reported for the case that caused it and not again for
        // those after it.
        shell.messages.clear();
    }
}

// Control+Z after Control+V or after Paste Column takes the paste back, as the menu's Edit Undo
// does, and Control+Y gives it again.
TEST_F(Edit_Commands, ControlZUndoesAPasteAndControlYRedoesIt)
{
    // Switched on before the first change, so that it holds for the steps undone below.
    Get_Spreadsheet_Options()->enable_redo = 1;
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    const std::vector<std::string> original = Cells(sheet);
    sheet->focus_row = 2;
    sheet->focus_column = 1;
    Show_Focus_Cell(sheet);
    Run_Events();
    toolkit::SetClipboardContents("7\t70\n8\t80\n");
    Key(sheet, Qt::Key_V, Qt::ControlModifier);
    const std::vector<std::string> pasted = Cells(sheet);
    // If the paste had changed nothing, the comparisons after undo and redo would succeed without
    // showing anything, so the test stops here in that case.
    ASSERT_NE(pasted, original);
    EXPECT_EQ(Cell(sheet, 2, 3), "80");
    Key(sheet, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cells(sheet), original) << "Control+Z after Control+V";
    Key(sheet, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Cells(sheet), pasted) << "Control+Y";
    // A second undo after the redo shows that the step can be taken back again, and leaves the
    // original page for the column part below.
    Key(sheet, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cells(sheet), original);

    sheet->focus_column = 3;
    Sheet_Menu_Command(sheet->window, EDIT_CUT_COLUMN);
    Run_Events();
    // The state between the two commands is kept because cut and paste are separate steps: one
    // undo must lead back to here, with b missing, and not to the original page.
    const std::vector<std::string> cut = Cells(sheet);
    sheet->focus_column = 1;
    Sheet_Menu_Command(sheet->window, EDIT_PASTE_COLUMN);
    Run_Events();
    ASSERT_EQ(sheet->column_count, 3);
    // The cut column b was pasted in front of x, so the page now reads b, x, a.
    EXPECT_STREQ(Get_Column_Pointer(sheet, 1)->name, "b");
    const std::vector<std::string> column_pasted = Cells(sheet);
    Key(sheet, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cells(sheet), cut) << "Control+Z after Paste Column";
    Key(sheet, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Cells(sheet), column_pasted);
    EXPECT_TRUE(shell.beeps.empty());
}

// The usual keys reach the commands; the cell editor keeps them while it is open.
TEST_F(Edit_Commands, TheUsualKeysGiveTheCommands)
{
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    sheet->focus_row = 0;
    sheet->focus_column = 1;
    Show_Focus_Cell(sheet);
    Run_Events();

    Select_Range(sheet, 0, 1, 1, 1);
    Key(sheet, Qt::Key_C, Qt::ControlModifier);
    std::string text;
    ASSERT_TRUE(toolkit::ClipboardText(&text));
    // A range one column wide gives no tabs, just one line for each row.
    EXPECT_EQ(text, "1\n2\n");

    sheet->selection_mode = SELECT_NONE;
    sheet->focus_row = 4;
    sheet->focus_column = 2;
    Show_Focus_Cell(sheet);
    Key(sheet, Qt::Key_V, Qt::ControlModifier);
    // The two lines pasted from row 4 end in row 5, the page's last, so the block just fits.
    EXPECT_EQ(Cell(sheet, 2, 4), "1");
    EXPECT_EQ(Cell(sheet, 2, 5), "2");

    Select_Range(sheet, 4, 5, 2, 2);
    Key(sheet, Qt::Key_Delete);
    EXPECT_EQ(Cell(sheet, 2, 4), "*");
    EXPECT_EQ(Cell(sheet, 2, 5), "*");

    // A range of a single cell, and the cut replaces the clipboard's text, which matters for the
    // editor check below.
    Select_Range(sheet, 0, 0, 3, 3);
    Key(sheet, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Cell(sheet, 3, 0), "*");
    ASSERT_TRUE(toolkit::ClipboardText(&text));
    EXPECT_EQ(text, "100\n");

    // A key of the open editor stays the editor's.
    sheet->selection_mode = SELECT_NONE;
    Focus_Cell_And_Edit(sheet, 1, 1);
    // The clipboard holds 100 from the cut above, so a paste that got past the open editor would
    // turn this cell's 2 into 100.
    Key(sheet, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(sheet, 1, 1), "2") << "no paste into the cells while editing";
    // Ends the edit without storing it, so that no editor is open when the test finishes.
    Sheet_Grid_List(sheet)->CancelEdit();
}

// Undo and Redo take back and give again the newest step, here the width a command gave a
// column; with nothing left the error beep sounds.
TEST_F(Edit_Commands, UndoAndRedoByMenuAndKeys)
{
    Get_Spreadsheet_Options()->enable_redo = 1;
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    Column* column = Get_Column_Pointer(sheet, 2);
    // Written directly into the column, so it is the starting width and not a step that undo could
    // take back.
    column->width = 20;
    sheet->focus_column = 2;
    Sheet_Menu_Command(sheet->window, ITEM_DEFAULT_WIDTH);
    const int32_t sized = column->width;
    // The default width is not fixed by the test, but it must differ from 20, or undo and redo
    // could not be told apart.
    ASSERT_NE(sized, 20);
    Key(sheet, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(column->width, 20);
    Key(sheet, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(column->width, sized);
    Sheet_Menu_Command(sheet->window, EDIT_UNDO);
    EXPECT_EQ(column->width, 20);
    // Control+Shift+Z is a second key for redo. Here it gives again the step that the menu's undo
    // has just taken back.
    Key(sheet, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(column->width, sized);
    EXPECT_TRUE(shell.beeps.empty());
    // The only step has been given again already, so there is nothing left to redo: beep 5 sounds
    // once and the width stays.
    Sheet_Menu_Command(sheet->window, EDIT_REDO);
    EXPECT_EQ(shell.beeps, (std::vector<int>{5}));
    EXPECT_EQ(column->width, sized);
}

// The column names the grid shows, after the row-label column.
std::vector<std::string> Grid_Headings(Sheet* sheet)
{
    std::vector<std::string> headings;
    const toolkit::GridList* list = Sheet_Grid_List(sheet);
    // Starts at 1 to leave out the row labels. A sheet without a grid gives an empty list, which
    // fails the comparison with the expected names instead of crashing.
    for (int index = 1; list && index < list->ColumnCount(); ++index)
        headings.push_back(list->ColumnAt(index)->heading);
    return headings;
}

// The names in the model's order. Tests compare them and Grid_Headings with the same list, so a
// grid that was not brought up to date after a column came or went is noticed.
std::vector<std::string> Names(Sheet* sheet)
{
    std::vector<std::string> names;
    for (int32_t position = 1; position <= sheet->column_count; ++position)
        names.emplace_back(Get_Column_Pointer(sheet, position)->name);
    return names;
}

// Cut Column takes the focus column out into the column buffer; Paste Column puts a copy in front
// of the focus column, here or on another page of the same length. Each is one undo step, and
// undo and redo of both give the pages back as they were.
TEST_F(Edit_Commands, CutColumnAndPasteColumnWithTheirUndo)
{
    Get_Spreadsheet_Options()->enable_redo = 1;
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    using Names_List = std::vector<std::string>;
    sheet->focus_column = 2;
    Sheet_Menu_Command(sheet->window, EDIT_CUT_COLUMN);
    Run_Events();
    EXPECT_EQ(Names(sheet), (Names_List{"x", "b"}));
    EXPECT_EQ(Grid_Headings(sheet), (Names_List{"x", "b"}));
    EXPECT_EQ(Column_Buffer_Has_Columns(), 1);

    sheet->focus_column = 1;
    Sheet_Menu_Command(sheet->window, EDIT_PASTE_COLUMN);
    Run_Events();
    EXPECT_EQ(Names(sheet), (Names_List{"a", "x", "b"}));
    EXPECT_EQ(Grid_Headings(sheet), (Names_List{"a", "x", "b"}));
    // The focus stays at position 1, which is now the pasted column and no longer x.
    EXPECT_EQ(sheet->focus_column, 1);
    EXPECT_EQ(Cell(sheet, 1, 0), "10");
    EXPECT_EQ(Cell(sheet, 1, 5), "60");

    // Two undos followed by two redos run through the states in order: paste taken back, cut taken
    // back, cut given again, paste given again. The last state must equal the one before the
    // replay.
    const std::vector<std::pair<int32_t, Names_List>> replay = {{EDIT_UNDO, {"x", "b"}},
                                                                {EDIT_UNDO, {"x", "a", "b"}},
                                                                {EDIT_REDO, {"x", "b"}},
                                                                {EDIT_REDO, {"a", "x", "b"}}};
    for (const auto& [code, names] : replay)
    {
        Sheet_Menu_Command(sheet->window, code);
        Run_Events();
        EXPECT_EQ(Names(sheet), names) << "after " << code;
        EXPECT_EQ(Grid_Headings(sheet), names) << "after " << code;
    }
    // Row 2 of a is 30, so the column came back with its values and not only with its name.
    EXPECT_EQ(Cell(sheet, 1, 2), "30");

    // The buffer keeps the column: a second paste gets a name of its own.
    sheet->focus_column = 3;
    Sheet_Menu_Command(sheet->window, EDIT_PASTE_COLUMN);
    // The page was a, x, b with the focus on b, so the copy takes position 3 and b moves to 4.
    ASSERT_EQ(sheet->column_count, 4);
    EXPECT_STRNE(Get_Column_Pointer(sheet, 3)->name, "a");
    EXPECT_EQ(Cell(sheet, 3, 1), "20");

    Sheet* other = New_Numbered_Page(6);
    ASSERT_NE(other, nullptr);
    Activate_Interface(other);
    Run_Events();
    other->focus_column = 1;
    Sheet_Menu_Command(other->window, EDIT_PASTE_COLUMN);
    Run_Events();
    // This page has only x, so the buffered column can keep the name a.
    EXPECT_EQ(Names(other), (Names_List{"a", "x"}));
    EXPECT_EQ(Cell(other, 1, 3), "40");
    // Given to the other page's window, so it is that page's paste that is taken back.
    Sheet_Menu_Command(other->window, EDIT_UNDO);
    EXPECT_EQ(Names(other), (Names_List{"x"}));

    // Another number of rows is refused with its reason; an empty buffer gives the error beep.
    Sheet* shorter = New_Numbered_Page(4);
    ASSERT_NE(shorter, nullptr);
    Activate_Interface(shorter);
    Run_Events();
    Sheet_Menu_Command(shorter->window, EDIT_PASTE_COLUMN);
    EXPECT_EQ(Names(shorter), (Names_List{"x"}));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].first, "Cannot Paste Columns - number of rows do not match.");
    EXPECT_TRUE(shell.beeps.empty());
    Clear_Column_Buffer();
    // The same command on the same page now meets an empty buffer, and the beep is the only one in
    // the whole test.
    Sheet_Menu_Command(shorter->window, EDIT_PASTE_COLUMN);
    EXPECT_EQ(shell.beeps, (std::vector<int>{5}));
}

// Selected columns are cut together and pasted back in their order.
TEST_F(Edit_Commands, CutColumnTakesTheSelectedColumns)
{
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    Select_Columns(sheet, {1, 3});
    Sheet_Menu_Command(sheet->window, EDIT_CUT_COLUMN);
    Run_Events();
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"a"}));
    // The page has one column left, so position 2 is one past the end: the pasted columns go
    // behind a, x before b.
    sheet->focus_column = 2;
    Sheet_Menu_Command(sheet->window, EDIT_PASTE_COLUMN);
    Run_Events();
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"a", "x", "b"}));
    EXPECT_EQ(Grid_Headings(sheet), (std::vector<std::string>{"a", "x", "b"}));
    // Two columns were pasted, but one undo must remove both, and the next must bring both back to
    // their old places around a.
    Sheet_Menu_Command(sheet->window, EDIT_UNDO);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"a"})) << "the paste is one step";
    Sheet_Menu_Command(sheet->window, EDIT_UNDO);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"x", "a", "b"})) << "so is the cut";
    EXPECT_TRUE(shell.beeps.empty());
}

// Cutting a page's last column deletes the page; the column outlives it in the buffer and pastes
// into another page.
TEST_F(Edit_Commands, ThePagesLastColumnCutOutlivesThePage)
{
    Sheet* other = Page();
    ASSERT_NE(other, nullptr);
    // Makes the new page join this book, which is asserted below. The book then still has a page
    // when the single one is deleted.
    Set_Target_Book(other->book);
    Sheet* single = New_Numbered_Page(6);
    ASSERT_NE(single, nullptr);
    Activate_Interface(single);
    Run_Events();
    ASSERT_EQ(single->book, other->book);
    // Marks the column: 33 in row 2 tells it from the other page's own x, which holds 3 there.
    Enter_Cell_Text(Get_Column_Pointer(single, 1), 2, "33", 0);
    single->focus_column = 1;
    Sheet_Menu_Command(single->window, EDIT_CUT_COLUMN);
    Run_Events();
    // After the cut the pointer may refer to a deleted page, so it is only handed to the lookup
    // and not read through.
    EXPECT_FALSE(Is_Listed_Sheet(single)) << "a page without columns is deleted";
    ASSERT_EQ(Column_Buffer_Has_Columns(), 1);
    double missing = 0;
    Column* held = Buffered_Column(0, &missing);
    ASSERT_NE(held, nullptr);
    // The buffered column must not keep a pointer to the page it came from, because that page no
    // longer exists.
    EXPECT_EQ(held->sheet, nullptr) << "detached when its page closed";

    ASSERT_TRUE(Is_Listed_Sheet(other));
    Activate_Sheet_Page(other);
    Run_Events();
    // The page has three columns, so position 4 is one past the last and the column is added at
    // the end.
    other->focus_column = 4;
    Sheet_Menu_Command(other->window, EDIT_PASTE_COLUMN);
    Run_Events();
    ASSERT_EQ(other->column_count, 4);
    Column* pasted = Get_Column_Pointer(other, 4);
    EXPECT_STRNE(pasted->name, "x") << "the page has an x already";
    EXPECT_EQ(Cell(other, 4, 2), "33");
    EXPECT_EQ(Cell(other, 4, 5), "6");
    EXPECT_EQ(Grid_Headings(other).size(), 4u);
}

// The cut's undo entry leaves a small undo ring while the column is in the buffer: the ring gives
// the column back to the buffer, the cut can no longer be undone, and the column still pastes.
TEST_F(Edit_Commands, ACutColumnOutlivesItsUndoEntry)
{
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    // Emptied before the size is changed, so no recorded step lies in slots beyond the new end.
    Clear_Undo(sheet, 0);
    // Room for the cut column (a ring of n slots holds n - 1 entries' worth) and little more.
    sheet->undo_size =
        static_cast<int32_t>(Column_Undo_Bytes(Get_Column_Pointer(sheet, 2)) / sizeof(Undo_Entry)) + 2;
    // The ring may be made smaller than its storage but not larger. The division rounds down, and
    // the 2 added covers a part entry and the slot that stays free: 410 bytes in entries of 40
    // give 10 + 2 = 12 slots, which hold 11.
    ASSERT_LE(sheet->undo_size, sheet->undo_capacity);
    sheet->focus_column = 2;
    sheet->focus_row = 0;
    Sheet_Menu_Command(sheet->window, EDIT_CUT_COLUMN);
    ASSERT_EQ(Names(sheet), (std::vector<std::string>{"x", "b"}));
    // One clear more than the ring has slots, so the cut, being the oldest step, is pushed out.
    // The remainder by 5 keeps the focus within the page's six rows.
    for (int32_t clear = 0; clear <= sheet->undo_size; ++clear)
    {
        sheet->focus_row = clear % 5;
        sheet->focus_column = 1;
        Sheet_Menu_Command(sheet->window, EDIT_CLEAR_SELECTED_CELLS);
    }
    // More undos than the ring can hold steps, so it is surely used up. The last ones find
    // nothing, which is why beeps are expected here.
    for (int32_t i = 0; i <= sheet->undo_size; ++i)
        Sheet_Menu_Command(sheet->window, EDIT_UNDO);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"x", "b"})) << "the cut fell off the ring";
    EXPECT_FALSE(shell.beeps.empty());
    // The clears left the focus at column 1, so the column is pasted in front of x.
    Sheet_Menu_Command(sheet->window, EDIT_PASTE_COLUMN);
    Run_Events();
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"a", "x", "b"}));
    // The last value of a is still there, so dropping the undo entry did not free the column the
    // buffer was holding.
    EXPECT_EQ(Cell(sheet, 1, 5), "60");
}

} // namespace

// Every change made in a Book window is undone by each road the user has (Control+Z, the menu's
// Edit Undo, and again Control+Z after a redo) to the page exactly as it was - values, types,
// decimals, row marks, saved restrictions, rows, widths, alignment, the grid and the window - and
// redone by each road (Control+Y, Control+Shift+Z, the menu's Edit Redo) exactly to what the
// change left.

#include "sheet/commands/edit_commands.h"
#include "sheet/commands/sheet_menu_command.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_buffer.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"
#include "sheet/window/book_window.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_image.h"
#include "tests/sheet/window/window_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/clipboard.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <cstring>
#include <functional>
#include <sstream>

namespace
{

// Ninety-nine rows number with two digits, so one inserted row gives 100 and needs a third.
// InsertRowWidensTheRowNumbers depends on this, and PasteThatAddsRows counts its starting row back
// from it.
constexpr int32_t PAGE_ROWS = 99; // one row short of a wider row-number column

using case_names::operator<<;

// One change to be put through the whole round of undo and redo. prepare may be null, but change
// must be callable and must alter the image. The name becomes the suffix of the test's name, so it
// has to be unique and made of letters and digits.
struct Undo_Window_Case
{
    const char* name;
    std::function<void(Sheet*)> prepare; // before the page is taken as it was
    std::function<void(Sheet*)> change;  // the change, through the window's commands
};

// Page builds the sheet, Key gives it keystrokes and Image flattens its state to text, so that
// comparing two states is comparing two strings. GoogleTest makes a new fixture object for each
// case, so each case builds its own page.
class Window_Undo : public Window_Test, public ::testing::WithParamInterface<Undo_Window_Case>
{
protected:
    // x counting rows; v of fractions and large numbers shown with one decimal; t of texts;
    // b of hundreds, right-aligned; row 4 restricted, row 1 selected, a saved restriction of
    // rows 2 and 3; undo and redo on.
    Sheet* Page()
    {
        Get_Spreadsheet_Options()->enable_redo = 1;
        Sheet* sheet = New_Numbered_Page(PAGE_ROWS);
        if (!sheet)
            return nullptr;
        Column* v = Create_Column_With_Values(sheet, COLUMN_VARIATE, "v", PAGE_ROWS);
        const double fractions[] = {1.25, 1234567.891, 0.5, 2.75, 1e-7, 3.0};
        int32_t row = 0;
        // The six fractions repeat, and the whole number row / 6 keeps the repeats apart: row 0
        // holds 1.25, row 6 holds 2.25 and row 7 holds 1234568.891. With one decimal shown, 1e-7
        // in row 4 can't be told from zero, so values rebuilt from their shown text would not
        // match.
        for (Cell_Node* node = v ? v->value_first : nullptr; node; node = node->next, ++row)
            node->value.number = fractions[row % 6] + (row / 6);
        v->decimals = 1;
        Column* t = Create_Column_With_Values(sheet, COLUMN_TEXT, "t", PAGE_ROWS);
        row = 0;
        for (Cell_Node* node = t ? t->value_first : nullptr; node; node = node->next, ++row)
        {
            const std::string text = "plot " + std::to_string(row);
            char* storage = Allocate_Cell_Text(t, node->value.text, static_cast<int32_t>(text.size()));
            // The length asked for leaves out the terminating zero while the copy includes it:
            // "plot 0" is asked for as 6 and copied as 7 bytes. The returned pointer is then put
            // in the node, since the storage need not be where the old text was.
            std::memcpy(storage, text.c_str(), text.size() + 1);
            node->value.text = storage;
        }
        Column* b = Create_Column_With_Values(sheet, COLUMN_VARIATE, "b", PAGE_ROWS);
        row = 0;
        for (Cell_Node* node = b ? b->value_first : nullptr; node; node = node->next, ++row)
            node->value.number = 100.0 * (row + 1);
        // One byte for each row, counted from zero, with 1 for the rows that belong to the
        // restriction.
        std::vector<unsigned char> saved(PAGE_ROWS, 0);
        saved[2] = saved[3] = 1;
        EXPECT_EQ(Add_Saved_Restriction(sheet, "kept", PAGE_ROWS, saved.data()), 1);
        // The row's mark and the sheet's count have to agree: one row is marked, so the count is
        // 1. A new mark here needs the count raised with it.
        Get_Row_Record(sheet, 4)->restricted = 1;
        sheet->restricted_count = 1;
        sheet->restriction_active = 1;
        sheet->show_restricted = 1;
        Activate_Interface(sheet);
        Set_Focus_Record(sheet->window, FOCUS_SPREADSHEET);
        Run_Events();
        // This comes last so that nothing done while building the page stays on the undo record,
        // and the first undo of a test meets the change under test.
        Clear_Undo(sheet, 0);
        return sheet;
    }

    // The press and release are sent straight to the grid's view, so the result doesn't depend on
    // which widget has the keyboard focus. Events posted by the command are run before returning,
    // so the caller sees the finished state.
    void Key(Sheet* sheet, int key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* view = Sheet_Grid_List(sheet)->View();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(view, &release);
        Run_Events();
    }

    // The page as the model holds it (its saved restrictions too) and as the window shows it.
    std::string Image(Sheet* sheet)
    {
        std::ostringstream out;
        out << Sheet_Image(sheet, true);
        const Column* labels = sheet->first_column;
        // A width of -1 stands for a first column that is not the row labels, so losing that
        // column shows as a difference too.
        out << "row labels width " << (labels && labels->column_type == COLUMN_ROW_LABEL ? labels->width : -1)
            << "\n";
        if (const toolkit::GridList* list = Sheet_Grid_List(sheet))
        {
            // The rows the list holds are a window onto the sheet's rows; the columns are all there.
            out << "grid columns:";
            for (int index = 0; index < list->ColumnCount(); ++index)
                if (const toolkit::GridColumnDef* column = list->ColumnAt(index))
                    out << " '" << column->heading << "' " << column->width
                        << ((column->attributes & toolkit::kGridRightJustified) ? " right" : " left");
            out << "\n";
        }
        if (toolkit::DocumentWindow* window = Book_Document_Window(sheet->book))
        {
            const QMdiSubWindow* shown = window->SubWindow();
            out << "window " << (shown->isMaximized() ? "maximised" : "normal");
            // Position and size are written for a normal window only; for a maximised one the
            // state alone is compared.
            if (!shown->isMaximized())
                out << " " << shown->geometry().x() << "," << shown->geometry().y() << " "
                    << shown->geometry().width() << "x" << shown->geometry().height();
            out << "\n";
        }
        return out.str();
    }
};

// The lines of the images that differ, empty when they are the same.
std::string Difference(const std::string& expected, const std::string& actual)
{
    std::istringstream want(expected);
    std::istringstream have(actual);
    std::string difference;
    std::string a;
    std::string b;
    for (int line = 1; std::getline(want, a) ? true : static_cast<bool>(std::getline(have, b)); ++line)
    {
        // An actual image that ends early is compared as "(none)", so each missing line is
        // reported.
        if (!std::getline(have, b))
            b = "(none)";
        // Whole lines are compared but only their first 300 characters are reported, so two lines
        // that differ further along are printed alike.
        if (a != b)
            difference += "line " + std::to_string(line) + ": want " + a.substr(0, 300) + "\n         have " +
                          b.substr(0, 300) + "\n";
        a = "(none)";
    }
    return difference;
}

TEST_P(Window_Undo, EveryRoadUndoesAndRedoesTheChangeExactly)
{
    const Undo_Window_Case& c = GetParam();
    Sheet* sheet = Page();
    ASSERT_NE(sheet, nullptr);
    // A starting focus for cases that set none of their own; prepare runs afterwards and may move
    // it.
    sheet->focus_row = 1;
    sheet->focus_column = 1;
    if (c.prepare)
        c.prepare(sheet);
    Run_Events();
    // Taken after prepare and after its events have run, so what prepare did belongs to the state
    // that undo must return to.
    const std::string before = Image(sheet);
    c.change(sheet);
    Run_Events();
    ASSERT_TRUE(Is_Live_Sheet(sheet));
    const std::string after = Image(sheet);
    // Without this a change that did nothing would leave both images equal, and the steps below
    // would prove nothing.
    ASSERT_NE(after, before) << "the change changed nothing";

    struct Step
    {
        const char* road;
        std::function<void()> give;
        const std::string* expected;
    };
    // The order matters, because each step starts from the state the one before it left. Undo and
    // redo alternate, so the expected image swaps between before and after, and the third undo
    // acts on a change that has already been redone twice.
    const std::vector<Step> steps = {
        {"Control+Z", [&] { Key(sheet, Qt::Key_Z, Qt::ControlModifier); }, &before},
        {"Control+Y", [&] { Key(sheet, Qt::Key_Y, Qt::ControlModifier); }, &after},
        {"Edit Undo", [&] { Sheet_Menu_Command(sheet->window, EDIT_UNDO); }, &before},
        {"Edit Redo", [&] { Sheet_Menu_Command(sheet->window, EDIT_REDO); }, &after},
        {"Control+Z again", [&] { Key(sheet, Qt::Key_Z, Qt::ControlModifier); }, &before},
        {"Control+Shift+Z", [&] { Key(sheet, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }, &after},
    };
    for (const Step& step : steps)
    {
        step.give();
        Run_Events();
        // A closed sheet ends the test, as Image would read through a dead pointer. A wrong image
        // is only recorded, so the remaining roads are still tried.
        ASSERT_TRUE(Is_Live_Sheet(sheet));
        EXPECT_EQ(Difference(*step.expected, Image(sheet)), "") << c.name << " after " << step.road;
    }
    // A command that beeps or puts up a message fails the case even when every image matched.
    EXPECT_TRUE(shell.beeps.empty()) << c.name;
    for (const auto& message : shell.messages)
        ADD_FAILURE() << c.name << ": " << message.first;
}

void Select_Range(Sheet* sheet, int32_t first_row, int32_t last_row, int32_t first, int32_t last)
{
    // The first two entries of each range both take the starting cell and the third takes the far
    // end.
    sheet->selection_mode = SELECT_CELL_RANGE;
    sheet->range_rows[0] = sheet->range_rows[1] = first_row;
    sheet->range_rows[2] = last_row;
    sheet->range_columns[0] = sheet->range_columns[1] = first;
    sheet->range_columns[2] = last;
}

// The menu code as the window gives it.
std::function<void(Sheet*)> Menu(int32_t code)
{
    // The code is captured by value because the function runs long after Menu has returned.
    return [code](Sheet* sheet) { Sheet_Menu_Command(sheet->window, code); };
}

std::function<void(Sheet*)> Convert(int32_t position, int32_t to)
{
    // The column is looked up when the case runs, since no sheet exists while the cases are being
    // listed. A failed assertion leaves only this function; the test goes on, and its check that
    // the image changed catches a conversion that did nothing.
    return [position, to](Sheet* sheet)
    {
        Column* column = Get_Column_Pointer(sheet, position);
        ASSERT_EQ(Change_Column_Type(column, column->column_type, to, 0, 0, 1, -1.0), 1);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Window_Undo,
    ::testing::Values(Undo_Window_Case{"PasteOfCopiedBlock",
                                       [](Sheet* s)
                                       {
                                           // Rows 0 and 1 of v, t and b are copied, then pasted
                                           // from row 10 of v, so each value lands in a column of
                                           // its own type.
                                           Select_Range(s, 0, 1, 2, 4);
                                           Sheet_Menu_Command(s->window, EDIT_COPY);
                                           s->selection_mode = SELECT_NONE;
                                           s->focus_row = 10;
                                           s->focus_column = 2;
                                       },
                                       Menu(EDIT_PASTE)},
                      Undo_Window_Case{"PasteFromAnotherProgram",
                                       [](Sheet* s)
                                       {
                                           // Two lines of two values: 7 and 8 go to x, 70 and 80
                                           // to v, in rows 20 and 21, well inside the page.
                                           toolkit::SetClipboardContents("7\t70\r\n8\t80\r\n");
                                           s->focus_row = 20;
                                           s->focus_column = 1;
                                       },
                                       Menu(EDIT_PASTE)},
                      Undo_Window_Case{"PasteThatAddsRows",
                                       [](Sheet* s)
                                       {
                                           toolkit::SetClipboardContents("1\t2\n3\t4\n5\t6\n7\t8\n");
                                           // Four lines starting at row 97 reach row 100, while
                                           // the last row is 98, so the page must grow by two rows
                                           // and undo must take them away again.
                                           s->focus_row = PAGE_ROWS - 2;
                                           s->focus_column = 1;
                                       },
                                       Menu(EDIT_PASTE)},
                      Undo_Window_Case{"CutColumn", [](Sheet* s) { s->focus_column = 4; },
                                       Menu(EDIT_CUT_COLUMN)},
                      Undo_Window_Case{"PasteColumn",
                                       [](Sheet* s)
                                       {
                                           s->focus_column = 4;
                                           Sheet_Menu_Command(s->window, EDIT_CUT_COLUMN);
                                           // The cut only supplies the column to paste. Its undo
                                           // record is dropped so that the paste is the one change
                                           // recorded, and the image before it has no b.
                                           Clear_Undo(s, 0);
                                           s->focus_column = 1;
                                       },
                                       Menu(EDIT_PASTE_COLUMN)},
                      Undo_Window_Case{"DeleteRowOfASavedRestriction", [](Sheet* s) { s->focus_row = 2; },
                                       Menu(EDIT_DELETE_ROW)},
                      Undo_Window_Case{"DeleteRowsOfASavedRestriction",
                                       [](Sheet* s)
                                       {
                                           s->selection_mode = SELECT_ROWS;
                                           // The selection becomes rows 2, 3 and 4 alone: both
                                           // rows of the saved restriction and the one restricted
                                           // row. Undo therefore has to bring back the saved marks
                                           // and the restriction as well as the values.
                                           Get_Row_Record(s, 1)->selected = 0;
                                           for (int32_t row : {2, 3, 4})
                                               Get_Row_Record(s, row)->selected = 1;
                                       },
                                       Menu(EDIT_DELETE_SELECTED_ROWS)},
                      Undo_Window_Case{"InsertRowWidensTheRowNumbers", [](Sheet* s) { s->focus_row = 5; },
                                       Menu(ITEM_INSERT_ROW_BEFORE)},
                      Undo_Window_Case{"VariateToTextThatRounds", nullptr, Convert(2, COLUMN_TEXT)},
                      Undo_Window_Case{"TextToLongText", nullptr, Convert(3, COLUMN_LONG_TEXT)},
                      // "Auto Sheet Width" records the window with the widths; a maximised window is given
                      // back maximised, not as a window of the maximised size that is half maximised.
                      Undo_Window_Case{"AutoSheetWidthOfAMaximisedWindow",
                                       [](Sheet* s)
                                       {
                                           Get_Spreadsheet_Options()->auto_sheet_width = 1;
                                           Book_Document_Window(s->book)->SubWindow()->showMaximized();
                                       },
                                       Menu(ITEM_DEFAULT_WIDTH_ALL)}),
    [](const ::testing::TestParamInfo<Undo_Window_Case>& kind) { return std::string(kind.param.name); });

} // namespace

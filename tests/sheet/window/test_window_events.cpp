// The Book window's event handler on real windows: the guards of a closing Book, double presses
// on page tabs, a menu command that closes its sheet, the frame (corner buttons, tooltips, the
// update when the focus leaves, the focus given back at a close) and the close request with its
// questions and its engine update.

#include "platform/server_temp_names.h"
#include "platform/special_folders.h"
#include "sheet/commands/sheet_menu_command.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/grid_cell_events.h"
#include "sheet/window/sheet_events.h"
#include "sheet/window/window_sheet_grid.h"
#include "tests/sheet/window/window_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>

namespace
{

// Kept at file level because the command entry is a plain function pointer, which has no object to
// record into; SetUp empties it so that a test sees just its own commands.
std::vector<std::pair<Toolkit_Window, int32_t>> g_commands;

void Record_Command(Toolkit_Window window, int32_t code)
{
    g_commands.emplace_back(window, code);
}

// Names the files in the private temporary folder that begin with the prefix. Tests compare the
// set before and after a step, so files that were already there do not disturb them.
std::set<std::string> Private_Temp_Files()
{
    std::set<std::string> names;
    const std::string prefix = platform::MakeTempPrefix('Q', "D");
    for (const auto& entry : std::filesystem::directory_iterator(platform::PrivateTempFolder()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.insert(entry.path().string());
    return names;
}

// A window list whose menu dispatcher runs what the test gives it.
class Menu_Window_List : public Recording_Window_List
{
public:
    // Left empty, it makes a menu command do nothing.
    std::function<void(long)> on_menu;
    void Dispatch_Menu_Command(toolkit::Window*, long tag, bool, bool) override
    {
        if (on_menu)
            on_menu(tag);
    }
};

// Sends event records straight to Q5S_Event, so a test decides the type and order of the events
// without moving the mouse or the real focus. The scripted answers of the shell are used up in the
// order in which the questions are asked.
class Window_Events : public Window_Test
{
protected:
    void SetUp() override
    {
        // The base goes first so that nothing it sets up can replace the dispatcher, the command
        // entry and the options given here.
        Window_Test::SetUp();
        Set_Sheet_Window_Shell(&menus);
        g_commands.clear();
        Set_Sheet_Command_Entry(&Record_Command);
        options = Get_Spreadsheet_Options();
        options->print_data_summary = 1;
        // Taken before the test does anything, as the state to which the temporary folder has to
        // return.
        temp_before = Private_Temp_Files();
    }

    void TearDown() override
    {
        // The entry is taken out before the base closes what is left, so commands sent during that
        // are not recorded.
        Set_Sheet_Command_Entry(nullptr);
        Window_Test::TearDown();
    }

    toolkit::DocumentWindow* Window_Of(const Book* book) { return Book_Document_Window(book); }

    // Returns the record after the handler has written to it, so the caller can read the handler's
    // answer in refused.
    Q5S_Event_Record Deliver(Book* book, int32_t type, int32_t window_type = 0)
    {
        Q5S_Event_Record record;
        record.type = type;
        record.window_type = window_type;
        Q5S_Event(Book_Grid_Interface(book), record);
        return record;
    }

    // A page with a changed numeric column of `rows` rows.
    Sheet* Changed_Page(int32_t rows)
    {
        Sheet* sheet = New_Numbered_Page(rows);
        Activate_Interface(sheet);
        // The mark stands in for an edit: with it, leaving or closing the page has a column to
        // send to the server.
        Set_Column_Changed(sheet->last_column, 1);
        return sheet;
    }

    // Tells the handler that the focus has arrived. A record of the same types with focus_gained
    // left at its default reports the focus as lost.
    void Give_Focus(Sheet* sheet)
    {
        Q5S_Event_Record record;
        record.type = Q5S_WINDOW_BEFORE;
        record.window_type = Q5S_WINDOW_FOCUS;
        record.focus_gained = 1;
        Q5S_Event(Book_Grid_Interface(sheet->book), record);
    }

    Menu_Window_List menus;
    Spreadsheet_Options* options = nullptr;
    std::set<std::string> temp_before;
};

TEST_F(Window_Events, AClosingBookRefusesItsEventsButItsInterfaceDestructionStillClosesIt)
{
    Sheet* sheet = New_Page();
    Book* book = sheet->book;
    toolkit::DocumentWindow* window = Window_Of(book);
    // Set by hand to hold the Book in the state it has in the middle of a close, with its window
    // and records still there.
    book->closing = 1;
    struct Case
    {
        int32_t type;
        int32_t window_type;
        int16_t refused;
    };
    // Presses, edits, a close request, the focus and a menu are refused. Cell requests, corner
    // drawing, the window's destruction and an event after a resize are let through, as the last
    // column of the table tells.
    for (const Case& c :
         {Case{Q5S_BUTTON_PRESSED, 0, 1}, Case{Q5S_CLOSE_REQUEST, 0, 1}, Case{Q5S_CELL_EDITED, 0, 1},
          Case{Q5S_CELL_REQUEST, 0, 0}, Case{Q5S_CORNER_DRAW, 0, 0},
          Case{Q5S_WINDOW_BEFORE, Q5S_WINDOW_FOCUS, 1}, Case{Q5S_WINDOW_BEFORE, Q5S_WINDOW_MENU, 1},
          Case{Q5S_WINDOW_BEFORE, Q5S_WINDOW_DESTROY, 0}, Case{Q5S_WINDOW_AFTER, Q5S_WINDOW_SIZE, 0}})
        EXPECT_EQ(Deliver(book, c.type, c.window_type).refused, c.refused) << c.type << "/" << c.window_type;
    // The refused close request asked nothing and closed nothing: it was stopped before the
    // questions.
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_TRUE(toolkit::IsValidWindow(window));
    EXPECT_EQ(Get_Open_Book(1), book);

    // A closing page answers the same way while its Book is not closing.
    book->closing = 0;
    sheet->closing = 1;
    EXPECT_EQ(Deliver(book, Q5S_COLUMN_HEADING).refused, 1);
    sheet->closing = 0;
    // The mark is set again so that the destruction below is delivered to a closing Book, the
    // state in which the guard could wrongly hold it back.
    book->closing = 1;

    Deliver(book, Q5S_INTERFACE_DESTROYED);
    EXPECT_EQ(Get_Open_Book(1), nullptr);
    EXPECT_EQ(Get_Open_Sheet(1), nullptr);
    Run_Events();
    EXPECT_FALSE(toolkit::IsValidWindow(window));
}

TEST_F(Window_Events, ASecondPressOnTheSameTabRenamesThePageButNotOnTwoTabsOrANavigationButton)
{
    Sheet* first = New_Page();
    Book* book = first->book;
    Set_Target_Book(book);
    Sheet* second = New_Page();
    ASSERT_EQ(book->page_count, 2);
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(book->next_button_id, 0);

    // Two presses on one control are not enough for a rename: the control has to be a page tab.
    grid->ClickControl(book->next_button_id);
    grid->ClickControl(book->next_button_id);
    EXPECT_TRUE(g_commands.empty()) << "a navigation button";

    grid->ClickControl(first->tab_id);
    grid->ClickControl(second->tab_id);
    EXPECT_TRUE(g_commands.empty()) << "two tabs";
    EXPECT_EQ(book->current_page, 1);

    // The press on the second tab just above counts as the first of the pair, so this single click
    // completes it. The press on the first tab before that did not, being on another tab.
    grid->ClickControl(second->tab_id);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].first, book->window);
    EXPECT_EQ(g_commands[0].second, 232);
}

TEST_F(Window_Events, AMenuCommandThatClosesItsSheetEndsTheHandlingAndOthersGiveTheBusyMarkBack)
{
    // A pending double-clicked cell of the sheet the command closes is forgotten with it.
    Sheet* sheet = New_Numbered_Page(5);
    ASSERT_NE(sheet, nullptr);
    Book* book = sheet->book;
    Q5S_Event_Record record;
    record.type = Q5S_CELL_DOUBLE_CLICK;
    record.row = 2;
    record.column = 1;
    Q5S_Event(Book_Grid_Interface(book), record);
    // The pending cell holds a pointer to the sheet's column, which would dangle if it were kept
    // after the sheet is freed.
    ASSERT_EQ(Pending_Double_Click_Cell().column, Get_Column_Pointer(sheet, 1));

    // The command closes the Book while the handler is still working on its event, so the handler
    // must not touch the sheet after the dispatcher returns.
    menus.on_menu = [&](long) { Close_Book_Window(book, 1); };
    // The record is used again, so it is emptied first; otherwise the row and column of the double
    // click would go along with the menu event.
    record = {};
    record.type = Q5S_WINDOW_BEFORE;
    record.window_type = Q5S_WINDOW_MENU;
    record.menu_tag = 2047;
    Q5S_Event(Book_Grid_Interface(book), record);
    // The refusal tells the grid to stop with this event, since the sheet it was meant for no
    // longer exists.
    EXPECT_EQ(record.refused, 1);
    EXPECT_EQ(Get_Open_Sheet(1), nullptr);
    EXPECT_EQ(Pending_Double_Click_Cell().column, nullptr) << "the double-clicked cell of the closed sheet";
    Run_Events();
    EXPECT_EQ(Get_Open_Book(1), nullptr);

    // A command that leaves its sheet: tags 2047 and 2049 keep the busy mark they set, others
    // clear it.
    Sheet* other = New_Page();
    std::vector<int16_t> busy_during;
    // Reads the mark while the command runs, which the value left afterwards cannot show.
    menus.on_menu = [&](long) { busy_during.push_back(other->busy); };
    for (const long tag : {2047L, 2049L, 1016L, 2500L})
    {
        other->busy = 0;
        record = {};
        record.type = Q5S_WINDOW_BEFORE;
        record.window_type = Q5S_WINDOW_MENU;
        record.menu_tag = tag;
        Q5S_Event(Book_Grid_Interface(other->book), record);
        EXPECT_EQ(record.refused, 0) << tag;
        EXPECT_EQ(other->busy, tag == 2047 || tag == 2049 ? 1 : 0) << tag;
    }
    // In the order of the tags: 2047, 2049 and 1016 run with the mark set, 2500 without it.
    // Afterwards 1016 and 2500 look the same, both clear, and this list alone tells them apart.
    EXPECT_EQ(busy_during, (std::vector<int16_t>{1, 1, 1, 0}));
}

TEST_F(Window_Events, CornerButtonsAreHalfTheRowNumberWidthAtMost40AndShowTheAutoUpdateState)
{
    Sheet* sheet = New_Page();
    Book* book = sheet->book;
    QWidget* content = Window_Of(book)->Content();
    // Half of 100 is 50, which is held to 40; half of 50 is 25; half of 81 is 40 with the fraction
    // dropped.
    for (const auto& [width, expected] : {std::pair{100, 40}, std::pair{50, 25}, std::pair{81, 40}})
    {
        book->row_number_width = width;
        Draw_Corner_Buttons(sheet);
        auto* help = content->findChild<QToolButton*>("corner_help");
        auto* update = content->findChild<QCheckBox*>("corner_auto_update");
        ASSERT_NE(help, nullptr);
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(help->width(), expected) << width;
        // The check box starts two pixels after the help button, so it moves with the button's
        // width.
        EXPECT_EQ(update->x(), expected + 2) << width;
    }
    struct State
    {
        int16_t server;
        int16_t off;
        int32_t limit;
        bool checked;
        bool enabled;
    };
    auto* update = content->findChild<QCheckBox*>("corner_auto_update");
    // Without the server's automatic update the box is clear and inactive. Turned off for this
    // sheet it is clear but active, so that it can be turned on again. Limits of 0 and -1 both
    // leave the page within bounds.
    for (const State& s : {State{0, 0, 0, false, false}, State{1, 1, 0, false, true},
                           State{1, 0, 0, true, true}, State{1, 0, -1, true, true}})
    {
        options->auto_update_server = s.server;
        options->max_auto_update_size = s.limit;
        sheet->auto_update_off = s.off;
        Draw_Corner_Buttons(sheet);
        EXPECT_EQ(update->isChecked(), s.checked) << s.server << s.off << s.limit;
        EXPECT_EQ(update->isEnabled(), s.enabled) << s.server << s.off << s.limit;
    }
    // A page too large for the automatic update: checked, but inactive.
    Sheet* large = New_Numbered_Page(300);
    Activate_Interface(large);
    // The page comes to 300 x 1 / 128 = 2, above the limit of 1.
    options->max_auto_update_size = 1;
    Draw_Corner_Buttons(large);
    update = Window_Of(large->book)->Content()->findChild<QCheckBox*>("corner_auto_update");
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->isChecked());
    EXPECT_FALSE(update->isEnabled());
}

TEST_F(Window_Events, AOnePageBookHasNoPageToolsAndGetsThemWithASecondPage)
{
    Sheet* first = New_Page();
    Book* book = first->book;
    // The list is asked for anew at each call, so the same lambda can be used before and after the
    // Book changes.
    auto ids = [&]
    {
        std::vector<int32_t> found;
        for (const Book_Tool& tool : Book_Tools(book))
            found.push_back(tool.id);
        return found;
    };
    auto has = [&](int32_t id)
    {
        const std::vector<int32_t> found = ids();
        return std::find(found.begin(), found.end(), id) != found.end();
    };
    ASSERT_TRUE(has(TOOL_HELP_BUTTON));
    EXPECT_FALSE(has(TOOL_FIRST_PAGE_BUTTON));
    EXPECT_FALSE(has(TOOL_FIRST_PAGE_TAB));
    EXPECT_FALSE(has(TOOL_FIRST_ROW_BAND)) << "no cell notes";
    EXPECT_TRUE(has(TOOL_FIRST_HEADING_BAND));
    for (const Book_Tool& tool : Book_Tools(book))
        if (tool.id == TOOL_HELP_BUTTON)
        {
            EXPECT_EQ(tool.text, "Help on spreadsheet");
            EXPECT_EQ(tool.width, Corner_Button_Width(book->row_number_width));
        }

    Set_Target_Book(book);
    Sheet* second = New_Page();
    ASSERT_EQ(book->page_count, 2);
    Update_Sheet_Tooltips(second);
    // The four navigation buttons have consecutive ids from the first; the one at offset 2 goes to
    // the next sheet.
    for (int32_t id = TOOL_FIRST_PAGE_BUTTON; id < TOOL_FIRST_PAGE_BUTTON + 4; ++id)
        EXPECT_TRUE(has(id)) << id;
    EXPECT_TRUE(has(TOOL_FIRST_PAGE_TAB));
    EXPECT_TRUE(has(TOOL_FIRST_PAGE_TAB + 1));
    // Tab ids run from the first by page index, so two pages use offsets 0 and 1 and offset 2 must
    // not exist.
    EXPECT_FALSE(has(TOOL_FIRST_PAGE_TAB + 2));
    for (const Book_Tool& tool : Book_Tools(book))
    {
        if (tool.id == TOOL_FIRST_PAGE_BUTTON + 2)
        {
            EXPECT_EQ(tool.text, "Goto Next Sheet");
        }
    }

    // Cell notes bring the row bands.
    second->has_cell_notes = 1;
    Window_Of(book)->SubWindow()->resize(500, 400);
    Run_Events();
    // The notes flag was written directly, so the tools have to be updated before the row bands
    // can appear.
    Update_Sheet_Tooltips(second);
    EXPECT_TRUE(has(TOOL_FIRST_ROW_BAND));
}

TEST_F(Window_Events, WindowPointsFindTheirColumnsRowsAndPages)
{
    Sheet* sheet = New_Numbered_Page(50);
    Create_Column_With_Values(sheet, COLUMN_VARIATE, "y", 50);
    Activate_Interface(sheet);
    Book* book = sheet->book;
    Window_Of(book)->SubWindow()->resize(600, 400);
    Run_Events();
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    ASSERT_NE(list, nullptr);
    Column* x = sheet->first_column->next;
    Column* y = x->next;
    int x_left = 0;
    int y_left = 0;
    ASSERT_TRUE(list->ColumnLeft(x->property_id, &x_left));
    ASSERT_TRUE(list->ColumnLeft(y->property_id, &y_left));
    // ColumnLeft gives left edges; the right edge of the last column has to be worked out from its
    // width.
    const int y_right = y_left + list->Column(y->property_id)->width;
    EXPECT_EQ(Column_At_X(sheet, x_left), 1);
    EXPECT_EQ(Column_At_X(sheet, y_left), 2);
    // A point past the last column gives one more than its number, here 3 after column 2, so the
    // result must be checked against the columns before it is used to fetch one.
    EXPECT_EQ(Column_At_X(sheet, y_right + 5), 3) << "beyond the last column";

    const int heading = list->HeadingHeight();
    const int row = list->RowHeight();
    // A point in the heading is above the first row and gives -1, while one pixel below the
    // heading is row 0.
    EXPECT_EQ(Row_At_Y(sheet, heading - 1), -1);
    EXPECT_EQ(Row_At_Y(sheet, heading + 1), 0);
    // Two full rows and one pixel below the heading lies in the third row, which is row 2.
    EXPECT_EQ(Row_At_Y(sheet, heading + 2 * row + 1), 2);
    list->ScrollToRow(40);
    // The list was scrolled directly, without the Sheet's grid functions, so the held rows are
    // brought up to date here; grid_rows[0] would otherwise still name the row at the old top.
    Update_Held_Rows(sheet);
    EXPECT_EQ(Row_At_Y(sheet, heading + 1), sheet->grid_rows[0]);
    // Three rows past those held lies beyond the data. The answer is 50, one past the last row,
    // 49, and not a row that can be read.
    EXPECT_EQ(Row_At_Y(sheet, heading + row * (sheet->grid_row_count + 3)), 50) << "below the last row";

    EXPECT_EQ(Page_At_X(book, 500), 0) << "one page";
    Set_Target_Book(book);
    Sheet* second = New_Page();
    Set_Target_Book(nullptr);
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    const toolkit::GridRect strip = grid->ObjectRect(book->strip_id);
    const toolkit::GridRect first_tab = grid->ObjectRect(sheet->tab_id);
    const toolkit::GridRect second_tab = grid->ObjectRect(second->tab_id);
    // The rectangles of the tabs are relative to the strip, so the strip's left edge is added to
    // get a place in the window.
    EXPECT_EQ(Page_At_X(book, strip.left + first_tab.left + 1), 0);
    EXPECT_EQ(Page_At_X(book, strip.left + second_tab.left + 1), 1);
    // A point to the right of the tabs is taken as the last page, so unlike the column and row
    // searches this one stays within the pages.
    EXPECT_EQ(Page_At_X(book, strip.left + second_tab.left + second_tab.width + 50), 1)
        << "past the last tab";
}

TEST_F(Window_Events, LeavingAnUnchangedSheetSendsNothingAndAChangedOneIsSent)
{
    Sheet* sheet = Changed_Page(3);
    Give_Focus(sheet);
    EXPECT_EQ(Get_Focus_Record().window, sheet->window);
    EXPECT_EQ(Get_Focus_Record().kind, FOCUS_SPREADSHEET);
    // focus_gained is left at its default, which makes this the loss of the focus.
    Q5S_Event_Record lost;
    lost.type = Q5S_WINDOW_BEFORE;
    lost.window_type = Q5S_WINDOW_FOCUS;
    Q5S_Event(Book_Grid_Interface(sheet->book), lost);
    EXPECT_NE(shell.engine_text.find("VARIATE"), std::string::npos) << shell.engine_text;
    // Sending clears the mark, and that is what lets the second loss below send nothing.
    EXPECT_EQ(sheet->modified, 0);
    EXPECT_EQ(Get_Focus_Record().kind, FOCUS_TASK_WINDOW);

    shell.engine_text.clear();
    Give_Focus(sheet);
    // Cleared by hand, so that the silence below is owed to the unchanged sheet and not to an
    // update still marked as running.
    sheet->update_in_progress = 0;
    Q5S_Event(Book_Grid_Interface(sheet->book), lost);
    EXPECT_EQ(shell.engine_text, "");
}

TEST_F(Window_Events, ClosingABookWindowGivesTheFocusBackToTheWindowThatHadItBefore)
{
    Sheet* first = New_Page();
    Set_Target_Book(nullptr);
    Sheet* second = New_Page();
    ASSERT_NE(first->book, second->book);
    Give_Focus(first);
    // The previous window is the one that had the focus before the latest gain: after first and
    // then second, it is first.
    Give_Focus(second);
    EXPECT_EQ(Get_Previous_Focus_Window(), first->window);
    // Copied before the close so that the checks afterwards need nothing but the handle.
    Toolkit_Window first_window = first->window;
    shell.answers = {ANSWER_NO};
    Window_Of(second->book)->Dispatch(toolkit::MakeCloseEvent());
    Run_Events();
    EXPECT_EQ(Get_Open_Book(2), nullptr);
    EXPECT_EQ(frame->ActiveDocument(), first_window);
    EXPECT_EQ(Get_Focus_Record().window, first_window);
}

// The window that had the focus before can also be set from outside the focus events: closing a
// Book window then gives the focus to that window, not to the one the focus events recorded.
TEST_F(Window_Events, ClosingABookWindowGivesTheFocusToTheWindowSetAsThePreviousOne)
{
    Sheet* first = New_Page();
    Set_Target_Book(nullptr);
    Sheet* second = New_Page();
    Set_Target_Book(nullptr);
    Sheet* third = New_Page();
    ASSERT_NE(second->book, third->book);
    Give_Focus(first);
    Give_Focus(third);
    ASSERT_EQ(Get_Previous_Focus_Window(), first->window);
    Toolkit_Window second_window = second->window;
    // Give_Focus was not called for the second page, so the events alone would lead back to the
    // first; the second can take the focus here because of this call.
    Set_Previous_Focus_Window(second_window);
    EXPECT_EQ(Get_Previous_Focus_Window(), second_window);
    shell.answers = {ANSWER_NO};
    Window_Of(third->book)->Dispatch(toolkit::MakeCloseEvent());
    Run_Events();
    EXPECT_EQ(Get_Open_Book(3), nullptr);
    EXPECT_EQ(frame->ActiveDocument(), second_window);
    EXPECT_EQ(Get_Focus_Record().window, second_window);
}

// Removing unused factor levels from the menu asks for the focus back afterwards, but no window
// is ever recorded to take it: the focus stays on the sheet's window.
TEST_F(Window_Events, NoWindowIsRecordedToTakeTheFocusBackAfterUnusedLevelsAreRemoved)
{
    Sheet* sheet = New_Numbered_Page(3);
    Column* block = Create_Column_With_Values(sheet, COLUMN_FACTOR, "Block", 3);
    ASSERT_NE(block, nullptr);
    // Level 3 does not occur, so the three levels set below must shrink to two. The array has one
    // value for each of the column's three rows; a longer column would read past its end.
    const double levels[] = {1, 2, 1};
    int row = 0;
    for (Cell_Node* node = block->value_first; node; node = node->next)
        node->value.number = levels[row++];
    block->nlevels = 3;
    Activate_Interface(sheet);
    Give_Focus(sheet);
    Run_Events();
    ASSERT_EQ(Get_Focus_Record().window, sheet->window);

    Sheet_Menu_Command(sheet->window, ITEM_REMOVE_UNUSED_LEVELS);
    Run_Events();
    EXPECT_EQ(block->nlevels, 2) << "level 3 was not used";
    EXPECT_EQ(Get_Return_Focus_Window(), nullptr);
    EXPECT_EQ(Get_Focus_Record().window, sheet->window);
    EXPECT_EQ(frame->ActiveDocument(), sheet->window);
}

TEST_F(Window_Events, ACloseDuringADdeRequestIsRefusedWithTheWarning)
{
    Sheet* sheet = New_Page();
    // Stands in for a request that is still being answered. While it is set, the close is stopped
    // with a warning before a question is asked.
    sheet->dde_request_pending = 1;
    toolkit::DocumentWindow* window = Window_Of(sheet->book);
    window->Dispatch(toolkit::MakeCloseEvent());
    Run_Events();
    EXPECT_EQ(
        shell.Count("Please wait until DDE server request is processed\nbefore closing the spreadsheet"), 1);
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_TRUE(toolkit::IsValidWindow(window));
    // The refused close must give the busy mark back, since the sheet stays open and has to go on
    // working.
    EXPECT_EQ(sheet->busy, 0);
    // Cleared so that a later close of this page is not refused as well.
    sheet->dde_request_pending = 0;
}

TEST_F(Window_Events, TheUpdateQuestionFollowsPromptForUpdateAndCancelKeepsTheWindow)
{
    const std::string update_question = "Do you want to update the data in the server with\nthe current "
                                        "values in the spreadsheet before closing?";
    Sheet* sheet = Changed_Page(3);
    toolkit::DocumentWindow* window = Window_Of(sheet->book);
    // The first answer goes to the save question and the second to the update question. Cancel at
    // the second stops the whole close, although the first was already answered.
    shell.answers = {ANSWER_NO, ANSWER_CANCEL};
    window->Dispatch(toolkit::MakeCloseEvent());
    EXPECT_EQ(shell.questions.size(), 2u);
    EXPECT_EQ(shell.questions.back(), update_question);
    EXPECT_TRUE(toolkit::IsValidWindow(window));
    EXPECT_EQ(shell.engine_text, "");

    shell.questions.clear();
    options->prompt_for_update = 0;
    shell.answers = {ANSWER_NO};
    window->Dispatch(toolkit::MakeCloseEvent());
    Run_Events();
    EXPECT_EQ(shell.questions.size(), 1u) << "only the save question";
    EXPECT_FALSE(toolkit::IsValidWindow(window));
    // Turning the question off does not count as a yes: the changed column is left unsent.
    EXPECT_EQ(shell.engine_text, "");
}

TEST_F(Window_Events, AViewOnlySheetAnsweredYesLoadsItsOwnBookFileWithoutRemoval)
{
    Sheet* sheet = Changed_Page(3);
    testsupport::TemporaryFolder folder;
    const std::string path = folder.File("view.qwb");
    // The contents need not be a real book, as the command text checked below names the file and
    // does not read it.
    std::ofstream(path) << "book";
    // The Book's title holds the path of its file, and the load command is built from it. A path
    // longer than the title would be cut short, and the comparison below would fail.
    std::snprintf(sheet->book->title, sizeof sheet->book->title, "%s", path.c_str());
    sheet->view_only = 1;
    // Page and Book are both marked as saved, so no save question comes and the single yes answers
    // the update question.
    sheet->saved = 1;
    sheet->book->saved = 1;
    shell.answers = {ANSWER_YES};
    Window_Of(sheet->book)->Dispatch(toolkit::MakeCloseEvent());
    Run_Events();
    // The whole text is compared, so a removal command after the load would fail the test; this is
    // the user's own file and has to stay.
    EXPECT_EQ(shell.engine_text,
              "\"Updating '" + path + "' to server \"\nSPLOAD [REDEFINE=yes] '" + path + "'\n");
    EXPECT_EQ(Get_Open_Book(1), nullptr);
}

TEST_F(Window_Events, ASheetAboveMaxAutoUpdateSizeGoesAsATemporaryBookWithItsRemovalAndLimit0NeverIsTooLarge)
{
    // The limit is set before the close because the size is compared when the update is sent.
    options->max_auto_update_size = 1;
    Sheet* large = Changed_Page(300); // 300 x 1 / 128 = 2
    shell.answers = {ANSWER_NO, ANSWER_YES};
    Window_Of(large->book)->Dispatch(toolkit::MakeCloseEvent());
    Run_Events();
    const std::string& text = shell.engine_text;
    // The private folder is part of the search, so a load of some other file would not match.
    const std::size_t at = text.find("SPLOAD [REDEFINE=yes] '" + platform::PrivateTempFolder());
    ASSERT_NE(at, std::string::npos) << text;
    // The command up to and including its opening quote is 23 characters long, so the path starts
    // at offset 23 and runs to the quote that ends the line.
    const std::size_t end = text.find("'\n", at + 24);
    const std::string temporary = text.substr(at + 23, end - at - 23);
    EXPECT_EQ(temporary.substr(temporary.size() - 4), ".QWB");
    // The removal has to name the same file as the load, or the temporary book would be left
    // behind.
    EXPECT_NE(text.find("\"Remove temp QSH file\" SCALAR _up_ch_; *\nOPEN '" + temporary + "'"),
              std::string::npos);
    EXPECT_EQ(Private_Temp_Files(), temp_before) << "no engine took it: the temporary book is gone";

    // With no limit the same sheet goes as command text.
    options->max_auto_update_size = 0;
    // The text of the first close is dropped, or its load and removal would still be found by the
    // searches below.
    shell.engine_text.clear();
    Sheet* again = Changed_Page(300);
    shell.answers = {ANSWER_NO, ANSWER_YES};
    Window_Of(again->book)->Dispatch(toolkit::MakeCloseEvent());
    Run_Events();
    // A limit of 0 means no limit, not that any page is too large: the same 300 rows now go as
    // text, with no temporary file to remove.
    EXPECT_EQ(shell.engine_text.find("Remove temp"), std::string::npos) << shell.engine_text;
    EXPECT_NE(shell.engine_text.find("VARIATE"), std::string::npos) << shell.engine_text;
    EXPECT_EQ(Get_Open_Book(1), nullptr);
}

// A DDE update that changed how factor cells show asks for a timer on the sheet's window; its
// event clears the sheet's refresh mark.
TEST_F(Window_Events, ATimerOnTheSheetsWindowClearsItsDdeRefreshMark)
{
    // A page with data: an empty one-page Book closes at its focus-mark timer.
    Sheet* sheet = New_Numbered_Page(3);
    Activate_Interface(sheet);
    // Set by hand in place of a DDE update; the timer's event is what has to clear it.
    sheet->dde_refresh_pending = 1;
    toolkit::DocumentWindow* window = Window_Of(sheet->book);
    ASSERT_NE(window, nullptr);
    window->StartTimer(20);
    // The wait ends as soon as the mark is clear and gives up after 100 rounds, so a timer that
    // does not arrive fails the check below instead of hanging the test.
    for (int i = 0; i < 100 && sheet->dde_refresh_pending; ++i)
        Run_Events(20);
    EXPECT_EQ(sheet->dde_refresh_pending, 0);
}

} // namespace

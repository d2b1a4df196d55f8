// The guards and the clean-up of the spreadsheet's menu commands, headless: the window is a
// token the recording shell maps to its Book, the grid a recording one.

#include "../model/sheet_test_support.h"
#include "sheet/commands/sheet_menu_command.h"
#include "sheet/model/cells/cell_edit_selection.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"
#include "tests/case_names.h"

#include <string>
#include <vector>

namespace
{

// A grid without a window. A test sets the fields to choose what the grid answers, and reads back
// how often it was asked to end a cell edit.
class Recording_Grid : public Sheet_Grid
{
public:
    bool refuse_leave = false;
    int leave_requests = 0;
    bool editing = false;
    int32_t edit_start = 0;
    int32_t edit_end = 0;

    bool Leave_Cell_Edit(Sheet*) override
    {
        // Counted before the answer is given, so a refused request counts too.
        ++leave_requests;
        return !refuse_leave;
    }
    bool Get_Cell_Edit_Selection(Sheet*, int32_t* start, int32_t* end) override
    {
        // Without an open edit the two outputs are left untouched, so the caller must bring its
        // own starting values.
        if (!editing)
            return false;
        *start = edit_start;
        *end = edit_end;
        return true;
    }
};

class Menu_Command_Test : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        // The grid is registered globally, so the commands reach it without being handed it.
        Set_Sheet_Grid(&grid);
    }
    void TearDown() override
    {
        // The grid and the window token are members of this fixture and die with it. The global
        // pointers to them must be cleared first, or the next test would meet dangling ones.
        Set_Sheet_Grid(nullptr);
        Set_Focus_Record(nullptr, FOCUS_NONE);
        Sheet_Test::TearDown();
    }

    // A sheet in a Book of its own, shown in the window token, which has the focus. With rows,
    // one variate of three rows.
    Sheet* Shown_Sheet(bool with_rows = true)
    {
        Sheet* sheet = New_Sheet();
        // Without the column the sheet has no rows, and the clean-up after a command deletes such
        // a sheet. Many tests below use this to see whether the clean-up ran: if the Book is gone,
        // it did.
        if (with_rows)
            Add_Column(sheet, COLUMN_VARIATE, "Yield", 3, {1, 2, 3});
        // The commands get a window and not a sheet. This entry is how the shell finds the Book
        // for it.
        shell.window_books[window] = sheet->book;
        Set_Focus_Record(window, FOCUS_SPREADSHEET);
        return sheet;
    }

    // Compares addresses and does not look into the Book, so it may be called with the pointer to
    // a Book that has already been deleted. The open Books are numbered from 1, and a null ends
    // the list.
    bool Book_Open(const Book* book) const
    {
        for (int n = 1; Book* open = Get_Open_Book(n); ++n)
            if (open == book)
                return true;
        return false;
    }

    // A factor of three rows with the level values 10 and 20 and the labels "low" and "high",
    // showing its level numbers.
    Column* Labelled_Factor(Sheet* sheet, const char* name)
    {
        // The cells hold level numbers, so the rows stand for 10, 20, 10, or "low", "high", "low"
        // when labels are shown.
        Column* factor = Add_Column(sheet, COLUMN_FACTOR, name, 3, {1, 2, 1});
        const std::vector<double> values = {10, 20};
        const std::vector<std::string> labels = {"low", "high"};
        // A null return leaves the failing to the caller, since the ASSERT macros cannot be used
        // in a function that returns a value.
        if (!factor || !Install_Lists(factor, &values, &labels))
            return nullptr;
        factor->nlevels = 2;
        factor->level_display = LEVELS_ORDINALS;
        factor->format = FORMAT_GENERAL;
        return factor;
    }

    // The actions of the live undo entries, oldest first.
    static std::vector<int32_t> Undo_Actions(const Sheet* sheet)
    {
        std::vector<int32_t> actions;
        // undo_oldest is the slot before the oldest live entry, so the loop steps on first and
        // reads afterwards, and equal indexes mean an empty ring. With a size of 100, oldest 98
        // and newest 1, it reads slots 99, 0 and 1. A sheet without a ring gives an empty list.
        for (int32_t index = sheet->undo_oldest; sheet->undo_ring && index != sheet->undo_newest;)
        {
            index = (index + 1) % sheet->undo_size;
            actions.push_back(sheet->undo_ring[index].action);
        }
        return actions;
    }

    Recording_Grid grid;
    // Its address serves as the window handle. The value is not used.
    int m_token = 0;
    Toolkit_Window window = &m_token;
};

const char* const UNKNOWN = "Internal Spreadsheet Error: Unknown item code in Menu.";
// Also used to recognise the expected message by its address, so the cases must name this constant
// and not repeat its text.
const char* const DDE = "A spreadsheet with an open DDE link cannot use this menu item.";

using case_names::operator<<;

struct Guard_Case
{
    const char* label;
    int32_t code;
    int32_t focus_kind;
    bool dde_open;
    const char* message; // null: none
    int leave_requests;  // how often the grid was asked to end a cell edit
};

class Menu_Guards : public Menu_Command_Test, public ::testing::WithParamInterface<Guard_Case>
{
};

TEST_P(Menu_Guards, StopOrPassAsTheGuardsSay)
{
    const Guard_Case& c = GetParam();
    Sheet* sheet = Shown_Sheet();
    // An open link needs both marks, the one for being linked and the one for being active.
    sheet->dde_linked = c.dde_open ? 1 : 0;
    sheet->dde_active = c.dde_open ? 1 : 0;
    // Replaces the spreadsheet focus that Shown_Sheet has just set, so it must come after that
    // call.
    Set_Focus_Record(window, c.focus_kind);
    Sheet_Menu_Command(window, c.code);
    if (c.message)
    {
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, c.message);
        // This compares pointers, which works because the table holds the constant itself. Only
        // the link message is a warning.
        EXPECT_EQ(shell.messages[0].kind, c.message == DDE ? MESSAGE_WARNING : MESSAGE_ERROR);
    }
    else
    {
        // The streamed part is evaluated only if the check fails, and then there is a first
        // message to print.
        EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    }
    // Shows how far the command got: 0 means that a guard stopped it before the grid was asked to
    // end a cell edit.
    EXPECT_EQ(grid.leave_requests, c.leave_requests);
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_EQ(sheet->busy, 0) << "the busy mark is given back";
    EXPECT_EQ(sheet->row_count, 3);
}

std::vector<Guard_Case> Guard_Cases()
{
    // The rows also fix the order of the guards. Code 268 without the focus gives no message, so
    // the focus is checked before the unknown codes. A command stopped by an open link has 0 leave
    // requests, so the link is checked before the cell edit. Code 19 passes without the focus, and
    // code 23 passes with an open link, while 21, 37 and 260 do not.
    std::vector<Guard_Case> cases = {
        {"unknown_18", 18, FOCUS_SPREADSHEET, false, UNKNOWN, 0},
        {"unknown_268", 268, FOCUS_SPREADSHEET, false, UNKNOWN, 0},
        {"unknown_without_focus", 268, FOCUS_TASK_WINDOW, false, nullptr, 0},
        {"ignored_without_focus", 23, FOCUS_TASK_WINDOW, false, nullptr, 0},
        {"code_19_ignores_focus", 19, FOCUS_TASK_WINDOW, false, nullptr, 1},
        {"plain_code", 23, FOCUS_SPREADSHEET, false, nullptr, 1},
        {"delete_row_with_open_link", 37, FOCUS_SPREADSHEET, true, DDE, 0},
        {"code_23_with_open_link", 23, FOCUS_SPREADSHEET, true, nullptr, 1},
        {"below_22_with_open_link", 21, FOCUS_SPREADSHEET, true, DDE, 0},
        {"above_257_with_open_link", 260, FOCUS_SPREADSHEET, true, DDE, 0},
        {"nothing_at_all", 180, FOCUS_SPREADSHEET, false, nullptr, 1},
    };
    // These low codes pass without a message and without the cell edit being asked to end.
    for (int32_t code : {1, 2, 4, 5, 9, 17})
        cases.push_back({"low", code, FOCUS_SPREADSHEET, false, nullptr, 0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Codes, Menu_Guards, ::testing::ValuesIn(Guard_Cases()),
                         [](const ::testing::TestParamInfo<Guard_Case>& param_info) {
                             // The label "low" is used for several codes, and test names must be
                             // unique, so the code is added: "low_1", "low_2" and so on.
                             return std::string(param_info.param.label) + "_" +
                                    std::to_string(param_info.param.code);
                         });

TEST_F(Menu_Command_Test, ASheetLeftWithoutRowsIsDeletedWithoutAsking)
{
    Sheet* sheet = Shown_Sheet(false);
    Book* book = sheet->book;
    // Code 23 passes the guards and changes no data itself, so what happens to the sheet here is
    // the work of the clean-up.
    Sheet_Menu_Command(window, 23);
    EXPECT_FALSE(Book_Open(book));
    EXPECT_TRUE(shell.questions.empty());
}

TEST_F(Menu_Command_Test, CommandsThatDoNothingLeaveEvenAnEmptySheet)
{
    Book* book = Shown_Sheet(false)->book;
    // With any of these codes the command returns before the clean-up, or the sheet without rows
    // would be deleted.
    for (int32_t code : {167, 170, 191, 197, 204, 249})
        Sheet_Menu_Command(window, code);
    EXPECT_TRUE(Book_Open(book));
    Sheet_Menu_Command(nullptr, 23);
    EXPECT_TRUE(Book_Open(book)) << "no window, no command";
}

TEST_F(Menu_Command_Test, CloseSheetAnsweredCancelLeavesItOpen)
{
    // The question needs both this option and a sheet that is not saved, so the test sets the two.
    Get_Spreadsheet_Options()->prompt_for_save = 1;
    Sheet* sheet = Shown_Sheet();
    Book* book = sheet->book;
    sheet->saved = 0;
    shell.answers = {ANSWER_CANCEL};
    Sheet_Menu_Command(window, ITEM_CLOSE_SHEET);
    ASSERT_EQ(shell.questions.size(), 1u);
    // rfind with position 0 looks at the very start alone, so this tests for a prefix. The names
    // of the sheets follow it.
    EXPECT_EQ(shell.questions[0].rfind("Do you want to save changes to:\n", 0), 0u);
    EXPECT_TRUE(Book_Open(book));

    shell.answers = {ANSWER_NO};
    Sheet_Menu_Command(window, ITEM_CLOSE_SHEET);
    EXPECT_FALSE(Book_Open(book)) << "No closes without saving";
}

TEST_F(Menu_Command_Test, ABookReadFromItsTemporaryCopyAsksBeforeLoading)
{
    for (int answer : {ANSWER_NO, ANSWER_YES})
    {
        Sheet* sheet = Shown_Sheet(false); // the clean-up would delete it
        Book* book = sheet->book;
        book->view_only = 1;
        // The recorded questions are emptied on each pass, so that the count of 1 below holds for
        // the second answer too.
        shell.questions.clear();
        shell.answers = {answer};
        // Code 19 stands for the commands that need the column data. On No the command stops
        // before the clean-up, and the sheet without rows survives.
        Sheet_Menu_Command(window, 19);
        ASSERT_EQ(shell.questions.size(), 1u);
        EXPECT_EQ(shell.questions[0],
                  "This Sheet is in Read Only mode and the column data is not in memory.\nDo you "
                  "want to load the data to complete this action?");
        EXPECT_EQ(Book_Open(book), answer == ANSWER_NO) << "only Yes goes on to the clean-up";
        if (Book_Open(book))
        {
            // After No the Book is still open and still marked. The mark is taken off and the Book
            // is closed here, so that the next pass starts without it.
            book->view_only = 0;
            Close_Book(book, 0);
        }
    }
}

TEST_F(Menu_Command_Test, ACellEditThatWillNotEndStopsTheCommand)
{
    Sheet* sheet = Shown_Sheet(false);
    Book* book = sheet->book;
    sheet->busy = 0;
    // The sheet has no rows, so if the command went on in spite of the refusal, the clean-up would
    // delete the Book.
    grid.refuse_leave = true;
    Sheet_Menu_Command(window, 23);
    EXPECT_TRUE(Book_Open(book));
    // The early return must not leave the busy mark set.
    EXPECT_EQ(sheet->busy, 0);

    // Undo while a cell edit is open does not ask the edit to end.
    sheet->edit_in_progress = 1;
    grid.leave_requests = 0;
    // The grid would still refuse. That the Book is gone afterwards therefore also shows that Undo
    // did not depend on the grid's answer.
    Sheet_Menu_Command(window, ITEM_EDIT_UNDO);
    EXPECT_EQ(grid.leave_requests, 0);
    EXPECT_FALSE(Book_Open(book)) << "and then the clean-up runs";
}

TEST_F(Menu_Command_Test, ClipboardCommandsRememberTheCellEditSelection)
{
    Shown_Sheet();
    grid.editing = true;
    grid.edit_start = 2;
    grid.edit_end = 5;
    Sheet_Menu_Command(window, ITEM_PASTE);
    // Starts at -1, which is neither the selection set above nor the 0 recorded when no edit is
    // open, so an output that was not written would be noticed.
    int32_t start = -1;
    int32_t end = -1;
    Get_Cell_Edit_Selection(&start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);

    // Changed so that a recording by code 23 would show up as 7.
    grid.edit_start = 7;
    Sheet_Menu_Command(window, 23);
    // Either output may be null when the caller does not need it.
    Get_Cell_Edit_Selection(&start, nullptr);
    EXPECT_EQ(start, 2) << "only clipboard commands record it";

    grid.editing = false;
    // Without an open edit the command records 0 and 0, so the old selection of 2 to 5 does not
    // linger.
    Sheet_Menu_Command(window, ITEM_CUT);
    Get_Cell_Edit_Selection(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST_F(Menu_Command_Test, TheDispatchersOwnCommands)
{
    Sheet* sheet = Shown_Sheet();
    sheet->focus_row = 1;
    Sheet_Menu_Command(window, ITEM_INSERT_ROW_BEFORE);
    EXPECT_EQ(sheet->row_count, 4);
    // The new row takes position 1 and the old one moves down, so the focus stays at 1 and is now
    // on the new row. After the next insertion the new row is at 2, and the focus goes there.
    EXPECT_EQ(sheet->focus_row, 1);
    Sheet_Menu_Command(window, ITEM_INSERT_ROW_AFTER);
    EXPECT_EQ(sheet->row_count, 5);
    EXPECT_EQ(sheet->focus_row, 2);

    sheet->is_protected = 1;
    // Each question on the way is answered No, so the protection stands.
    shell.answers = {ANSWER_NO, ANSWER_NO};
    Sheet_Menu_Command(window, ITEM_INSERT_ROW_BEFORE);
    EXPECT_EQ(sheet->row_count, 5) << "a protected sheet takes no row";
    sheet->is_protected = 0;

    // The command switches the setting over, so the test compares with the earlier value instead
    // of a fixed one.
    const int16_t shown = sheet->show_restricted;
    Sheet_Menu_Command(window, ITEM_SHOW_RESTRICTED);
    EXPECT_NE(sheet->show_restricted, shown);
    EXPECT_EQ(sheet->restriction_changed, 1);

    // Set by hand to play the part of an operation already under way. A command that simply
    // cleared the mark at its end would break that operation's hold on the sheet.
    sheet->busy = 1;
    Sheet_Menu_Command(window, 23);
    EXPECT_EQ(sheet->busy, 1) << "a command gives the mark back as it found it";
    Sheet_Menu_Command(window, ITEM_CLEAR_BUSY);
    EXPECT_EQ(sheet->busy, 0);
}

TEST_F(Menu_Command_Test, ConvertingTheCurrentOrTheSelectedColumns)
{
    Sheet* sheet = Shown_Sheet(); // Yield, a variate, at position 1
    Column* yield = sheet->first_column->next;
    Column* block = Add_Column(sheet, COLUMN_VARIATE, "Block", 3, {1, 2, 1});
    Column* plot = Add_Column(sheet, COLUMN_VARIATE, "Plot", 3, {4, 5, 6});

    // Positions count the sheet's first column as 0, so Yield is 1, Block is 2 and Plot is 3.
    sheet->focus_column = 2;
    Sheet_Menu_Command(window, ITEM_CONVERT_TO_FACTOR);
    EXPECT_EQ(block->column_type, COLUMN_FACTOR);
    // The values 1, 2, 1 hold two different numbers, which become the two levels.
    EXPECT_EQ(block->nlevels, 2);
    EXPECT_EQ(yield->column_type, COLUMN_VARIATE) << "only the current column";
    Sheet_Menu_Command(window, ITEM_CONVERT_TO_VARIATE);
    EXPECT_EQ(block->column_type, COLUMN_VARIATE);

    // In column-selection mode with the current column selected: every selected column that is
    // not protected.
    sheet->selection_mode = SELECT_COLUMNS;
    yield->selected = 1;
    block->selected = 1;
    plot->selected = 1;
    plot->is_protected = 1;
    Sheet_Menu_Command(window, ITEM_CONVERT_TO_FACTOR);
    EXPECT_EQ(yield->column_type, COLUMN_FACTOR);
    EXPECT_EQ(block->column_type, COLUMN_FACTOR);
    // The protected column is passed over, and the other selected ones are converted all the same.
    EXPECT_EQ(plot->column_type, COLUMN_VARIATE);
    // Taken off again, so that below only the view-only mark can stop the conversion.
    plot->is_protected = 0;

    // A view-only sheet converts nothing.
    sheet->selection_mode = SELECT_NONE;
    sheet->focus_column = 3;
    sheet->view_only = 1;
    Sheet_Menu_Command(window, ITEM_CONVERT_TO_FACTOR);
    EXPECT_EQ(plot->column_type, COLUMN_VARIATE);
    sheet->view_only = 0;
}

TEST_F(Menu_Command_Test, DisplayModesOfTheCurrentOrTheSelectedFactors)
{
    Sheet* sheet = Shown_Sheet();
    // The rings must exist before the commands run, since the checks below read the entries
    // recorded in them.
    ASSERT_EQ(Allocate_Undo_Rings(sheet, 100, 0), 1);
    Column* yield = sheet->first_column->next;
    Column* block = Labelled_Factor(sheet, "Block");
    // Has levels but no labels, unlike Block, so showing labels must leave it alone.
    Column* rep = Add_Column(sheet, COLUMN_FACTOR, "Rep", 3, {1, 2, 1});
    ASSERT_TRUE(block && rep);
    // Set so that the change back to 0 can be seen as the command's doing.
    sheet->saved = 1;
    sheet->focus_column = block->position;

    Sheet_Menu_Command(window, ITEM_SHOW_LABELS);
    EXPECT_EQ(block->level_display, LEVELS_LABELS);
    EXPECT_EQ(block->format, FORMAT_TEXT) << "labels show as text";
    EXPECT_EQ(block->text_limit, 60) << "the entry length of a factor, made with 65";
    ASSERT_FALSE(shell.text_size_columns.empty());
    EXPECT_EQ(shell.text_size_columns.back(), block) << "and the grid column takes it";
    // The undo entry holds the state before the change: the limit of 65 and, below, the display as
    // level numbers.
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].data.attributes.text_limit, 65);
    EXPECT_EQ(sheet->saved, 0);
    ASSERT_EQ(Undo_Actions(sheet), (std::vector<int32_t>{UNDO_ATTRIBUTES}));
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].data.attributes.level_display, LEVELS_ORDINALS);

    Sheet_Menu_Command(window, ITEM_SHOW_LEVEL_VALUES);
    EXPECT_EQ(block->level_display, LEVELS_VALUES);
    EXPECT_EQ(block->format, FORMAT_GENERAL) << "numbers again";
    Sheet_Menu_Command(window, ITEM_SHOW_LEVEL_MODE_3);
    EXPECT_EQ(block->level_display, LEVELS_VALUES) << "no mode the cells could not be shown in";
    // One entry for the labels and one for the level values. The request for mode 3 changed
    // nothing and so recorded nothing.
    EXPECT_EQ(Undo_Actions(sheet).size(), 2u);

    // A factor without labels, and a variate, keep what they show.
    sheet->focus_column = rep->position;
    Sheet_Menu_Command(window, ITEM_SHOW_LABELS);
    EXPECT_EQ(rep->level_display, LEVELS_ORDINALS);
    sheet->focus_column = yield->position;
    Sheet_Menu_Command(window, ITEM_SHOW_LABELS);
    EXPECT_EQ(yield->level_display, LEVELS_ORDINALS);
    EXPECT_EQ(yield->format, FORMAT_GENERAL);
    EXPECT_EQ(Undo_Actions(sheet).size(), 2u);

    // In column-selection mode every selected factor changes, as one group.
    Column* plot = Labelled_Factor(sheet, "Plot");
    ASSERT_NE(plot, nullptr);
    // The focus was last put on Yield, which is not selected. For these commands the selected
    // columns count even so.
    sheet->selection_mode = SELECT_COLUMNS;
    block->selected = 1;
    plot->selected = 1;
    // Empties the ring, so that the list compared below belongs to the next command alone.
    Clear_Undo(sheet, 0);
    Sheet_Menu_Command(window, ITEM_SHOW_LABELS);
    EXPECT_EQ(block->level_display, LEVELS_LABELS);
    EXPECT_EQ(plot->level_display, LEVELS_LABELS);
    // Two changed factors give two entries between an opening and a closing mark, whereas a single
    // column gives a bare entry.
    EXPECT_EQ(Undo_Actions(sheet),
              (std::vector<int32_t>{UNDO_GROUP_OPEN, UNDO_ATTRIBUTES, UNDO_ATTRIBUTES, UNDO_GROUP_CLOSE}));
}

TEST_F(Menu_Command_Test, FittingDecimalsShowsEveryValueInFull)
{
    Sheet* sheet = Shown_Sheet();
    ASSERT_EQ(Allocate_Undo_Rings(sheet, 100, 0), 1);
    Column* yield = sheet->first_column->next;
    Cell_Node* node = yield->value_first;
    node->value.number = 1.5;
    node->next->value.number = 2.125;
    // A missing value has no decimals to show and must not influence the fit. The column needs 3
    // because of 2.125.
    node->next->next->value.number = sheet->missing_value;
    Column* big = Add_Column(sheet, COLUMN_VARIATE, "Big", 3, {1.25e15, 3, 4});
    Column* whole = Add_Column(sheet, COLUMN_VARIATE, "Whole", 3, {1, 2, 3});
    Column* block = Labelled_Factor(sheet, "Block");
    ASSERT_TRUE(big && whole && block);
    // With level values shown, it is the level list that decides. The cells hold whole level
    // numbers and would need no decimals.
    block->level_display = LEVELS_VALUES;
    block->nlevel_values = 2;
    // The second level becomes 10.75, which needs two decimals.
    block->levels->next->value.number = 10.75;

    struct Fit
    {
        Column* column;
        int32_t format;
        int32_t decimals;
    };
    // The largest value of Big, 1.25e15, is too long for the fixed format, so the column goes over
    // to exponents, where 1.25 needs two decimals. Whole numbers are fixed with none.
    for (const Fit& fit : {Fit{yield, FORMAT_FIXED, 3}, Fit{big, FORMAT_EXPONENT, 2},
                           Fit{whole, FORMAT_FIXED, 0}, Fit{block, FORMAT_FIXED, 2}})
    {
        sheet->focus_column = fit.column->position;
        Sheet_Menu_Command(window, ITEM_FIT_DECIMALS);
        EXPECT_EQ(fit.column->format, fit.format) << fit.column->name;
        EXPECT_EQ(fit.column->decimals, fit.decimals) << fit.column->name;
    }
    // Four commands on one column each, so there are four entries and no group marks.
    EXPECT_EQ(Undo_Actions(sheet), std::vector<int32_t>(4, UNDO_ATTRIBUTES));

    // Code 163 fits the width to the values shown as well.
    yield->width = 40;
    sheet->focus_column = yield->position;
    Sheet_Menu_Command(window, ITEM_FIT_DECIMALS);
    // The plain command leaves the width alone, which makes the narrowing below the work of the
    // other command.
    EXPECT_EQ(yield->width, 40);
    Sheet_Menu_Command(window, ITEM_FIT_DECIMALS_AND_WIDTH);
    EXPECT_LT(yield->width, 40);

    // A factor showing labels, and a read-only sheet refused at the question, are left alone.
    block->level_display = LEVELS_LABELS;
    block->format = FORMAT_TEXT;
    for (Column* column : {whole, big})
    {
        column->format = FORMAT_GENERAL;
        // No fit gives -1, so an old result cannot be taken for a new one.
        column->decimals = -1;
        column->selected = 1;
    }
    sheet->selection_mode = SELECT_COLUMNS;
    block->selected = 1;
    sheet->is_protected = 1;
    // The No must stop the command before the first column is touched. Whole would otherwise
    // become fixed.
    shell.answers = {ANSWER_NO};
    Sheet_Menu_Command(window, ITEM_FIT_DECIMALS);
    EXPECT_EQ(whole->format, FORMAT_GENERAL);
    sheet->is_protected = 0;
    Clear_Undo(sheet, 0);
    Sheet_Menu_Command(window, ITEM_FIT_DECIMALS);
    EXPECT_EQ(whole->format, FORMAT_FIXED);
    EXPECT_EQ(big->format, FORMAT_EXPONENT);
    EXPECT_EQ(block->format, FORMAT_TEXT);
    // Three columns are selected but there are two entries: Block shows labels, so it is passed
    // over without leaving a trace in the undo list.
    EXPECT_EQ(Undo_Actions(sheet),
              (std::vector<int32_t>{UNDO_GROUP_OPEN, UNDO_ATTRIBUTES, UNDO_ATTRIBUTES, UNDO_GROUP_CLOSE}));
}

TEST_F(Menu_Command_Test, ClearingAFactorsPendingMarkEndsWithoutTheCleanUp)
{
    // A sheet without rows would be deleted by the clean-up.
    Sheet* sheet = Shown_Sheet(false);
    Book* book = sheet->book;
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "Block", 0);
    ASSERT_NE(factor, nullptr);
    // Set after the column was added, so that the sheet counts as empty and the clean-up would
    // have something to delete.
    sheet->row_count = 0;
    // Any pending mark will do, as long as it is not 0, the value the command has to leave behind.
    factor->refresh_mark = 9999999;
    sheet->focus_column = factor->position;
    Sheet_Menu_Command(window, ITEM_CLEAR_PENDING_LEVEL);
    EXPECT_EQ(factor->refresh_mark, 0);
    ASSERT_TRUE(Book_Open(book)) << "the command ends at once";

    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "Yield", 0);
    ASSERT_NE(variate, nullptr);
    // The row count is put back to 0 once more, because the outcome of the next command depends on
    // it.
    sheet->row_count = 0;
    sheet->focus_column = variate->position;
    // A variate has no pending level to clear, so the command does not return early, and the
    // clean-up deletes the sheet.
    Sheet_Menu_Command(window, ITEM_CLEAR_PENDING_LEVEL);
    EXPECT_FALSE(Book_Open(book)) << "on any other column the clean-up follows";
}

TEST_F(Menu_Command_Test, PromotingTheFirstRowUnlessReadOnly)
{
    Sheet* sheet = Shown_Sheet();
    ASSERT_EQ(Create_Row_Index(sheet), 1);
    sheet->is_protected = 1;
    // The protected sheet asks once, and No must leave all three rows in place.
    shell.answers = {ANSWER_NO};
    Sheet_Menu_Command(window, ITEM_PROMOTE_FIRST_ROW);
    EXPECT_EQ(sheet->row_count, 3);
    ASSERT_EQ(shell.questions.size(), 1u);
    sheet->is_protected = 0;
    Sheet_Menu_Command(window, ITEM_PROMOTE_FIRST_ROW);
    EXPECT_EQ(sheet->row_count, 2);
    Column* yield = sheet->first_column->next;
    // Checks just that the old name is gone. How the number is turned into a name is not fixed by
    // this test.
    EXPECT_STRNE(yield->name, "Yield") << "the first value became the name";
    // The rows held 1, 2, 3. The first one was used up as the name, so the values now start at 2.
    EXPECT_EQ(yield->value_first->value.number, 2);
}

} // namespace

// A Book window as a user works in it, on real windows: rows that stay readable while the keys
// scroll past the last row shown, Yes to the save question, the tab of the current page, a new
// Sheet from clipboard text, what the frame draws over the grid and the widths of columns read
// from a CSV file, and the clipboard's size limit.

#include "sheet/commands/sheet_menu_command.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/csv/paste_text.h"
#include "sheet/formats/csv/text_import.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/window/book_window.h"
#include "sheet/window/sheet_events.h"
#include "tests/case_names.h"
#include "tests/sheet/window/window_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/clipboard.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <fstream>
#include <sstream>

namespace
{

// Fixture for the tests of this file, also the base of the two table-driven ones. A test changes
// the sheet by key events, window events or direct model calls, lets queued work finish with
// Run_Events, and then compares the model's records with what the toolkit's widgets show. The
// inherited shell stands in for the user: it takes prepared answers and records questions and
// messages.
class Book_Window_Use : public Window_Test
{
protected:
    void SetUp() override
    {
        Window_Test::SetUp();
        // Set after the base class's SetUp, so whatever that leaves in the options, this value is
        // in force when a test starts.
        Get_Spreadsheet_Options()->prompt_for_update = 0;
    }

    // Sends press and release straight to the grid's view. sendEvent handles an event before it
    // returns and does not take it over, so events on the stack are fine and the window needs no
    // keyboard focus. Work the handlers queue still waits for the caller's Run_Events.
    static void Key(Sheet* sheet, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* view = Sheet_Grid_List(sheet)->View();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(view, &release);
    }

    // A file that cannot be opened gives an empty string and no error, so callers look for text
    // that must be there and not only for text that must be gone.
    static std::string Read_File(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The stream is closed when the function returns, so the text is completely written before a
    // test opens the file.
    static void Write_File(const std::string& path, const std::string& text)
    {
        std::ofstream file(path);
        file << text;
    }

    // Every row record of the sheet and the grid's rows have the height of the cell font's rows.
    static void Expect_Readable_Rows(Sheet* sheet, int expected, const std::string& when)
    {
        toolkit::GridList* list = Sheet_Grid_List(sheet);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->RowHeight(), expected) << when;
        // Wrong rows are counted and reported once, since 300 rows could otherwise give 300
        // failures. A row without a record counts as wrong too.
        int wrong = 0;
        for (int32_t row = 0; row < sheet->row_count; ++row)
            if (const Row_Record* record = Get_Row_Record(sheet, row); !record || record->height != expected)
                ++wrong;
        EXPECT_EQ(wrong, 0) << when;
    }

    testsupport::TemporaryFolder folder;
};

TEST_F(Book_Window_Use, RowsKeepTheCellFontsHeightAfterScrollingPastTheLastRowAndGoToRow)
{
    Sheet* sheet = New_Numbered_Page(300);
    ASSERT_NE(sheet, nullptr);
    Activate_Interface(sheet);
    Run_Events();
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    const int expected = list->RowHeight();
    // The rows are as high as the cell font's text and 6 pixels, and readable.
    EXPECT_EQ(sheet->font_height + 6, expected);
    // The expected height comes from the grid itself, so a height that was bad from the start
    // would match itself later. This floor rules that out: with a font height of 10 the rows are
    // 16 pixels.
    EXPECT_GE(sheet->font_height, 10);
    Expect_Readable_Rows(sheet, expected, "at the start");

    sheet->focus_row = 0;
    sheet->focus_column = 1;
    Show_Focus_Cell(sheet);
    Run_Events();
    // Five presses more than the rows shown, so the last ones must scroll. With 12 rows shown that
    // is 17 presses, and the focus, starting in row 0, must end in row 17.
    const int presses = list->ShownRowCount() + 5;
    for (int i = 0; i < presses; ++i)
        Key(sheet, Qt::Key_Down);
    Run_Events();
    EXPECT_EQ(sheet->focus_row, presses) << "no key press is lost";
    Expect_Readable_Rows(sheet, expected, "after Down past the last row shown");

    // The scroll bar dragged, then Down.
    list->View()->verticalScrollBar()->setValue(150);
    Run_Events();
    Key(sheet, Qt::Key_Down);
    Run_Events();
    Expect_Readable_Rows(sheet, expected, "after the scroll bar and Down");

    int32_t row = 250;
    Go_To_Row(sheet, &row, 1);
    Run_Events();
    Expect_Readable_Rows(sheet, expected, "after Go_To_Row");
    Screenshot("book-window-rows-after-scrolling.png");
}

TEST_F(Book_Window_Use, YesToTheSaveQuestionSavesTheCsvFileAndClosesTheWindow)
{
    const std::string path = folder.File("trial.csv");
    Write_File(path, "Name,Score\nSmith,12\nJones,15\n");
    ASSERT_EQ(Open_CSV_File(nullptr, path.c_str()), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    Book* book = sheet->book;
    Run_Events();
    // Column positions count from 1 and rows from 0, so this replaces Smith's score of 12. The
    // edit clears the sheet's saved flag, which gives the close below something to ask about.
    ASSERT_EQ(Enter_Cell_Text(Get_Column_Pointer(sheet, 2), 0, "99", 0), 1);
    ASSERT_FALSE(sheet->saved);

    // The answer must be waiting before the close event is sent, because the question can come up
    // while that event is being handled.
    shell.answers = {ANSWER_YES};
    Q5S_Event_Record close;
    close.type = Q5S_CLOSE_REQUEST;
    // The record is passed by reference and the handler reports back in it: refused is read below,
    // after the window has dealt with the request.
    Q5S_Event(Book_Grid_Interface(book), close);
    Run_Events();
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0].rfind("Do you want to save changes to:\n", 0), 0u) << shell.questions[0];
    EXPECT_NE(shell.questions[0].find("trial.csv"), std::string::npos) << shell.questions[0];
    EXPECT_EQ(close.refused, 0);
    EXPECT_EQ(Get_Open_Book(1), nullptr) << "the window closed";
    const std::string saved = Read_File(path);
    EXPECT_NE(saved.find("99"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Jones"), std::string::npos) << saved;
    // Only the replaced score contained 12, so its absence shows that the old value is gone from
    // the file, while Jones shows that the untouched row was written as well.
    EXPECT_EQ(saved.find("12"), std::string::npos) << saved;
}

TEST_F(Book_Window_Use, TheCurrentPageAlwaysHasACheckedTabAndTheStripFollowsTheWidth)
{
    Sheet* first = New_Page(false);
    Book* book = first->book;
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    // Narrow enough that twelve tabs do not fit. The strip must then leave some pages without a
    // tab, which the assertion on first_tab below makes sure of.
    window->SubWindow()->resize(260, 260);
    Activate_Interface(first);
    Set_Target_Book(book);
    for (int i = 1; i < 12; ++i)
        New_Page();
    Run_Events();
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    // Pages count from 0 here: the first page and the eleven added make the newest one page 11.
    ASSERT_EQ(book->current_page, 11);
    ASSERT_GT(book->first_tab, 0) << "the first pages have no tab in a narrow window";

    const auto expect_checked_tab = [&](const char* when)
    {
        Sheet* current = book->pages[book->current_page];
        // A tab_id of 0 means that the page has no tab at the moment, so it is ruled out before
        // the grid is asked about that control. The assertion leaves only this lambda, and the
        // test goes on.
        ASSERT_NE(current->tab_id, 0) << when;
        EXPECT_TRUE(grid->IsControlChecked(current->tab_id)) << when;
    };
    // A page reached without its tab.
    Activate_Book_Page(book, 0);
    Run_Events();
    EXPECT_EQ(book->current_page, 0);
    expect_checked_tab("after going to the first page");

    // Wider, the strip shows more tabs; maximised, still the current one.
    const int narrow = book->last_tab - book->first_tab + 1;
    window->SubWindow()->resize(860, 300);
    Run_Events();
    // first_tab and last_tab are both shown, hence the 1 added: tabs 9 to 11 are 3 tabs.
    EXPECT_GT(book->last_tab - book->first_tab + 1, narrow) << "the strip was laid out for the new width";
    expect_checked_tab("after widening");
    // The change of page and the narrowing are made without Run_Events between them, so the strip
    // has to end up right for both together.
    Activate_Book_Page(book, 11);
    window->SubWindow()->resize(260, 260);
    Run_Events();
    expect_checked_tab("after narrowing");
    window->SubWindow()->showMaximized();
    Run_Events();
    expect_checked_tab("after maximising");
    Screenshot("book-window-tabs-after-resize.png");
}

// Pages renamed by a table conversion (their labels made legal as names) show the new names on
// their tabs.
TEST_F(Book_Window_Use, PagesRenamedByATableConversionShowTheirNamesOnTheirTabs)
{
    Sheet* first = New_Page(false);
    Book* book = first->book;
    Book_Document_Window(book)->SubWindow()->resize(700, 260);
    Activate_Interface(first);
    Set_Target_Book(book);
    New_Page();
    New_Page();
    Run_Events();
    const char* names[] = {"North site", "South site", "East site"};
    // The labels are written straight into the pages, cut to the size of the field, and hold a
    // space so that the conversion has something to change.
    for (int32_t i = 0; i < 3; ++i)
        std::snprintf(book->pages[i]->page_name, sizeof book->pages[i]->page_name, "%s", names[i]);
    ASSERT_EQ(Make_Tab_Factor(book, 1, "Site"), 1);
    Run_Events();
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    for (int32_t i = 0; i < 3; ++i)
    {
        Sheet* page = book->pages[i];
        EXPECT_STRNE(page->page_name, names[i]) << "the label was made legal";
        ASSERT_NE(page->tab_id, 0);
        // Compared with the page's present name and not with a spelled-out one, so the test does
        // not fix how a label is made legal, only that the tab follows it.
        EXPECT_EQ(grid->ControlText(page->tab_id), page->page_name);
    }
}

using case_names::operator<<;

// One clipboard text and the sheet it must give. The answers are used up by questions during the
// import, and names lists the columns from position 1 on. The heading line is not counted in rows:
// three lines of text give 2.
struct Clipboard_Case
{
    const char* text;
    std::vector<int> answers;
    std::vector<std::string> names;
    int32_t rows;
    std::string first_cell; // the first data column's first cell
};

class Book_Window_Clipboard : public Book_Window_Use, public ::testing::WithParamInterface<Clipboard_Case>
{
};

TEST_P(Book_Window_Clipboard, ANewSheetFromClipboardTextKeepsEveryColumnAndName)
{
    const Clipboard_Case& c = GetParam();
    toolkit::SetClipboardContents(c.text);
    shell.answers.assign(c.answers.begin(), c.answers.end());
    Install_Clipboard_Text_Import();
    const Text_Import_Result result = Text_To_Sheet(nullptr, 0, 0, 0, 0, nullptr, 0, 0, 1);
    // Removed before the first assertion, so a failing case cannot leave the import installed for
    // the tests after it.
    Remove_Clipboard_Text_Import();
    ASSERT_EQ(result.outcome, TEXT_IMPORT_SHEET);
    Sheet* sheet = result.sheet;
    // This has to stop the test on a mismatch, because the loop below fetches a column for each
    // expected name and reads through the pointer.
    ASSERT_EQ(sheet->column_count, static_cast<int32_t>(c.names.size()));
    EXPECT_EQ(sheet->row_count, c.rows);
    for (std::size_t i = 0; i < c.names.size(); ++i)
        EXPECT_STREQ(Get_Column_Pointer(sheet, static_cast<int32_t>(i) + 1)->name, c.names[i].c_str());
    std::string cell;
    Get_Cell_Text(sheet, 1, 0, &cell);
    EXPECT_EQ(cell, c.first_cell);
    for (const auto& message : shell.messages)
        ADD_FAILURE() << message.first;
}

// The cases differ in their separators: commas, a semicolon mixed with a bar, commas around quoted
// text, and tabs. In the quoted case the comma of "Smith, J" belongs to the cell, so the sheet has
// 2 columns and not 3. In the tabbed case the space in "Smith J" does not split it.
INSTANTIATE_TEST_SUITE_P(
    Texts, Book_Window_Clipboard,
    ::testing::Values(
        Clipboard_Case{
            "Name,Score,Site\nSmith,12,North\nJones,15,South\n", {}, {"Name", "Score", "Site"}, 2, "Smith"},
        Clipboard_Case{"Name;Score|Site\nSmith;12|North\n", {}, {"Name", "Score", "Site"}, 1, "Smith"},
        Clipboard_Case{"\"Name\",\"Score\"\n\"Smith, J\",12\n\"Jones\",15\n",
                       {ANSWER_YES},
                       {"Name", "Score"},
                       2,
                       "Smith, J"},
        Clipboard_Case{
            "Name\tScore\tSite\nSmith J\t12\tNorth\n", {}, {"Name", "Score", "Site"}, 1, "Smith J"}));

// The menu's command for a new sheet (code 3) shows the sheet it made in its window.
TEST_F(Book_Window_Use, TheNewSheetCommandShowsTheSheetInItsWindow)
{
    Sheet_Menu_Command(frame, ITEM_OPEN_FILE);
    Run_Events();
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    // The flag is only the model's view of things, so the grid and the window around it are asked
    // as well whether they are on screen.
    EXPECT_EQ(sheet->interface_active, 1);
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsShown());
    EXPECT_TRUE(Book_Document_Window(sheet->book)->SubWindow()->isVisible());
    for (const auto& message : shell.messages)
        ADD_FAILURE() << message.first;
}

// "Auto Sheet Width": a column sized wider widens its Book window, which stays inside the main
// window; without the option the window keeps its width.
TEST_F(Book_Window_Use, AutoSheetWidthWidensTheBookWindowWithItsColumns)
{
    for (const int16_t automatic : {int16_t{1}, int16_t{0}})
    {
        SCOPED_TRACE(automatic);
        Get_Spreadsheet_Options()->auto_sheet_width = automatic;
        Sheet* sheet = New_Numbered_Page(3);
        ASSERT_NE(sheet, nullptr);
        Activate_Interface(sheet);
        QWidget* window = Book_Document_Window(sheet->book)->SubWindow();
        window->setGeometry(20, 20, 200, 200);
        Run_Events();
        for (int i = 0; i < 6; ++i)
        {
            Column* column =
                Create_Column_With_Values(sheet, COLUMN_TEXT, ("t" + std::to_string(i)).c_str(), 3);
            ASSERT_NE(column, nullptr);
            // Three units are 24 pixels at the grid's 8 pixels a unit, far too little for the text
            // of 29 characters below, so the default widths are sure to be larger.
            column->width = 3;
            Enter_Cell_Text(column, 0, "a long text for a wide column", 0);
        }
        Run_Events();
        // Measured after the events of adding the columns have run, so only the resizing below can
        // account for a difference.
        const int before = window->width();
        Default_Column_Width_All(sheet);
        Run_Events();
        if (automatic)
        {
            EXPECT_GT(window->width(), before);
            // Both sides are in the main window's client coordinates. The right edge is x + width
            // - 1, so a window at 20 that is 200 wide ends at 219.
            EXPECT_LE(window->geometry().right(), frame->ClientArea()->width());
        }
        else
            EXPECT_EQ(window->width(), before);
        Close_Sheet_Page(sheet, 0);
        Run_Events();
    }
}

// What the user types stays in the cell editor when the cell is drawn again meanwhile (the
// focus marks come back 100 ms after a move), and is what the cell stores.
TEST_F(Book_Window_Use, TypedTextSurvivesARedrawOfTheCellBeingEdited)
{
    Sheet* sheet = New_Numbered_Page(20);
    ASSERT_NE(sheet, nullptr);
    Activate_Interface(sheet);
    Run_Events();
    sheet->focus_row = 5;
    sheet->focus_column = 1;
    Show_Focus_Cell(sheet);
    Run_Events();
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    ASSERT_TRUE(list->OpenEdit(5, 1));
    // The view may hold other line editors that are hidden, so the open one is picked by not being
    // hidden.
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : list->View()->findChildren<QLineEdit*>())
        if (!line->isHidden())
            editor = line;
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // The key code is 0 and only the text is given, which is enough for a line editor to insert it
    // at its cursor.
    for (const char* typed : {"7", "7"})
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(editor, &press);
    }
    // Redrawn directly, so the test need not wait for the timer. The cell's stored value is still
    // the old one here, and the redraw must not put it back into the editor.
    list->RedrawCell(5, 1);
    Run_Events();
    EXPECT_EQ(editor->text().toStdString(), "77");
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Down ends the edit. The editor may be gone afterwards, so the result is read from the model,
    // where the position comes before the row: (1, 5) is the cell opened as (5, 1).
    QCoreApplication::sendEvent(editor, &down);
    Run_Events();
    std::string text;
    Get_Cell_Text(sheet, 1, 5, &text);
    EXPECT_EQ(text, "77");
}

// Hands out one character more than the limit, the smallest text that must be refused. The rest is
// inherited, so the message is recorded here and not in the fixture's shell.
class Large_Clipboard_Shell : public Recording_Window_Shell
{
public:
    bool Open_Clipboard() override { return true; }
    bool Get_Clipboard_Text(std::string* text) override
    {
        text->assign(MAX_CLIPBOARD_TEXT + 1, 'x');
        return true;
    }
};

TEST_F(Book_Window_Use, AClipboardTextPastItsLimitIsRefusedWithTheMessageOf64000000)
{
    Large_Clipboard_Shell large;
    Set_Spreadsheet_Shell(&large);
    std::string text;
    EXPECT_EQ(Read_Clipboard_Text(&text, nullptr), 0);
    // The fixture's shell is put back before the first assertion that can end the test, because
    // large is a local object and must not stay registered once it is destroyed.
    Set_Spreadsheet_Shell(&shell);
    ASSERT_EQ(large.messages.size(), 1u);
    EXPECT_EQ(large.messages[0].first, "Paste error: Clipboard contains more that 64000000 bytes of data");
    EXPECT_TRUE(text.empty());
}

struct Width_Case
{
    int points; // of the cell font
};

class Book_Window_Widths : public Book_Window_Use, public ::testing::WithParamInterface<Width_Case>
{
};

// Columns of a CSV file opened with the program's own settings show their numbers, dates and
// texts whole, also in a cell font wider than the grid's unit of 8 pixels a character.
TEST_P(Book_Window_Widths, ColumnsOpenedFromCsvShowTheirTextsWhole)
{
    // Set before the file is opened, since the widths under test are those the columns get on
    // opening.
    Get_Spreadsheet_Options()->cell_font.size = GetParam().points;
    const std::string path = folder.File("widths.csv");
    Write_File(path, "Name,Yield,Sown\nSmith,100000,2024-03-15\nWilliamson,2,2024-03-16\n");
    ASSERT_EQ(Open_CSV_File(nullptr, path.c_str()), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    Activate_Interface(sheet);
    Run_Events();
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    const QFontMetrics metrics(list->View()->font());
    // Qt's item views leave the style's focus margin and 1 pixel on each side of a cell's text. A
    // style margin of 2 gives 2 * (2 + 1) = 6 pixels.
    const int margins =
        2 * (list->View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list->View()) + 1);
    for (int32_t position = 1; position <= sheet->column_count; ++position)
    {
        Column* column = Get_Column_Pointer(sheet, position);
        for (int32_t row = 0; row < sheet->row_count; ++row)
        {
            std::string text;
            Get_Cell_Text(sheet, position, row, &text);
            const int needed = metrics.horizontalAdvance(QString::fromStdString(text)) + margins;
            EXPECT_GE(list->Column(column->property_id)->width, needed)
                << column->name << " '" << text << "'";
        }
        // The model keeps widths in units of 8 pixels and the grid in pixels, so a width of 10
        // must show as 80. This catches a grid that was widened without its column.
        EXPECT_EQ(list->Column(column->property_id)->width, column->width * 8) << column->name;
    }
    Screenshot("book-window-csv-widths-" + std::to_string(GetParam().points) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Fonts, Book_Window_Widths, ::testing::Values(Width_Case{10}, Width_Case{18}));

TEST_F(Book_Window_Use, TheCornerButtonsLieBesideTheScrollBarAndOverNoRow)
{
    Sheet* sheet = New_Numbered_Page(300);
    ASSERT_NE(sheet, nullptr);
    Activate_Interface(sheet);
    Run_Events();
    QWidget* content = Book_Document_Window(sheet->book)->Content();
    auto* help = content->findChild<QToolButton*>("corner_help");
    auto* update = content->findChild<QCheckBox*>("corner_auto_update");
    ASSERT_NE(help, nullptr);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(help->isVisible());
    QTableView* view = Sheet_Grid_List(sheet)->View();
    // Mapped into the content's coordinates to compare with the buttons' places. The point is the
    // first one below the rows: a viewport at 20 that is 150 high gives 170, and a button whose
    // top is 170 covers no row.
    const int rows_bottom = view->viewport()->mapTo(content, QPoint(0, view->viewport()->height())).y();
    EXPECT_LE(rows_bottom, help->geometry().top());
    EXPECT_LE(rows_bottom, update->geometry().top());
    QScrollBar* bar = view->horizontalScrollBar();
    // The place of a hidden scroll bar would say nothing, so it must be visible before it is
    // compared.
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GE(bar->mapTo(content, QPoint(0, 0)).x(), update->geometry().right());
    Screenshot("book-window-corner-buttons.png");
}

} // namespace

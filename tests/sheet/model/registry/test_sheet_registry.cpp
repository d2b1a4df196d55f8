// The open-sheet list, running numbers, creation without windows and the closing of sheets.

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_structure.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_entry.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstring>

namespace
{

using Sheet_Registry = Sheet_Test;

// A new sheet must come out complete even though no window stands behind it. The row-label column
// already exists while column_count is 0, because that count covers added columns only, whereas
// label_column_count starts at 1 for it.
TEST_F(Sheet_Registry, WindowlessSheetHasItsDefaults)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->marker, SHEET_MARKER);
    EXPECT_EQ(sheet->sheet_id, 100001u);
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    EXPECT_EQ(sheet->missing_value, -1e307);
    EXPECT_STREQ(sheet->margin_name, "Margin");
    EXPECT_EQ(sheet->undo_size, 0) << "no undo while sheets are built without windows";
    EXPECT_EQ(sheet->undo_ring, nullptr);
    EXPECT_EQ(sheet->window, nullptr);
    EXPECT_EQ(Get_Current_Sheet(), sheet);

    ASSERT_NE(sheet->first_column, nullptr);
    EXPECT_STREQ(sheet->first_column->name, "Row");
    EXPECT_EQ(sheet->first_column->column_type, COLUMN_ROW_LABEL);
    EXPECT_EQ(sheet->first_column->format, FORMAT_FIXED);
    EXPECT_EQ(sheet->column_count, 0);
    EXPECT_EQ(sheet->label_column_count, 1);

    Book* book = sheet->book;
    EXPECT_EQ(book->book_id, 100001u);
    EXPECT_STREQ(book->title, "Book;1");
    EXPECT_EQ(book->page_count, 1);
    EXPECT_EQ(book->pages[0], sheet);
    EXPECT_EQ(book->next_property_id, 0x7fff);
    EXPECT_STREQ(sheet->page_name, "Sheet1");
    // "Sheet1" fills indexes 0 to 5 and its terminator index 6, so the mark sits at index 7, where
    // string functions do not see it. Code that rewrites page_name must leave room for two bytes
    // after the text and decide what becomes of the mark.
    EXPECT_EQ(sheet->page_name[std::strlen(sheet->page_name) + 1], 'A') << "automatic page name mark";
}

TEST_F(Sheet_Registry, ColumnsCountAndLabelColumns)
{
    Sheet* sheet = New_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 3);
    Column* unit = Add_Column(sheet, COLUMN_UNIT_TEXT, "plot", 3);
    EXPECT_EQ(sheet->column_count, 2);
    EXPECT_EQ(sheet->label_column_count, 2);
    // The row labels hold position 0, so the unit column takes position 1 and the variate,
    // although added first, ends at 2. A position noted before a label column is added is
    // therefore out of date afterwards.
    EXPECT_EQ(unit->position, 1) << "a unit column stands with the label columns";
    EXPECT_EQ(a->position, 2);
    EXPECT_EQ(Get_Column_Pointer(sheet, 2), a);
    EXPECT_EQ(unit->format, FORMAT_TEXT);
    EXPECT_EQ(unit->width, 6);
    EXPECT_EQ(a->width, 6);
    EXPECT_EQ(a->value_first->value.number, -1e307);

    // The limits are changed through a returned reference, so the change outlives this statement
    // and has to be put back below. EXPECT checks do not leave the test when they fail, which
    // means the old limit returns either way. With two counted columns and a limit of 2, the next
    // column is refused with a null pointer.
    Get_Spreadsheet_Limits().max_columns = 2;
    EXPECT_EQ(Create_Column(sheet, COLUMN_VARIATE, "b", 65), nullptr)
        << "the column limit comes from the table";
    Get_Spreadsheet_Limits().max_columns = 16000;
}

TEST_F(Sheet_Registry, OpenListHoldsEachSheetOnce)
{
    Sheet* first = New_Sheet();
    Sheet* second = New_Sheet();
    EXPECT_EQ(Get_Open_Sheet(1), nullptr) << "windowless sheets are not registered by creation";
    EXPECT_EQ(Allocate_Sheet(first), 1);
    EXPECT_EQ(Allocate_Sheet(second), 1);
    // Registering a sheet that is already listed reports success again without taking another
    // slot, as the empty slot 3 shows. Slots are numbered from 1, so slot 0 gives null as well.
    EXPECT_EQ(Allocate_Sheet(first), 1);
    EXPECT_EQ(Get_Open_Sheet(1), first);
    EXPECT_EQ(Get_Open_Sheet(2), second);
    EXPECT_EQ(Get_Open_Sheet(3), nullptr);
    EXPECT_EQ(Get_Open_Sheet(0), nullptr);
    EXPECT_EQ(Is_Valid_Sheet(first), 0) << "a sheet without window and interface is not valid";

    // The sheet about to close is made the current one, so that the check below sees the current
    // sheet really move.
    Set_Current_Sheet(second);
    Deallocate_Sheet(second, 1, 0);
    EXPECT_EQ(Get_Current_Sheet(), first) << "closing moves the current sheet to the first open one";
    EXPECT_EQ(Get_Open_Sheet(2), nullptr);
}

TEST_F(Sheet_Registry, CountersStartAgainAfterTheLastSheetCloses)
{
    Sheet* first = New_Sheet();
    Sheet* second = New_Sheet();
    Allocate_Sheet(first);
    Allocate_Sheet(second);
    EXPECT_EQ(second->sheet_id, 100002u);
    EXPECT_STREQ(second->book->title, "Book;2");
    // Each call uses up a number, so reading one is not free of effect. Kind 9 still gives 1 after
    // loaded data has reached 2, so the two do not share a count.
    EXPECT_EQ(Next_Page_Number(PAGE_LOADED_DATA), 1);
    EXPECT_EQ(Next_Page_Number(PAGE_LOADED_DATA), 2);
    EXPECT_EQ(Next_Page_Number(9), 1);

    // Closing the first sheet does not release its number: with the second still open, the next
    // sheet gets 100003 and not 100001. Only when no sheet is left do sheet ids, book ids, book
    // titles and page numbers start over.
    Deallocate_Sheet(first, 1, 0);
    Sheet* third = New_Sheet();
    EXPECT_EQ(third->sheet_id, 100003u) << "a sheet is still open";
    Deallocate_Sheet(third, 1, 0);
    Deallocate_Sheet(second, 1, 0);
    EXPECT_EQ(Get_Current_Sheet(), nullptr);

    Sheet* again = New_Sheet();
    EXPECT_EQ(again->sheet_id, 100001u);
    EXPECT_EQ(again->book->book_id, 100001u);
    EXPECT_STREQ(again->book->title, "Book;1");
    EXPECT_EQ(Next_Page_Number(PAGE_LOADED_DATA), 1);
}

// The outer close reaches on_release, which asks for the same sheet to be closed again. That inner
// request must be turned away with a message before it releases anything; otherwise on_release
// would run again and the calls would nest without end.
TEST_F(Sheet_Registry, ClosingASheetTwiceIsRefused)
{
    Sheet* sheet = New_Sheet();
    Allocate_Sheet(sheet);
    int inner_closes = 0;
    // Destroying a window while the sheet closes brings the close request back.
    shell.on_release = [&](Sheet* closing)
    {
        ++inner_closes;
        Deallocate_Sheet(closing, 0, 0);
    };
    Deallocate_Sheet(sheet, 0, 0);
    // One inner close proves that the refused request never got as far as on_release.
    EXPECT_EQ(inner_closes, 1);
    EXPECT_TRUE(shell.Saw_Message(
        "Internal Spreadsheet Error: Attempting to close a sheet twice in Deallocate_Sheet."));
    EXPECT_EQ(Get_Open_Sheet(1), nullptr) << "the outer close still completes";

    Deallocate_Sheet(nullptr, 0, 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: NULL sheet pointer in Deallocate_Sheet."));
}

TEST_F(Sheet_Registry, ClosingAPageOfAWindowlessBookFreesTheBook)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_TEXT, "t", 10);
    // Memory is measured after the column is added, so the figure includes the sheet, its book and
    // the cells. The later check asks only for a drop, not for an exact amount.
    const std::size_t before = platform::MemBytesInUse();
    Deallocate_Sheet(sheet, 0, 0);
    EXPECT_EQ(Get_Open_Book(1), nullptr);
    EXPECT_LT(platform::MemBytesInUse(), before);
}

TEST_F(Sheet_Registry, NewSheetsJoinALoadingBookUpToThePageLimit)
{
    Sheet* first = New_Sheet();
    Book* book = first->book;
    // The book is marked as loading and made the target before the next sheet is created, which is
    // what lets that sheet become its page. The page index counts from 0 and the page name from 1,
    // so the second page has index 1 and the name "Sheet2".
    book->loading = 1;
    Set_Target_Book(book);
    Sheet* second = Create_Spreadsheet_Window();
    EXPECT_EQ(second->book, book);
    EXPECT_EQ(second->page_index, 1);
    EXPECT_STREQ(second->page_name, "Sheet2");

    // The book now has two pages, so a limit of 2 makes it full. The new book also takes over as
    // target, and later sheets would look there and not at the full one.
    Get_Spreadsheet_Limits().max_pages = 2;
    Sheet* third = Create_Spreadsheet_Window();
    EXPECT_NE(third->book, book) << "a full book starts a new one";
    EXPECT_EQ(Get_Target_Book(), third->book);
    Get_Spreadsheet_Limits().max_pages = 100;
}

TEST_F(Sheet_Registry, SheetWithWindowGetsUndoRingsAndIsValid)
{
    Sheet* sheet = New_Window_Sheet(7000, true);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->undo_size, 7000);
    EXPECT_EQ(sheet->undo_capacity, 5000);
    EXPECT_NE(sheet->redo_ring, nullptr);
    EXPECT_EQ(Is_Valid_Sheet(sheet), 1);

    // With windowless building on, creation would succeed without a window, so it is switched off
    // before the shell is told to make none. The failure then shows as a null result and a
    // message.
    Set_Windowless_Build(0);
    shell.make_windows = false;
    Set_Target_Book(nullptr);
    EXPECT_EQ(Create_Spreadsheet_Window(), nullptr);
    EXPECT_TRUE(
        shell.Saw_Message("Create Spreadsheet Window - cannot create window for spreadsheet.\nUser resources "
                          "may be low, try closing some currently opened windows."));
}

TEST_F(Sheet_Registry, ClosingASheetForgetsItsColumnsInOtherUndoRings)
{
    Sheet* keeper = New_Window_Sheet(10);
    Sheet* closing = New_Window_Sheet(10);
    Column* column = Add_Column(closing, COLUMN_VARIATE, "x", 2);
    // An entry naming another sheet's column: one that a move between sheets would leave.
    keeper->undo_newest = 1;
    // Live entries run from the one after undo_oldest through undo_newest, so with the oldest at 0
    // slot 1 is live. Closing must replace the column pointer by a code, or a later undo in the
    // keeper would follow a pointer to a column that is gone.
    keeper->undo_ring[1].action = UNDO_WIDTH;
    keeper->undo_ring[1].subject.column = column;

    Deallocate_Sheet(closing, 1, 0);
    EXPECT_EQ(keeper->undo_ring[1].subject.code, UNDO_FORGOTTEN_COLUMN);
    Clear_Undo(keeper, 0);
}

using case_names::operator<<;

struct File_Name_Case
{
    const char* file_name;
    const char* book_title;
    int expected;
};

class Sheet_File_Names : public Sheet_Test, public ::testing::WithParamInterface<File_Name_Case>
{
};

TEST_P(Sheet_File_Names, SheetsWithoutAFileOfTheirOwn)
{
    const File_Name_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    Copy_Bounded_String(sheet->file_name, sizeof sheet->file_name, c.file_name);
    Copy_Bounded_String(sheet->book->title, sizeof sheet->book->title, c.book_title);
    EXPECT_EQ(Has_No_File_Name(sheet), c.expected);
}

// A known base name counts as no file name, alone or with a semicolon and a number: "Book;3" gives
// 1 but "Book;x" gives 0. "DDE Link" gives 0 when the book title is a path, with either kind of
// slash.
INSTANTIATE_TEST_SUITE_P(
    Names, Sheet_File_Names,
    ::testing::Values(File_Name_Case{"", "Book;1", 1}, File_Name_Case{"Book;3", "Book;1", 1},
                      File_Name_Case{"Loaded Data", "Book;1", 1}, File_Name_Case{"New Data;2", "Book;1", 1},
                      File_Name_Case{"DDE Link", "/data/link.qwb", 0},
                      File_Name_Case{"DDE Link", "C:\\data\\link.qwb", 0},
                      File_Name_Case{"trial.qsh", "Book;1", 0}, File_Name_Case{"Book;x", "Book;1", 0}));

TEST(Sheet_File_Helpers, DefaultPageNamesAndFiles)
{
    EXPECT_EQ(Is_Default_Page_Name(nullptr), 1);
    EXPECT_EQ(Is_Default_Page_Name(""), 1);
    EXPECT_EQ(Is_Default_Page_Name("ODBC Data;4"), 1);
    EXPECT_EQ(Is_Default_Page_Name("Trial"), 0);
    EXPECT_EQ(File_Exists(""), 0);
    // The path is joined from adjacent string literals, so MIRELTA_SOURCE_DIR has to be a quoted
    // literal without a closing slash.
    EXPECT_EQ(File_Exists(MIRELTA_SOURCE_DIR "/CMakeLists.txt"), 1);
    EXPECT_EQ(File_Exists(MIRELTA_SOURCE_DIR "/no such file"), 0);
    char buffer[4];
    // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc".
    Copy_Bounded_String(buffer, sizeof buffer, "abcdef");
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(Sheet_Registry, FolderAndFileOfASheet)
{
    Sheet* sheet = New_Sheet();
    Copy_Bounded_String(sheet->folder, sizeof sheet->folder, MIRELTA_SOURCE_DIR);
    Copy_Bounded_String(sheet->file_name, sizeof sheet->file_name, "CMakeLists.txt");
    EXPECT_EQ(Folder_File_Exists(sheet), 1);
    sheet->folder[0] = '\0';
    EXPECT_EQ(Folder_File_Exists(sheet), 0);
}

// The shell's own address doubles as the window handle, so one object plays both parts and every
// other handle has no book.
class Window_Shell : public Recording_Shell
{
public:
    Book* shown = nullptr;
    void* Get_Window_Book_Data(Toolkit_Window window) override { return window == this ? shown : nullptr; }
};

TEST_F(Sheet_Registry, WindowsShowTheCurrentPageOfTheirBook)
{
    Window_Shell windows;
    // The installed shell is a local object, so the fixture's shell must be installed again before
    // this body ends. Only EXPECT checks stand in between, since a failing ASSERT would return
    // early and leave a dangling pointer.
    Set_Spreadsheet_Shell(&windows);
    Sheet* sheet = New_Sheet();
    windows.shown = sheet->book;
    EXPECT_EQ(Get_Window_Book(&windows), sheet->book);
    EXPECT_EQ(Get_Window_Sheet(&windows), sheet);
    EXPECT_EQ(Get_Window_Sheet(&shell), nullptr);
    // The marker is what tells a live record from a dead one. It is restored before the book's
    // marker is cleared, so each check has one cause.
    sheet->marker = 0;
    EXPECT_EQ(Get_Window_Sheet(&windows), nullptr) << "a dead page is not shown";
    sheet->marker = SHEET_MARKER;
    sheet->book->marker = 0;
    EXPECT_EQ(Get_Window_Book(&windows), nullptr);
    sheet->book->marker = BOOK_MARKER;
    Set_Spreadsheet_Shell(&shell);
}

} // namespace

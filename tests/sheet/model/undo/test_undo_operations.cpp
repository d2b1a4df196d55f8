// Every operation that records undo, run on a rich sheet (variates with missing cells, a factor
// with level values and labels, texts, a restriction, a selected row, a cell colour, a note),
// is undone whole by Undo_Newest_Entry to the sheet as it was, field by field, and redone by
// Redo_Newest_Entry to the sheet as the operation left it.

#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/rows/row_moves.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/sorting/sort_on_column.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_restore.h"
#include "sheet/model/undo/undo_ring.h"
#include "tests/case_names.h"
#include "tests/sheet/model/row_operations_support.h"
#include "tests/sheet/model/sheet_image.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{

// The sheet an operation runs on.
enum class Fixture
{
    rich_vector,
    symmetric_matrix,
    shown,        // the rich sheet in a grid list with its window on screen
    shown_frozen, // the same with its first two columns frozen
    tabbed_table, // two pages of one structure whose factors change together
};

using case_names::operator<<;

struct Undo_Case
{
    const char* label;
    std::function<int(Sheet*)> operation; // 1 when it ran
    // Sorts and restrictions end the row selection, as they always do: their undo gives back
    // the data and the restriction, not the selection.
    bool ends_selection = false;
    Fixture fixture = Fixture::rich_vector;
};

class Undo_Operations : public Row_Operations_Test, public ::testing::WithParamInterface<Undo_Case>
{
protected:
    // A note whose text marks the cell's value as missing for the time being.
    void Add_Temp_Missing_Note(Sheet* sheet, int32_t row, int32_t column, const char* text)
    {
        shell.window_books[Cell_Note_Window(sheet)] = sheet->book; // notes find their sheet
        Add_Note(sheet, row, column);
        Cell_Note& note = Get_Cell_Notes()[Get_Cell_Note_Count() - 1];
        const auto length = static_cast<int32_t>(std::strlen(text));
        note.text = Allocate_Cell_Note_Text(length);
        ASSERT_NE(note.text, nullptr);
        std::memcpy(note.text, text, static_cast<std::size_t>(length));
        note.text_kind = 1;
        note.text_length = length;
        note.window_rect = Window_Rect{5, 6, 70, 80};
    }

    // Six rows: v1 counting with a missing cell, v2 of fractions shown with one decimal, a
    // factor of three levels with level values and labels, a text column, an empty variate;
    // row 4 restricted, row 1
    // selected, rows 3 and 4 in a saved restriction, a cell colour and a note, a column wider
    // than its default; undo and redo on.
    Sheet* Rich_Sheet()
    {
        Sheet* sheet = Make_Sheet(6, {{1, 2, 0, 4, 5, 6}, {0.5, 1.25, 2.5, 0, 7.75, 3}}, true, true);
        if (!sheet || !sheet->redo_ring)
            return nullptr;
        Column* factor = Add_Column(sheet, COLUMN_FACTOR, "Block", 6, {2, 1, 3, 3, sheet->missing_value, 1});
        factor->nlevels = 3;
        EXPECT_EQ(Install_Level_Values(factor, {10, 20, 30}), 1);
        EXPECT_EQ(Install_Labels(factor, {"low", "mid", "high"}), 1);
        factor->level_display = LEVELS_LABELS;
        Column* text = Create_Column_With_Values(sheet, COLUMN_TEXT, "Note", 6);
        const char* texts[] = {"b", "a", "", "d", "c", "e"};
        int32_t row = 0;
        for (Cell_Node* node = text->value_first; node && row < 6; node = node->next, ++row)
        {
            char* storage =
                Allocate_Cell_Text(text, node->value.text, static_cast<int32_t>(std::strlen(texts[row])));
            std::strcpy(storage, texts[row]);
            node->value.text = storage;
        }
        Add_Column(sheet, COLUMN_VARIATE, "Empty", 6, {}); // every cell missing
        std::vector<unsigned char> keep(6, 1);
        keep[4] = 0;
        EXPECT_EQ(Add_Restriction(sheet, RESTRICT_BY_ROW_FLAGS, keep.data()), 1);
        Get_Row_Record(sheet, 1)->selected = 1;
        EXPECT_EQ(Set_Cell_Colour(Get_Column_Pointer(sheet, 1), 3, 11, 12), 1);
        Add_Note(sheet, 2, 2);
        Add_Temp_Missing_Note(sheet, 0, 1, "*M outlier, checked in the field");
        Get_Column_Pointer(sheet, 1)->width = 30;
        Get_Column_Pointer(sheet, 2)->decimals = 1; // its texts round 1.25 and 7.75
        const unsigned char saved[6] = {0, 0, 0, 1, 1, 0};
        EXPECT_EQ(Add_Saved_Restriction(sheet, "kept", 6, saved), 1);
        Clear_Undo(sheet, 0);
        return sheet;
    }

    // A symmetric matrix of four rows: data column k (position k + 1) holds rows k .. 3, cell
    // 10 * (row + 1) + k + 1, with one missing cell; column 2 wider than the others, row 2
    // selected, a temporary-missing note in row 3 of column 1; undo and redo on.
    Sheet* Symmetric_Sheet()
    {
        constexpr int32_t rows = 4;
        Sheet* sheet = Make_Sheet(rows, {}, true, true);
        if (!sheet || !sheet->redo_ring)
            return nullptr;
        sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
        for (int32_t k = 0; k < rows; ++k)
        {
            std::vector<double> cells;
            for (int32_t row = k; row < rows; ++row)
                cells.push_back(row == 3 && k == 1 ? sheet->missing_value : 10 * (row + 1) + k + 1);
            Add_Column(sheet, COLUMN_SYMMETRIC, std::to_string(k + 1).c_str(), rows - k, cells);
        }
        sheet->row_count = rows;
        Get_Column_Pointer(sheet, 2)->width = 17;
        Get_Row_Record(sheet, 2)->selected = 1;
        // Longer than an entry holds in itself.
        Add_Temp_Missing_Note(sheet, 3, 1, std::string(200, 'x').insert(0, "*M").c_str());
        Clear_Undo(sheet, 0);
        return sheet;
    }

    // The rich sheet as a window shows it: in a grid list whose columns start every 40 pixels,
    // its Book window at a place of the screen that "Auto Sheet Width" widens, column 2 shown
    // narrower than its values.
    Sheet* Shown_Sheet(bool frozen)
    {
        Sheet* sheet = Rich_Sheet();
        if (!sheet)
            return nullptr;
        sheet->grid_list = sheet;
        grid.column_left = {0, 40, 80, 120, 160, 200};
        grid.fixed_columns = sheet->label_column_count;
        Column* narrow = Get_Column_Pointer(sheet, 2);
        narrow->width = 2;
        narrow->grid_column = narrow; // any object stands for the grid column
        shell.screen_rects[sheet->book->window] = Window_Rect{100, 200, 500, 800};
        grid.on_widen = [this](Sheet* widened, int32_t pixels)
        { shell.screen_rects[widened->book->window].right += static_cast<int16_t>(pixels); };
        if (frozen)
        {
            sheet->frozen = 1;
            sheet->frozen_count = 2;
            grid.fixed_columns = 2;
        }
        return sheet;
    }

    // Two pages of one tabbed table (a Book of one structure), each with a factor of the levels
    // "p" and "q" and a variate; the first page is the one operated on.
    Sheet* Tabbed_Sheet()
    {
        Sheet* first = Make_Sheet(3, {{1, 2, 3}}, true, true);
        if (!first || !first->redo_ring)
            return nullptr;
        Sheet* second = New_Window_Page(first->book);
        if (!second || second->book != first->book || !second->redo_ring)
            return nullptr;
        second->interface_active = 1;
        Allocate_Sheet(second);
        second->row_count = 3;
        EXPECT_EQ(Create_Row_Index(second), 1);
        Add_Column(second, COLUMN_VARIATE, "v1", 3, {4, 5, 6});
        first->book->single_structure = 1;
        for (Sheet* page : {first, second})
        {
            Column* factor = Add_Column(page, COLUMN_FACTOR, "Trial", 3, {1, 2, page == first ? 1.0 : 2.0});
            factor->nlevels = 2;
            EXPECT_EQ(Install_Labels(factor, {"p", "q"}), 1);
            factor->level_display = LEVELS_LABELS;
            Clear_Undo(page, 0);
        }
        return first;
    }

    Sheet* Fixture_Sheet(Fixture fixture)
    {
        switch (fixture)
        {
        case Fixture::symmetric_matrix:
            return Symmetric_Sheet();
        case Fixture::shown:
        case Fixture::shown_frozen:
            return Shown_Sheet(fixture == Fixture::shown_frozen);
        case Fixture::tabbed_table:
            return Tabbed_Sheet();
        default:
            return Rich_Sheet();
        }
    }

    // The whole state an undo gives back: every page of the sheet's Book, their frozen columns
    // and the grid's fixed columns, and the Book window's place on the screen.
    std::string Undo_Image(const Sheet* sheet, bool selection)
    {
        std::string image;
        const Book* book = sheet->book;
        for (int32_t page = 0; page < book->page_count; ++page)
            image += Sheet_Image(book->pages[page], selection) + "frozen flag " +
                     std::to_string(book->pages[page]->frozen) + "\n";
        Window_Rect rect{};
        if (shell.Get_Window_Screen_Rect(book->window, &rect))
            image += "window " + std::to_string(rect.top) + "," + std::to_string(rect.left) + "," +
                     std::to_string(rect.bottom) + "," + std::to_string(rect.right) + "\n";
        return image + "fixed columns " + std::to_string(grid.fixed_columns) + "\n";
    }
};

TEST_P(Undo_Operations, Undo_Gives_Back_The_Sheet_And_Redo_The_Change)
{
    Sheet* sheet = Fixture_Sheet(GetParam().fixture);
    ASSERT_NE(sheet, nullptr);
    const bool selection = !GetParam().ends_selection;
    const std::string before = Undo_Image(sheet, selection);
    ASSERT_EQ(GetParam().operation(sheet), 1);
    const std::string after = Undo_Image(sheet, selection);
    ASSERT_NE(after, before) << "the operation changed nothing";
    ASSERT_NE(sheet->undo_newest, sheet->undo_oldest) << "the operation recorded no undo";

    EXPECT_GT(Undo_Newest_Entry(sheet), 0);
    EXPECT_EQ(Undo_Image(sheet, selection), before);
    for (int32_t page = 0; page < sheet->book->page_count; ++page)
        EXPECT_EQ(sheet->book->pages[page]->undo_newest, sheet->book->pages[page]->undo_oldest)
            << "the operation was undone whole, page " << page;

    EXPECT_GT(Redo_Newest_Entry(sheet), 0);
    EXPECT_EQ(Undo_Image(sheet, selection), after);
    for (int32_t page = 0; page < sheet->book->page_count; ++page)
        EXPECT_EQ(sheet->book->pages[page]->redo_newest, sheet->book->pages[page]->redo_oldest)
            << "the operation was redone whole, page " << page;

    // And back again: the redo left the undo of the operation behind.
    EXPECT_GT(Undo_Newest_Entry(sheet), 0);
    EXPECT_EQ(Undo_Image(sheet, selection), before);
}

int Sort_By(Sheet* sheet, int32_t position)
{
    Sort_Request request{};
    request.sheet = sheet;
    request.ascending = 1;
    request.key_count = 1;
    request.key_columns[0] = position;
    return Sort_on_Column(&request, 0);
}

int Convert(Sheet* sheet, int32_t position, int32_t to)
{
    Column* column = Get_Column_Pointer(sheet, position);
    return Change_Column_Type(column, column->column_type, to, 0, 0, 1, -1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Undo_Operations,
    ::testing::Values(
        Undo_Case{"cell_entry",
                  [](Sheet* s) { return int{Enter_Cell_Text(Get_Column_Pointer(s, 1), 2, "42", 0)}; }},
        Undo_Case{"factor_entry",
                  [](Sheet* s) { return int{Enter_Cell_Text(Get_Column_Pointer(s, 3), 0, "high", 0)}; }},
        Undo_Case{"text_entry",
                  [](Sheet* s) { return int{Enter_Cell_Text(Get_Column_Pointer(s, 4), 2, "new", 0)}; }},
        Undo_Case{"row_deletion", [](Sheet* s) { return Delete_Row(s, 3, 1, 0, 1, 1); }},
        Undo_Case{"restricted_row_deletion", [](Sheet* s) { return Delete_Row(s, 4, 1, 0, 1, 1); }},
        Undo_Case{"block_deletion", [](Sheet* s) { return Delete_Rows(s, 3, 3, 1); }},
        Undo_Case{"row_insertion", [](Sheet* s) { return Insert_Rows(s, 2, 3, 1, 0, 0); }},
        Undo_Case{"row_move", [](Sheet* s) { return Move_Row(s, 0, 4, 1); }},
        Undo_Case{"restriction", [](Sheet* s) { return Add_Restriction(s, RESTRICT_INVERT); }, true},
        Undo_Case{"cell_colour", [](Sheet* s) { return Set_Cell_Colour(Get_Column_Pointer(s, 2), 0, 5, 6); }},
        Undo_Case{"cell_colour_removed",
                  [](Sheet* s) { return Remove_Cell_Colour(Get_Column_Pointer(s, 1), 3); }},
        Undo_Case{"sort_by_variate", [](Sheet* s) { return Sort_By(s, 2); }, true},
        Undo_Case{"sort_by_text", [](Sheet* s) { return Sort_By(s, 4); }, true},
        Undo_Case{"variate_to_factor", [](Sheet* s) { return Convert(s, 2, COLUMN_FACTOR); }},
        Undo_Case{"variate_to_text", [](Sheet* s) { return Convert(s, 1, COLUMN_TEXT); }},
        // Texts of one decimal, 1.25 written "1.2" (or "1.3"): the undo gives back 1.25 itself.
        Undo_Case{"rounding_variate_to_text", [](Sheet* s) { return Convert(s, 2, COLUMN_TEXT); }},
        Undo_Case{"text_to_long_text", [](Sheet* s) { return Convert(s, 4, COLUMN_LONG_TEXT); }},
        Undo_Case{"factor_to_variate", [](Sheet* s) { return Convert(s, 3, COLUMN_VARIATE); }},
        Undo_Case{"factor_to_text", [](Sheet* s) { return Convert(s, 3, COLUMN_TEXT); }},
        Undo_Case{"text_to_factor", [](Sheet* s) { return Convert(s, 4, COLUMN_FACTOR); }},
        Undo_Case{"column_deletion",
                  [](Sheet* s) { return Delete_Column(Get_Column_Pointer(s, 1), 1, 0, 0); }},
        Undo_Case{"factor_deletion",
                  [](Sheet* s) { return Delete_Column(Get_Column_Pointer(s, 3), 1, 0, 0); }},
        Undo_Case{"empty_columns_deletion",
                  [](Sheet* s)
                  {
                      Delete_Empty_Cols(s);
                      return 1;
                  }},
        Undo_Case{"temp_missing_note_removed",
                  [](Sheet* s) { return Delete_Cell_Note(Find_Temp_Missing_Note(s, 0, 1), 1); }},
        Undo_Case{"hide_column", [](Sheet* s) { return Hide_Column(Get_Column_Pointer(s, 2), 1); }},
        Undo_Case{"column_width",
                  [](Sheet* s)
                  {
                      Column* column = Get_Column_Pointer(s, 1);
                      return Default_Column_width(column) != 30 ? 1 : 0;
                  }},
        // The window's settings: frozen columns and the Book window's size.
        Undo_Case{"freeze", [](Sheet* s) { return Freeze_Columns(s, 1, 2, 0); }, false, Fixture::shown},
        Undo_Case{"freeze_more", [](Sheet* s) { return Freeze_Columns(s, 1, 3, 0); }, false,
                  Fixture::shown_frozen},
        Undo_Case{"thaw", [](Sheet* s) { return Freeze_Columns(s, 0, 0, 0); }, false, Fixture::shown_frozen},
        Undo_Case{"auto_sheet_width",
                  [](Sheet* s)
                  {
                      Get_Spreadsheet_Options()->auto_sheet_width = 1;
                      Default_Column_Width_All(s);
                      return 1;
                  },
                  false, Fixture::shown},
        // A tabbed table's factors change on every page, and are given back on every page.
        Undo_Case{"tabbed_level_added",
                  [](Sheet* s) { return Add_Factor_Level(Get_Column_Pointer(s, 2), "r", 0) == 3 ? 1 : 0; }, false,
                  Fixture::tabbed_table},
        Undo_Case{"tabbed_level_deleted", [](Sheet* s) { return Delete_Factor_Level(Get_Column_Pointer(s, 2), 1); },
                  false, Fixture::tabbed_table},
        Undo_Case{"tabbed_levels_reordered",
                  [](Sheet* s)
                  {
                      const int32_t order[] = {1, 0};
                      return Reorder_Factor_Levels(Get_Column_Pointer(s, 2), order);
                  },
                  false, Fixture::tabbed_table},
        // A symmetric matrix's rows and columns go and come in pairs.
        Undo_Case{"symmetric_row_deletion", [](Sheet* s) { return Delete_Row(s, 1, 1, 0, 1, 1); }, false,
                  Fixture::symmetric_matrix},
        Undo_Case{"symmetric_first_row_deletion", [](Sheet* s) { return Delete_Row(s, 0, 1, 0, 1, 1); },
                  false, Fixture::symmetric_matrix},
        Undo_Case{"symmetric_rows_deletion", [](Sheet* s) { return Delete_Rows(s, 1, 2, 1); }, false,
                  Fixture::symmetric_matrix},
        Undo_Case{"symmetric_column_deletion",
                  [](Sheet* s) { return Delete_Column(Get_Column_Pointer(s, 2), 1, 0, 0); }, false,
                  Fixture::symmetric_matrix},
        Undo_Case{"symmetric_last_column_deletion",
                  [](Sheet* s) { return Delete_Column(Get_Column_Pointer(s, 4), 1, 0, 0); }, false,
                  Fixture::symmetric_matrix},
        Undo_Case{"symmetric_row_insertion", [](Sheet* s) { return Insert_Rows(s, 1, 2, 1, 0, 0); }, false,
                  Fixture::symmetric_matrix}),
    [](const ::testing::TestParamInfo<Undo_Case>& kind) { return kind.param.label; });

// A tabbed table's change is undone on every page or on none: while another page holds a newer
// change of its own, the pages would no longer be alike.
TEST_F(Undo_Operations, A_Tabbed_Change_Waits_For_The_Newer_Changes_Of_Other_Pages)
{
    Sheet* first = Tabbed_Sheet();
    ASSERT_NE(first, nullptr);
    Sheet* second = first->book->pages[1];
    const std::string before = Undo_Image(first, true);
    ASSERT_EQ(Add_Factor_Level(Get_Column_Pointer(first, 2), "r", 0), 3);
    const std::string changed = Undo_Image(first, true);
    ASSERT_EQ(Enter_Cell_Text(Get_Column_Pointer(second, 1), 0, "9", 0), 1);
    const std::string edited = Undo_Image(first, true);

    EXPECT_EQ(Undo_Newest_Entry(first), 0);
    EXPECT_EQ(Undo_Image(first, true), edited) << "refused, nothing changed";
    EXPECT_GT(Undo_Newest_Entry(second), 0);
    EXPECT_EQ(Undo_Image(first, true), changed);
    EXPECT_GT(Undo_Newest_Entry(first), 0);
    EXPECT_EQ(Undo_Image(first, true), before);
}

// A one-way table's rows carry the levels of its row factor: deleting and inserting them is
// undone with the levels.
TEST_F(Row_Operations_Test, Rows_Of_A_Table_Are_Undone_With_Their_Levels)
{
    const std::pair<const char*, std::function<int(Sheet*)>> operations[] = {
        {"delete", [](Sheet* s) { return Delete_Rows(s, 1, 1, 1); }},
        {"delete two", [](Sheet* s) { return Delete_Rows(s, 0, 2, 1); }},
        {"insert", [](Sheet* s) { return Insert_Rows(s, 1, 2, 1, 0, 1); }}};
    for (const auto& [label, operation] : operations)
    {
        Sheet* sheet = Make_Sheet(4, {}, true, true);
        ASSERT_NE(sheet, nullptr);
        sheet->sheet_type = SHEET_TABLE;
        sheet->table_ways = 1;
        sheet->label_column_count = 2;
        Column* factor = Add_Column(sheet, COLUMN_FACTOR, "Rows", 4, {1, 2, 3, 4});
        factor->nlevels = 4;
        ASSERT_EQ(Install_Labels(factor, {"a", "b", "c", "d"}), 1);
        Add_Column(sheet, COLUMN_TABLE_BODY, "Body", 4, {100, 101, 102, 103});
        Clear_Undo(sheet, 0);
        const std::string before = Sheet_Image(sheet);
        ASSERT_EQ(operation(sheet), 1) << label;
        const std::string after = Sheet_Image(sheet);
        EXPECT_GT(Undo_Newest_Entry(sheet), 0) << label;
        EXPECT_EQ(Sheet_Image(sheet), before) << label;
        EXPECT_GT(Redo_Newest_Entry(sheet), 0) << label;
        EXPECT_EQ(Sheet_Image(sheet), after) << label;
    }
}

// A block of rows is one undo entry whatever its size; one that does not fit the undo limit is
// asked about before anything is deleted.
TEST_F(Row_Operations_Test, A_Block_Of_Rows_Is_One_Entry_Or_Asked_About_First)
{
    std::vector<double> counting;
    for (int i = 1; i <= 400; ++i)
        counting.push_back(i);
    const char* question =
        "There is not enough room to undo the deletion of 300 rows.\nThe undo limit can be "
        "increased in the Spreadsheet options.\nDo you want to delete the rows without undo?";
    struct Limit_Case
    {
        int32_t limit;
        int answer; // 0: no question expected
        int32_t rows_after;
        bool undoable;
    };
    // 300 rows of one variate take 300 x 10 bytes: 3000 bytes fit 100 entries, not 10.
    for (const Limit_Case& c : {Limit_Case{100, 0, 100, true}, Limit_Case{10, ANSWER_NO, 400, false},
                                Limit_Case{10, ANSWER_YES, 100, false}})
    {
        Sheet* sheet = New_Window_Sheet(c.limit);
        ASSERT_NE(sheet, nullptr);
        sheet->row_count = 400;
        ASSERT_EQ(Create_Row_Index(sheet), 1);
        Add_Column(sheet, COLUMN_VARIATE, "v", 400, counting);
        Enter_Cell_Text(Get_Column_Pointer(sheet, 1), 0, "7", 0); // an earlier operation
        shell.questions.clear();
        if (c.answer)
            shell.answers.push_back(c.answer);
        const int done = Delete_Rows(sheet, 50, 300, 1);
        EXPECT_EQ(done, c.answer == ANSWER_NO ? 0 : 1) << c.limit;
        EXPECT_EQ(sheet->row_count, c.rows_after) << c.limit;
        if (c.answer)
        {
            ASSERT_EQ(shell.questions.size(), 1u) << c.limit;
            EXPECT_EQ(shell.questions[0], question);
        }
        else
            EXPECT_TRUE(shell.questions.empty()) << c.limit;
        if (c.answer == ANSWER_NO)
        {
            EXPECT_EQ(Undo_Entries(sheet).size(), 1u) << "the earlier operation stays undoable";
            continue;
        }
        if (!c.undoable)
        {
            EXPECT_TRUE(Undo_Entries(sheet).empty()) << "rows deleted without undo end the undo history";
            continue;
        }
        EXPECT_EQ(Undo_Entries(sheet).back(), (std::pair<int32_t, uintptr_t>{UNDO_ROWS_DELETED, 0}));
        EXPECT_EQ(Undo_Entries(sheet).size(), 2u) << "the block is one entry";
        EXPECT_EQ(Undo_Newest_Entry(sheet), 1);
        EXPECT_EQ(sheet->row_count, 400);
        EXPECT_TRUE(Rows_Numbered(sheet));
        std::vector<double> expected = counting;
        expected[0] = 7;
        EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), expected);
    }
}

// The question advises a larger undo limit only where one would hold the change: the old order of
// a sort of a million rows fits the largest limit, data beyond that limit's room do not, and at
// the largest limit there is nothing to raise.
TEST_F(Row_Operations_Test, The_Undo_Room_Question_Advises_Only_What_A_Limit_Gives)
{
    const uint64_t largest_room = static_cast<uint64_t>(UNDO_LIMIT_MAX - 1) * sizeof(Undo_Entry);
    const uint64_t million_row_sort = sizeof(Column) + sizeof(Cell_Node) * 1000000ull;
    ASSERT_LE(million_row_sort, largest_room);
    const std::string advice =
        "There is not enough room to undo the sort.\nThe undo limit can be increased in the "
        "Spreadsheet options.\nDo you want to sort the rows without undo?";
    const std::string plain =
        "There is not enough room to undo the sort.\nDo you want to sort the rows without undo?";
    struct Room_Case
    {
        int32_t limit;
        uint64_t bytes;
        const std::string* question;
    };
    for (const Room_Case& c :
         {Room_Case{10000, million_row_sort, &advice}, Room_Case{10000, largest_room + 1, &plain},
          Room_Case{UNDO_LIMIT_MAX, largest_room + 1, &plain}})
    {
        Sheet* sheet = New_Window_Sheet(c.limit);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->undo_size, c.limit);
        shell.questions.clear();
        shell.answers.push_back(ANSWER_NO);
        EXPECT_EQ(Ask_Undo_Room(sheet, c.bytes, "the sort", "sort the rows"), 0);
        ASSERT_EQ(shell.questions.size(), 1u) << c.limit << " " << c.bytes;
        EXPECT_EQ(shell.questions[0], *c.question) << c.limit << " " << c.bytes;
    }
    Sheet* largest = New_Window_Sheet(UNDO_LIMIT_MAX);
    ASSERT_NE(largest, nullptr);
    shell.questions.clear();
    EXPECT_EQ(Ask_Undo_Room(largest, million_row_sort, "the sort", "sort the rows"), 1);
    EXPECT_TRUE(shell.questions.empty()) << "the largest limit holds the sort of a million rows";
}

// Every operation whose undo keeps a column whole (or a sort's old order) asks first when that
// does not fit the undo limit, as a block of rows does: No leaves the sheet and its undo history
// as they were, Yes goes on without undo and ends the history.
TEST_F(Row_Operations_Test, Column_Copies_That_Do_Not_Fit_Are_Asked_About_First)
{
    struct Copy_Case
    {
        const char* label;
        std::function<int(Sheet*)> operation;
        const char* question; // the part between "room to undo " and " without undo?"
    };
    auto convert = [](Sheet* s, int32_t position, int32_t to)
    {
        Column* column = Get_Column_Pointer(s, position);
        return Change_Column_Type(column, column->column_type, to, 0, 0, 1, -1.0);
    };
    const Copy_Case cases[] = {
        {"column deletion", [](Sheet* s) { return Delete_Column(Get_Column_Pointer(s, 1), 1, 0, 0); },
         "the deletion of column v.\nThe undo limit can be increased in the Spreadsheet options.\nDo you "
         "want to "
         "delete the column"},
        {"factor to variate", [&](Sheet* s) { return convert(s, 2, COLUMN_VARIATE); },
         "the conversion of column Block.\nThe undo limit can be increased in the Spreadsheet options.\nDo "
         "you "
         "want to convert the column"},
        {"text to variate", [&](Sheet* s) { return convert(s, 3, COLUMN_VARIATE); },
         "the conversion of column Code.\nThe undo limit can be increased in the Spreadsheet options.\nDo "
         "you "
         "want to convert the column"},
        {"text to factor", [&](Sheet* s) { return convert(s, 3, COLUMN_FACTOR); },
         "the conversion of column Code.\nThe undo limit can be increased in the Spreadsheet options.\nDo "
         "you "
         "want to convert the column"},
        {"unused levels",
         [](Sheet* s) { return Remove_Unused_Levels(Get_Column_Pointer(s, 2), nullptr, nullptr, nullptr); },
         "the removal of the unused levels of column Block.\nThe undo limit can be increased in the "
         "Spreadsheet "
         "options.\nDo you want to remove the levels"},
        {"level order",
         [](Sheet* s)
         {
             const int32_t order[] = {2, 1, 0};
             return Reorder_Factor_Levels(Get_Column_Pointer(s, 2), order);
         },
         "the reordering of the levels of column Block.\nThe undo limit can be increased in the Spreadsheet "
         "options.\nDo you want to reorder the levels"},
        {"sort",
         [](Sheet* s)
         {
             Sort_Request request{};
             request.sheet = s;
             request.key_count = 1;
             request.key_columns[0] = 1;
             return Sort_on_Column(&request, 0);
         },
         "the sort.\nThe undo limit can be increased in the Spreadsheet options.\nDo you want to sort the "
         "rows"},
    };
    // 400 rows: a variate counting down, a factor of three labelled levels of which one is not
    // used, and a text column of numbers. Limit 10 holds none of them whole; 3000 holds each.
    auto make = [&](int32_t limit)
    {
        Sheet* sheet = New_Window_Sheet(limit);
        if (!sheet)
            return sheet;
        sheet->row_count = 400;
        EXPECT_EQ(Create_Row_Index(sheet), 1);
        std::vector<double> down;
        std::vector<double> levels;
        for (int i = 0; i < 400; ++i)
        {
            down.push_back(400 - i);
            levels.push_back(i % 2 == 0 ? 1 : 3);
        }
        Add_Column(sheet, COLUMN_VARIATE, "v", 400, down);
        Column* factor = Add_Column(sheet, COLUMN_FACTOR, "Block", 400, levels);
        factor->nlevels = 3;
        EXPECT_EQ(Install_Labels(factor, {"low", "mid", "high"}), 1);
        factor->level_display = LEVELS_LABELS;
        Column* text = Create_Column_With_Values(sheet, COLUMN_TEXT, "Code", 400);
        int row = 0;
        for (Cell_Node* node = text->value_first; node; node = node->next, ++row)
        {
            const std::string number = std::to_string(row % 7);
            char* storage = Allocate_Cell_Text(text, node->value.text, static_cast<int32_t>(number.size()));
            std::strcpy(storage, number.c_str());
            node->value.text = storage;
        }
        Enter_Cell_Text(Get_Column_Pointer(sheet, 1), 0, "7", 0); // an earlier operation
        shell.questions.clear();
        return sheet;
    };
    for (const Copy_Case& c : cases)
    {
        {
            Sheet* sheet = make(3000);
            ASSERT_NE(sheet, nullptr) << c.label;
            ASSERT_EQ(c.operation(sheet), 1) << c.label;
            EXPECT_TRUE(shell.questions.empty()) << c.label << ": it fits, nothing is asked";
            EXPECT_GT(Undo_Entries(sheet).size(), 1u) << c.label;
        }
        const std::string question =
            std::string("There is not enough room to undo ") + c.question + " without undo?";
        {
            Sheet* sheet = make(10);
            ASSERT_NE(sheet, nullptr) << c.label;
            const std::string before = Sheet_Image(sheet);
            shell.answers.push_back(ANSWER_NO);
            EXPECT_EQ(c.operation(sheet), 0) << c.label;
            ASSERT_EQ(shell.questions.size(), 1u) << c.label;
            EXPECT_EQ(shell.questions[0], question) << c.label;
            EXPECT_EQ(Sheet_Image(sheet), before) << c.label << ": No changes nothing";
            EXPECT_EQ(Undo_Entries(sheet).size(), 1u) << c.label << ": the earlier operation stays undoable";
        }
        {
            Sheet* sheet = make(10);
            ASSERT_NE(sheet, nullptr) << c.label;
            const std::string before = Sheet_Image(sheet);
            shell.answers.push_back(ANSWER_YES);
            EXPECT_EQ(c.operation(sheet), 1) << c.label;
            ASSERT_EQ(shell.questions.size(), 1u) << c.label;
            EXPECT_NE(Sheet_Image(sheet), before) << c.label << ": Yes goes on";
            EXPECT_TRUE(Undo_Entries(sheet).empty()) << c.label << ": without undo, and the history ended";
        }
    }
}

} // namespace

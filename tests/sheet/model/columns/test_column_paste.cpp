/*
 * Checks how columns travel between sheets, through the paste call, the move call and the column
 * buffer, and what a refusal leaves behind. A paste reads its position and move flag through
 * pointers and can change both, so a second call depends on what the first one wrote. Buffered
 * columns outlive their sheet and the undo entry of their deletion, and as the buffer is not tied
 * to a sheet, the tests that fill it also empty it. The last two tests cover cell range selection
 * and the CSV read count.
 */
#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/cell_range_selection.h"
#include "sheet/model/columns/column_buffer.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_paste.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

class Column_Paste : public Factor_Test
{
protected:
    // The columns stand in the order of the names, the first at position 1, and share one row
    // count, which a paste requires to match between the two sheets.
    Sheet* Vector_With(std::vector<const char*> names, int32_t rows)
    {
        Sheet* sheet = New_Sheet();
        for (const char* name : names)
            Add_Column(sheet, COLUMN_VARIATE, name, rows);
        return sheet;
    }
};

TEST_F(Column_Paste, AColumnOfOtherLengthIsRefused)
{
    Sheet* target = Vector_With({"a"}, 12);
    Sheet* source = Vector_With({"b"}, 10);
    int32_t position = 1;
    int16_t move = 1;
    // A result of 1 means refused and 0 means pasted, the reverse of Move_Column_To_Sheet.
    EXPECT_EQ(Paste_Column_Buffer(target, Get_Column_Pointer(source, 1), &position, &move,
                                  source->missing_value, 0),
              1);
    EXPECT_TRUE(shell.Saw_Message("Cannot Paste Columns - number of rows do not match."));
    EXPECT_EQ(Column_Names(target), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Column_Names(source), (std::vector<std::string>{"b"}));
    // A move that succeeds sets the flag to 0; a refused one must leave it at 1.
    EXPECT_EQ(move, 1);
    EXPECT_EQ(Paste_Column_Buffer(nullptr, nullptr, &position, &move, 0, 0), 1);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: NULL pointer in Paste_Column_Buffer."));
}

TEST_F(Column_Paste, AUnitColumnLandsFirstOnceOnly)
{
    Sheet* target = Vector_With({"a", "b"}, 2);
    Sheet* source = New_Sheet();
    Column* ids = Make_Texts(source, {"p", "q"}, COLUMN_UNIT_TEXT);
    int32_t position = 2;
    int16_t move = 0;
    ASSERT_EQ(Paste_Column_Buffer(target, ids, &position, &move, source->missing_value, 0), 0);
    // The requested position 2 is overridden: a unit column goes first, and the caller learns the
    // real place through the pointer.
    EXPECT_EQ(position, 1);
    EXPECT_EQ(Get_Column_Pointer(target, 1)->column_type, COLUMN_UNIT_TEXT);
    EXPECT_EQ(target->label_column_count, 2);
    // Rows count from 0 and columns from 1, so this is the second text of the first column.
    EXPECT_STREQ(Get_Row_Pointer(Get_Column_Pointer(target, 1), 1)->value.text, "q");

    // The first paste wrote 1 here. It was a copy, with the move flag at 0, so ids can be offered
    // again.
    position = 2;
    EXPECT_EQ(Paste_Column_Buffer(target, ids, &position, &move, source->missing_value, 0), 1);
    EXPECT_TRUE(shell.Saw_Message("This sheet already contains a unit/id column."));
    EXPECT_EQ(target->column_count, 3);
}

using case_names::operator<<;

// The factor in the test has cells 2, 1, 2. With no level values these numbers go into the matrix
// as they are; with values 10 and 20 they become 20, 10, 20.
struct Matrix_Case
{
    const char* label;
    std::vector<double> values; // level values, or none
    std::vector<double> numbers;
};

class Factor_Into_Matrix : public Column_Paste, public ::testing::WithParamInterface<Matrix_Case>
{
};

TEST_P(Factor_Into_Matrix, AFactorBecomesAMatrixColumnOfItsLevels)
{
    Sheet* matrix = New_Sheet();
    matrix->sheet_type = SHEET_MATRIX;
    Add_Column(matrix, COLUMN_MATRIX, "1", 3);
    Sheet* source = New_Sheet();
    Column* factor = Make_Factor(source, {2, 1, 2}, 2, GetParam().values);
    if (!GetParam().values.empty())
        factor->level_display = LEVELS_VALUES;
    // Position 5 lies past the single column of the matrix; the paste still succeeds and the
    // column becomes number 2, right after the last.
    int32_t position = 5;
    int16_t move = 0;
    ASSERT_EQ(Paste_Column_Buffer(matrix, factor, &position, &move, source->missing_value, 0), 0);
    Column* pasted = Get_Column_Pointer(matrix, 2);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->column_type, COLUMN_MATRIX);
    EXPECT_EQ(Cells(pasted), GetParam().numbers);
    EXPECT_EQ(factor->column_type, COLUMN_FACTOR) << "the source keeps its factor";

    Column* text = Make_Texts(source, {"x", "y", "z"});
    // The text has three rows like the matrix, so it is the column type and not the row count that
    // gets it refused.
    EXPECT_EQ(Paste_Column_Buffer(matrix, text, &position, &move, source->missing_value, 0), 1);
    EXPECT_TRUE(shell.Saw_Message("The column attempting to be moved is the wrong type for this sheet."));
}

INSTANTIATE_TEST_SUITE_P(Cases, Factor_Into_Matrix,
                         ::testing::Values(Matrix_Case{"numbers", {}, {2, 1, 2}},
                                           Matrix_Case{"values", {10, 20}, {20, 10, 20}}),
                         [](const ::testing::TestParamInfo<Matrix_Case>& kind) { return kind.param.label; });

TEST_F(Column_Paste, AMovedColumnTakesAFreeNameAndTheSourceCanGo)
{
    Sheet* target = Vector_With({"Yield"}, 2);
    Sheet* source = Vector_With({"Yield", "Other"}, 2);
    Column* moving = Get_Column_Pointer(source, 1);
    Get_Row_Pointer(moving, 0)->value.number = 4.5;
    target->focus_column = 1;
    ASSERT_EQ(Move_Column_To_Sheet(moving, target, 1), 1);
    ASSERT_EQ(target->column_count, 2);
    Column* pasted = Get_Column_Pointer(target, 2);
    EXPECT_STREQ(pasted->name, "Yield_1") << "the first free numbered name";
    EXPECT_EQ(Get_Row_Pointer(pasted, 0)->value.number, 4.5);
    EXPECT_EQ(target->focus_column, 2);
    EXPECT_EQ(Column_Names(source), (std::vector<std::string>{"Other"}));
}

TEST_F(Column_Paste, AMoveRefusedAtItsLastCheckLeavesBothSheets)
{
    Sheet* target = Vector_With({"a"}, 2);
    Sheet* source = Vector_With({"b", "c"}, 2);
    Column* moving = Get_Column_Pointer(source, 1);
    // The pasted column takes its property id from the book's counter. At INT_MAX the paste is
    // refused, and that has to happen before either sheet has been altered.
    target->book->next_property_id = INT_MAX;
    int32_t position = 1;
    int16_t move = 1;
    EXPECT_EQ(Paste_Column_Buffer(target, moving, &position, &move, source->missing_value, 0), 1);
    EXPECT_EQ(move, 1);
    EXPECT_EQ(Column_Names(target), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Column_Names(source), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(moving->sheet, source);

    target->book->next_property_id = 50000;
    // The retry uses the flag left at 1 by the refusal, so it is still a move: the same Column
    // object changes sheets, gets id 50000 and leaves no copy behind.
    ASSERT_EQ(Paste_Column_Buffer(target, moving, &position, &move, source->missing_value, 0), 0);
    EXPECT_EQ(move, 0);
    EXPECT_EQ(Column_Names(target), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Column_Names(source), (std::vector<std::string>{"c"}));
    EXPECT_EQ(moving->sheet, target);
    EXPECT_EQ(moving->property_id, 50000);
}

TEST_F(Column_Paste, ABufferedColumnOutlivesItsDeletionAndItsSheet)
{
    Sheet* sheet = Vector_With({"a", "b", "c"}, 2);
    Column* held = Get_Column_Pointer(sheet, 1);
    Column* also = Get_Column_Pointer(sheet, 2);
    ASSERT_EQ(Buffer_Column(held), 1);
    ASSERT_EQ(Buffer_Column(also), 1);
    EXPECT_EQ(Is_Column_Buffered(held), 1);
    EXPECT_EQ(Column_Buffer_Has_Columns(), 1);
    ASSERT_EQ(Delete_Column(held, 0, 0, 1), 1);
    EXPECT_TRUE(Is_Live_Column(held)) << "detached, not freed";
    EXPECT_EQ(held->sheet, nullptr);
    EXPECT_EQ(Column_Names(sheet), (std::vector<std::string>{"b", "c"}));

    // Closing the sheet must spare its buffered columns: this one was never deleted, yet it ends
    // up with no sheet and its name intact.
    Deallocate_Sheet(sheet, 1, 0);
    EXPECT_TRUE(Is_Live_Column(also));
    EXPECT_EQ(also->sheet, nullptr);
    EXPECT_STREQ(also->name, "b");
    ASSERT_EQ(Release_Buffered_Column(held), 1);
    EXPECT_STREQ(also->name, "b") << "the other held column moved to the next entry";
    Clear_Column_Buffer();
    EXPECT_EQ(Column_Buffer_Has_Columns(), 0);
}

// A cut column: the buffer holds it and the undo entry of its deletion keeps it. However that
// entry leaves the ring, the column stays with the buffer and can still be pasted.
struct Entry_Leaving
{
    const char* name;
    // Receives the second column too, because the overflow case needs a subject for its filler
    // entries that is not the cut column.
    std::function<void(Sheet*, Column* other)> leave;
};

class Cut_Column_Leaving_Undo : public Column_Paste, public ::testing::WithParamInterface<Entry_Leaving>
{
};

TEST_P(Cut_Column_Leaving_Undo, TheColumnGoesBackToTheBuffer)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Column* other = Add_Column(sheet, COLUMN_VARIATE, "a", 3, {1, 2, 3});
    Column* cut = Add_Column(sheet, COLUMN_VARIATE, "b", 3, {10, 20, 30});
    // A small ring that still has room for the deleted column (a ring of n slots holds n - 1
    // entries' worth), so that a few more entries push the deletion out.
    const int32_t slots = static_cast<int32_t>(Column_Undo_Bytes(cut) / sizeof(Undo_Entry)) + 2;
    // The ring is shortened in place, so the new slot count must not exceed the capacity it
    // already has.
    ASSERT_LE(slots, sheet->undo_capacity);
    sheet->undo_size = sheet->undo_capacity = slots;
    sheet->undo_newest = sheet->undo_oldest = 0;
    // Kept aside because one of the cases closes the sheet before the comparison.
    const double sheet_missing = sheet->missing_value;
    ASSERT_EQ(Buffer_Column(cut), 1);
    ASSERT_EQ(Delete_Column(cut, 1, 0, 1), 1);
    ASSERT_EQ(sheet->undo_ring[sheet->undo_newest].action, UNDO_COLUMN_DELETED);
    ASSERT_EQ(sheet->undo_ring[sheet->undo_newest].subject.column, cut);

    GetParam().leave(sheet, other);
    // Liveness is asserted before the fields are read, so a column that was freed stops the test
    // here instead of being dereferenced.
    ASSERT_TRUE(Is_Live_Column(cut)) << GetParam().name;
    EXPECT_EQ(cut->sheet, nullptr) << "detached";
    EXPECT_EQ(Is_Column_Buffered(cut), 1);
    EXPECT_STREQ(cut->name, "b");
    double missing = 0;
    // The buffer gives out the column together with its sheet's missing value, which the paste
    // below needs even after that sheet has closed. Index 1 being null shows the column is held
    // once.
    ASSERT_EQ(Buffered_Column(0, &missing), cut);
    EXPECT_EQ(missing, sheet_missing);
    EXPECT_EQ(Buffered_Column(1, &missing), nullptr);

    Sheet* target = Vector_With({"z"}, 3);
    int32_t position = 1;
    int16_t move = 0;
    ASSERT_EQ(Paste_Column_Buffer(target, cut, &position, &move, missing, 0), 0);
    EXPECT_EQ(Column_Names(target), (std::vector<std::string>{"z", "b"}));
    EXPECT_EQ(Cells(Get_Column_Pointer(target, 2)), (std::vector<double>{10, 20, 30}));
    Clear_Column_Buffer();
    EXPECT_EQ(Column_Buffer_Has_Columns(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, Cut_Column_Leaving_Undo,
                         ::testing::Values(Entry_Leaving{"ring overflow",
                                                         [](Sheet* sheet, Column* other)
                                                         {
                                                             // Records one entry more than the ring has slots,
                                                             // for example 6 for 5 slots, so the deletion is
                                                             // pushed out even if each entry fills a single slot.
                                                             for (int32_t i = 0; i <= sheet->undo_size; ++i)
                                                                 Record_Undo(sheet, UNDO_WIDTH, other);
                                                         }},
                                           Entry_Leaving{"undo cleared",
                                                         [](Sheet* sheet, Column*) { Clear_Undo(sheet, 0); }},
                                           Entry_Leaving{"recent undo discarded", [](Sheet* sheet, Column*)
                                                         { Discard_Recent_Undo(sheet, 1); }},
                                           Entry_Leaving{"sheet closed", [](Sheet* sheet, Column*)
                                                         { Deallocate_Sheet(sheet, 1, 0); }}),
                         [](const ::testing::TestParamInfo<Entry_Leaving>& param_info)
                         {
                             std::string name = param_info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// Keeps the redraw requests as text instead of drawing, so their number and order can be compared
// in one step.
class Selection_Grid : public Sheet_Grid
{
public:
    std::vector<std::string> calls;
    void Redraw_Cell(Sheet*, int32_t place, int32_t position) override
    {
        calls.push_back("redraw " + std::to_string(place) + "," + std::to_string(position));
    }
};

TEST_F(Column_Paste, ACellRangeStartsAtTheFocusCellAndEndsWithItsAnchorRedrawn)
{
    Selection_Grid grid;
    // The grid is a local registered outside the sheet, so it has to be unregistered before the
    // test returns. The checks below are non-fatal, so the lines that do this are reached.
    Set_Sheet_Grid(&grid);
    Sheet* sheet = Vector_With({"a", "b"}, 4);
    int list = 0;
    sheet->grid_list = &list;
    // Maps grid places to sheet rows. The focus row 2 is found at place 1, hence the redraw of 1,1
    // expected below.
    int32_t shown[] = {1, 2, 3};
    sheet->grid_rows = shown;
    sheet->grid_row_count = 3;
    sheet->focus_row = 2;
    sheet->focus_column = 1;
    Start_Cell_Selection(sheet);
    EXPECT_EQ(sheet->selection_mode, SELECT_CELL_RANGE);
    EXPECT_EQ(sheet->range_selecting, 1);
    EXPECT_EQ(sheet->range_rows[2], 2);
    EXPECT_EQ(sheet->range_columns[0], 1);
    Clear_Cell_Selection(sheet);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_EQ(sheet->range_rows[0], -1);
    EXPECT_EQ(sheet->range_selecting, 0);
    EXPECT_EQ(grid.calls, (std::vector<std::string>{"redraw 1,1"}));
    // The list and the rows are locals, so the sheet must drop its pointers to them while they
    // still exist.
    sheet->grid_list = nullptr;
    sheet->grid_rows = nullptr;
    sheet->grid_row_count = 0;
    Set_Sheet_Grid(nullptr);
}

TEST_F(Column_Paste, TheCsvReadCountStopsWhenTurnedOff)
{
    Set_CSV_Read_Count(0);
    Note_CSV_File_Read();
    Note_CSV_File_Read();
    EXPECT_EQ(Get_CSV_Read_Count(), 2);
    // -1 switches the counting off, and a read noted then leaves it at -1 instead of raising it to
    // 0.
    Set_CSV_Read_Count(-1);
    Note_CSV_File_Read();
    EXPECT_EQ(Get_CSV_Read_Count(), -1);
    Set_CSV_Read_Count(0);
}

} // namespace

// The restriction codes, the recount that follows them and their undo entries.

#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "tests/case_names.h"
#include "tests/sheet/model/rows_test_support.h"

namespace
{

// The helpers here serve the undo tests, which compare counts taken before and after a call rather
// than fixed ring positions.
class Restrictions : public Rows_Test
{
protected:
    // The undo entries lie in a ring, so the newest index can be smaller than the oldest. Adding
    // the size before the modulo keeps the result from going negative: oldest 6, newest 1 and size
    // 8 give 3. Equal indexes give 0.
    int32_t Live_Undo(const Sheet* sheet) const
    {
        return (sheet->undo_newest - sheet->undo_oldest + sheet->undo_size) % sheet->undo_size;
    }

    // A window sheet with undo, `rows` rows and one variate.
    Sheet* Undo_Sheet(int32_t rows)
    {
        // Callers must test the result for null before use, since a window sheet that could not be
        // made is handed on as nullptr.
        Sheet* sheet = New_Window_Sheet();
        if (!sheet)
            return nullptr;
        Give_Rows(sheet, rows);
        Add_Column(sheet, COLUMN_VARIATE, "x", rows, std::vector<double>(rows, 1.0));
        return sheet;
    }
};

using case_names::operator<<;

// Each row's (restricted, pending) pair, in the order (0,0), (0,1), (1,0), (1,1).
struct Pending_Case
{
    int code;
    std::vector<int> result;
};

class Pending_Codes : public Restrictions, public ::testing::WithParamInterface<Pending_Case>
{
};

// Restricting rows 2 and 3 and marking rows 1 and 3 as pending gives each of the four pairs to one
// row, so a single call shows the code's whole truth table. The pending marks must be gone
// afterwards, or the next code would apply them a second time.
TEST_P(Pending_Codes, CombineTheRestrictionWithThePendingRows)
{
    Sheet* sheet = New_Rows_Sheet(4, false);
    Restrict(sheet, {2, 3});
    Get_Row_Record(sheet, 1)->selected = 1;
    Get_Row_Record(sheet, 3)->selected = 1;
    ASSERT_EQ(Add_Restriction(sheet, GetParam().code), 1);
    EXPECT_EQ(Restricted_Flags(sheet), GetParam().result);
    for (int32_t row = 0; row < 4; ++row)
        EXPECT_EQ(Get_Row_Record(sheet, row)->selected, 0) << "pending marks are used up, row " << row;
}

// Read as set operations: 0 adds the pending rows, 1 takes them out, 2 restricts just them, 3
// restricts all but them, 4 adds the rows that are not pending, and 5 keeps rows that are both
// restricted and pending. Codes 9 and 10 ignore the marks: 9 inverts the restriction and 10 clears
// it.
INSTANTIATE_TEST_SUITE_P(Codes, Pending_Codes,
                         ::testing::Values(Pending_Case{0, {0, 1, 1, 1}}, Pending_Case{1, {0, 0, 1, 0}},
                                           Pending_Case{2, {0, 1, 0, 1}}, Pending_Case{3, {1, 0, 1, 0}},
                                           Pending_Case{4, {1, 0, 1, 1}}, Pending_Case{5, {0, 0, 0, 1}},
                                           Pending_Case{9, {1, 1, 0, 0}}, Pending_Case{10, {0, 0, 0, 0}}));

TEST_F(Restrictions, CellContentCodesLookAtMissingAndEmptyCells)
{
    Sheet* sheet = New_Rows_Sheet(4, false);
    const double m = sheet->missing_value;
    // Read across the two columns, row 0 is complete, row 1 lacks a, row 2 lacks both, and row 3
    // has 4 beside a number lower than the missing value.
    Add_Column(sheet, COLUMN_VARIATE, "a", 4, {1, m, m, 4});
    Add_Column(sheet, COLUMN_VARIATE, "b", 4, {1, 2, m, -1e308});

    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_COMPLETE_ROWS), 1);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{1, 0, 0, 0}));
    // This code replaces the restriction instead of adding to it: row 0, restricted by the call
    // before, is released.
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_INCOMPLETE_ROWS), 1);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{0, 1, 1, 1})) << "-1e308 is below the missing value";
    Add_Restriction(sheet, RESTRICT_CLEAR);
    // The flag is written straight into the record, so the recount has to be called by hand to
    // bring the sheet's totals into line. Row 0 has values in both columns, so its flag surviving
    // the next code proves that the code adds to the restriction.
    Get_Row_Record(sheet, 0)->restricted = 1;
    Check_Restricted_Rows(sheet, 0);
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_ADD_EMPTY_ROWS), 1);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{1, 0, 1, 0})) << "row 3 has a value in a";
}

TEST_F(Restrictions, RowLimitAndRowFlagCodes)
{
    Sheet* sheet = New_Rows_Sheet(5, false);
    // The limit is a count while rows are numbered from 0, so a limit of 3 leaves rows 0 to 2
    // alone and restricts rows 3 and 4.
    Set_Restriction_Row_Limit(3);
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_BEYOND_ROW_LIMIT), 1);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{0, 0, 0, 1, 1}));
    // A flag of 1 leaves its row displayed and 0 restricts it, the reverse of the restricted
    // field. Row 4, restricted by the limit before, is released by its flag of 1, so this code
    // replaces as well.
    const unsigned char flags[5] = {1, 0, 1, 0, 1};
    EXPECT_EQ(Add_Restriction(sheet, RESTRICT_BY_ROW_FLAGS), 0) << "code 12 needs its flags";
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_BY_ROW_FLAGS, flags), 1);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(Restrictions, TheRecountSetsCountMarksAndColours)
{
    Sheet* sheet = New_Rows_Sheet(4, false);
    sheet->view_options->default_row_colour = 0x111111;
    sheet->view_options->restricted_row_colour = 0x222222;
    // A row selection is set up first because the pending marks are that selection: once the code
    // has used them up, the mode has to fall back to none.
    sheet->selection_mode = SELECT_ROWS;
    Get_Row_Record(sheet, 1)->selected = 1;
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_ADD_PENDING), 1);
    EXPECT_EQ(sheet->restricted_count, 1);
    EXPECT_EQ(sheet->restriction_active, 1);
    EXPECT_EQ(sheet->restriction_changed, 1);
    EXPECT_EQ(sheet->saved, 0);
    // Four rows less the one restricted.
    EXPECT_EQ(sheet->displayed_row_count, 3);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_EQ(Get_Row_Record(sheet, 1)->colour, 0x222222u);
    EXPECT_EQ(Get_Row_Record(sheet, 0)->colour, 0x111111u);
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(shell.shown_headings.empty());
    EXPECT_EQ(shell.shown_headings.back(), sheet->first_column);

    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_CLEAR), 1);
    EXPECT_EQ(sheet->restricted_count, 0);
    EXPECT_EQ(sheet->restriction_active, 0);
}

TEST_F(Restrictions, ClearingWithoutRestrictedRowsRecordsNoUndo)
{
    Sheet* sheet = Undo_Sheet(5);
    ASSERT_NE(sheet, nullptr);
    // Counted after the sheet is built, so that entries left by the set-up do not matter. The
    // clear still returns 1, because having nothing to clear is not a failure.
    const int32_t before = Live_Undo(sheet);
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_CLEAR), 1);
    EXPECT_EQ(Live_Undo(sheet), before);
    EXPECT_EQ(Restricted_Flags(sheet), std::vector<int>(5, 0));
}

TEST_F(Restrictions, InvertingTwiceGivesTheRestrictionBackWithTwoUndoEntries)
{
    Sheet* sheet = Undo_Sheet(5);
    ASSERT_NE(sheet, nullptr);
    Restrict(sheet, {1, 3});
    const std::vector<int> original = Restricted_Flags(sheet);
    // Taken after the set-up restriction, so the difference of 2 belongs to the two inversions
    // alone.
    const int32_t before = Live_Undo(sheet);
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_INVERT), 1);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{1, 0, 1, 0, 1}));
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_INVERT), 1);
    EXPECT_EQ(Restricted_Flags(sheet), original);
    EXPECT_EQ(Live_Undo(sheet), before + 2);
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].action, UNDO_RESTRICTION);
}

TEST_F(Restrictions, EmptyMarginsOfATwoWayTableAreRestricted)
{
    // The level numbers run through A inside each level of B. With nlevels at 2, the cells holding
    // 3 lie above the real levels and mark rows 2 and 5 as margins. Row 2 is an empty margin, rows
    // 1 and 4 are empty body rows, and row 5 is a margin holding 8.
    Sheet* sheet = New_Rows_Sheet(6, false);
    sheet->sheet_type = SHEET_TABLE;
    const double m = sheet->missing_value;
    // Row factor of 2 levels with its margin level 3, column factor, one body column.
    Column* rows = Add_Column(sheet, COLUMN_FACTOR, "A", 6, {1, 2, 3, 1, 2, 3});
    Column* columns = Add_Column(sheet, COLUMN_FACTOR, "B", 6, {1, 1, 1, 2, 2, 2});
    rows->nlevels = 2;
    columns->nlevels = 2;
    Add_Column(sheet, COLUMN_TABLE_BODY, "body", 6, {5, m, m, 7, m, 8});
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_ADD_EMPTY_MARGINS), 1);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{0, 0, 1, 0, 0, 0}))
        << "row 1 is an empty body row and row 5 a margin with a value";
    // The wider code also takes the empty body rows 1 and 4, while rows with a value, margin or
    // not, stay displayed.
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_ADD_EMPTY_TABLE_ROWS), 1);
    EXPECT_EQ(Restricted_Flags(sheet), (std::vector<int>{0, 1, 1, 0, 1, 0}));
}

TEST_F(Restrictions, RefusalsAndTheirMessages)
{
    // The order matters because messages pile up in the shell: the two silent refusals have to be
    // checked before the unknown code adds the first message.
    Sheet* sheet = New_Rows_Sheet(3, false);
    EXPECT_EQ(Add_Restriction(sheet, RESTRICT_ADD_EMPTY_MARGINS), 0) << "tables only";
    EXPECT_EQ(Add_Restriction(sheet, RESTRICT_ADD_EMPTY_TABLE_ROWS), 0);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(Add_Restriction(sheet, 15), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: in Add_Restriction - unknown restriction type code."));
    EXPECT_EQ(Add_Restriction(nullptr, 0), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Null sheet pointer in Select Restricted Rows."));
    Check_Restricted_Rows(nullptr, 1);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Null sheet pointer in Check Restricted Rows."));
}

TEST_F(Restrictions, CheckOnAnUnrestrictedMatrixOnlyClearsTheChangedMark)
{
    Sheet* sheet = New_Rows_Sheet(3, false);
    sheet->sheet_type = SHEET_MATRIX;
    sheet->restriction_changed = 1;
    sheet->saved = 1;
    // One flag is set while the count stays at 0. A recount would find this row, make the count 1
    // and reset the saved mark, so the unchanged values show that the check returned early.
    Get_Row_Record(sheet, 0)->restricted = 1;
    Check_Restricted_Rows(sheet, 0);
    EXPECT_EQ(sheet->restriction_changed, 0);
    EXPECT_EQ(sheet->restricted_count, 0) << "no recount";
    EXPECT_EQ(sheet->saved, 1);
}

TEST_F(Restrictions, WithTheGridAFocusOnANowHiddenRowMovesToTheFirstDisplayedRow)
{
    Sheet* sheet = New_Rows_Sheet(6);
    Add_Column(sheet, COLUMN_VARIATE, "x", 6);
    grid.saved_scroll = true;
    // The focus starts on a row that is about to be hidden. With rows 0 and 1 restricted, it goes
    // to sheet row 2, which is row 0 of the grid because the grid numbers just the displayed rows.
    sheet->focus_row = 0;
    sheet->focus_column = 1;
    Get_Row_Record(sheet, 0)->selected = 1;
    Get_Row_Record(sheet, 1)->selected = 1;
    ASSERT_EQ(Add_Restriction(sheet, RESTRICT_ADD_PENDING), 1);
    EXPECT_TRUE(grid.Called("rebuild"));
    EXPECT_EQ(sheet->focus_row, 2);
    EXPECT_TRUE(grid.Called("focus 0,1")) << "row 2 is the first the grid holds";
}

} // namespace

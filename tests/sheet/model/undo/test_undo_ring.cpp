// The undo and redo rings: slots, groups, growth, the entry checks and what entries own.

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_restore.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Each test starts from a sheet made with a ring size of 50 and one variate column "x" whose rows
// 0 to 3 hold 1.5, 2, 3 and 4. The tests call Record_Undo and then read the ring's indices and
// slots directly, so they depend on the slot layout as well as on the visible result.
class Undo_Ring : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        // A failed ASSERT in SetUp returns at once and googletest then skips the test body, so the
        // tests can use the sheet and column without checking them for null.
        sheet = New_Window_Sheet(50);
        ASSERT_NE(sheet, nullptr);
        column = Add_Column(sheet, COLUMN_VARIATE, "x", 4, {1.5, 2, 3, 4});
    }

    // The indices wrap, so newest can be smaller than oldest; adding undo_size before the modulo
    // keeps the result from going negative. With size 3, newest 0 and oldest 1 this gives (0 - 1 +
    // 3) % 3 = 2. Equal indices mean an empty ring, which is why a ring of n slots holds at most n
    // - 1 entries. The sheet must have undo on, since a size of 0 would divide by zero.
    int32_t Live_Count() const
    {
        return (sheet->undo_newest - sheet->undo_oldest + sheet->undo_size) % sheet->undo_size;
    }

    // The redo indices wrap at undo_size too, because both rings share that one size.
    static int32_t Live_Count_Of(const Sheet* redo_sheet)
    {
        return (redo_sheet->redo_newest - redo_sheet->redo_oldest + redo_sheet->undo_size) %
               redo_sheet->undo_size;
    }

    // This returns the slot itself, not a copy, and looks up undo_newest at the time of the call.
    // Call it again after recording; on an empty ring it gives a slot that holds no live entry.
    const Undo_Entry& Newest() const { return sheet->undo_ring[sheet->undo_newest]; }

    Sheet* sheet = nullptr;
    Column* column = nullptr;
};

TEST_F(Undo_Ring, RingOfThreeHoldsTwoEntries)
{
    // Size and capacity are lowered together, before anything is recorded, so that the ring counts
    // as full at three slots and wraps instead of growing.
    sheet->undo_size = 3;
    sheet->undo_capacity = 3;
    // Recording advances undo_newest before it fills the slot, so the first entry lands in slot 1
    // and the second in slot 2. Slot 0 stays unused until the ring wraps.
    Record_Undo(sheet, UNDO_WIDTH, column);
    Record_Undo(sheet, UNDO_HIDDEN, column);
    EXPECT_EQ(Live_Count(), 2);
    // The third entry wraps to slot 0. That would make newest equal to oldest, which reads as
    // empty, so oldest moves on to 1 and the width entry drops out of the live range.
    Record_Undo(sheet, UNDO_DATE_BASE, column);
    EXPECT_EQ(Live_Count(), 2);
    EXPECT_EQ(sheet->undo_newest, 0);
    EXPECT_EQ(sheet->undo_oldest, 1);
    EXPECT_EQ(sheet->undo_ring[1].action, UNDO_WIDTH) << "no longer live, but not released yet";
    // The fourth entry takes slot 1 and moves oldest to 2. Entries leave the live range one step
    // before their slot is overwritten, so whatever a dropped entry owns stays allocated until
    // then.
    Record_Undo(sheet, UNDO_LEVEL_DISPLAY, column);
    EXPECT_EQ(sheet->undo_ring[1].action, UNDO_LEVEL_DISPLAY) << "released when its slot is reused";
    EXPECT_EQ(sheet->undo_ring[0].action, UNDO_DATE_BASE);
    EXPECT_EQ(sheet->undo_ring[2].action, UNDO_HIDDEN);
}

TEST_F(Undo_Ring, EmptyGroupVanishes)
{
    Record_Undo(sheet, UNDO_WIDTH, column);
    const int32_t before = sheet->undo_newest;
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    // The closing finds its opening directly before it, so both are taken back. Newest returns to
    // 1, and slots 2 and 3, which the pair used, must read as free with action 0.
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(22));
    EXPECT_EQ(sheet->undo_newest, before);
    EXPECT_EQ(Newest().action, UNDO_WIDTH);
    EXPECT_EQ(sheet->undo_ring[before + 1].action, 0);
    EXPECT_EQ(sheet->undo_ring[before + 2].action, 0);
}

TEST_F(Undo_Ring, GroupOfOneActionCollapses)
{
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    const int32_t opening = sheet->undo_newest;
    // An action of zero or more is a row number, counted from 0, and the subject is then the
    // column of that cell. Row 2 of "x" holds 3, hence the text "3" below.
    Record_Undo(sheet, 2, column); // the cell of row 2
    // The opening is in slot 1, the cell in slot 2 and the closing would be in slot 3. With a
    // single action between them the cell entry moves down into slot 1, and slots 2 and 3 are
    // cleared. The moved entry must keep its subject and its text.
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(3));
    EXPECT_EQ(sheet->undo_newest, opening);
    EXPECT_EQ(Newest().action, 2);
    EXPECT_EQ(Newest().subject.column, column);
    EXPECT_STREQ(Newest().data.text, "3");
    EXPECT_EQ(sheet->undo_ring[opening + 1].action, 0);
    EXPECT_EQ(sheet->undo_ring[opening + 2].action, 0);

    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    Record_Undo(sheet, 0, column);
    Record_Undo(sheet, 1, column);
    // The count of 5 is the collapsed cell entry from above plus the opening, two actions and the
    // closing of this group.
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(3));
    EXPECT_EQ(Live_Count(), 5) << "a group of two actions stays whole";
    EXPECT_EQ(Newest().action, UNDO_GROUP_CLOSE);
}

TEST_F(Undo_Ring, ClosingWithoutActionsIsDropped)
{
    // The ring is empty here, so there is neither an opening to match nor an action to remove; the
    // closing itself must not take a slot.
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(3));
    EXPECT_EQ(Live_Count(), 0);
}

// A group whose opening left the ring (dropped by a full ring, or by a history cleared while the
// operation went on without undo) cannot be undone whole: its actions go with its closing, so
// that Undo never puts back part of an operation.
TEST_F(Undo_Ring, GroupWithoutItsOpeningGoesWhenItCloses)
{
    Record_Undo(sheet, UNDO_WIDTH, column);
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(3));
    EXPECT_EQ(Live_Count(), 0) << "one action";

    // The inner group holds one action and collapses into its own opening's slot, which leaves the
    // outer opening and that action: two live entries. The search for an opening must therefore
    // stop at the nearest one and leave the outer group open.
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    Record_Undo(sheet, 0, column);
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(3));
    EXPECT_EQ(Live_Count(), 2) << "an inner group closing within the outer one stays";
    // Clearing puts both indices back to 0, so they are inside the smaller ring set up next and
    // the final count covers just the group recorded there.
    Clear_Undo(sheet, 0);

    sheet->undo_size = 4; // three live entries
    sheet->undo_capacity = 4;
    // The opening goes into slot 1 and rows 0 and 1 into slots 2 and 3. Row 2 wraps to slot 0 and
    // pushes oldest to 1, so the opening is no longer live when the closing arrives, and the three
    // remaining actions go with it.
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    Record_Undo(sheet, 0, column);
    Record_Undo(sheet, 1, column);
    Record_Undo(sheet, 2, column); // the opening leaves the ring
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(3));
    EXPECT_EQ(Live_Count(), 0) << "the rest of a group the ring could not hold";
}

TEST_F(Undo_Ring, NewEntryClearsRedo)
{
    // The second argument gives the sheet a redo ring as well; the fixture's own sheet has none.
    Sheet* redo_sheet = New_Window_Sheet(20, true);
    Column* y = Add_Column(redo_sheet, COLUMN_VARIATE, "y", 2);
    // While undoing is set, Record_Undo writes to the redo ring instead of the undo ring. The flag
    // is global, so it has to be reset before the next step or later recordings would go to the
    // wrong ring.
    Get_Undo_Globals().undoing = 1;
    Record_Undo(redo_sheet, UNDO_WIDTH, y);
    Get_Undo_Globals().undoing = 0;
    EXPECT_EQ(Live_Count_Of(redo_sheet), 1);

    // With redoing set, the entry goes to the undo ring but the redo ring is kept, because the
    // steps still waiting there remain valid after a redo.
    Get_Undo_Globals().redoing = 1;
    Record_Undo(redo_sheet, UNDO_HIDDEN, y);
    Get_Undo_Globals().redoing = 0;
    EXPECT_EQ(Live_Count_Of(redo_sheet), 1) << "a redo command keeps the redo history";

    Record_Undo(redo_sheet, UNDO_HIDDEN, y);
    EXPECT_EQ(Live_Count_Of(redo_sheet), 0) << "a new action ends the redo history";
    // Two entries reached the undo ring: the one made while redoing and the last one. The width
    // entry went to the redo ring and does not count.
    EXPECT_EQ(redo_sheet->undo_newest, 2);
}

TEST_F(Undo_Ring, NoUndoLeavesTheSheetAlone)
{
    // A sheet from New_Sheet has no undo ring. Recording on it must neither create one nor clear
    // the saved flag.
    Sheet* plain = New_Sheet();
    Column* y = Add_Column(plain, COLUMN_VARIATE, "y", 2);
    plain->saved = 1;
    Record_Undo(plain, UNDO_WIDTH, y);
    EXPECT_EQ(plain->saved, 1);
    EXPECT_EQ(plain->undo_ring, nullptr);

    // The saved flag is cleared by an entry that stands for a change. An opening does not, since
    // the group may still turn out to be empty and vanish.
    sheet->saved = 1;
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    EXPECT_EQ(sheet->saved, 1) << "opening a group changes nothing";
    Record_Undo(sheet, UNDO_WIDTH, column);
    EXPECT_EQ(sheet->saved, 0);
}

// The first cell has 200 characters and is kept in a separate block marked by two mark values; the
// second is short enough to stay in the entry's own text. Free_Undo_Entry has to tell the two
// apart to know whether there is a block to release.
TEST_F(Undo_Ring, LongTextGoesIntoABlockThatTheEntryReleases)
{
    Column* notes = Add_Column(sheet, COLUMN_LONG_TEXT, "notes", 2);
    Cell_Node* cell = notes->value_first;
    cell->value.text = Allocate_Cell_Text(notes, nullptr, 200);
    std::memset(cell->value.text, 'n', 200);
    cell->next->value.text = Allocate_Cell_Text(notes, nullptr, 20);
    std::strcpy(cell->next->value.text, "short note");

    // The count is taken after the cell texts are allocated, so the difference that follows comes
    // from the entry alone. It must rise with the recording and return to exactly this value after
    // the release.
    const std::size_t before = platform::MemBytesInUse();
    Record_Undo(sheet, 0, notes);
    const Undo_Entry& entry = Newest();
    EXPECT_EQ(entry.data.long_text.mark_1, UNDO_LONG_TEXT_MARK_1);
    EXPECT_EQ(entry.data.long_text.mark_2, UNDO_LONG_TEXT_MARK_2);
    ASSERT_NE(entry.data.long_text.block, nullptr);
    EXPECT_EQ(std::string(entry.data.long_text.block), std::string(200, 'n'));
    EXPECT_GT(platform::MemBytesInUse(), before);
    Free_Undo_Entry(sheet, sheet->undo_newest, 0);
    EXPECT_EQ(platform::MemBytesInUse(), before);
    // An action of 0 marks a released slot, though a cell entry for row 0 has that action as well,
    // so the action alone does not prove that a slot is in use.
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].action, 0);

    Record_Undo(sheet, 1, notes);
    EXPECT_STREQ(Newest().data.text, "short note");
}

TEST_F(Undo_Ring, CellEntriesKeepTheCellText)
{
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "f", 2, {2, 0});
    // 0.1 has no exact binary form. Its text carries 18 significant digits, which is more than the
    // 17 a double needs to be read back unchanged, so an undo does not lose precision.
    Get_Row_Pointer(column, 3)->value.number = 0.1;
    Record_Undo(sheet, 0, column);
    EXPECT_STREQ(Newest().data.text, "1.5");
    Record_Undo(sheet, 3, column);
    EXPECT_STREQ(Newest().data.text, "0.100000000000000006");
    // A large number switches to exponent form even though all its digits would fit.
    Get_Row_Pointer(column, 2)->value.number = 2.5e15;
    Record_Undo(sheet, 2, column);
    EXPECT_STREQ(Newest().data.text, "2.5e+15");
    // This value is recorded as an asterisk instead of digits, and so is the 0 in the factor's
    // second row below.
    Get_Row_Pointer(column, 1)->value.number = -1e307;
    Record_Undo(sheet, 1, column);
    EXPECT_STREQ(Newest().data.text, "*");
    Record_Undo(sheet, 0, factor);
    EXPECT_STREQ(Newest().data.text, "2");
    Record_Undo(sheet, 1, factor);
    EXPECT_STREQ(Newest().data.text, "*");
}

// Under a comma-decimal locale (as the GUI toolkit may set it) cell entries keep a point.
TEST_F(Undo_Ring, CellTextIndependentOfTheProcessLocale)
{
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so the test can skip here without restoring
    // anything.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    Get_Row_Pointer(column, 2)->value.number = 2.5e15;
    Record_Undo(sheet, 0, column);
    // Both the plain and the exponent form are checked, since each contains a decimal point. The
    // texts are copied out so that the locale is back in place before the expectations run.
    const std::string plain = Newest().data.text;
    Record_Undo(sheet, 2, column);
    const std::string exponent = Newest().data.text;
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(plain, "1.5");
    EXPECT_EQ(exponent, "2.5e+15");
}

TEST_F(Undo_Ring, ColumnEntriesKeepTheirState)
{
    // These 50 characters are more than the entry keeps inline, so the description must go into a
    // block and description_in_block must say so.
    std::strcpy(column->description, "a description that is longer than forty characters");
    column->width = 12;
    column->format = FORMAT_DATE;
    column->date_format = 7;
    column->date_base = 1;
    Record_Undo(sheet, UNDO_ATTRIBUTES, column);
    const Undo_Attributes& attributes = Newest().data.attributes;
    EXPECT_STREQ(attributes.name, "x");
    EXPECT_EQ(attributes.width, 12);
    // Base and format share one number: the base times 64 plus the format, here 64 + 7 = 71. The
    // two can be separated again as long as the format stays below 64.
    EXPECT_EQ(attributes.date_code, 1 * 64 + 7);
    ASSERT_EQ(attributes.description_in_block, 1);
    EXPECT_STREQ(attributes.description.block, column->description);

    Record_Undo(sheet, UNDO_TYPE, column);
    EXPECT_STREQ(Newest().data.type.word, "VARIATE");
    EXPECT_EQ(Newest().data.type.date, 5);
    Record_Undo(sheet, UNDO_POSITION, column);
    // "x" is the first column and its position is written as "1", so positions count from one,
    // unlike row numbers.
    EXPECT_STREQ(Newest().data.text, "1");

    // The calculation borrows the description array instead of owning memory, so it must be
    // detached again before the test ends; the next case does that.
    column->calculation = column->description;
    column->calculation_mode = 1;
    Record_Undo(sheet, UNDO_CALCULATION, column);
    EXPECT_EQ(Newest().data.calculation.mode, 1);
    EXPECT_STREQ(Newest().data.calculation.calculation.text, column->description);
    column->calculation = nullptr;
    Record_Undo(sheet, UNDO_CALCULATION, column);
    // Without a calculation the entry stores mode 8, although the column's own calculation_mode is
    // still 1.
    EXPECT_EQ(Newest().data.calculation.mode, 8);

    Record_Undo(sheet, UNDO_PROTECTION, nullptr);
    EXPECT_EQ(Newest().subject.code, 0u);
    Clear_Undo(sheet, 0);
    EXPECT_EQ(sheet->undo_newest, 0);
    EXPECT_EQ(sheet->undo_oldest, 0);
}

TEST_F(Undo_Ring, RestrictionBitsOverflowIntoABlock)
{
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    // The entry's own bytes hold one bit per row, eight rows to a byte. The 20 rows beyond them
    // need three more bytes in a block.
    const int32_t rows = UNDO_INLINE_RESTRICTION * 8 + 20;
    ASSERT_NE(Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, rows, 0, &first, &last, &table), 0);
    // Allocate_Column_Values only hands back the list, so it is linked into the sheet by hand. The
    // row count must match the list, since the recording covers the sheet's rows.
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);
    sheet->row_count = rows;
    // Row 9 is 1 * 8 + 1, so it is bit 1 of byte 1, which gives 0x02. The last row is number 19
    // past the inline part, and 19 = 2 * 8 + 3.
    Get_Row_Record(sheet, 9)->restricted = 1;
    Get_Row_Record(sheet, rows - 1)->restricted = 1;
    Record_Undo(sheet, UNDO_RESTRICTION, nullptr);
    const Undo_Entry& entry = Newest();
    EXPECT_EQ(entry.data.bytes[1], 0x02);
    ASSERT_NE(entry.subject.block, nullptr);
    const auto* overflow = static_cast<const unsigned char*>(entry.subject.block);
    EXPECT_EQ(overflow[2], 1u << 3) << "row " << rows - 1 << " is bit 3 of the third overflow byte";
    // For this action the entry's subject holds the pointer to the overflow block, so the caller
    // must pass null; a column is refused with a message.
    Record_Undo(sheet, UNDO_RESTRICTION, column);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Invalid Restriction in Record Undo."));
}

// Undo reads each row's bit from where the recording put it: the rows past the entry's own
// bytes from the start of the block. The block here is longer than the entry's bytes, so a read
// at the entry's index stays inside it and gives the bits of other rows.
TEST_F(Undo_Ring, UndoOfARestrictionGivesBackTheRowsKeptInTheBlock)
{
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    // The block covers the inline row count plus 40, which makes it five bytes longer than the
    // entry's own part.
    const int32_t rows = UNDO_INLINE_RESTRICTION * 8 * 2 + 40;
    ASSERT_NE(Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, rows, 0, &first, &last, &table), 0);
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);
    sheet->row_count = rows;
    const int32_t first_block_row = UNDO_INLINE_RESTRICTION * 8;
    // The pattern covers both stores: row 9 lies in the entry's own bytes, the next eight rows
    // fill the first byte of the block, and the last row is the top bit of the block's last byte.
    // A shifted index would give some row a different bit.
    const auto restricted = [&](int32_t row)
    { return row == 9 || (row >= first_block_row && row < first_block_row + 8) || row == rows - 1; };
    int32_t row = 0;
    for (Row_Record* record = sheet->first_row; record; record = record->next, ++row)
        record->restricted = restricted(row) ? 1 : 0;
    Record_Undo(sheet, UNDO_RESTRICTION, nullptr);
    // All flags are cleared after the recording, so a restricted row found after the undo can only
    // have come from the entry.
    for (Row_Record* record = sheet->first_row; record; record = record->next)
        record->restricted = 0;
    ASSERT_EQ(Undo_Newest_Entry(sheet), 1);
    row = 0;
    for (const Row_Record* record = sheet->first_row; record; record = record->next, ++row)
        EXPECT_EQ(record->restricted != 0, restricted(row)) << "row " << row;
}

using case_names::operator<<;

// One call that Record_Undo must refuse, with the exact message it shows. Small subjects are codes
// and not addresses; the test turns them into pointers with Undo_Code.
struct Bad_Entry_Case
{
    int32_t action;
    uintptr_t subject; // 1000 stands for a column of another sheet
    const char* message;
};

// Deriving from Undo_Ring keeps the same sheet and column, so the row limits in the cases refer to
// the four rows of "x".
class Undo_Checks : public Undo_Ring, public ::testing::WithParamInterface<Bad_Entry_Case>
{
};

TEST_P(Undo_Checks, BadEntriesAreGivenUp)
{
    const Bad_Entry_Case& c = GetParam();
    Sheet* other = New_Sheet();
    Column* foreign = Add_Column(other, COLUMN_VARIATE, "z", 1);
    Allocate_Sheet(other);
    // A valid entry goes in first, so the test can show that a refused one leaves it the newest.
    // The slot after it must still read 0, which catches an entry that was started and then not
    // cleaned up.
    Record_Undo(sheet, UNDO_WIDTH, column);
    const int32_t newest = sheet->undo_newest;
    const void* subject = c.subject == 1000 ? foreign : Undo_Code(c.subject);
    Record_Undo(sheet, c.action, subject);
    EXPECT_EQ(sheet->undo_newest, newest);
    EXPECT_EQ(sheet->undo_ring[newest + 1].action, 0);
    EXPECT_TRUE(shell.Saw_Message(c.message)) << c.message;
}

// The row limits differ by one: with rows 0 to 3, deleting row 4 is refused, while inserting at
// row 4 is allowed as an append and 5 is the first bad value. For column actions a small number
// such as 12 is reported as an ID instead of being followed as a pointer.
INSTANTIATE_TEST_SUITE_P(
    Checks, Undo_Checks,
    ::testing::Values(
        Bad_Entry_Case{0, 1000, "Internal Spreadsheet Error: Invalid Column/Sheet Cell Undo data."},
        Bad_Entry_Case{4, UNDO_ROW_DELETED, "Internal Spreadsheet Error: Invalid Delete row Undo data."},
        Bad_Entry_Case{5, UNDO_ROW_INSERTED, "Internal Spreadsheet Error: Invalid Insert row Undo data."},
        Bad_Entry_Case{0, 5000, "Internal Spreadsheet Error: Invalid Undo Record code."},
        Bad_Entry_Case{7, 10, "Internal Spreadsheet Error: Invalid Undo Grouping data."},
        Bad_Entry_Case{5, 0, "Internal Spreadsheet Error: Invalid Undo Grouping data."},
        Bad_Entry_Case{UNDO_TABBED_TABLE, 3,
                       "Internal Spreadsheet Error: Invalid Tabbed Table data in Record Undo."},
        Bad_Entry_Case{UNDO_WINDOW_SIZE, 3,
                       "Internal Spreadsheet Error: Invalid Resize window data in Record Undo."},
        Bad_Entry_Case{UNDO_FREEZE, 9,
                       "Internal Spreadsheet Error: Invalid Freeze Column data in Record Undo."},
        Bad_Entry_Case{UNDO_TEMP_MISSING, 0,
                       "Internal Spreadsheet Error: Invalid Temp Missing Data in Record Undo."},
        Bad_Entry_Case{UNDO_WIDTH, 12, "Internal Spreadsheet Error: Invalid Column ID (12) in Record Undo."},
        Bad_Entry_Case{UNDO_WIDTH, 1000, "Internal Spreadsheet Error: Invalid Column in Record Undo."},
        Bad_Entry_Case{UNDO_ROWS_INSERTED, 5,
                       "Internal Spreadsheet Error: Invalid Row Block in Record Undo."},
        Bad_Entry_Case{UNDO_ROWS_DELETED, 0, "Internal Spreadsheet Error: Invalid Row Block in Record Undo."},
        Bad_Entry_Case{UNDO_LOWEST_ACTION - 1, 0, "Internal Spreadsheet Error: Invalid Undo Column code."}));

TEST_F(Undo_Ring, RowEntriesAndWindowSize)
{
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    ASSERT_NE(Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, 4, 0, &first, &last, &table), 0);
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);
    sheet->row_count = 4;
    // The row's selected flag is part of a deletion entry, because the row record itself goes away
    // with the row.
    Get_Row_Record(sheet, 2)->selected = 1;
    Record_Undo(sheet, 2, Undo_Code(UNDO_ROW_DELETED));
    EXPECT_EQ(Newest().data.row.selected, 1);
    // Row 4 is one past the last row of four, which is valid for an insertion at the end.
    Record_Undo(sheet, 4, Undo_Code(UNDO_ROW_INSERTED));
    EXPECT_EQ(Newest().action, 4);

    const int32_t newest = sheet->undo_newest;
    // Nothing to record is not an error, so no message may appear, unlike the window size case
    // with a bad subject above.
    Record_Undo(sheet, UNDO_WINDOW_SIZE, nullptr);
    EXPECT_EQ(sheet->undo_newest, newest) << "a window that kept its size records nothing";
    EXPECT_TRUE(shell.messages.empty());
    sheet->book->window_rect = {10, 10, 300, 400};
    sheet->saved = 1;
    Record_Undo(sheet, UNDO_WINDOW_SIZE, nullptr);
    EXPECT_EQ(Newest().data.rect[3], 400);
    EXPECT_EQ(sheet->saved, 1) << "a window size leaves the sheet saved";
}

TEST_F(Undo_Ring, RingsGrowOnDemandUpToTheLimit)
{
    // The limit is 6000 slots but the ring starts with 5000. Entries fill slots from 1, so 4999 of
    // them fit and the 5000th needs slot 5000, which makes both rings grow to the limit. The check
    // of slot 4999 shows that earlier entries survive the move.
    Sheet* big = New_Window_Sheet(6000, true);
    Column* y = Add_Column(big, COLUMN_VARIATE, "y", 1);
    EXPECT_EQ(big->undo_capacity, 5000);
    for (int i = 0; i < 5000; ++i)
        Record_Undo(big, UNDO_WIDTH, y);
    EXPECT_EQ(big->undo_capacity, 6000);
    EXPECT_NE(big->redo_ring, nullptr);
    EXPECT_EQ(big->undo_ring[4999].action, UNDO_WIDTH);
    EXPECT_EQ(big->undo_newest, 5000);
}

TEST_F(Undo_Ring, MemoryFailureTurnsUndoOff)
{
    Sheet* big = New_Window_Sheet(6000, true);
    Column* y = Add_Column(big, COLUMN_VARIATE, "y", 1);
    // These entries fill slots 1 to 4999, so the next recording has to allocate a larger ring. The
    // simulated failure must be set after the loop to hit that allocation.
    for (int i = 0; i < 4999; ++i)
        Record_Undo(big, UNDO_WIDTH, y);
    platform::MemFailAfter(0);
    Record_Undo(big, UNDO_WIDTH, y);
    EXPECT_TRUE(shell.Saw_Message(
        "Not enough memory to store undo information.\nTurning undo off for this spreadsheet."));
    // A size of 0 is what marks undo as off. Both rings are given up, and later recordings return
    // without trying to allocate again.
    EXPECT_EQ(big->undo_size, 0);
    EXPECT_EQ(big->undo_newest, 0);
    EXPECT_EQ(big->redo_ring, nullptr);
    Record_Undo(big, UNDO_WIDTH, y);
    EXPECT_EQ(big->undo_newest, 0) << "undo stays off";
}

TEST_F(Undo_Ring, RedoFailureTurnsOnlyRedoOff)
{
    Sheet* big = New_Window_Sheet(6000, true);
    Column* y = Add_Column(big, COLUMN_VARIATE, "y", 1);
    for (int i = 0; i < 4999; ++i)
        Record_Undo(big, UNDO_WIDTH, y);
    // One allocation may succeed before the failure. The undo ring grows first and takes it, so
    // the failure hits the redo ring alone and the undo history is kept.
    platform::MemFailAfter(1);
    Record_Undo(big, UNDO_WIDTH, y);
    EXPECT_TRUE(shell.Saw_Message(
        "Not enough memory to store redo information.\nTurning redo off for this spreadsheet."));
    EXPECT_EQ(big->redo_ring, nullptr);
    EXPECT_EQ(big->undo_newest, 5000) << "the undo entry is still recorded";
    EXPECT_EQ(big->view_options->enable_redo, 0);
}

TEST_F(Undo_Ring, ReleasedEntryFreesTheColumnItKeeps)
{
    Column* deleted = Add_Column(sheet, COLUMN_VARIATE, "gone", 3);
    Record_Undo(sheet, UNDO_COLUMN_DELETED, deleted);
    // The deletion takes the column out of the sheet; the entry keeps it alive.
    deleted->previous->next = nullptr;
    // The column was added last, so ending the list at its predecessor, moving last_column and
    // lowering the count unlink it completely.
    sheet->last_column = deleted->previous;
    --sheet->column_count;
    const std::size_t before = platform::MemBytesInUse();
    Free_Undo_Entry(sheet, sheet->undo_newest, 0);
    EXPECT_LT(platform::MemBytesInUse(), before);

    // Here the entry says the column was deleted, but it is still linked into the sheet. Releasing
    // the entry must look for the column in the sheet first, or the sheet would be left with a
    // pointer to freed memory.
    Record_Undo(sheet, UNDO_COLUMN_DELETED, column);
    const std::size_t linked = platform::MemBytesInUse();
    Free_Undo_Entry(sheet, sheet->undo_newest, 0);
    EXPECT_EQ(platform::MemBytesInUse(), linked) << "a column still in the sheet is never freed";
    EXPECT_EQ(column->marker, COLUMN_MARKER);
}

} // namespace

namespace
{

// Record, change, undo: the sheet and the column equal their copies from before the change;
// redo: they equal the changed copies. One case per kind of entry that holds settings, so a
// setting the entry forgets shows up as a difference after the undo.
enum class Subject
{
    variate,
    factor,
    first_column, // entries about the sheet name its first column
    table_body,
};

// The test runs prepare, records the action, then runs change. Anything set in prepare must come
// back after the undo, and anything set in change after the redo.
struct Restore_Case
{
    // This becomes part of the googletest name, so it must be unique and made of letters and
    // digits.
    const char* name;
    int32_t action;
    Subject subject;
    void (*prepare)(Sheet*, Column*); // the state before the change, away from the defaults
    void (*change)(Sheet*, Column*);  // changes everything the entry holds
};

// Without this googletest would print the case as raw bytes, function pointers included.
void PrintTo(const Restore_Case& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kLongTitle(58, 't');       // past the 54 characters kept inline
const std::string kLongDescription(60, 'd'); // past the 40 characters kept inline

void Set_Attributes(Column* column, const char* description, int decimals, int format, int iprint)
{
    // The array is cleared first because the test compares whole records byte by byte; leftovers
    // behind the terminator would count as a difference. The other setters clear their names for
    // the same reason.
    std::memset(column->description, 0, sizeof column->description);
    std::strcpy(column->description, description);
    column->decimals = decimals;
    // The remaining fields follow from two numbers: decimals of 2 give width 10, justification 2,
    // date base 0 and date format 9.
    column->width = 8 + decimals;
    column->format = format;
    column->justification = decimals % 3;
    column->date_base = static_cast<int16_t>(decimals % 2);
    column->date_format = 7 + decimals;
    column->iprint = static_cast<int16_t>(iprint);
    column->characters = static_cast<int16_t>(10 * iprint);
}

// This runs in prepare, so the table fields belong to the state before the change. The table kind
// decides what a body column's level is: the cases use kind 1 with a number in level_value and
// kind 2 with a text in the name.
void Make_Table(Sheet* sheet, int32_t table_kind)
{
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 2;
    sheet->table_kind = table_kind;
}

// Flags depend on whether the seed is odd, so the two seeds of a case must differ in parity for
// them to flip, as 1 and 2 or 3 and 0 do. Seed 1 gives kind 1, margins on and two ways; seed 2
// gives kind 2, margins off and three ways.
void Set_Table(Sheet* sheet, int32_t seed, const std::string& title)
{
    sheet->table_kind = seed % 4;
    sheet->has_margins = static_cast<int16_t>(seed % 2);
    sheet->table_option = static_cast<int16_t>(seed + 1);
    sheet->tables_in_columns = static_cast<int16_t>((seed + 1) % 2);
    sheet->row_factor_kind = static_cast<int16_t>(seed + 2);
    sheet->row_factor_number = -seed;
    sheet->row_factor_decimals = static_cast<int16_t>(seed + 3);
    sheet->title_is_plain = static_cast<int16_t>(seed % 2);
    sheet->margin_level = 10 * seed;
    sheet->table_ways = seed + 1;
    std::memset(sheet->row_factor_name, 0, sizeof sheet->row_factor_name);
    std::snprintf(sheet->row_factor_name, sizeof sheet->row_factor_name, "rows%d", static_cast<int>(seed));
    std::memset(sheet->title_name, 0, sizeof sheet->title_name);
    std::strcpy(sheet->title_name, title.c_str());
}

// Each rule gets its own values, so rules restored in the wrong order show up. With seed 1 the
// condition values are 1.5, 2.5 and so on, with seed 2 they start at 3. The seeds must differ in
// parity to flip the two flags.
void Set_Conditions(Column* column, int seed)
{
    column->has_conditional_format = static_cast<int16_t>(seed % 2);
    for (int rule = 0; rule < CONDITION_RULES; ++rule)
    {
        column->condition_kinds[rule] = static_cast<int16_t>(seed + rule);
        column->condition_values[rule] = seed * 1.5 + rule;
        column->condition_colours[rule] = 0x100 * seed + rule;
        column->background_values[rule] = -seed - rule;
    }
    column->background_kind = static_cast<int16_t>(seed + 4);
    column->background_colour = 0x10000 * seed;
    column->scale_palette = static_cast<int16_t>(seed);
    column->scale_reversed = static_cast<int16_t>((seed + 1) % 2);
    column->scale_low = seed;
    column->scale_high = seed * 10.0;
    column->scale_intensity = seed * 5.0;
}

const Restore_Case kRestoreCases[] = {
    {"Width", UNDO_WIDTH, Subject::variate, [](Sheet*, Column* c) { c->width = 12; },
     [](Sheet*, Column* c) { c->width = 30; }},
    {"Attributes", UNDO_ATTRIBUTES, Subject::variate,
     [](Sheet*, Column* c)
     {
         Set_Attributes(c, "short", 2, FORMAT_FIXED, 1);
         c->minimum = 0;
         c->maximum = 10;
     },
     [](Sheet*, Column* c)
     {
         std::strcpy(c->name, "renamed");
         // The undo entry keeps "short" inline while the redo entry has to hold these 60
         // characters in a block. The next case turns this around, so both directions meet a
         // block.
         Set_Attributes(c, kLongDescription.c_str(), 5, FORMAT_EXPONENT, 2);
         c->minimum = -5;
         c->maximum = 50;
     }},
    {"AttributesWithALongDescription", UNDO_ATTRIBUTES, Subject::variate,
     [](Sheet*, Column* c) { Set_Attributes(c, kLongDescription.c_str(), 1, FORMAT_DATE, 2); },
     [](Sheet*, Column* c) { Set_Attributes(c, "", 4, FORMAT_GENERAL, 0); }},
    {"FactorAttributes", UNDO_ATTRIBUTES, Subject::factor,
     [](Sheet*, Column* c)
     {
         c->level_display = LEVELS_LABELS;
         c->reference_level = 2;
         c->characters = 8;
     },
     [](Sheet*, Column* c)
     {
         c->level_display = LEVELS_VALUES;
         c->reference_level = 1;
         c->characters = 20;
         c->iprint = 1;
     }},
    {"TableBodyLevelValue", UNDO_ATTRIBUTES, Subject::table_body,
     [](Sheet* s, Column* c)
     {
         Make_Table(s, 1);
         c->level_value = 3.5;
         Set_Attributes(c, "body", 1, FORMAT_FIXED, 0);
     },
     [](Sheet*, Column* c)
     {
         c->level_value = 7;
         Set_Attributes(c, "changed body", 3, FORMAT_GENERAL, 1);
     }},
    {"TableBodyLevelText", UNDO_ATTRIBUTES, Subject::table_body,
     [](Sheet* s, Column* c)
     {
         Make_Table(s, 2);
         std::memset(c->name, 0, sizeof c->name);
         std::strcpy(c->name, "level one");
     },
     [](Sheet*, Column* c)
     {
         std::strcpy(c->name, "level two");
         c->decimals = 4;
     }},
    {"ShowRestricted", UNDO_SHOW_RESTRICTED, Subject::first_column,
     [](Sheet* s, Column*) { s->show_restricted = 1; }, [](Sheet* s, Column*) { s->show_restricted = 0; }},
    {"LevelDisplay", UNDO_LEVEL_DISPLAY, Subject::factor, [](Sheet*, Column* c) { c->level_display = 2; },
     [](Sheet*, Column* c) { c->level_display = 1; }},
    {"TableAttributes", UNDO_TABLE, Subject::first_column,
     [](Sheet* s, Column*) { Set_Table(s, 1, "Yield by site"); },
     [](Sheet* s, Column*) { Set_Table(s, 2, kLongTitle); }},
    {"TableAttributesWithALongTitle", UNDO_TABLE, Subject::first_column,
     [](Sheet* s, Column*) { Set_Table(s, 3, kLongTitle); }, [](Sheet* s, Column*) { Set_Table(s, 0, ""); }},
    {"DateBase", UNDO_DATE_BASE, Subject::variate, [](Sheet*, Column* c) { c->date_base = 1; },
     [](Sheet*, Column* c) { c->date_base = 0; }},
    {"ConditionalFormat", UNDO_CONDITIONAL_FORMAT, Subject::variate,
     [](Sheet*, Column* c) { Set_Conditions(c, 1); }, [](Sheet*, Column* c) { Set_Conditions(c, 2); }},
    {"ColumnColours", UNDO_COLUMN_COLOURS, Subject::variate,
     [](Sheet*, Column* c)
     {
         c->column_text_colour = 0xff;
         c->column_background = 0xff00;
     },
     [](Sheet*, Column* c)
     {
         c->column_text_colour = 0;
         c->column_background = 0xff0000;
     }},
};

// The sheet's own fields, without the ring bookkeeping that every entry moves.
Sheet Without_Rings(const Sheet& sheet)
{
    Sheet copy;
    // memcpy also carries over the padding between fields, which plain assignment need not do and
    // which the byte comparison sees. The copy is shallow: its pointers still belong to the sheet
    // and must not be freed through it.
    std::memcpy(&copy, &sheet, sizeof copy);
    copy.undo_capacity = 0;
    copy.undo_oldest = 0;
    copy.undo_newest = 0;
    copy.redo_oldest = 0;
    copy.redo_newest = 0;
    copy.undo_ring = nullptr;
    copy.redo_ring = nullptr;
    return copy;
}

bool Same_Bytes(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

class Undo_Restore : public Sheet_Test, public ::testing::WithParamInterface<Restore_Case>
{
};

TEST_P(Undo_Restore, UndoGivesTheSheetBackAndRedoTheChange)
{
    const Restore_Case& c = GetParam();
    Sheet* sheet = New_Window_Sheet(50, true);
    ASSERT_NE(sheet, nullptr);
    // Undo stores the changed state in the redo ring, so the second half of the test needs one.
    ASSERT_NE(sheet->redo_ring, nullptr);
    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "x", 3, {1, 2, 3});
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "f", 3, {1, 2, 1});
    Column* body = Add_Column(sheet, COLUMN_TABLE_BODY, "b", 3);
    Column* column = c.subject == Subject::variate      ? variate
                     : c.subject == Subject::factor     ? factor
                     : c.subject == Subject::table_body ? body
                                                        : sheet->first_column;
    c.prepare(sheet, column);
    sheet->saved = 0; // the first entry would clear it, and rebuild the title with it

    // The copies are made before Record_Undo, so a recording that altered the sheet or the column
    // itself would also show up after the undo. They hold the records' own bytes; cell values
    // behind pointers are not compared.
    const Sheet sheet_before = Without_Rings(*sheet);
    Column column_before;
    std::memcpy(&column_before, column, sizeof column_before);
    Record_Undo(sheet, c.action, column);
    c.change(sheet, column);
    const Sheet sheet_changed = Without_Rings(*sheet);
    Column column_changed;
    std::memcpy(&column_changed, column, sizeof column_changed);
    // If the change did nothing, an undo that does nothing would pass as well.
    ASSERT_FALSE(Same_Bytes(&sheet_before, &sheet_changed, sizeof(Sheet)) &&
                 Same_Bytes(&column_before, &column_changed, sizeof(Column)))
        << "the change must change something";

    ASSERT_EQ(Undo_Newest_Entry(sheet), 1);
    const Sheet sheet_undone = Without_Rings(*sheet);
    EXPECT_TRUE(Same_Bytes(&sheet_undone, &sheet_before, sizeof(Sheet))) << "the sheet after the undo";
    EXPECT_TRUE(Same_Bytes(column, &column_before, sizeof(Column))) << "the column after the undo";
    EXPECT_EQ(sheet->undo_newest, sheet->undo_oldest) << "the entry is used up";

    ASSERT_EQ(Redo_Newest_Entry(sheet), 1);
    const Sheet sheet_redone = Without_Rings(*sheet);
    EXPECT_TRUE(Same_Bytes(&sheet_redone, &sheet_changed, sizeof(Sheet))) << "the sheet after the redo";
    EXPECT_TRUE(Same_Bytes(column, &column_changed, sizeof(Column))) << "the column after the redo";
    EXPECT_EQ(sheet->redo_newest, sheet->redo_oldest);
    // A redo must record the state it replaces, or the user could not undo it again. The second
    // undo shows that this entry exists and still holds the original settings.
    EXPECT_EQ(Undo_Newest_Entry(sheet), 1) << "the redo left an undo entry behind";
    EXPECT_TRUE(Same_Bytes(column, &column_before, sizeof(Column)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Undo_Restore, ::testing::ValuesIn(kRestoreCases),
                         [](const ::testing::TestParamInfo<Restore_Case>& c) { return c.param.name; });

TEST_F(Undo_Ring, EntriesThatCannotBePutBackAreLeftAlone)
{
    // The width of a column whose sheet closed: the entry lost its column.
    Record_Undo(sheet, UNDO_WIDTH, column);
    // Overwriting the subject imitates an entry whose column is gone. Undo then returns 0 and
    // leaves the entry in place with the ring unmoved.
    sheet->undo_ring[sheet->undo_newest].subject.code = UNDO_FORGOTTEN_COLUMN;
    const int32_t newest = sheet->undo_newest;
    EXPECT_EQ(Undo_Newest_Entry(sheet), 0);
    EXPECT_EQ(sheet->undo_newest, newest);
    EXPECT_EQ(Newest().action, UNDO_WIDTH);
    EXPECT_EQ(Redo_Newest_Entry(sheet), 0) << "no redo ring";
    Clear_Undo(sheet, 0);
    EXPECT_EQ(Undo_Newest_Entry(sheet), 0) << "an empty ring";
}

} // namespace

// Saved restrictions following inserted, deleted, copied and reordered rows, checked case by
// case and against a plain model under random sequences of changes.

#include "sheet/model/rows/saved_restrictions.h"
#include "tests/sheet/model/rows_test_support.h"

#include <numeric>
#include <random>

namespace
{

// The helpers read the flag arrays directly, so the tests check the stored bytes and not what
// another function reports about them.
class Saved_Restrictions : public Rows_Test
{
protected:
    // The length comes from the restriction's own row count, not the sheet's, so a wrong length
    // shows up as a vector of the wrong size. The bytes become int so that a failure prints them
    // as numbers.
    std::vector<int> Flags(const Sheet* sheet, int32_t index) const
    {
        const Saved_Restriction& entry = sheet->saved_restrictions[index];
        return std::vector<int>(entry.flags, entry.flags + entry.row_count);
    }

    // Reads the byte just after the last flag. The array therefore has to be one byte longer than
    // the row count, and that byte has to stay 0 when rows are inserted or deleted.
    static int Closing_Byte(const Sheet* sheet, int32_t index)
    {
        const Saved_Restriction& entry = sheet->saved_restrictions[index];
        return entry.flags[entry.row_count];
    }
};

// Valid positions run from 0 to the row count inclusive. Three rows at 0 push the five old flags
// to places 3 to 7; position 8 then equals the new length and appends two zeros.
TEST_F(Saved_Restrictions, InsertedRowsAreUnrestrictedAtAnyPositionUpToTheEnd)
{
    Sheet* sheet = New_Rows_Sheet(5, false);
    const unsigned char flags[5] = {1, 1, 0, 1, 0};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "kept", 5, flags), 1);

    ASSERT_EQ(Insert_Saved_Restriction_Rows(sheet, 0, 3), 1);
    EXPECT_EQ(Flags(sheet, 0), (std::vector<int>{0, 0, 0, 1, 1, 0, 1, 0}));
    EXPECT_EQ(Closing_Byte(sheet, 0), 0);

    ASSERT_EQ(Insert_Saved_Restriction_Rows(sheet, 8, 2), 1) << "appending rows keeps the restriction";
    EXPECT_EQ(Flags(sheet, 0), (std::vector<int>{0, 0, 0, 1, 1, 0, 1, 0, 0, 0}));
    EXPECT_STREQ(sheet->saved_restrictions[0].name, "kept");
}

// Position 5 equals the length, the boundary between appending and refusing. The old last flag is
// 1, so losing it would be noticed.
TEST_F(Saved_Restrictions, AppendingTwoRowsToFiveKeepsAllFive)
{
    Sheet* sheet = New_Rows_Sheet(5, false);
    const unsigned char flags[5] = {1, 0, 1, 0, 1};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "", 5, flags), 1);
    ASSERT_EQ(Insert_Saved_Restriction_Rows(sheet, 5, 2), 1);
    EXPECT_EQ(Flags(sheet, 0), (std::vector<int>{1, 0, 1, 0, 1, 0, 0}));
}

// A change has to fit each saved restriction before any of them is touched. Inserting at 4 fits
// the one of five rows but not the one of three, where 3 is the last valid position, and both must
// come out unchanged.
TEST_F(Saved_Restrictions, RefusedCallsChangeNothing)
{
    Sheet* sheet = New_Rows_Sheet(5, false);
    const unsigned char five[5] = {1, 0, 1, 0, 1};
    const unsigned char three[3] = {1, 1, 0};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "five", 5, five), 1);
    ASSERT_EQ(Add_Saved_Restriction(sheet, "three", 3, three), 1);
    EXPECT_EQ(Insert_Saved_Restriction_Rows(sheet, 4, 1), 0) << "past the end of the shorter one";
    EXPECT_EQ(Insert_Saved_Restriction_Rows(sheet, -1, 1), 0);
    // Inserting no rows counts as a refusal, not as a success without effect.
    EXPECT_EQ(Insert_Saved_Restriction_Rows(sheet, 0, 0), 0);
    // Row 3 exists in the longer restriction only, so the longer one must not lose it either.
    EXPECT_EQ(Delete_Saved_Restriction_Row(sheet, 3), 0);
    EXPECT_EQ(Delete_Saved_Restriction_Row(sheet, -1), 0);
    EXPECT_EQ(Copy_Saved_Restriction_Row(sheet, 4, 0), 0);
    EXPECT_EQ(Flags(sheet, 0), (std::vector<int>{1, 0, 1, 0, 1}));
    EXPECT_EQ(Flags(sheet, 1), (std::vector<int>{1, 1, 0}));

    // The order is a valid reversal of five rows, so the refusal comes from the restriction of
    // three rows alone.
    const int32_t order[5] = {4, 3, 2, 1, 0};
    EXPECT_EQ(Reorder_Saved_Restrictions(sheet, order), 0) << "one restriction is of another length";
    EXPECT_EQ(Flags(sheet, 0), (std::vector<int>{1, 0, 1, 0, 1}));
}

// With four rows the valid indexes are 0 to 3, so the 4 is the smallest that is too large. Entry j
// of the order names the old row that goes to place j: with {3, 0, 1, 2}, place 1 takes old row 0,
// and the single 1 moves from place 0 to place 1.
TEST_F(Saved_Restrictions, ReorderRefusesAnIndexEqualToTheRowCount)
{
    Sheet* sheet = New_Rows_Sheet(4, false);
    const unsigned char flags[4] = {1, 0, 0, 0};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "a", 4, flags), 1);
    const int32_t bad[4] = {0, 1, 2, 4};
    EXPECT_EQ(Reorder_Saved_Restrictions(sheet, bad), 0);
    EXPECT_EQ(Flags(sheet, 0), (std::vector<int>{1, 0, 0, 0}));
    const int32_t good[4] = {3, 0, 1, 2};
    ASSERT_EQ(Reorder_Saved_Restrictions(sheet, good), 1);
    EXPECT_EQ(Flags(sheet, 0), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(Saved_Restrictions, ClearFreesThemAndMarksTheSheetModified)
{
    Sheet* sheet = New_Rows_Sheet(3, false);
    // Flags may be left out by passing null; the restriction is still added.
    ASSERT_EQ(Add_Saved_Restriction(sheet, "a", 3, nullptr), 1);
    ASSERT_EQ(Add_Saved_Restriction(sheet, "b", 3, nullptr), 1);
    // Reset after the additions, so that the 1 found below can come only from the clearing.
    sheet->modified = 0;
    EXPECT_EQ(Clear_Saved_Restrictions(sheet), 1);
    EXPECT_EQ(sheet->saved_restriction_count, 0);
    EXPECT_EQ(sheet->saved_restrictions, nullptr);
    EXPECT_EQ(sheet->modified, 1);
    EXPECT_EQ(Clear_Saved_Restrictions(nullptr), 0);
}

// Random inserts, deletes, copies and reorders, each applied to the sheet's saved restrictions
// and to a plain vector per restriction; after every step they must agree.
TEST_F(Saved_Restrictions, FollowRandomRowChangesLikeAPlainModel)
{
    // Twenty sequences of 200 steps each, with the seed, step and kind of change in the trace of a
    // failure.
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        std::mt19937 random(seed);
        // The sheet gets one Row_Record, and its row count is then overwritten with 0 to 11. From
        // here on the count and the list of records need not agree, so the loop uses the saved
        // flags and the count, not the records.
        Sheet* sheet = New_Rows_Sheet(1, false);
        int32_t rows = static_cast<int32_t>(random() % 12);
        sheet->row_count = rows;
        // One to three restrictions of equal length, so each operation has to treat them alike.
        std::vector<std::vector<unsigned char>> model(1 + random() % 3);
        for (std::size_t k = 0; k < model.size(); ++k)
        {
            for (int32_t row = 0; row < rows; ++row)
                model[k].push_back(static_cast<unsigned char>(random() % 2));
            ASSERT_EQ(Add_Saved_Restriction(sheet, "r", rows, model[k].data()), 1);
        }
        for (int step = 0; step < 200; ++step)
        {
            const unsigned kind = random() % 4;
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " step " << step << " kind " << kind);
            if (kind == 0)
            {
                // Positions go up to rows + 1, one more than an insertion accepts, so refusals
                // occur too. With 4 rows, 4 appends and 5 is refused.
                const auto position = static_cast<int32_t>(random() % (rows + 2));
                const auto count = static_cast<int32_t>(1 + random() % 3);
                const bool fits = position <= rows;
                ASSERT_EQ(Insert_Saved_Restriction_Rows(sheet, position, count), fits ? 1 : 0);
                if (fits)
                {
                    for (auto& flags : model)
                        flags.insert(flags.begin() + position, static_cast<std::size_t>(count), 0);
                    rows += count;
                }
            }
            else if (kind == 1)
            {
                // The row may equal the row count, which is refused. With no rows left, 0 is the
                // only choice and the deletion fails.
                const auto row = static_cast<int32_t>(random() % (rows + 1));
                const bool fits = row < rows;
                ASSERT_EQ(Delete_Saved_Restriction_Row(sheet, row), fits ? 1 : 0);
                if (fits)
                {
                    for (auto& flags : model)
                        flags.erase(flags.begin() + row);
                    --rows;
                }
            }
            else if (kind == 2)
            {
                // Either end may be one past the last row, and one bad end is enough for a
                // refusal. Copying a row onto itself is accepted and changes nothing.
                const auto from = static_cast<int32_t>(random() % (rows + 1));
                const auto to = static_cast<int32_t>(random() % (rows + 1));
                const bool fits = from < rows && to < rows;
                ASSERT_EQ(Copy_Saved_Restriction_Row(sheet, from, to), fits ? 1 : 0);
                if (fits)
                    for (auto& flags : model)
                        flags[static_cast<std::size_t>(to)] = flags[static_cast<std::size_t>(from)];
            }
            else if (rows > 0)
            {
                // This branch needs at least one row, because the remainder by order.size() below
                // would otherwise divide by zero. When there are no rows, the step just repeats
                // the checks at the end.
                std::vector<int32_t> order(static_cast<std::size_t>(rows));
                std::iota(order.begin(), order.end(), 0);
                std::shuffle(order.begin(), order.end(), random);
                // About one order in five gets an index just outside the valid range, either the
                // row count or -1, and must be refused as a whole.
                const bool spoil = random() % 5 == 0;
                if (spoil)
                    order[random() % order.size()] = random() % 2 ? rows : -1;
                // The order is passed as a bare pointer without a length, so the sheet's row count
                // has to equal its size.
                sheet->row_count = rows;
                ASSERT_EQ(Reorder_Saved_Restrictions(sheet, order.data()), spoil ? 0 : 1);
                if (!spoil)
                    for (auto& flags : model)
                    {
                        // The old flags are copied first because writing in place would overwrite
                        // values still to be read. With flags {1, 0} and order {1, 0}, place 0
                        // becomes 0, and place 1 then needs the old 1.
                        const std::vector<unsigned char> old = flags;
                        for (std::size_t j = 0; j < order.size(); ++j)
                            flags[j] = old[static_cast<std::size_t>(order[j])];
                    }
            }
            // The test keeps the sheet's row count in step itself, after refused changes as well
            // as accepted ones.
            sheet->row_count = rows;
            ASSERT_EQ(sheet->saved_restriction_count, static_cast<int32_t>(model.size()));
            for (std::size_t k = 0; k < model.size(); ++k)
            {
                const Saved_Restriction& entry = sheet->saved_restrictions[k];
                ASSERT_EQ(entry.row_count, rows);
                ASSERT_EQ(std::vector<unsigned char>(entry.flags, entry.flags + rows), model[k]);
                // With no rows left this reads byte 0, so even an empty restriction must have an
                // array with its closing byte.
                ASSERT_EQ(entry.flags[rows], 0) << "closing zero byte";
            }
        }
        Clear_Saved_Restrictions(sheet);
        sheet->row_count = 1; // the Row_Records it has
    }
}

} // namespace

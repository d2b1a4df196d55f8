/*
 * Runs the operations that change a factor's levels on small factors built in a fresh sheet. Cells
 * hold level numbers counted from 1, with 0 for missing, so a change to the levels must also carry
 * the cells, reference level, labels, level values and colours along. Where undo is checked, a
 * Snapshot is taken before the operation, the result is compared part by part, and undoing the
 * newest ring entry must bring back an equal Snapshot. Refused calls are checked through their
 * return value, the messages the shell collected, or an unchanged column. The closing suite makes
 * allocations fail during the operations.
 */
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_colours.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/undo/undo_restore.h"
#include "sheet/model/undo/undo_ring.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <cstring>

namespace
{

// The fixture adds only a view of the undo ring. Newest returns a reference into the ring itself,
// so it shows the entry in that slot at the time of reading; the tests read it straight after the
// operation and before undoing.
class Factor_Levels_Test : public Factor_Test
{
protected:
    // The undo ring's newest entry.
    const Undo_Entry& Newest(Sheet* sheet) { return sheet->undo_ring[sheet->undo_newest]; }
};

// ---- Setup_Factor_Data -------------------------------------------------------------------

struct Renumber_Case
{
    // The reference level set before the call, as an old level number; 0 stands for no reference
    // level.
    int32_t reference;
    int32_t expected_reference;
};

// WithParamInterface is used rather than TestWithParam because Factor_Test already brings in the
// googletest base class, and inheriting that base twice would be ambiguous.
class Renumber_Test : public Factor_Levels_Test, public ::testing::WithParamInterface<Renumber_Case>
{
};

TEST_P(Renumber_Test, CellsAndReferenceFollowTheirLevels)
{
    // Undo is checked below, so the sheet comes from New_Window_Sheet, as in the other tests here
    // that undo their changes.
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2, 3, 0, 3, 1}, 3);
    factor->reference_level = GetParam().reference;
    const Column_Snapshot before = Snapshot(factor);

    // Indexed by old level minus 1, each entry gives the new level: 1 becomes 3, 2 becomes missing
    // and 3 becomes 1. The cells 1, 2, 3, 0, 3, 1 therefore turn into 3, 0, 1, 0, 1, 3, and a cell
    // that was already missing stays so.
    double renumber[] = {3, 0, 1};
    Factor_Data data{};
    data.column = factor;
    data.nlevels = 3;
    data.renumber = renumber;
    ASSERT_EQ(Setup_Factor_Data(&data), 1);
    EXPECT_EQ(Cells(factor), (std::vector<double>{3, 0, 1, 0, 1, 3}));
    EXPECT_EQ(factor->reference_level, GetParam().expected_reference);
    // Cells and factor part change together, so one copy of the whole column is recorded and a
    // single undo step restores everything.
    EXPECT_EQ(Newest(sheet).action, UNDO_COLUMN_COPY);

    EXPECT_EQ(Undo_Newest_Entry(sheet), 1);
    EXPECT_EQ(Snapshot(factor), before);
}

// The reference goes through the same map as the cells: 3 becomes 1, 1 becomes 3, and 2 becomes 0
// because its level is dropped. A reference of 0 must stay 0 and must not be used to look up the
// map.
INSTANTIATE_TEST_SUITE_P(References, Renumber_Test,
                         ::testing::Values(Renumber_Case{3, 1}, Renumber_Case{2, 0}, Renumber_Case{1, 3},
                                           Renumber_Case{0, 0}));

// A renumbering that maps each level to itself leaves the cells as they are, so the entry needs to
// hold only the factor part (UNDO_FACTOR) and not a column copy. The level values do change, which
// is why there is still something to undo.
TEST_F(Factor_Levels_Test, IdentityRenumberingRecordsOnlyTheFactorPart)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2, 3}, 3);
    const Column_Snapshot before = Snapshot(factor);
    double renumber[] = {1, 2, 3};
    double values[] = {10, 20, 30};
    Factor_Data data{};
    data.column = factor;
    data.nlevels = 3;
    data.nvalues = 3;
    data.values = values;
    data.renumber = renumber;
    ASSERT_EQ(Setup_Factor_Data(&data), 1);
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Level_Values(factor), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(Newest(sheet).action, UNDO_FACTOR);
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(factor), before);
}

// In a table with margins, a cell of nlevels + 1 marks the margin row and is not a level of its
// own. The factor starts with 3 levels, so its margin cell is 4, which the three-entry renumber
// array does not cover. Once 2 levels remain, that cell has to become 3.
TEST_F(Factor_Levels_Test, MarginCellsKeepTheMarginLevel)
{
    Sheet* sheet = New_Window_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    sheet->has_margins = 1;
    Column* factor = Make_Factor(sheet, {1, 2, 3, 4}, 3);
    double renumber[] = {2, 1, 0};
    Factor_Data data{};
    data.column = factor;
    data.nlevels = 2;
    data.renumber = renumber;
    ASSERT_EQ(Setup_Factor_Data(&data), 1);
    EXPECT_EQ(Cells(factor), (std::vector<double>{2, 1, 0, 3})); // the margin is level 2 + 1

    // Swaps the two levels. Entries are old levels counted from 0, listed in their new order; the
    // margin is not part of the list.
    const int32_t order[] = {1, 0};
    ASSERT_EQ(Reorder_Factor_Levels(factor, order), 1);
    // Renumbered to 1, 2, missing, 3 (the margin keeps its level); then the table's rows are
    // sorted by the factor again, which leaves the margin row last.
    EXPECT_EQ(Cells(factor), (std::vector<double>{0, 1, 2, 3}));
}

// Without a renumber array the cells keep their numbers, but those outside 0 to the new nlevels
// become missing: with 2 levels, 5 and -2 both turn into 0 while 1 and 2 stay.
TEST_F(Factor_Levels_Test, SetupValidatesCellsAndRefusesWhatItCannotChange)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 5, -2, 2}, 5);
    Factor_Data data{};
    data.column = factor;
    data.nlevels = 2;
    ASSERT_EQ(Setup_Factor_Data(&data), 1);
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 0, 0, 2}));

    EXPECT_EQ(Setup_Factor_Data(nullptr), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: NULL factor data pointer in Setup_Factor_Data."));
    // A zeroed Factor_Data has a null column, which is refused with a message of its own, apart
    // from the one for a null data pointer.
    Factor_Data no_column{};
    EXPECT_EQ(Setup_Factor_Data(&no_column), 0);
    EXPECT_TRUE(shell.Saw_Message("Null column pointer in Q5s_Change_Fac_Data."));

    // A protected column refuses the change outright: nlevels stays at the 2 set above instead of
    // dropping to 1.
    factor->is_protected = 1;
    data.nlevels = 1;
    EXPECT_EQ(Setup_Factor_Data(&data), 0);
    EXPECT_EQ(factor->nlevels, 2);
}

// Labels that are too long are shortened rather than refused, and repeated labels are reported but
// still stored, so both calls return 1.
TEST_F(Factor_Levels_Test, SetupCutsLabelsAtACharacterAndReportsRepeats)
{
    Sheet* sheet = New_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2}, 2);
    // 59 ASCII bytes and a two-byte character: a cut at 60 bytes would split it.
    std::string long_label(59, 'x');
    // The string is 59 + 2 + 4 = 65 bytes long. The two-byte character takes up bytes 60 and 61,
    // so the cut has to fall before it, leaving 59 bytes and no half character. The stored maximum
    // length follows the shortened label.
    long_label += "\xC3\xA9tail";
    char first[] = "A";
    char* labels[] = {long_label.data(), first};
    Factor_Data data{};
    data.column = factor;
    data.nlevels = 2;
    data.nlabels = 2;
    data.labels = labels;
    ASSERT_EQ(Setup_Factor_Data(&data), 1);
    EXPECT_EQ(Labels(factor)[0], std::string(59, 'x'));
    EXPECT_EQ(factor->max_label_length, 59);

    char a[] = "a";
    char b[] = "b";
    // "a" and "A" count as a repeat here, and the message gives the spelling that comes first in
    // the list.
    char* repeated[] = {a, first, b};
    data.nlevels = 3;
    data.nlabels = 3;
    data.labels = repeated;
    // Empties the collected messages, so that the check below can be met only by the second call.
    shell.messages.clear();
    ASSERT_EQ(Setup_Factor_Data(&data), 1);
    EXPECT_TRUE(shell.Saw_Message("The factor F has the following labels repeated:\n a"))
        << (shell.messages.empty() ? "" : shell.messages.back().text);
}

// ---- Add_Factor_Level --------------------------------------------------------------------

struct Add_Case
{
    // Decides how the text is read: with level values it may give the new level's value, without
    // them it may give a new number of levels.
    std::vector<double> values; // empty: no level values
    const char* text;
    int32_t expected_levels;
    double expected_value; // of the new level, when there are values
};

class Add_Level_Test : public Factor_Levels_Test, public ::testing::WithParamInterface<Add_Case>
{
};

// One test body covers both readings of the text. The return value is the resulting number of
// levels, not the number added, and must agree with nlevels. Undo has to restore the column
// whether one level was added or several.
TEST_P(Add_Level_Test, NewLevelValueOrCount)
{
    const Add_Case& c = GetParam();
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2, 3}, 3, c.values);
    const Column_Snapshot before = Snapshot(factor);
    EXPECT_EQ(Add_Factor_Level(factor, c.text, 1), c.expected_levels);
    EXPECT_EQ(factor->nlevels, c.expected_levels);
    if (!c.values.empty())
    {
        ASSERT_EQ(Level_Values(factor).size(), 4u);
        EXPECT_EQ(Level_Values(factor).back(), c.expected_value);
    }
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(factor), before);
}

// With values 1, 2, 3, the text "7.5" becomes the new value and "0" is accepted as a number too.
// "abc" is no number and "2" is already taken, so both give 4. Without values, "7" raises the
// count from 3 to 7, while "500" and "x" add just one level.
INSTANTIATE_TEST_SUITE_P(Texts, Add_Level_Test,
                         ::testing::Values(Add_Case{{1, 2, 3}, "abc", 4, 4}, Add_Case{{1, 2, 3}, "2", 4, 4},
                                           Add_Case{{1, 2, 3}, "7.5", 4, 7.5}, Add_Case{{1, 2, 3}, "0", 4, 0},
                                           Add_Case{{}, "7", 7, 0}, Add_Case{{}, "500", 4, 0},
                                           Add_Case{{}, "x", 4, 0}));

// A label that is already there makes the call return 0 and leave the factor untouched. The
// comparison is exact, so "High" can be added next to "high".
TEST_F(Factor_Levels_Test, AddingAnExistingLabelChangesNothing)
{
    Sheet* sheet = New_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2}, 2, {}, {"low", "high"});
    const Column_Snapshot before = Snapshot(factor);
    EXPECT_EQ(Add_Factor_Level(factor, "high", 0), 0);
    EXPECT_EQ(Snapshot(factor), before);
    EXPECT_EQ(Add_Factor_Level(factor, "High", 0), 3); // case counts
    EXPECT_EQ(Labels(factor), (std::vector<std::string>{"low", "high", "High"}));
}

// ---- Delete_Factor_Level -----------------------------------------------------------------

TEST_F(Factor_Levels_Test, DeletingALevelRenumbersWithUndoableCellChanges)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2, 3, 4, 2, 0}, 4, {10, 20, 30, 40}, {"a", "b", "c", "d"});
    factor->reference_level = 4;
    const Column_Snapshot before = Snapshot(factor);
    // Level 2 goes: its cells in rows 1 and 4 become missing, and the higher levels move down by
    // one, so 3 becomes 2 and 4 becomes 3. The reference level 4 follows its level to 3, and label
    // "b" and value 20 are dropped.
    ASSERT_EQ(Delete_Factor_Level(factor, 2), 1);
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 0, 2, 3, 0, 0}));
    EXPECT_EQ(Labels(factor), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(Level_Values(factor), (std::vector<double>{10, 30, 40}));
    EXPECT_EQ(factor->reference_level, 3);

    // Four cells changed (rows 1 to 4), each its own entry, then the factor part.
    int cells = 0;
    // The ring is empty when undo_newest equals undo_oldest, so entries start one slot after
    // undo_oldest. Counting straight upwards works because the few entries of this test do not
    // wrap round. An action of 0 or more on this column is counted as a cell change.
    for (int32_t i = sheet->undo_oldest + 1; i <= sheet->undo_newest; ++i)
        cells += sheet->undo_ring[i].action >= 0 && sheet->undo_ring[i].subject.column == factor;
    EXPECT_EQ(cells, 4);
    // One call takes back the whole deletion and returns the number of entries undone: 4 cell
    // changes plus 1 for the factor part.
    EXPECT_EQ(Undo_Newest_Entry(sheet), 5);
    EXPECT_EQ(Snapshot(factor), before);

    // The undo brought back 4 levels, so 0 and 5 are the nearest numbers on either side of the
    // valid range 1 to 4.
    EXPECT_EQ(Delete_Factor_Level(factor, 0), 0);
    EXPECT_EQ(Delete_Factor_Level(factor, 5), 0);
}

// Unlike a reference that merely moves down, a deleted reference has no level to follow and
// becomes 0. That leaves one level, and a factor has to keep at least one, so the second deletion
// is refused.
TEST_F(Factor_Levels_Test, DeletingTheReferenceLevelClearsIt)
{
    Sheet* sheet = New_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2}, 2);
    factor->reference_level = 2;
    ASSERT_EQ(Delete_Factor_Level(factor, 2), 1);
    EXPECT_EQ(factor->reference_level, 0);
    EXPECT_EQ(Delete_Factor_Level(factor, 1), 0); // the last level stays
}

// Finds the level by its label, or by its value when there are no labels, and drops it only if no
// cell uses it. Used levels and unknown texts both return 0.
TEST_F(Factor_Levels_Test, DeleteLevelByTextDropsOnlyAnUnusedLevel)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 3, 3}, 3, {}, {"Yield", "12", "15"});
    EXPECT_EQ(Delete_Level_By_Text(factor, "15"), 0); // level 3 is used
    EXPECT_EQ(Delete_Level_By_Text(factor, "none"), 0);
    Column_Snapshot before = Snapshot(factor);
    // Move the name level out of use, then drop it: the numeric labels become level values.
    Cell_Node* first = factor->value_first;
    // Writes the cell directly, past the undo ring, so that level 1 is no longer used. The
    // snapshot has to be taken again afterwards, since undo can return only to this state and not
    // to the one before the write.
    first->value.number = 2;
    before = Snapshot(factor);
    // With "Yield" gone, cells 2, 3, 3 become 1, 2, 2. The remaining labels "12" and "15" are all
    // numbers, so they are turned into level values and the labels are removed.
    ASSERT_EQ(Delete_Level_By_Text(factor, "Yield"), 1);
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(Level_Values(factor), (std::vector<double>{12, 15}));
    EXPECT_TRUE(Labels(factor).empty());
    EXPECT_EQ(factor->level_display, LEVELS_VALUES);
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(factor), before);

    // This factor has no labels, so "5" is matched against the level values. Level 1 is unused,
    // and dropping it moves both cells from 2 to 1.
    Column* plain = Make_Factor(sheet, {2, 2}, 2, {5, 7});
    ASSERT_EQ(Delete_Level_By_Text(plain, "5"), 1);
    EXPECT_EQ(Cells(plain), (std::vector<double>{1, 1}));
}

// ---- Reorder_Factor_Levels ---------------------------------------------------------------

TEST_F(Factor_Levels_Test, ReorderRefusesABadOrderAndChangesNothing)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2, 3}, 3, {}, {"a", "b", "c"});
    const Column_Snapshot before = Snapshot(factor);
    // Old level 1 is never named because 0 appears twice, so a repeat shows up as a missing value.
    const int32_t missing[] = {0, 0, 2};
    EXPECT_EQ(Reorder_Factor_Levels(factor, missing), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Order value missing in Reorder Factor levels."));
    // With 3 levels the highest valid entry is 2, so 3 is out of limits.
    const int32_t outside[] = {0, 3, 1};
    EXPECT_EQ(Reorder_Factor_Levels(factor, outside), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Order value out of limits in Reorder Factor levels."));
    EXPECT_EQ(Snapshot(factor), before);
    // A refused order records nothing either; equal positions mean the ring is still empty.
    EXPECT_EQ(sheet->undo_newest, sheet->undo_oldest);
}

TEST_F(Factor_Levels_Test, ReorderPermutesEverythingAndUndoes)
{
    Sheet* sheet = New_Window_Sheet();
    Column* plain = Make_Factor(sheet, {1, 2, 3, 0}, 3);
    plain->reference_level = 1;
    const Column_Snapshot before = Snapshot(plain);
    const int32_t order[] = {2, 0, 1}; // old 3 first
    // New level 1 is old 3, new 2 is old 1 and new 3 is old 2. Cells 1, 2, 3 therefore become 2,
    // 3, 1, the missing cell stays 0, and the reference moves from 1 to 2. As the factor had
    // neither labels nor values, the old numbers are kept as level values 3, 1, 2.
    ASSERT_EQ(Reorder_Factor_Levels(plain, order), 1);
    EXPECT_EQ(Cells(plain), (std::vector<double>{2, 3, 1, 0}));
    EXPECT_EQ(Level_Values(plain), (std::vector<double>{3, 1, 2})); // the levels stay visible
    EXPECT_EQ(plain->reference_level, 2);
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(plain), before);

    Column* labelled = Make_Factor(sheet, {1, 2}, 2, {}, {"x", "y"});
    const int32_t swap[] = {1, 0};
    ASSERT_EQ(Reorder_Factor_Levels(labelled, swap), 1);
    EXPECT_EQ(Labels(labelled), (std::vector<std::string>{"y", "x"}));
    // The labels already tell the levels apart after the swap, so no level values are created.
    EXPECT_TRUE(Level_Values(labelled).empty());
}

// ---- Level values and labels -------------------------------------------------------------

TEST_F(Factor_Levels_Test, LevelsThenLabelsAndBack)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2, 3}, 3);
    const Column_Snapshot plain = Snapshot(factor);
    const double values[] = {2.5, 10, 100};
    ASSERT_EQ(Set_Factor_Levels(factor, values), 1);
    EXPECT_EQ(Level_Values(factor), (std::vector<double>{2.5, 10, 100}));
    EXPECT_EQ(factor->level_display, LEVELS_VALUES);
    const Column_Snapshot with_values = Snapshot(factor);

    ASSERT_EQ(Make_Default_Labels(factor), 1);
    EXPECT_EQ(Labels(factor), (std::vector<std::string>{"2.5", "10", "100"}));
    EXPECT_EQ(factor->level_display, LEVELS_LABELS);
    EXPECT_EQ(factor->format, FORMAT_TEXT);
    // The longest of the new labels, "2.5" and "100", have three characters.
    EXPECT_EQ(factor->max_label_length, 3);

    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(factor), with_values);
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(factor), plain);

    ASSERT_EQ(Make_Default_Labels(factor), 1);
    EXPECT_EQ(Labels(factor), (std::vector<std::string>{"1", "2", "3"}));
}

// ---- Unused levels -----------------------------------------------------------------------

TEST_F(Factor_Levels_Test, RemovingUnusedLevelsKeepsTheUsedOnesVisible)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {2, 5, 6, 5, 0}, 6);
    factor->reference_level = 5;
    const Column_Snapshot before = Snapshot(factor);
    // Levels 2, 5 and 6 are in use and become 1, 2 and 3; the missing cell does not count as use.
    // The old numbers are kept as level values, so the user still sees 2, 5, 6, and the reference
    // level 5 becomes 2.
    ASSERT_EQ(Remove_Unused_Levels(factor, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 2, 3, 2, 0}));
    EXPECT_EQ(Level_Values(factor), (std::vector<double>{2, 5, 6}));
    EXPECT_EQ(factor->nlevels, 3);
    EXPECT_EQ(factor->level_display, LEVELS_VALUES);
    EXPECT_EQ(factor->reference_level, 2);
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(factor), before);
}

TEST_F(Factor_Levels_Test, UnusedLevelChecksAskOnceAndLeaveAllUnusedAlone)
{
    Sheet* sheet = New_Window_Sheet();
    // No cell uses a level here. Removing them all would leave a factor without levels, so the
    // call returns 0 and changes nothing.
    Column* empty = Make_Factor(sheet, {0, 0}, 3);
    const Column_Snapshot before = Snapshot(empty);
    EXPECT_EQ(Remove_Unused_Levels(empty, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Snapshot(empty), before);

    Column* factor = Make_Factor(sheet, {1, 1}, 2);
    int16_t yes = 1;
    // The call returns 0 and keeps the unused level 2, but sets levels_checked on the column. That
    // mark stops the next checking call, while a call with three null pointers ignores it and
    // removes the level.
    EXPECT_EQ(Remove_Unused_Levels(factor, nullptr, nullptr, &yes), 0);
    EXPECT_EQ(factor->levels_checked, 1);
    EXPECT_EQ(factor->nlevels, 2);
    EXPECT_EQ(Remove_Unused_Levels(factor, &yes, nullptr, nullptr), 0); // already answered
    EXPECT_EQ(Remove_Unused_Levels(factor, nullptr, nullptr, nullptr), 1);
}

TEST_F(Factor_Levels_Test, CheckUnusedLevelsListsAboutEightyCharactersOfNames)
{
    Sheet* sheet = New_Window_Sheet();
    Get_Spreadsheet_Options()->prompt_for_unused_levels = 1;
    for (int i = 0; i < 8; ++i)
    {
        Column* factor = Make_Factor(sheet, {1}, 2);
        std::snprintf(factor->name, sizeof factor->name, "Factor_with_a_long_name_%d", i);
    }
    // Room for 80 characters and the terminator. Each name has 25 characters, so three names with
    // their commas take 78, and "..." would bring that to 81. The list therefore ends after two
    // names, although all eight factors are changed.
    char names[81] = {};
    ASSERT_EQ(Check_Unused_Levels(sheet, 1, 0, names), 1);
    EXPECT_STREQ(names, "Factor_with_a_long_name_0,Factor_with_a_long_name_1,...");
    for (Column* column = sheet->first_column->next; column; column = column->next)
        EXPECT_EQ(column->nlevels, 1);
    // One group for all of them.
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].action, UNDO_GROUP_CLOSE);
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].subject.code, 48u);

    // With the option off the check returns 0 at once, even though the factor just added has an
    // unused level.
    Get_Spreadsheet_Options()->prompt_for_unused_levels = 0;
    Make_Factor(sheet, {1}, 2);
    EXPECT_EQ(Check_Unused_Levels(sheet, 1, 0, names), 0);
}

// ---- Repeats, sparse factors, missing cells ----------------------------------------------

TEST_F(Factor_Levels_Test, RepeatedLabelsDependOnTheCaseOption)
{
    Sheet* sheet = New_Sheet();
    Column* factor = Make_Factor(sheet, {1}, 3, {}, {"A", "a", "B"});
    // With both flags 0, "A" and "a" are different labels and there is no repeat. With both set to
    // 1 they match, and the first spelling is reported.
    EXPECT_EQ(Check_Repeated_Labels(factor, 0, 0), 0);
    EXPECT_EQ(Check_Repeated_Labels(factor, 1, 1), 1);
    EXPECT_TRUE(shell.Saw_Message("The factor F has the following labels repeated:\n A"));
}

TEST_F(Factor_Levels_Test, RepeatedValuesMessageStaysWithinItsBuffer)
{
    Sheet* sheet = New_Sheet();
    std::vector<double> values;
    // Makes 200 different values, each stored twice. At 11 characters plus a separator of 2, the
    // full list would need about 2600 characters, far beyond the message limit, so it has to be
    // cut and end in ",...".
    for (int i = 0; i < 200; ++i)
    {
        values.push_back(1000000.125 + i);
        values.push_back(1000000.125 + i);
    }
    Column* factor = Make_Factor(sheet, {1}, static_cast<int32_t>(values.size()), values);
    ASSERT_EQ(Check_Repeated_Levels(factor, 1), 1);
    ASSERT_FALSE(shell.messages.empty());
    const std::string& message = shell.messages.back().text;
    EXPECT_LE(message.size(), 295u);
    EXPECT_EQ(message.substr(message.size() - 4), ",...");
    // A search from the back that starts at position 0 can match only at the start, so this checks
    // that the message begins with the heading and the first two values.
    EXPECT_EQ(message.rfind("The factor F has the following levels repeated:\n 1000000.125, 1000001.125", 0),
              0u);
    EXPECT_EQ(shell.messages.back().kind, MESSAGE_WARNING);

    Column* distinct = Make_Factor(sheet, {1}, 2, {1, 2});
    EXPECT_EQ(Check_Repeated_Levels(distinct, 1), 0);
}

TEST_F(Factor_Levels_Test, SparseFactorsAndMissingCounts)
{
    Sheet* sheet = New_Sheet();
    Column* factor = Make_Factor(sheet, {1, 0, 2, 2}, 2);
    EXPECT_EQ(Count_Missing_Values(factor), 1);
    EXPECT_EQ(Has_Sparse_Factor(sheet), 0); // 4 x 1 is not above 4
    // A cell of 0.5 is no valid level and counts as missing. With 4 rows, 2 missing cells give 4 x
    // 2 = 8, which is above 4, so the factor now counts as sparse: more than a quarter of its
    // cells are missing.
    factor->value_first->value.number = 0.5;
    EXPECT_EQ(Count_Missing_Values(factor), 2);
    EXPECT_EQ(Has_Sparse_Factor(sheet), 1);
    // Switching off the fill suggestion makes the check return 0 whatever the cells hold.
    Get_Spreadsheet_Options()->suggest_factor_fill = 0;
    EXPECT_EQ(Has_Sparse_Factor(sheet), 0);

    // In a text column an empty string is what counts as missing.
    Column* texts = Make_Texts(sheet, {"a", "", "b", "c"});
    EXPECT_EQ(Count_Missing_Values(texts), 1);
}

TEST_F(Factor_Levels_Test, LevelNodesAndEmptyLists)
{
    Sheet* sheet = New_Sheet();
    Column* factor = Make_Factor(sheet, {1}, 3, {5, 6, 7});
    EXPECT_EQ(Get_Level_Node(factor, 2)->value.number, 6);
    // Level 4 is beyond the 3 levels, yet the call still returns a node that can be read, with the
    // number 0.
    EXPECT_EQ(Get_Level_Node(factor, 4)->value.number, 0);
    // Both calls make lists of nlevels empty entries. The second replaces the existing values 5,
    // 6, 7 with zeros, so it must not be called on a factor whose values are still needed.
    ASSERT_EQ(Allocate_Factor_Labels(factor), 1);
    EXPECT_EQ(Labels(factor), std::vector<std::string>(3));
    ASSERT_EQ(Allocate_Factor_Levels(factor), 1);
    EXPECT_EQ(Level_Values(factor), std::vector<double>(3));
}

// ---- Level colours -----------------------------------------------------------------------

TEST_F(Factor_Levels_Test, LevelColoursFollowTheLevels)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 2, 3}, 3);
    // The array has one slot more than there are levels, because LEVEL_COLOUR_END closes the list.
    // Each operation below has to move that end mark along with the number of levels.
    factor->level_colours = static_cast<int32_t*>(Sheet_Alloc(sizeof(int32_t) * 4, factor));
    const int32_t colours[] = {0x11, 0x22, 0x33, LEVEL_COLOUR_END};
    std::memcpy(factor->level_colours, colours, sizeof colours);
    Column* coloured = Add_Column(sheet, COLUMN_VARIATE, "V", 3);
    // Another column can take its colours from this factor. The link has to be cut when the
    // colours are cleared, as checked at the end.
    coloured->colour_source = factor;

    ASSERT_EQ(Delete_Factor_Level(factor, 2), 1);
    EXPECT_EQ(Snapshot(factor).colours, (std::vector<int32_t>{0x11, 0x33, LEVEL_COLOUR_END}));
    ASSERT_EQ(Add_Factor_Level(factor, "x", 0), 3);
    EXPECT_EQ(Snapshot(factor).colours,
              (std::vector<int32_t>{0x11, 0x33, Default_Level_Colour(sheet), LEVEL_COLOUR_END}));
    // Puts the newest level first, so its default colour moves to the front and 0x11 and 0x33
    // follow.
    const int32_t order[] = {2, 0, 1};
    ASSERT_EQ(Reorder_Factor_Levels(factor, order), 1);
    EXPECT_EQ(Snapshot(factor).colours,
              (std::vector<int32_t>{Default_Level_Colour(sheet), 0x11, 0x33, LEVEL_COLOUR_END}));

    int32_t* copy = Copy_Level_Colours(factor, coloured);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[1], 0x11);
    EXPECT_EQ(copy[3], LEVEL_COLOUR_END);
    // The copy belongs to the caller, who has to free it with MemFree.
    platform::MemFree(copy);

    // The colours were put in by hand above, so the sheet's has_level_colours flag is brought up
    // to date from the columns first. Clear_Level_Colours then has to reset it itself.
    Recount_Level_Colours(sheet);
    EXPECT_EQ(sheet->has_level_colours, 1);
    ASSERT_EQ(Clear_Level_Colours(factor, 1), 1);
    EXPECT_EQ(factor->level_colours, nullptr);
    EXPECT_EQ(coloured->colour_source, nullptr);
    EXPECT_EQ(sheet->has_level_colours, 0);
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].subject.code, 57u);
}

// ---- Tabbed tables -----------------------------------------------------------------------

TEST_F(Factor_Levels_Test, TabbedPagesRepeatTheChangeOnce)
{
    Sheet* first = New_Window_Sheet();
    Sheet* second = New_Window_Page(first->book);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->book, first->book);
    // With this flag set, the pages of the book share one structure, and a level change to a
    // factor on one page is repeated on its counterpart on the other.
    first->book->single_structure = 1;
    Column* a = Make_Factor(first, {1, 2}, 2, {}, {"p", "q"});
    Column* b = Make_Factor(second, {2, 2}, 2, {}, {"p", "q"});

    ASSERT_EQ(Add_Factor_Level(a, "r", 0), 3);
    EXPECT_EQ(Labels(b), (std::vector<std::string>{"p", "q", "r"}));
    const int32_t order[] = {2, 1, 0};
    // The change starts from the second page this time, showing that it spreads in both
    // directions. Order 2, 1, 0 turns old level 1 into 3 and leaves 2 in place, so the cells of a
    // become 3, 2.
    ASSERT_EQ(Reorder_Factor_Levels(b, order), 1);
    EXPECT_EQ(Labels(a), (std::vector<std::string>{"r", "q", "p"}));
    EXPECT_EQ(Cells(a), (std::vector<double>{3, 2}));
    ASSERT_EQ(Delete_Factor_Level(a, 1), 1);
    EXPECT_EQ(b->nlevels, 2);
    EXPECT_EQ(Newest(first).subject.code, 59u);
}

} // namespace

namespace
{

// Removing the unused level 2 is stored as a column copy. Undo and redo have to swap the two
// states without loss, and the last undo shows that redo leaves an entry which can be undone
// again.
TEST_F(Factor_Levels_Test, WholeCopyUndoesAndRedoes)
{
    Sheet* sheet = New_Window_Sheet(3000, true);
    Column* factor = Make_Factor(sheet, {3, 3, 1}, 3, {}, {"a", "b", "c"});
    const Column_Snapshot before = Snapshot(factor);
    ASSERT_EQ(Remove_Unused_Levels(factor, nullptr, nullptr, nullptr), 1);
    const Column_Snapshot after = Snapshot(factor);
    ASSERT_EQ(Newest(sheet).action, UNDO_COLUMN_COPY);
    ASSERT_EQ(Undo_Newest_Entry(sheet), 1);
    EXPECT_EQ(Snapshot(factor), before);
    ASSERT_EQ(Redo_Newest_Entry(sheet), 1);
    EXPECT_EQ(Snapshot(factor), after);
    ASSERT_EQ(Undo_Newest_Entry(sheet), 1);
    EXPECT_EQ(Snapshot(factor), before);
}

} // namespace

namespace
{

using case_names::operator<<;

// An operation that runs out of memory at any allocation either is done or leaves the column as
// it was; never half of it.
struct Level_Memory_Case
{
    const char* what;
    // A plain function pointer, so the lambdas in the list below cannot capture anything and have
    // to build their arguments inside.
    int (*change)(Column*);
};

class Level_Memory_Test : public Factor_Test, public ::testing::WithParamInterface<Level_Memory_Case>
{
};

TEST_P(Level_Memory_Test, FailureLeavesTheColumnAlone)
{
    const auto make = [&](Sheet* sheet) {
        // The factor has cells, values and labels, so each of these parts could be left half
        // changed. Level 2 is unused, which gives the removal of unused levels something to do.
        return Make_Factor(sheet, {1, 3, 3, 0}, 3, {10, 20, 30}, {"a", "b", "c"});
    };
    // A result above 0 proves that at least one allocation really failed during the operation;
    // without that the test would pass without having tried anything.
    EXPECT_GT(Failures_Leave_The_Column_Alone(make, GetParam().change, 40), 0)
        << "no allocation of the operation was made to fail";
}

// The text in what also becomes part of the test's name, so it has to be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, Level_Memory_Test,
    ::testing::Values(Level_Memory_Case{"reorder",
                                        [](Column* c)
                                        {
                                            const int32_t order[] = {2, 1, 0};
                                            return Reorder_Factor_Levels(c, order);
                                        }},
                      Level_Memory_Case{"remove_unused", [](Column* c)
                                        { return Remove_Unused_Levels(c, nullptr, nullptr, nullptr); }},
                      Level_Memory_Case{"delete", [](Column* c) { return Delete_Factor_Level(c, 2); }},
                      Level_Memory_Case{"add", [](Column* c)
                                        { return static_cast<int>(Add_Factor_Level(c, "d", 1)); }},
                      Level_Memory_Case{"labels", [](Column* c) { return Make_Default_Labels(c); }}),
    [](const ::testing::TestParamInfo<Level_Memory_Case>& param_info)
    { return std::string(param_info.param.what); });

} // namespace

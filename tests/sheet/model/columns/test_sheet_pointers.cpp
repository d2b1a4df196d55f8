// Sheet pointers, the protection gate and margin rows.

#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/storage/column_access.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstring>

namespace
{

class Sheet_Pointers : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Sheet();
        a = Add_Column(sheet, COLUMN_VARIATE, "a", 2);
        b = Add_Column(sheet, COLUMN_VARIATE, "b", 2);
        // The bracketed suffix matters: a column named this way already forms a pointer s, so that
        // name is refused later.
        Add_Column(sheet, COLUMN_VARIATE, "s[1]", 2);
    }

    // Member names lie in one block, each in a slot of POINTER_MEMBER_SIZE characters, so member 1
    // begins one slot after member 0. A pointer that was changed to POINTER_VARIATES has a null
    // block, so use this only for POINTER_MEMBERS.
    const char* Member(int32_t pointer, int32_t member) const
    {
        return sheet->pointers[pointer].members + member * POINTER_MEMBER_SIZE;
    }

    Sheet* sheet = nullptr;
    Column* a = nullptr;
    Column* b = nullptr;
};

TEST_F(Sheet_Pointers, ExplicitPointerTakesTheSelectedColumns)
{
    // b is marked first, yet the members come out as a, b: they follow the order of the sheet, not
    // of the selection.
    b->selected = 1;
    a->selected = 1;
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "group", POINTER_MEMBERS), 1);
    ASSERT_EQ(sheet->pointer_count, 1);
    EXPECT_STREQ(sheet->pointers[0].name, "group");
    ASSERT_EQ(sheet->pointers[0].member_count, 2);
    EXPECT_STREQ(Member(0, 0), "a");
    EXPECT_STREQ(Member(0, 1), "b");
    EXPECT_EQ(sheet->pointers[1].name[0], '\0') << "the entry after the last is zero";

    a->selected = 0;
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "group", POINTER_MEMBERS), 1);
    EXPECT_EQ(sheet->pointer_count, 1) << "the same name changes the pointer";
    EXPECT_EQ(sheet->pointers[0].member_count, 1);
    // Changing to a kind without explicit members must also leave the member list null.
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "group", POINTER_VARIATES), 1);
    EXPECT_EQ(sheet->pointers[0].members, nullptr);
}

TEST_F(Sheet_Pointers, PointerWithoutSelectionHasNoMembers)
{
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "empty", POINTER_MEMBERS), 1);
    EXPECT_EQ(sheet->pointers[0].member_count, 0);
    // An empty member list is no reason to drop the pointer: it goes when it loses its last
    // member, and here a was not in it.
    Remove_Column_From_Pointers(sheet, a);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(sheet->pointer_count, 1);
}

TEST_F(Sheet_Pointers, DeletingAMissingPointerOnlyMarksTheSheet)
{
    sheet->saved = 1;
    sheet->modified = 0;
    EXPECT_EQ(Set_Sheet_Pointer(sheet, "none", POINTER_DELETE), 0);
    EXPECT_EQ(sheet->pointer_count, 0);
    EXPECT_EQ(sheet->pointers, nullptr);
    EXPECT_EQ(sheet->modified, 1);
    EXPECT_EQ(sheet->saved, 0);

    Set_Sheet_Pointer(sheet, "p1", POINTER_ALL);
    Set_Sheet_Pointer(sheet, "p2", POINTER_FACTORS);
    // Taking out p1 closes the gap, so p2 moves from entry 1 to entry 0. With the last one gone
    // the array itself is null again.
    EXPECT_EQ(Set_Sheet_Pointer(sheet, "p1", POINTER_DELETE), 1);
    ASSERT_EQ(sheet->pointer_count, 1);
    EXPECT_STREQ(sheet->pointers[0].name, "p2");
    EXPECT_EQ(Set_Sheet_Pointer(sheet, "p2", POINTER_DELETE), 1);
    EXPECT_EQ(sheet->pointers, nullptr);
}

TEST_F(Sheet_Pointers, NamesOfColumnsAreRefused)
{
    EXPECT_EQ(Set_Sheet_Pointer(sheet, "s", POINTER_ALL), 0) << "suffixed columns already form pointer s";
    EXPECT_EQ(Set_Sheet_Pointer(sheet, "a", POINTER_ALL), 0);
    EXPECT_TRUE(
        shell.Saw_Message("A column 'a' with the same name as this\npointer already exists within the "
                          "spreadsheet."));
    EXPECT_EQ(Set_Sheet_Pointer(sheet, "a", 9), 0);
    EXPECT_EQ(Set_Sheet_Pointer(nullptr, "x", POINTER_ALL), 0);
    EXPECT_EQ(sheet->pointer_count, 0);
}

TEST_F(Sheet_Pointers, RemovingTheOnlyMemberRemovesThePointers)
{
    a->selected = 1;
    // The first two pointers hold just a, while the third holds a and b because a is still
    // selected. One removal thus empties two neighbours, which would catch a loop that steps over
    // the entry moved into the gap.
    Set_Sheet_Pointer(sheet, "first", POINTER_MEMBERS);
    Set_Sheet_Pointer(sheet, "second", POINTER_MEMBERS);
    b->selected = 1;
    Set_Sheet_Pointer(sheet, "both", POINTER_MEMBERS);
    Set_Sheet_Pointer(sheet, "all", POINTER_ALL);
    Remove_Column_From_Pointers(sheet, a);
    ASSERT_EQ(sheet->pointer_count, 2);
    EXPECT_STREQ(sheet->pointers[0].name, "both");
    ASSERT_EQ(sheet->pointers[0].member_count, 1);
    EXPECT_STREQ(Member(0, 0), "b");
    EXPECT_STREQ(sheet->pointers[1].name, "all");
    EXPECT_EQ(sheet->pointers[2].name[0], '\0');

    // The pointer named all has no member list. Calling it POINTER_MEMBERS by hand makes the
    // removal meet a null list, which has to be reported.
    sheet->pointers[1].kind = POINTER_MEMBERS;
    Remove_Column_From_Pointers(sheet, b);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: NULL pointer in Sheet Pointer object."));
    sheet->pointers[1].kind = POINTER_ALL;
}

using case_names::operator<<;

struct Protection_Case
{
    int16_t sheet_protected;
    int16_t protected_columns;
    int16_t dde_linked;
    int16_t dde_active;
    int expected;
    const char* message;
};

class Protection_Gate : public Sheet_Test, public ::testing::WithParamInterface<Protection_Case>
{
};

const char* const PROTECTED_TEXT =
    "Requested operation not possible.\nThis spreadsheet contains protected (read-only) "
    "information that does not allow this operation.\nThe protection status may be "
    "changed using Spread | Column | Protection menu item.";
// Compared whole with the message shown, so capitals and line breaks count; the first line already
// differs from the protection text.
const char* const LINKED_TEXT =
    "Requested operation NOT possible:\nThis spreadsheet contains protected (read-only) "
    "information that does not allow this operation.\nThis spreadsheet contains an "
    "active DDE Link.";

TEST_P(Protection_Gate, RefusesWithTheReason)
{
    const Protection_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    sheet->is_protected = c.sheet_protected;
    sheet->has_protected_columns = c.protected_columns;
    sheet->dde_linked = c.dde_linked;
    sheet->dde_active = c.dde_active;
    EXPECT_EQ(Check_Sheet_Protection(sheet), c.expected);
    if (!c.message)
    {
        EXPECT_TRUE(shell.messages.empty());
        return;
    }
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, c.message);
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_INFORMATION);
}

// Protection is looked at before the link, so a sheet with protected columns and an active link
// gets the protection text. A link refuses when it is both present and active; linked alone
// passes.
INSTANTIATE_TEST_SUITE_P(States, Protection_Gate,
                         ::testing::Values(Protection_Case{0, 0, 0, 0, 0, nullptr},
                                           Protection_Case{1, 0, 0, 0, 1, PROTECTED_TEXT},
                                           Protection_Case{0, 1, 0, 0, 1, PROTECTED_TEXT},
                                           Protection_Case{0, 1, 1, 1, 1, PROTECTED_TEXT},
                                           Protection_Case{0, 0, 1, 1, 1, LINKED_TEXT},
                                           Protection_Case{0, 0, 1, 0, 0, nullptr}));

TEST_F(Sheet_Pointers, DeadSheetIsProtected)
{
    // A sheet with a wrong marker is treated as protected, like a null one. The marker is put back
    // at once so that later code still recognises the sheet.
    sheet->marker = 0;
    EXPECT_EQ(Check_Sheet_Protection(sheet), 1);
    sheet->marker = SHEET_MARKER;
    EXPECT_EQ(Check_Sheet_Protection(nullptr), 1);
}

TEST_F(Sheet_Pointers, MarginRowsHoldTheMarginLevel)
{
    Sheet* table = New_Sheet();
    table->sheet_type = SHEET_TABLE;
    table->table_ways = 1;
    Column* factor = Add_Column(table, COLUMN_FACTOR, "site", 4, {1, 2, 3, 4});
    // Levels run to 3, so the cell with 4, one above them, is the margin. Rows count from 0: row 3
    // holds 4 and is a margin row, row 2 holds 3 and is not, and row 9 lies past the end and gives
    // 0.
    factor->nlevels = 3;
    Add_Column(table, COLUMN_TABLE_BODY, "yield", 4, {5, 6, 7, 8});
    EXPECT_EQ(Is_Margin_Row(table, 3), 0) << "a table without margins has no margin rows";
    table->has_margins = 1;
    EXPECT_EQ(Is_Margin_Row(table, 3), 1);
    EXPECT_EQ(Is_Margin_Row(table, 2), 0);
    EXPECT_EQ(Is_Margin_Row(table, 9), 0);
}

} // namespace

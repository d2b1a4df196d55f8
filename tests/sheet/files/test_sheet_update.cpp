// The services of the readers that update open sheets: the column a file column replaces and
// what the new column takes over, whether a table file can update a table in place, the marks of
// a loaded sheet, date bases, missing values and genotype score codings.

#include "book_test_support.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/sheet_update/column_update.h"
#include "sheet/files/sheet_update/column_value_bases.h"
#include "sheet/files/sheet_update/genotype_scores.h"
#include "sheet/files/sheet_update/sheet_identity.h"
#include "sheet/files/sheet_update/sheet_loaded.h"
#include "sheet/files/sheet_update/table_update_check.h"
#include "sheet/files/sheet_update/update_state.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_entry.h"
#include "tests/case_names.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

// Runs the services for updating open sheets against small sheets built in memory, then checks the
// sheet's fields, cells, columns and messages. Most tests follow one path: make a sheet, add
// columns, give it rows, call the service, compare. Column updates need an order: the column to
// replace is looked up first, the file's column is then added at the end, and the update moves it
// into place. Some settings, such as the update depth and the save version, live outside the
// sheet, so tests set them just before use. Cells reads a numeric column back for comparison.
class Sheet_Update_Test : public Book_File_Test
{
protected:
    // Walks the linked list and stops at value_count or at the end of the list, whichever comes
    // first, so nodes past the count are not read. It reads value.number, so it suits numeric
    // columns and factors but not text columns, whose cells hold value.text.
    std::vector<double> Cells(Column* column)
    {
        std::vector<double> values;
        int32_t row = 0;
        for (Cell_Node* node = column->value_first; node && row < column->value_count;
             node = node->next, ++row)
            values.push_back(node->value.number);
        return values;
    }
};

TEST_F(Sheet_Update_Test, An_Updated_Column_Keeps_The_Old_Presentation_And_Place)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "plot", 3, {1, 2, 3});
    Column* old = Add_Column(sheet, COLUMN_VARIATE, "yield", 3, {4, 5, 6});
    Add_Column(sheet, COLUMN_VARIATE, "moisture", 3, {7, 8, 9});
    Give_Rows(sheet, 3);
    // The presentation values differ from what the new column is given below (width 6 against 17),
    // so a match afterwards can only come from the old column.
    old->width = 17;
    old->justification = 2;
    old->decimals = 3;
    static char calculation[] = "plot*2";
    old->calculation = calculation;
    old->calculation_mode = 2;
    old->empty_mark = 0;

    // The reader made the file's column at the end of the sheet.
    char name[NAME_LENGTH + 1] = "yield";
    int16_t renamed = 0;
    // The lookup comes before the new column exists, while the name still fits one column. It also
    // records the request, which is why the same lookup further down is refused.
    ASSERT_EQ(Find_Column_To_Update(sheet, name, 0, &renamed, 1), old);
    Column* fresh = Add_Column(sheet, COLUMN_VARIATE, "yield", 3, {40, 50, 60});
    fresh->width = 6;
    int32_t removed = 0;
    // The sheet briefly holds four columns, with the new one last. The update deletes the old one,
    // which gives removed = 1, and moves the new one from place 4 to place 2, so the count is 3
    // again.
    ASSERT_EQ(Update_Loaded_Column(fresh, old, 0, 1, 1, &removed), 1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(fresh->position, 2);
    EXPECT_EQ(Get_Column_Pointer(sheet, 2), fresh);
    EXPECT_EQ(sheet->column_count, 3);
    EXPECT_EQ(fresh->width, 17);
    EXPECT_EQ(fresh->justification, 2);
    EXPECT_EQ(fresh->decimals, 3);
    ASSERT_NE(fresh->calculation, nullptr);
    EXPECT_STREQ(fresh->calculation, "plot*2");
    EXPECT_NE(fresh->calculation, calculation); // a copy of its own
    EXPECT_EQ(fresh->calculation_mode, 2);
    EXPECT_EQ(sheet->focus_column, 2);
    EXPECT_EQ(renamed, 0);
    // Has to be checked before the second request, which adds a warning of its own.
    EXPECT_TRUE(shell.messages.empty());

    // A second file column of the same name gets none.
    EXPECT_EQ(Find_Column_To_Update(sheet, name, 0, &renamed, 1), nullptr);
    EXPECT_TRUE(shell.Saw_Message("Spreadsheet read warning: Column yield requested twice in Sheet Update"));
    // Marking the sheet as loaded ends the update and forgets which columns were requested, so the
    // same name finds its column again.
    Mark_Sheet_Loaded(sheet, 0);
    EXPECT_EQ(Find_Column_To_Update(sheet, name, 0, &renamed, 0), fresh); // the next update may
}

TEST_F(Sheet_Update_Test, A_New_Name_That_Is_A_Pointer_Name_Is_Made_Unique)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "x[1]", 2, {1, 2});
    Add_Column(sheet, COLUMN_VARIATE, "y", 2, {1, 2});
    Give_Rows(sheet, 2);
    // A column called x[1] makes the part before the bracket a pointer name. The full name x[1], a
    // plain column name and the empty name are not pointer names.
    EXPECT_EQ(Is_Pointer_Name(sheet, "x"), 1);
    EXPECT_EQ(Is_Pointer_Name(sheet, "y"), 0);
    EXPECT_EQ(Is_Pointer_Name(sheet, "x[1]"), 0);
    EXPECT_EQ(Is_Pointer_Name(sheet, ""), 0);
    // A name given to the sheet's own pointer counts as well, though no column carries it.
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "Group", POINTER_VARIATES), 1);
    EXPECT_EQ(Is_Pointer_Name(sheet, "Group"), 1);
    char name[NAME_LENGTH + 1] = "x";
    int16_t renamed = 0;
    // No column is called x, so there is nothing to replace, yet the name is taken by the pointer
    // of x[1]. The function rewrites the caller's buffer in place and reports it through renamed,
    // so the buffer needs the full NAME_LENGTH + 1 bytes.
    EXPECT_EQ(Find_Column_To_Update(sheet, name, 0, &renamed, 0), nullptr);
    EXPECT_EQ(renamed, 1);
    EXPECT_STRNE(name, "x");
}

// A one-way table sheet saved in each version: only version 3 can update it in place.
TEST_F(Sheet_Update_Test, Only_A_Version_3_Table_File_Of_The_Same_Shape_Updates_In_Place)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    // One way matches the single factor, and its two levels match the two rows.
    sheet->table_ways = 1;
    Add_Factor(sheet, "Variety", 2, 2, {1, 2}, {"A", "B"});
    Add_Column(sheet, COLUMN_TABLE_BODY, "Mean", 2, {1, 2});
    Give_Rows(sheet, 2);
    for (int format = 1; format <= 3; ++format)
    {
        // The save version is a shared option, not a property of the sheet, so it is set before
        // each save. The loop leaves it at 3.
        Get_Spreadsheet_Options()->save_qsh_version = static_cast<int16_t>(format);
        // Each version gets a file of its own, so v3.qsh is still there for the checks after the
        // loop.
        std::string path = folder.Path("v" + std::to_string(format) + ".qsh");
        ASSERT_EQ(Save_Sheet(sheet, path, 0), 1);
        EXPECT_EQ(Table_File_Matches_Sheet(sheet, nullptr, path.c_str()), format == 3 ? 1 : 0) << format;
    }
    const std::string v3 = folder.Path("v3.qsh");
    // An open file is put back where it stood.
    std::FILE* file = std::fopen(v3.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, 0, SEEK_SET), 0);
    // The file is given either as an open stream or as a path, with null for the other. With a
    // stream the position must be restored, so that a reader can go on from where it stood.
    EXPECT_EQ(Table_File_Matches_Sheet(sheet, file, nullptr), 1);
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
    // Another factor name, other rows, another sheet kind, no file.
    Column* factor = Get_Column_Pointer(sheet, 1);
    // Only the sheet in memory changes; the file stays as saved. Each difference is undone before
    // the next one, so every refusal has a single cause.
    std::snprintf(factor->name, sizeof factor->name, "%s", "Line");
    EXPECT_EQ(Table_File_Matches_Sheet(sheet, nullptr, v3.c_str()), 0);
    std::snprintf(factor->name, sizeof factor->name, "%s", "Variety");
    sheet->row_count = 3;
    EXPECT_EQ(Table_File_Matches_Sheet(sheet, nullptr, v3.c_str()), 0);
    sheet->row_count = 2;
    EXPECT_EQ(Table_File_Matches_Sheet(sheet, nullptr, folder.Path("absent.qsh").c_str()), 0);
    // Comes last because the sheet type is not put back.
    sheet->sheet_type = SHEET_VECTOR;
    EXPECT_EQ(Table_File_Matches_Sheet(sheet, nullptr, v3.c_str()), 0);
}

using case_names::operator<<;

// One way a sheet can arrive, with the page name expected once it has been marked as loaded.
struct Loaded_Case
{
    int16_t from_server;
    bool automatic;
    const char* page_after; // "%n": Loaded with the number
};

class Loaded_Sheets : public Sheet_Update_Test, public ::testing::WithParamInterface<Loaded_Case>
{
};

TEST_P(Loaded_Sheets, Are_Named_And_Marked_By_Where_They_Came_From)
{
    const Loaded_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "x", 2, {1, 2});
    Give_Rows(sheet, 2);
    std::memset(sheet->page_name, 0, sizeof sheet->page_name);
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", "Sheet3");
    // "Sheet3" and its terminator fill bytes 0 to 6, so the mark in byte 7 lies behind the string
    // and the name still reads "Sheet3". The memset above matters for this: a leftover byte there
    // could pass for the mark.
    if (c.automatic)
        sheet->page_name[7] = 'A';
    sheet->from_server = c.from_server;
    // The sheet starts with a column of its own ahead of the added ones, so next is x.
    sheet->first_column->next->changed = 1;
    Mark_Sheet_Loaded(sheet, 0);
    std::string expected = c.page_after;
    // The number is given out during the call, so the expected name can only be built afterwards.
    if (expected == "%n")
        expected = "Loaded" + std::to_string(sheet->loaded_number);
    EXPECT_EQ(std::string(sheet->page_name), expected);
    EXPECT_EQ(sheet->engine_updated, 1);
    EXPECT_EQ(sheet->first_column->next->changed, 0);
    // Data from the server counts as saved and as known to the engine, and gets a number and a
    // general file name. Otherwise the sheet stays unsaved.
    if (c.from_server)
    {
        EXPECT_GT(sheet->loaded_number, 0);
        EXPECT_STREQ(sheet->file_name, "Loaded Data");
        EXPECT_EQ(sheet->engine_has_data, 1);
        EXPECT_EQ(sheet->saved, 1);
    }
    else
    {
        EXPECT_EQ(sheet->saved, 0);
    }
}

// The page is renamed only when both conditions hold: the sheet came from the server and its name
// was automatic. A name without the mark survives a server load, and an automatic name survives
// any other load.
INSTANTIATE_TEST_SUITE_P(Cases, Loaded_Sheets,
                         ::testing::Values(Loaded_Case{1, true, "%n"}, Loaded_Case{1, false, "Sheet3"},
                                           Loaded_Case{0, true, "Sheet3"}));

TEST_F(Sheet_Update_Test, The_Next_Load_Can_Be_Left_Unsaved_Once)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "x", 2, {1, 2});
    Give_Rows(sheet, 2);
    // Without this the sheet would be unsaved anyway, and the test would not show the effect of
    // the request.
    sheet->from_server = 1;
    // The request is used up by the first load: that one leaves saved at 0, the second sets it to
    // 1 again.
    Set_Next_Load_Unsaved(1);
    Mark_Sheet_Loaded(sheet, 0);
    EXPECT_EQ(sheet->saved, 0);
    Mark_Sheet_Loaded(sheet, 0);
    EXPECT_EQ(sheet->saved, 1);
}

struct Score_Case
{
    std::vector<std::vector<std::string>> factors; // the labels of each factor
    std::vector<std::string> coding;               // the labels every score factor gets
};

class Genotype_Scores : public Sheet_Update_Test, public ::testing::WithParamInterface<Score_Case>
{
};

TEST_P(Genotype_Scores, Are_Recoded_With_Every_Cell_Keeping_Its_Score)
{
    const Score_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    std::vector<Column*> columns;
    for (std::size_t f = 0; f < c.factors.size(); ++f)
    {
        const auto levels = static_cast<int32_t>(c.factors[f].size());
        std::vector<double> codes;
        // Codes run from the last level down to 1, so the rows show the labels in reverse. With
        // labels 1/1 and 2/2 the codes are 2, 1, 0.
        for (int32_t level = levels; level >= 1; --level)
            codes.push_back(level);
        // Code 0 belongs to no level; this last cell must come out as missing after the recoding.
        codes.push_back(0);
        columns.push_back(
            Add_Factor(sheet, ("M" + std::to_string(f)).c_str(), levels + 1, levels, codes, c.factors[f]));
    }
    Give_Rows(sheet, 7);
    EXPECT_EQ(Recode_Genotype_Scores(sheet), 1);
    EXPECT_EQ(sheet->has_level_colours, 1);
    for (std::size_t f = 0; f < columns.size(); ++f)
    {
        Column* column = columns[f];
        // Every score factor gets the whole coding, including scores it never contained, so equal
        // level numbers mean equal scores across the sheet.
        EXPECT_EQ(Read_Labels(column), c.coding) << f;
        EXPECT_EQ(column->nlevels, static_cast<int32_t>(c.coding.size()));
        EXPECT_EQ(column->nlevel_values, 0);
        EXPECT_EQ(column->colour_source, column);
        ASSERT_NE(column->level_colours, nullptr);
        EXPECT_EQ(column->level_colours[0], 0xFF9595);
        // The last level is the missing score, so its colour is found by the level count: index 5
        // in the six-level coding, index 2 in a three-level one.
        EXPECT_EQ(column->level_colours[column->nlevels - 1], 0xE7E7E7);
        // Each cell shows the score it showed before ("u" and "-/-" are the missing score).
        const std::vector<double> cells = Cells(column);
        const std::vector<std::string>& old_labels = c.factors[f];
        for (std::size_t row = 0; row < old_labels.size(); ++row)
        {
            // Undoes the reversed order: with two labels, row 0 held code 2 and so showed
            // old_labels[1].
            const std::string was = old_labels[old_labels.size() - 1 - row];
            const auto level = static_cast<std::size_t>(cells[row]);
            // Levels count from 1. A 0 here would make the index below wrap round, so the test
            // stops first.
            ASSERT_GE(level, 1u);
            const std::string now = c.coding[level - 1];
            if (was == "u" || was == "U" || was == "-/-")
                EXPECT_TRUE(now == "u" || now == "-/-") << was << " became " << now;
            else
                EXPECT_EQ(now, was);
        }
        // Missing cells are tested as at or below the missing value, not as equal to it.
        EXPECT_LE(cells.back(), sheet->missing_value);
    }
}

// The coding follows from the labels of all score factors together. In the first case neither
// factor alone holds 1/1, 2/2 and 1/2, but the pair does, so both get six levels. Half-known
// scores such as 1/- also call for six. 1/2 with only one of 1/1 and 2/2 gives three levels, led
// by that one, and 1/1 with 2/2 but no 1/2 ends in u.
INSTANTIATE_TEST_SUITE_P(Cases, Genotype_Scores,
                         ::testing::Values(Score_Case{{{"1/1", "2/2"}, {"1/2", "-/-"}},
                                                      {"1/1", "2/2", "1/2", "2/-", "1/-", "-/-"}},
                                           Score_Case{{{"1/1", "1/2"}}, {"1/1", "1/2", "-/-"}},
                                           Score_Case{{{"1/2", "1/1", "-/-"}}, {"1/1", "1/2", "-/-"}},
                                           Score_Case{{{"2/2", "1/2"}}, {"2/2", "1/2", "-/-"}},
                                           Score_Case{{{"1/1", "2/2", "U"}, {"u"}}, {"1/1", "2/2", "u"}},
                                           Score_Case{{{"1/-", "1/1"}},
                                                      {"1/1", "2/2", "1/2", "2/-", "1/-", "-/-"}}));

TEST_F(Sheet_Update_Test, Factors_With_Other_Labels_Are_Left_Alone)
{
    Sheet* sheet = New_Sheet();
    // One label that is not a score, AA, is enough to leave the whole factor as it was, even
    // though 1/1 is a score.
    Column* other = Add_Factor(sheet, "Mixed", 2, 2, {1, 2}, {"1/1", "AA"});
    Give_Rows(sheet, 2);
    EXPECT_EQ(Recode_Genotype_Scores(sheet), 0);
    EXPECT_EQ(Read_Labels(other), (std::vector<std::string>{"1/1", "AA"}));
}

TEST_F(Sheet_Update_Test, Missing_Values_Change_Everywhere_But_In_Texts)
{
    Sheet* sheet = New_Sheet();
    const double m = sheet->missing_value;
    Column* numbers = Add_Column(sheet, COLUMN_VARIATE, "x", 3, {1, m, -1e307});
    numbers->minimum = m;
    numbers->maximum = 5;
    numbers->condition_values[1] = m;
    Column* texts = Create_Column_With_Values(sheet, COLUMN_TEXT, "t", 2);
    Set_Texts(texts, {"a", ""});
    Give_Rows(sheet, 3);
    // The new missing value comes first, the old one second. Besides the cells, the stored minimum
    // and condition values change where they held the old value; the real maximum of 5 and the
    // zero condition value stay.
    Change_Column_Missing_Value(numbers, -9999.5e300, m);
    EXPECT_EQ(Cells(numbers), (std::vector<double>{1, -9999.5e300, -9999.5e300}));
    EXPECT_EQ(numbers->minimum, -9999.5e300);
    EXPECT_EQ(numbers->maximum, 5);
    EXPECT_EQ(numbers->condition_values[1], -9999.5e300);
    EXPECT_EQ(numbers->condition_values[0], 0);
    Change_Column_Missing_Value(texts, -5e300, m);
    EXPECT_STREQ(texts->value_first->value.text, "a");
}

TEST_F(Sheet_Update_Test, Date_Bases_Convert_Values_And_Back)
{
    Sheet* sheet = New_Sheet();
    const double m = sheet->missing_value;
    // The quarter day shows that the time of day survives the conversion, and the second cell that
    // a missing date is not shifted.
    Column* dates = Add_Column(sheet, COLUMN_VARIATE, "d", 2, {45000.25, m});
    dates->format = FORMAT_DATE;
    Column* texts = Create_Column_With_Values(sheet, COLUMN_TEXT, "t", 2);
    Give_Rows(sheet, 2);
    ASSERT_EQ(Set_Column_Date_Base(dates, 1), 1);
    EXPECT_EQ(dates->date_base, 1);
    const std::vector<double> engine = Cells(dates);
    EXPECT_NE(engine[0], 45000.25);
    EXPECT_EQ(engine[1], m);
    // Converting to the base the column already has must succeed without shifting the values a
    // second time.
    ASSERT_EQ(Set_Column_Date_Base(dates, 1), 1); // already there: unchanged
    EXPECT_EQ(Cells(dates), engine);
    ASSERT_EQ(Set_Column_Date_Base(dates, 0), 1);
    EXPECT_DOUBLE_EQ(Cells(dates)[0], 45000.25);
    texts->date_base = 0;
    // A text column and a null column are both refused with 0.
    EXPECT_EQ(Set_Column_Date_Base(texts, 1), 0);
    EXPECT_EQ(Set_Column_Date_Base(nullptr, 1), 0);
}

TEST_F(Sheet_Update_Test, The_Update_Depth_Never_Goes_Below_Zero)
{
    // Lowering at depth 0 does nothing. Two raises and one lowering then give 1, and of the two
    // lowerings that follow only the first counts. Had the extra ones been stored, a later raise
    // would not bring the depth back to 1.
    Change_Update_Depth(0);
    EXPECT_EQ(Get_Update_Depth(), 0);
    Change_Update_Depth(1);
    Change_Update_Depth(1);
    Change_Update_Depth(0);
    EXPECT_EQ(Get_Update_Depth(), 1);
    Change_Update_Depth(0);
    Change_Update_Depth(0);
    EXPECT_EQ(Get_Update_Depth(), 0);
    Set_Table_Restriction_Flag(1);
    EXPECT_EQ(Get_Table_Restriction_Flag(), 1);
    // The flag outlives the sheet, so it is cleared for the tests that follow.
    Set_Table_Restriction_Flag(0);
}

} // namespace

namespace
{

// Counts entries in the undo ring, where newest is the slot of the last entry and equal indexes
// mean an empty ring. Adding the size keeps the difference positive after a wrap: size 8, oldest
// 6, newest 1 gives (1 - 6 + 8) % 8 = 3. The guard avoids a division by zero when there is no
// ring.
int32_t Live_Undo_Entries(const Sheet* sheet)
{
    if (sheet->undo_size < 1)
        return 0;
    return (sheet->undo_newest - sheet->undo_oldest + sheet->undo_size) % sheet->undo_size;
}

} // namespace

TEST_F(Sheet_Update_Test, Putting_The_New_Column_In_The_Old_Place_Leaves_No_Undo_Entry_Of_Its_Own)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Add_Column(sheet, COLUMN_VARIATE, "plot", 3, {1, 2, 3});
    Column* old = Add_Column(sheet, COLUMN_VARIATE, "yield", 3, {4, 5, 6});
    Add_Column(sheet, COLUMN_VARIATE, "moisture", 3, {7, 8, 9});
    Give_Rows(sheet, 3);
    Column* fresh = Add_Column(sheet, COLUMN_VARIATE, "yield", 3, {40, 50, 60});
    // Counted after the new column was added, so only entries made by the update itself are
    // measured.
    const int32_t before = Live_Undo_Entries(sheet);
    int32_t removed = 0;
    ASSERT_EQ(Update_Loaded_Column(fresh, old, 0, 1, 1, &removed), 1);
    EXPECT_EQ(fresh->position, 2);
    // The old column deleted (-1) and the new one added (-2); the move is part of the update.
    EXPECT_EQ(Live_Undo_Entries(sheet), before + 2);
    // The addition must be the newest entry, since undo works backwards: the new column goes
    // first, then the old one returns.
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].action, UNDO_COLUMN_ADDED);
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].subject.column, fresh);
}

TEST_F(Sheet_Update_Test, An_Added_File_Does_Not_Bring_A_Second_Unit_Column)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_UNIT_TEXT, "plots", 3);
    Add_Column(sheet, COLUMN_VARIATE, "yield", 3, {4, 5, 6});
    Give_Rows(sheet, 3);
    // The sheet's own label column and the unit column make two, although column_count does not
    // include the former.
    ASSERT_EQ(sheet->label_column_count, 2);
    const int32_t columns = sheet->column_count;

    // The file's own unit column goes again; its data columns stay.
    Column* unit = Add_Column(sheet, COLUMN_UNIT_TEXT, "units", 3);
    int32_t removed = 0;
    // There is no old column to replace here; removed counts the file's unit column itself. The
    // unit pointer must not be used after this call.
    ASSERT_EQ(Update_Loaded_Column(unit, nullptr, 1, 0, 1, &removed), 1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(sheet->column_count, columns);
    EXPECT_EQ(sheet->label_column_count, 2);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 1)->name, "plots");
    Column* more = Add_Column(sheet, COLUMN_VARIATE, "height", 3, {1, 2, 3});
    ASSERT_EQ(Update_Loaded_Column(more, nullptr, 1, 0, 1, &removed), 1);
    // The count is not reset between calls, so 1 still stands for the unit column above, and the
    // data column added nothing to it.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(sheet->column_count, columns + 1);

    // A sheet without a unit column takes the file's.
    Sheet* plain = New_Sheet();
    Add_Column(plain, COLUMN_VARIATE, "yield", 3, {4, 5, 6});
    Give_Rows(plain, 3);
    Column* first_unit = Add_Column(plain, COLUMN_UNIT_TEXT, "units", 3);
    ASSERT_EQ(Update_Loaded_Column(first_unit, nullptr, 1, 0, 1, &removed), 1);
    EXPECT_EQ(removed, 1);
    // The unit column was added after yield but ends up in place 1, ahead of the data columns.
    EXPECT_EQ(Get_Column_Pointer(plain, 1), first_unit);
}

TEST_F(Sheet_Update_Test, A_Replacing_Sheet_Takes_The_Old_Sheets_Identity_And_Place)
{
    Sheet* old = New_Sheet();
    Add_Column(old, COLUMN_UNIT_TEXT, "plots", 2);
    Column* old_yield = Add_Column(old, COLUMN_VARIATE, "yield", 2, {1, 2});
    Add_Column(old, COLUMN_VARIATE, "height", 2, {3, 4});
    Give_Rows(old, 2);
    Book* book = old->book;
    book->loading = 1; // pages of a windowless Book, as a reader makes them
    Set_Target_Book(book);
    Sheet* other = Create_Spreadsheet_Window();
    ASSERT_NE(other, nullptr);
    Set_Target_Book(book);
    Sheet* fresh = Create_Spreadsheet_Window();
    ASSERT_NE(fresh, nullptr);
    book->loading = 0;
    // The pages are now old, other and fresh, with indexes 0, 1 and 2. The page in between shows
    // whether the remaining ones are renumbered properly.
    ASSERT_EQ(book->page_count, 3);
    ASSERT_EQ(fresh->book, book);
    book->current_page = old->page_index;

    std::snprintf(old->file_name, sizeof old->file_name, "%s", "trial.qsh");
    std::snprintf(old->folder, sizeof old->folder, "%s", "/data/trials");
    old->loaded_number = 7;
    old->save_format = 3;
    old->focus_column = 2;
    old->focus_row = 1;
    // The members run top, left, bottom, right, so left is 20 and right is 400 in the checks
    // below.
    old->window_rect = {10, 20, 300, 400};
    std::snprintf(old->page_name, 32, "%s", "Harvest");
    char lines[] = "first line\n\nthird line";
    Append_Sheet_Description(old, lines);
    old_yield->width = 19;
    old_yield->justification = 2;

    // The file held no unit column: the widths go by place among the data columns.
    Add_Column(fresh, COLUMN_VARIATE, "yield", 2, {5, 6});
    Add_Column(fresh, COLUMN_VARIATE, "height", 2, {7, 8});
    Give_Rows(fresh, 2);
    fresh->from_server = 1;
    // This call closes the old sheet, so old and old_yield are dangling afterwards; the checks
    // compare with literal values instead.
    Copy_Sheet_Identity(fresh, old, 0, 1, 1, 0);

    // The old sheet is closed (its memory is gone): only the two others are left.
    ASSERT_EQ(book->page_count, 2);
    EXPECT_EQ(book->pages[0], fresh);
    EXPECT_EQ(fresh->page_index, 0);
    EXPECT_EQ(book->pages[1], other);
    EXPECT_EQ(other->page_index, 1);
    EXPECT_EQ(book->current_page, 0);
    EXPECT_EQ(Get_Current_Sheet(), fresh);
    EXPECT_STREQ(fresh->file_name, "trial.qsh");
    EXPECT_STREQ(fresh->folder, "/data/trials");
    EXPECT_EQ(fresh->loaded_number, 7);
    EXPECT_EQ(fresh->save_format, 3);
    EXPECT_EQ(fresh->focus_column, 2);
    EXPECT_EQ(fresh->focus_row, 1);
    EXPECT_EQ(fresh->window_rect.left, 20);
    EXPECT_EQ(fresh->window_rect.right, 400);
    EXPECT_STREQ(fresh->page_name, "Harvest");
    EXPECT_EQ(fresh->from_server, 0);
    ASSERT_EQ(fresh->description_line_count, 3);
    EXPECT_STREQ(fresh->description_lines, "first line");
    // Lines are stored one after another, each with its own terminator. "first line" takes 10
    // characters plus one, so the empty line sits at offset 11 and the third line at 12.
    EXPECT_STREQ(fresh->description_lines + 11, "");
    EXPECT_STREQ(fresh->description_lines + 12, "third line");
    // In the old sheet yield stood in place 2, behind the unit column; here it is in place 1.
    // Copying by plain position would have given its width to height.
    EXPECT_EQ(Get_Column_Pointer(fresh, 1)->width, 19);
    EXPECT_EQ(Get_Column_Pointer(fresh, 1)->justification, 2);
}

TEST_F(Sheet_Update_Test, Without_Replace_The_Old_Sheet_Stays_And_Can_Lose_The_Structure_Column)
{
    Sheet* old = New_Sheet();
    Add_Column(old, COLUMN_VARIATE, "yield", 2, {1, 2});
    Add_Column(old, COLUMN_VARIATE, "M", 2, {3, 4});
    Give_Rows(old, 2);
    std::snprintf(old->file_name, sizeof old->file_name, "%s", "trial.qsh");
    Sheet* matrix = New_Sheet();
    matrix->sheet_type = SHEET_MATRIX;
    // The structure name is what links the two sheets: the column of that name in the old sheet is
    // the one to be dropped.
    std::snprintf(matrix->structure_name, sizeof matrix->structure_name, "%s", "M");
    Add_Column(matrix, COLUMN_MATRIX, "1", 2, {1, 0});
    Give_Rows(matrix, 2);

    Copy_Sheet_Identity(matrix, old, 0, 0, 0, 1);
    // Stops the test before the old sheet is read, in case it was closed after all.
    ASSERT_TRUE(Is_Live_Sheet(old));
    EXPECT_EQ(old->column_count, 1);
    EXPECT_EQ(Find_Column_By_Name(old, "M"), nullptr);
    EXPECT_STRNE(matrix->file_name, "trial.qsh");

    // No old sheet: nothing but the title.
    Copy_Sheet_Identity(matrix, nullptr, 1, 1, 1, 1);
    EXPECT_TRUE(Is_Live_Sheet(matrix));
}

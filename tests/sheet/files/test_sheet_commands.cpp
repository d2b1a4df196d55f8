// The whole-sheet commands: promoting the first row into names or descriptions, and copying a
// sheet through a temporary file.

#include "book_test_support.h"
#include "sheet/files/sheet_commands/copy_sheet.h"
#include "sheet/files/sheet_commands/promote_first_row.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_entry.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The tests build sheets by hand, run a command such as Promote_First_Row or Copy_Sheet on them,
// and compare the records afterwards; a copy is fetched as the current sheet, which a successful
// Copy_Sheet makes it. Replies to questions are queued in shell.answers before the command runs,
// and the wording shown is read back from shell.questions.
class Sheet_Commands : public Book_File_Test
{
protected:
    void TearDown() override
    {
        // The sheets are closed first, while what the base fixture set up for them is still in
        // place.
        Close_All();
        Book_File_Test::TearDown();
    }

    // A vector sheet of `rows` rows with its Row_Records.
    Sheet* Rows_Sheet(int32_t rows, bool window = false)
    {
        Sheet* sheet = window ? New_Window_Sheet() : New_Sheet();
        // Create_Row_Index is given nothing but the sheet, so the row count has to be set before
        // it makes the records.
        sheet->row_count = rows;
        EXPECT_EQ(Create_Row_Index(sheet), 1);
        return sheet;
    }

    Column* Add_Texts(Sheet* sheet, const char* name, const std::vector<std::string>& texts)
    {
        Column* column =
            Create_Column_With_Values(sheet, COLUMN_TEXT, name, static_cast<int32_t>(texts.size()));
        EXPECT_NE(column, nullptr);
        Cell_Node* node = column->value_first;
        for (const std::string& text : texts)
        {
            // The length passed leaves out the terminating zero that strcpy writes, so the helper
            // counts on Allocate_Cell_Text to make room for one byte more. The slot it returns is
            // stored back in the cell, since it may differ from the text handed in.
            char* slot = Allocate_Cell_Text(column, node->value.text, static_cast<int32_t>(text.size()));
            std::strcpy(slot, text.c_str());
            node->value.text = slot;
            node = node->next;
        }
        return column;
    }

    // The walk ends with the list and not at value_count, so a cell left behind by a deleted row
    // would show up as an extra number in the comparison.
    static std::vector<double> Numbers(const Column* column)
    {
        std::vector<double> numbers;
        for (const Cell_Node* node = column->value_first; node; node = node->next)
            numbers.push_back(node->value.number);
        return numbers;
    }
};

TEST_F(Sheet_Commands, PromotedNamesCarryTypeDecimalsAndDateMarkers)
{
    Sheet* sheet = Rows_Sheet(4);
    // The first cell holds ordinal 1, whose label "Block!" is the heading. It becomes the name
    // without its "!", its level goes, and the levels after it move down: the remaining cells 2,
    // 3, 2 become 1, 2, 1 with the labels b1 and b2.
    Column* block = Add_Factor(sheet, "F", 4, 3, {1, 2, 3, 2}, {"Block!", "b1", "b2"});
    // The 2 behind the colon is split from the name and becomes two fixed decimals. The texts
    // below the heading read as numbers or as "*", so the column turns into a variate.
    Column* yield = Add_Texts(sheet, "T", {"Yield:2", "1.5", "2.25", "*"});
    Column* kept = Add_Column(sheet, COLUMN_VARIATE, "Kept", 4, {DEFAULT_MISSING_VALUE, 1, 2, 3});
    Column* note = Add_Texts(sheet, "N", {"Note", "a", "b", "c"});
    // Texts under a heading, as a file of numbers with a heading row reads in.
    Column* sown_text = Add_Texts(sheet, "D", {"Sown:d", "45000", "45001", "45002"});

    // A second argument of 1 puts the first row into the names, and 0 puts it into the
    // descriptions. Either way that row is then deleted from the sheet.
    ASSERT_EQ(Promote_First_Row(sheet, 1), 1);
    EXPECT_EQ(sheet->row_count, 3);

    EXPECT_STREQ(block->name, "Block");
    EXPECT_EQ(block->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Read_Labels(block), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(Numbers(block), (std::vector<double>{1, 2, 1}));

    EXPECT_STREQ(yield->name, "Yield");
    EXPECT_EQ(yield->column_type, COLUMN_VARIATE);
    EXPECT_EQ(yield->format, FORMAT_FIXED);
    EXPECT_EQ(yield->decimals, 2);

    EXPECT_STREQ(sown_text->name, "Sown");
    EXPECT_EQ(sown_text->column_type, COLUMN_VARIATE);
    EXPECT_EQ(sown_text->format, FORMAT_DATE);
    // The ":d" mark picks the date format set in the options, not one of its own. Only the display
    // changes: the cells keep their day numbers.
    EXPECT_EQ(sown_text->date_format, Get_Spreadsheet_Options()->date_format);
    EXPECT_EQ(Numbers(sown_text), (std::vector<double>{45000, 45001, 45002}));

    // "*" in a numeric column leaves its name; a text column of texts stays a text column.
    EXPECT_STREQ(kept->name, "Kept");
    EXPECT_STREQ(note->name, "Note");
    EXPECT_EQ(note->column_type, COLUMN_TEXT);
}

TEST_F(Sheet_Commands, PromotedDescriptionsLeaveTheNames)
{
    Sheet* sheet = Rows_Sheet(2);
    Column* text = Add_Texts(sheet, "T", {"Plot yield in t/ha", "x"});
    ASSERT_EQ(Promote_First_Row(sheet, 0), 1);
    EXPECT_STREQ(text->name, "T");
    EXPECT_STREQ(text->description, "Plot yield in t/ha");
    EXPECT_EQ(sheet->row_count, 1);
}

TEST_F(Sheet_Commands, PromotionIsRefusedForOneRowTablesAndSymmetricMatrices)
{
    for (const int32_t type : {SHEET_VECTOR, SHEET_TABLE, SHEET_SYMMETRIC_MATRIX})
    {
        // The vector sheet has a single row, which promotion would use up. The table and the
        // symmetric matrix have two rows, so it is their type that refuses them.
        Sheet* sheet = Rows_Sheet(type == SHEET_VECTOR ? 1 : 2);
        Column* text = Add_Texts(sheet, "T",
                                 type == SHEET_VECTOR ? std::vector<std::string>{"Name"}
                                                      : std::vector<std::string>{"Name", "x"});
        // The type is set last, so the column is made in the same way in all three rounds.
        sheet->sheet_type = type;
        EXPECT_EQ(Promote_First_Row(sheet, 1), 0) << type;
        EXPECT_STREQ(text->name, "T") << type;
        EXPECT_EQ(sheet->row_count, type == SHEET_VECTOR ? 1 : 2) << type;
    }
    EXPECT_TRUE(shell.questions.empty());
}

TEST_F(Sheet_Commands, CancelInTheSelectedColumnsQuestionChangesNothing)
{
    Sheet* sheet = Rows_Sheet(2, true);
    Column* text = Add_Texts(sheet, "T", {"Name", "x"});
    text->selected = 1;
    sheet->selection_mode = SELECT_COLUMNS;
    // The undo position is kept to show that Cancel records nothing either: an entry made before
    // the question would move it.
    const int32_t undo = sheet->undo_newest;
    shell.answers = {ANSWER_CANCEL};
    EXPECT_EQ(Promote_First_Row(sheet, 1), 0);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], "Do you only want to promote just selected columns?\nNote: The First row "
                                  "will be deleted in all columns");
    EXPECT_STREQ(text->name, "T");
    EXPECT_EQ(sheet->row_count, 2);
    EXPECT_EQ(sheet->undo_newest, undo);

    // Yes promotes the selected column only; the row goes in every column.
    Column* other = Add_Texts(sheet, "U", {"Other", "y"});
    shell.answers = {ANSWER_YES};
    ASSERT_EQ(Promote_First_Row(sheet, 1), 1);
    EXPECT_STREQ(text->name, "Name");
    EXPECT_STREQ(other->name, "U");
    EXPECT_EQ(sheet->row_count, 1);
}

TEST_F(Sheet_Commands, TextsAreNumbersOnlyWhenEveryTextReadsWhole)
{
    Sheet* sheet = Rows_Sheet(4);
    struct Case
    {
        std::vector<std::string> texts;
        int expected;
    };
    // The first two cases pass: an exponent, an empty text and "*" count as numbers. Each of the
    // others holds one text that is refused, for a trailing letter, hexadecimal digits, infinity
    // or a trailing blank.
    for (const Case& c : {Case{{"head", "1", "-2.5e3", ""}, 1}, Case{{"head", "1", "*", "3"}, 1},
                          Case{{"head", "1", "2x", "3"}, 0}, Case{{"head", "0x10", "1", "2"}, 0},
                          Case{{"head", "inf", "1", "2"}, 0}, Case{{"head", "1 ", "1", "2"}, 0}})
    {
        Column* column = Add_Texts(sheet, "T", c.texts);
        // The second argument is the first cell looked at, counted from 0. From 1 the heading is
        // passed over; from 0 "head" itself is no number, so each column gives 0.
        EXPECT_EQ(Texts_Are_Numbers(column, 1), c.expected) << c.texts[1] << " " << c.texts[2];
        EXPECT_EQ(Texts_Are_Numbers(column, 0), 0);
    }
    EXPECT_EQ(Texts_Are_Numbers(Add_Column(sheet, COLUMN_VARIATE, "V", 4), 0), 1);
}

TEST_F(Sheet_Commands, ASelectionCopyWithNothingSelectedCopiesTheUnrestrictedRows)
{
    Sheet* sheet = Rows_Sheet(4);
    Add_Column(sheet, COLUMN_VARIATE, "x", 4, {1, 2, 3, 4});
    // Row records count from 0, so this restricts the second row, and of the values 1, 2, 3, 4 the
    // copy takes 1, 3, 4.
    Get_Row_Record(sheet, 1)->restricted = 1;
    sheet->restricted_count = 1;
    const std::string name(300, 'n');
    std::snprintf(sheet->file_name, sizeof sheet->file_name, "%s", name.c_str());
    std::strcpy(sheet->folder, "/data/trials/");
    sheet->read_file_type = 38;

    ASSERT_EQ(Copy_Sheet(sheet, SHEET_VECTOR, 1, 0), 1);
    Sheet* copy = Get_Current_Sheet();
    ASSERT_NE(copy, sheet);
    EXPECT_EQ(copy->row_count, 3);
    EXPECT_EQ(Numbers(Get_Column_Pointer(copy, 1)), (std::vector<double>{1, 3, 4}));
    // The prefix has 8 characters and 240 of the 300 follow it, so the copy's name is cut at 248
    // characters.
    EXPECT_EQ(std::string(copy->file_name), "Copy of " + name.substr(0, 240));
    EXPECT_STREQ(copy->folder, "/data/trials/");
    EXPECT_EQ(copy->file_type, 38);
    // The rows selected for the copy are not left selected in the source.
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    for (Row_Record* row = sheet->first_row; row; row = row->next)
        EXPECT_EQ(row->selected, 0);
    EXPECT_EQ(Get_Spreadsheet_Options()->auto_update_enabled, 1);
}

TEST_F(Sheet_Commands, ACopyIntoAnotherTypeIsConvertedAndTheSourceForgetsItsUndo)
{
    Sheet* sheet = Rows_Sheet(2, true);
    Column* x = Add_Column(sheet, COLUMN_VARIATE, "x", 2, {1, 2});
    Add_Column(sheet, COLUMN_VARIATE, "y", 2, {3, 4});
    // One entry is recorded so that the two ends of the undo ring differ before the copy; that
    // they meet afterwards then means the copy emptied it.
    Record_Undo(sheet, UNDO_WIDTH, x);
    ASSERT_NE(sheet->undo_newest, sheet->undo_oldest);

    ASSERT_EQ(Copy_Sheet(sheet, SHEET_MATRIX, 0, 0), 1);
    Sheet* copy = Get_Current_Sheet();
    ASSERT_NE(copy, sheet);
    EXPECT_EQ(copy->sheet_type, SHEET_MATRIX);
    EXPECT_EQ(Get_Column_Pointer(copy, 1)->column_type, COLUMN_MATRIX);
    EXPECT_EQ(Numbers(Get_Column_Pointer(copy, 2)), (std::vector<double>{3, 4}));
    EXPECT_NE(copy->structure_name[0], '\0');
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    EXPECT_EQ(x->column_type, COLUMN_VARIATE);
    EXPECT_EQ(sheet->undo_newest, sheet->undo_oldest);
}

TEST_F(Sheet_Commands, ACopyThatCannotBeWrittenFailsAndLeavesNoFile)
{
    const char* old = std::getenv("TMPDIR");
    // The value is copied into a string because the pointer from getenv may no longer hold once
    // setenv has changed the variable.
    const std::string saved = old ? old : "";
    ASSERT_EQ(::setenv("TMPDIR", folder.Folder().c_str(), 1), 0);

    Sheet* sheet = Rows_Sheet(2);
    Add_Column(sheet, COLUMN_VARIATE, "x", 2, {1, 2});
    // A view-only page whose file is gone: its values cannot be loaded for the save.
    sheet->view_only = 1;
    const int open_books = Open_Book_Count();
    EXPECT_EQ(Copy_Sheet(sheet, SHEET_VECTOR, 0, 0), 0);
    EXPECT_EQ(Open_Book_Count(), open_books);
    sheet->view_only = 0;

    std::vector<std::string> left;
    const std::string temp = folder.Path("mirelta-" + std::to_string(::geteuid()));
    // A folder that cannot be opened is a failure of its own. Without that, the list of leftovers
    // would be empty merely because nothing was looked at.
    if (DIR* dir = ::opendir(temp.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                left.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    else
        ADD_FAILURE() << "the private temporary folder was not made in " << temp;
    // The streamed left.front() is evaluated only when the expectation fails, and then the vector
    // has at least one name.
    EXPECT_TRUE(left.empty()) << left.front();
    // The environment belongs to the whole process, so later tests need the variable back as it
    // was, and unset if it was unset.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(Get_Spreadsheet_Options()->auto_update_enabled, 1);
}

TEST_F(Sheet_Commands, ACopyOfSelectedColumnsTakesWhatTheFileOfASelectionLeavesOut)
{
    Sheet* sheet = Rows_Sheet(3, true); // an open sheet, whose names others must not take
    std::strcpy(sheet->page_name, "Trial");
    Add_Column(sheet, COLUMN_VARIATE, "x", 3, {1, 2, 3});
    Column* y = Add_Column(sheet, COLUMN_VARIATE, "y", 3, {4, 5, 6});
    ASSERT_EQ(Set_Cell_Colour(y, 1, 7, 9), 1);
    sheet->has_cell_colours = 1;
    y->created = 45123.5;
    y->minimum = 0;
    y->maximum = 10;
    y->has_conditional_format = 1;
    y->condition_values[0] = 4.5;
    y->selected = 1;
    sheet->selection_mode = SELECT_COLUMNS;

    ASSERT_EQ(Copy_Sheet(sheet, SHEET_VECTOR, 1, 1), 1);
    Sheet* copy = Get_Current_Sheet();
    ASSERT_NE(copy, sheet);
    ASSERT_EQ(copy->column_count, 1);
    Column* twin = Get_Column_Pointer(copy, 1);
    // Unique among the open sheets: the source still holds "y".
    EXPECT_STRNE(twin->name, "y");
    // Searching backwards from position 0 can match only at the start, so this checks that the new
    // name begins with "y".
    EXPECT_EQ(std::string(twin->name).rfind("y", 0), 0u) << twin->name;
    EXPECT_EQ(Numbers(twin), (std::vector<double>{4, 5, 6}));
    EXPECT_STREQ(copy->page_name, "Trial");
    const Cell_Colour* colour = Find_Cell_Colour(twin, 1);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->text_colour, 7);
    EXPECT_EQ(colour->background, 9);
    EXPECT_EQ(copy->has_cell_colours, 1);
    EXPECT_EQ(twin->created, 45123.5);
    EXPECT_EQ(twin->maximum, 10);
    EXPECT_EQ(twin->has_conditional_format, 1);
    EXPECT_EQ(twin->condition_values[0], 4.5);
    // The source keeps its selection.
    EXPECT_EQ(sheet->selection_mode, SELECT_COLUMNS);
    EXPECT_EQ(y->selected, 1);
}

} // namespace

// Column display formats and justification.

#include "sheet/model/columns/column_formats.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/undo/undo_ring.h"
#include "tests/sheet/model/sheet_test_support.h"

namespace
{

class Column_Formats : public Sheet_Test
{
protected:
    void TearDown() override
    {
        // The handler is shared by the whole program, so it is removed before the next test runs.
        Set_Date_Message_Handler(nullptr);
        Sheet_Test::TearDown();
    }
    // The handler is a plain function without access to the fixture, hence the static list behind
    // Warnings().
    static void Record(const char* text, int) { Warnings().push_back(text); }
    static std::vector<std::string>& Warnings()
    {
        static std::vector<std::string> warnings;
        return warnings;
    }
};

TEST_F(Column_Formats, FormatRules)
{
    // The static list outlives a single test, so it is emptied before messages are counted.
    Warnings().clear();
    Set_Date_Message_Handler(&Record);
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    // Written out with fixed decimals, 1e45 takes 46 digits, more than the 40 characters allowed.
    Column* big = Add_Column(sheet, COLUMN_VARIATE, "big", 3, {1, 1e45, 2});
    Column* small = Add_Column(sheet, COLUMN_VARIATE, "small", 3, {1, 2, 3});
    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 3);
    ASSERT_TRUE(big && small && text);

    // The last argument asks for a warning. Without it the column still falls back to the general
    // format, but silently.
    Set_Column_Format(big, DISPLAY_FIXED, 0);
    EXPECT_EQ(big->format, DISPLAY_GENERAL);
    EXPECT_TRUE(Warnings().empty());
    Set_Column_Format(big, DISPLAY_FIXED, 1);
    EXPECT_EQ(big->format, DISPLAY_GENERAL);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0],
              "It is not possible to set a fixed decimal place format\nwhen the column contains values "
              "whose length is greater than 40 characters.");
    Set_Column_Format(small, DISPLAY_FIXED, 1);
    EXPECT_EQ(small->format, DISPLAY_FIXED);
    // An unknown format becomes the general one.
    Set_Column_Format(small, 9, 1);
    EXPECT_EQ(small->format, DISPLAY_GENERAL);
    // A text column keeps the text format whatever is asked for.
    Set_Column_Format(text, DISPLAY_FIXED, 1);
    EXPECT_EQ(text->format, DISPLAY_TEXT);
    Set_Column_Format(text, 0, 1);
    EXPECT_EQ(text->format, DISPLAY_TEXT);

    Get_Spreadsheet_Options()->date_format = 27;
    // With no date format of its own, the column takes the one from the options when it becomes a
    // date.
    small->date_format = 0;
    Set_Column_Format(small, DISPLAY_DATE, 1);
    EXPECT_EQ(small->format, DISPLAY_DATE);
    EXPECT_EQ(small->date_format, 27);
}

TEST_F(Column_Formats, Justification)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    Column* number = Add_Column(sheet, COLUMN_VARIATE, "n", 2);
    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 2);
    ASSERT_TRUE(number && text);
    // Bit 0x10 stands for right alignment, and the other bits have to survive. The word is carried
    // from call to call, so each check starts from the result of the one before.
    uint32_t word = 0x1;
    Apply_Justification(number, &word);
    EXPECT_EQ(word, 0x11u);
    // Justification 0 follows the type: numbers go right, texts go left, which clears the bit just
    // set.
    Apply_Justification(text, &word);
    EXPECT_EQ(word, 0x1u);
    // 2 forces right and 1 forces left, against the default of the type in both checks.
    text->justification = 2;
    Apply_Justification(text, &word);
    EXPECT_EQ(word, 0x11u);
    number->justification = 1;
    Apply_Justification(number, &word);
    EXPECT_EQ(word, 0x1u);
    number->justification = 7;
    // Starting without 0x1 shows that an unknown justification neither adds that bit nor drops
    // 0x10.
    word = 0x10;
    Apply_Justification(number, &word);
    EXPECT_EQ(word, 0x10u);
    EXPECT_EQ(Column_Heading_Icon(number), 6001);
    EXPECT_EQ(Column_Heading_Icon(nullptr), 0);
}

TEST_F(Column_Formats, JustificationIsSetWithUndo)
{
    Sheet* sheet = New_Window_Sheet(50);
    ASSERT_NE(sheet, nullptr);
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "n", 2);
    ASSERT_NE(column, nullptr);
    // Marked as saved so that the change can be seen to clear the flag.
    sheet->saved = 1;
    const int32_t before = sheet->undo_newest;

    EXPECT_EQ(Set_Column_Justification(column, 2), 1);
    EXPECT_EQ(column->justification, 2);
    EXPECT_EQ(sheet->saved, 0);
    ASSERT_EQ(sheet->undo_newest, before + 1);
    const Undo_Entry& entry = sheet->undo_ring[sheet->undo_newest];
    EXPECT_EQ(entry.action, UNDO_ATTRIBUTES);
    EXPECT_EQ(entry.subject.column, column);
    // The entry keeps the justification from before the change.
    EXPECT_EQ(entry.data.attributes.justification, 0);

    sheet->saved = 1;
    EXPECT_EQ(Set_Column_Justification(column, 2), 1); // unchanged: nothing recorded
    EXPECT_EQ(sheet->undo_newest, before + 1);
    EXPECT_EQ(sheet->saved, 1);
    EXPECT_EQ(Set_Column_Justification(nullptr, 1), 0);
}

TEST_F(Column_Formats, RefreshAppliesJustificationToTheGrid)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    Column* number = Add_Column(sheet, COLUMN_VARIATE, "n", 2);
    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 2);
    ASSERT_TRUE(number && text);
    // Both columns start with the wrong alignment for their type, so each refresh has to change
    // the word.
    shell.grid_attributes[number] = 0x1;
    shell.grid_attributes[text] = 0x11;
    Refresh_Column_Justification(number);
    Refresh_Column_Justification(text);
    EXPECT_EQ(shell.grid_attributes[number], 0x11u);
    EXPECT_EQ(shell.grid_attributes[text], 0x1u);

    // A column without a grid column still has its text size set.
    Column* other = Add_Column(sheet, COLUMN_VARIATE, "o", 2);
    Refresh_Column_Justification(other);
    // Looked up with count, because reading through [] would create the entry whose absence is
    // checked.
    EXPECT_EQ(shell.grid_attributes.count(other), 0u);
    EXPECT_EQ(shell.text_size_columns, (std::vector<Column*>{number, text, other}));
}

TEST_F(Column_Formats, HeadingIconsFollowTheOption)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    Column* labels = sheet->first_column;
    Column* number = Add_Column(sheet, COLUMN_VARIATE, "n", 2);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(sheet->view_options, nullptr);
    // The option is on first and then off, so the number's icon has to be taken away again. The
    // row-label column keeps its icon either way.
    for (int16_t shown : {1, 0})
    {
        SCOPED_TRACE(shown);
        sheet->view_options->show_column_icons = shown;
        Set_Column_Heading_Icon(labels);
        Set_Column_Heading_Icon(number);
        EXPECT_EQ(shell.heading_icons[labels], 6001);
        EXPECT_EQ(shell.heading_icons[number], shown ? 6001 : 0);
    }
}

} // namespace

// Column display formats and justification.

#include "sheet/model/column_formats.h"
#include "sheet/model/dates.h"
#include "sheet/model/number_format.h"
#include "sheet/model/spreadsheet_options.h"
#include "sheet_test_support.h"

namespace
{

class Column_Formats : public Sheet_Test
{
protected:
    void TearDown() override
    {
        // The handler is global, so it is removed here to keep later tests from reporting into
        // this one's list.
        Set_Date_Message_Handler(nullptr);
        Sheet_Test::TearDown();
    }
    static void Record(const char* text, int) { Warnings().push_back(text); }
    // The handler is a plain function without a fixture object, so the list is static. It outlives
    // a test, which is why FormatRules clears it first.
    static std::vector<std::string>& Warnings()
    {
        static std::vector<std::string> warnings;
        return warnings;
    }
};

TEST_F(Column_Formats, FormatRules)
{
    Warnings().clear();
    Set_Date_Message_Handler(&Record);
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    Column* big = Add_Column(sheet, COLUMN_VARIATE, "big", 3, {1, 1e45, 2});
    Column* small = Add_Column(sheet, COLUMN_VARIATE, "small", 3, {1, 2, 3});
    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 3);
    ASSERT_TRUE(big && small && text);

    // The last argument decides whether a refusal is reported: with 0 the column falls back to the
    // general format silently, with 1 it also warns. 1e45 written out has 46 digits, over the
    // limit of 40 characters.
    Set_Column_Format(big, DISPLAY_FIXED, 0);
    EXPECT_EQ(big->format, DISPLAY_GENERAL);
    EXPECT_TRUE(Warnings().empty());
    Set_Column_Format(big, DISPLAY_FIXED, 1);
    EXPECT_EQ(big->format, DISPLAY_GENERAL);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "It is not possible to set a fixed decimal place format\nwhen the column contains values "
                             "whose length is greater than 40 characters.");
    Set_Column_Format(small, DISPLAY_FIXED, 1);
    EXPECT_EQ(small->format, DISPLAY_FIXED);
    // An unknown format falls back to the general one for numbers, whereas a text column keeps the
    // text format whatever is asked.
    Set_Column_Format(small, 9, 1);
    EXPECT_EQ(small->format, DISPLAY_GENERAL);
    Set_Column_Format(text, DISPLAY_FIXED, 1);
    EXPECT_EQ(text->format, DISPLAY_TEXT);
    Set_Column_Format(text, 0, 1);
    EXPECT_EQ(text->format, DISPLAY_TEXT);

    Get_Spreadsheet_Options()->date_format = 27;
    // A column with date format 0 takes the one from the options, here 27, when it is shown as
    // dates.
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
    // Bit 0x10 carries the justification and the other bits must survive. By default numbers set
    // it and texts clear it; justification 2 sets it and 1 clears it, as the text and number
    // columns show in turn.
    uint32_t word = 0x1;
    Apply_Justification(number, &word);
    EXPECT_EQ(word, 0x11u);
    Apply_Justification(text, &word);
    EXPECT_EQ(word, 0x1u);
    text->justification = 2;
    Apply_Justification(text, &word);
    EXPECT_EQ(word, 0x11u);
    number->justification = 1;
    Apply_Justification(number, &word);
    EXPECT_EQ(word, 0x1u);
    // With the value 7 on a number column, a bit that is already set stays set.
    number->justification = 7;
    word = 0x10;
    Apply_Justification(number, &word);
    EXPECT_EQ(word, 0x10u);
    EXPECT_EQ(Column_Heading_Icon(number), 6001);
    EXPECT_EQ(Column_Heading_Icon(nullptr), 0);
}

} // namespace

// Times of day against dates: the display format, the date format code, the "Small Time
// Limit" option and, for the user-defined format, the codes of its pattern.

#include "engine_text_test_support.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/records/book_record.h"

#include <cstdio>

namespace
{

// Checks when a column counts as times of day rather than dates, for a single column, a chain of
// columns and a whole book. Date_Column builds a column shown as dates, and the tests vary its
// format, code, largest value, pattern and date base. The limit and the user pattern are read from
// the shared spreadsheet options, so they are set before the column is judged.
class Time_Columns : public Sheet_Test
{
protected:
    // The first value stays at 0.25, so the second decides whether the column passes the limit.
    // Returns null if the column could not be added.
    Column* Date_Column(Sheet* sheet, const char* name, int32_t code, double largest)
    {
        Column* column = Add_Column(sheet, COLUMN_VARIATE, name, 2, {0.25, largest});
        if (column)
        {
            column->format = FORMAT_DATE;
            column->date_format = code;
        }
        return column;
    }
};

TEST_F(Time_Columns, FormatCodeLimitAndPatternDecide)
{
    struct Case
    {
        const char* label;
        int32_t format;
        int32_t code;
        double largest;
        const char* pattern;
        int16_t expected;
    };
    // The limit itself still counts as time: 100.0 passes and 100.5 does not. For the user-defined
    // code 40 the pattern decides, and one day code among the time codes is enough to make it a
    // date.
    const Case cases[] = {
        {"a time format below the limit", FORMAT_DATE, 36, 0.75, "", 1},
        {"at the limit", FORMAT_DATE, 36, 100.0, "", 1},
        {"above the limit: dates", FORMAT_DATE, 36, 100.5, "", 0},
        {"a date format code", FORMAT_DATE, 35, 0.75, "", 0},
        {"not shown as dates", FORMAT_GENERAL, 36, 0.75, "", 0},
        {"user pattern of hours and minutes", FORMAT_DATE, 40, 0.75, "&h:&T", 1},
        {"user pattern with a day", FORMAT_DATE, 40, 0.75, "&h:&T &d", 0},
        {"user pattern without a time code", FORMAT_DATE, 40, 0.75, "&B/&Q", 0},
    };
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        std::snprintf(Get_Spreadsheet_Options()->user_date_format,
                      sizeof Get_Spreadsheet_Options()->user_date_format, "%s", test.pattern);
        Column* column = Date_Column(sheet, "T", test.code, test.largest);
        ASSERT_NE(column, nullptr);
        // Replaces the date format set by the helper, which the row not shown as dates needs.
        column->format = test.format;
        EXPECT_EQ(Is_Time_Column(column), test.expected);
    }
    // With the limit lowered to 0.5, a largest value of 0.75 that passed above is now too large.
    Get_Spreadsheet_Options()->small_time_limit = 0.5;
    Column* column = Date_Column(sheet, "U", 36, 0.75);
    EXPECT_EQ(Is_Time_Column(column), 0);
    EXPECT_EQ(Is_Time_Column(nullptr), 0);
}

TEST_F(Time_Columns, ChainsAndBooks)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    Column* first = Date_Column(sheet, "T1", 36, 0.5);
    Column* second = Date_Column(sheet, "T2", 37, 0.5);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Has_Non_Time_Column(first), 0);
    EXPECT_EQ(Has_Non_Time_Column(nullptr), 0);
    Column* day = Date_Column(sheet, "D", 1, 40000);
    ASSERT_NE(day, nullptr);
    // The search runs on from the column it is given: T1 and T2 are times, but D further along is
    // not, so the answer turns to 1.
    EXPECT_EQ(Has_Non_Time_Column(first), 1);
    EXPECT_EQ(Has_Non_Time_Column(day), 1);

    // The book test asks for a time column of the workbook date base.
    Book* book = sheet->book;
    ASSERT_TRUE(Is_Live_Book(book));
    first->date_base = 1;
    second->date_base = 1;
    // Both time columns have the other date base, so neither counts. D cannot change the answer,
    // as it is not a time column.
    EXPECT_EQ(Book_Has_Time_Column(book), 0);
    second->date_base = 0;
    EXPECT_EQ(Book_Has_Time_Column(book), 1);
    EXPECT_EQ(Book_Has_Time_Column(nullptr), 0);
}

} // namespace

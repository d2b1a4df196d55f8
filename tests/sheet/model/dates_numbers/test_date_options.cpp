// The date routines under the spreadsheet options, the shell and a column's formats.

#include "sheet/model/dates_numbers/date_options.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstring>

namespace
{

class Date_Options : public Sheet_Test
{
protected:
    // Apply_Date_Options changes settings that outlive the test, so they are reset here. The
    // override replaces the base class's TearDown, which therefore has to be called by hand.
    void TearDown() override
    {
        Set_Date_Message_Handler(nullptr);
        Reset_Date_Settings();
        Sheet_Test::TearDown();
    }
};

TEST_F(Date_Options, SettingsComeFromTheOptions)
{
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    std::strcpy(options->month_names[0], "Januar");
    std::strcpy(options->user_date_format, "&d. &N &Y");
    options->years_in_2000s = 50;
    // The options are edited first, because this call is what carries them over to the date
    // settings.
    Apply_Date_Options();
    Set_Date_Base(0);
    std::string text;
    Write_Date(&text, Make_Date(3, 1, 1999), 0, 40);
    EXPECT_EQ(text, "3. Januar 1999");
    Write_Date(&text, Make_Date(3, 2, 1945), 0, 15);
    EXPECT_EQ(text, "3-February-1945"); // names not set keep their defaults; 45 would read as 2045
    EXPECT_EQ(Write_Date(nullptr, 1.0, 0, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("NULL pointer in Write_Date."));
}

TEST_F(Date_Options, ColumnFormatsDriveTheText)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "d", 3);
    ASSERT_NE(column, nullptr);
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    options->gregorian_dates = 1;
    options->date_format = 27;
    Apply_Date_Options();
    column->format = DISPLAY_DATE;
    // Format 0 means the column has chosen none. Formatting then takes the global code 27 and the
    // global base 1 and, as the checks below show, stores both in the column.
    column->date_format = 0;
    Set_Date_Base(1);
    double x = Make_Date(3, 1, 1999);
    std::string text;
    Format_Column_Number(&text, column, x);
    EXPECT_EQ(text, "1999-01-03");
    EXPECT_EQ(column->date_format, 27);
    EXPECT_EQ(column->date_base, 1);

    // The date code left in the column no longer matters once the display is fixed; the sheet's
    // missing value becomes a star instead of digits.
    column->format = DISPLAY_FIXED;
    column->decimals = 2;
    Format_Column_Number(&text, column, 2.5);
    EXPECT_EQ(text, "2.50");
    Format_Column_Number(&text, column, sheet->missing_value);
    EXPECT_EQ(text, "*");
}

} // namespace

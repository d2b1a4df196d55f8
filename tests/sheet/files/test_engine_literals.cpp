// Engine literals: quoted texts, titles and paths, numbers of data lists and the date picture.

#include "engine_text_test_support.h"
#include "sheet/files/engine_text/engine_literals.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Checks the text forms the engine reads, mostly with tables that pair an input with its exact
// output. The quoting and number calls write into a caller's buffer and return the length written,
// so both are compared. The date picture is different: it takes its pattern from the shared
// spreadsheet options, which must be set before each call, and replaces a std::string.
TEST(Engine_Literals, QuotedTexts)
{
    struct Case
    {
        const char* label;
        const char* text;
        int32_t max;
        const char* engine;
        const char* title;
    };
    const Case cases[] = {
        {"plain", "Yield", 200, "Yield", "Yield"},
        {"quotes and a tab", "Farmer's \"best\"\tplot", 200, "Farmer''s \"\"best\"\" plot",
         "Farmer''s \"best\"plot"},
        {"backslash and backquote", "a\\b`c", 200, "a\\\\b``c", "a\\b``c"},
        {"cut at max", "abcdef", 4, "abcd", "abcd"},
        {"a doubled quote may reach max", "abc'def", 4, "abc''", "abc''"},
        {"a UTF-8 character is not split", "ab\xC3\xA9", 3, "ab", "ab"},
        {"a UTF-8 character that fits", "ab\xC3\xA9", 4, "ab\xC3\xA9", "ab\xC3\xA9"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        // A doubled quote may run one past `max`: "abc'def" with max 4 gives abc'', five
        // characters, and with the terminator six, which is max + 2. The '#' filling exposes a
        // missing terminator.
        std::vector<char> dest(static_cast<std::size_t>(test.max) + 2, '#');
        EXPECT_EQ(Quote_Engine_Text(dest.data(), test.text, test.max),
                  static_cast<int32_t>(std::strlen(test.engine)));
        EXPECT_STREQ(dest.data(), test.engine);
        EXPECT_EQ(Quote_Title_Text(dest.data(), test.text, test.max),
                  static_cast<int32_t>(std::strlen(test.title)));
        EXPECT_STREQ(dest.data(), test.title);
    }
    char same[] = "it's";
    // With source and destination the same buffer, the text stays as it is and the quote is not
    // doubled; the answer is still its length.
    EXPECT_EQ(Quote_Engine_Text(same, same, 10), 4);
    EXPECT_STREQ(same, "it's");
}

TEST(Engine_Literals, QuotedPaths)
{
    char path[300] = "C:\\data\\farmer's `trial`.qsh";
    char dest[300];
    EXPECT_STREQ(Quote_Engine_Path(path, dest, 256), "C:/data/farmer''s ``trial``.qsh");
    EXPECT_STREQ(path, "C:\\data\\farmer's `trial`.qsh");
    // Without a destination the result is written back into `path`, which therefore needs room for
    // the doubled quotes. The check that the path is untouched has to come before this call.
    EXPECT_STREQ(Quote_Engine_Path(path, nullptr, 256), "C:/data/farmer''s ``trial``.qsh");
    EXPECT_STREQ(path, "C:/data/farmer''s ``trial``.qsh");
    EXPECT_STREQ(Quote_Engine_Path(nullptr, dest, 256), "Null File pointer");
}

TEST(Engine_Literals, NumbersOfDataLists)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {DEFAULT_MISSING_VALUE, "* "},
        {-2e307, "* "},
        {2.5, "2.5 "},
        {-0.125, "-0.125 "},
        {1e9, "1000000000 "},
        {1e10, "1.000000000000000e+10 "},
        {-3e12, "-3.000000000000000e+12 "},
        {1.0 / 3.0, "0.333333333333333 "},
        {1e308, "9.99999E+307 "},
    };
    // Numbers never take the decimal comma of the process locale.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // If the German locale is not installed, setlocale returns null and the cases run under the
    // current one. The loop uses only EXPECT, so a failure cannot skip the reset at the end.
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.text);
        char dest[40];
        EXPECT_EQ(Format_Engine_Number(dest, test.value, DEFAULT_MISSING_VALUE),
                  static_cast<int32_t>(std::strlen(test.text)));
        EXPECT_STREQ(dest, test.text);
    }
    char dest[40];
    // The missing value is the caller's to choose: here an ordinary 0 is written as a star.
    Format_Engine_Number(dest, 0.0, 0.0); // a sheet whose missing value is 0
    EXPECT_STREQ(dest, "* ");
    if (german)
        std::setlocale(LC_NUMERIC, "C");
}

class Date_Representation : public Sheet_Test
{
};

TEST_F(Date_Representation, PatternCodesBecomeThePicture)
{
    struct Case
    {
        const char* pattern;
        const char* drep;
    };
    const Case cases[] = {
        {"&D/&M/&Y", "; DREP='dd/mm/yyyy'"},
        {"&d-&n-&y", "; DREP='d-mmm-yy'"},
        {"&W, &N &D", "; DREP='weekday, mmmm dd'"},
        {"&e.&E &w &m &H", "; DREP='hoursminutes wday m m'"},
        {"&B&Q", "; DREP=*"},
        {"&D.&M.&Y'", "; DREP='ddmmyyyy'"}, // dots and a quote are dropped
        {"", ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.pattern);
        std::snprintf(Get_Spreadsheet_Options()->user_date_format,
                      sizeof Get_Spreadsheet_Options()->user_date_format, "%s", test.pattern);
        // The old text shows that the result is replaced: an empty pattern must leave an empty
        // string, not "old".
        std::string drep = "old";
        Write_Date_Representation(&drep);
        EXPECT_EQ(drep, test.drep);
    }
}

} // namespace

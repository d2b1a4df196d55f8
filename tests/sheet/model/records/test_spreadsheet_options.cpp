// The spreadsheet options as the start-up reads them from a settings store of the test's own,
// and the view options each sheet keeps.

#include "core/registry_settings.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/faults/grid_errors.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options_reading.h"
#include "tests/case_names.h"
#include "tests/platform/scratch_environment.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>

namespace
{

// A shell that offers the font families of a short list only.
class Font_Shell : public Recording_Shell
{
public:
    // The comparison is exact, including case, and the size is ignored. "Wingdings" is refused,
    // which is how the "Print Font" case reaches its replacement family.
    bool Check_Font_Family(const char* family, int) override
    {
        return std::strcmp(family, "Arial") == 0 || std::strcmp(family, "helvetica") == 0;
    }
};

// Every test gets a store of its own, in a scratch user folder, and the program's settings path.
class Options_Store_Test : public ::testing::Test
{
protected:
    // The order matters: the program file has to be in place and its path set before the settings
    // are opened, and the shell has to be set before a test reads options, because reading fonts
    // asks it which families exist.
    void SetUp() override
    {
        std::filesystem::create_directory(m_folders.scratch() / "bin");
        // The unnamed stream creates an empty file and closes it at the end of the statement.
        std::ofstream(m_folders.scratch() / "bin/mirelta").flush();
        ResetRegistrySettings();
        SetRegistryProgramPath(m_folders.scratch() / "bin/mirelta");
        ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
        Set_Spreadsheet_Shell(&shell);
        // The options are one record shared by the whole program, so each test has to start from
        // the defaults and not from what the test before it read.
        Reset_Spreadsheet_Options();
    }
    void TearDown() override
    {
        // The shell is a member of this fixture and dies with it, so the global pointer to it is
        // taken back first.
        Set_Spreadsheet_Shell(nullptr);
        Reset_Spreadsheet_Options();
        // This comes after the reset, so that the defaults are applied and not the values which
        // the test read from its store.
        Apply_Spreadsheet_Options();
        Set_Feedback_Address("");
        ResetRegistrySettings();
        SetRegistryProgramPath("");
    }

    // A literal 0 as the value picks this overload and not the text one, because an exact match
    // with an integer goes before the conversion to a null pointer.
    static void Write(const char* key, const char* name, int32_t value)
    {
        // A fatal assertion inside a helper leaves only the helper. The test is marked as failed
        // but runs on after a write that didn't succeed.
        ASSERT_EQ(WriteRegistryInt(key, name, value), kRegistryOk);
    }
    static void Write(const char* key, const char* name, const char* text)
    {
        ASSERT_EQ(WriteRegistryString(key, name, text), kRegistryOk);
    }
    // Makes the "Spreadsheet" key exist with a value no test looks at.
    static void Make_Spreadsheet_Key() { Write("Spreadsheet", "EnterAcross", 0); }

    // Refers to the live record and holds no copy, so a call after Init_Spreadsheet_Options sees
    // the values just read.
    const Spreadsheet_Options& Options() const { return *Get_Spreadsheet_Options(); }

    // Declared before the shell and therefore destroyed after it. The folders exist before SetUp
    // runs and are still there throughout TearDown.
    test_support::IsolatedUserFolders m_folders;
    Font_Shell shell;
};

using case_names::operator<<;

struct Int_Case
{
    const char* key;
    const char* name;
    int32_t stored;
    // A function and not a member pointer, so that a case can also look at a place other than the
    // record: two cases read Get_Spreadsheet_Limits and so check that the value was passed on.
    std::function<int32_t(const Spreadsheet_Options&)> field;
    int32_t expected;
};

// The store fixture is no parameterised one, so the parameter interface is added as a second base;
// TEST_P needs both.
class Option_Int_Test : public Options_Store_Test, public ::testing::WithParamInterface<Int_Case>
{
};

TEST_P(Option_Int_Test, StoredValueIsHeldToItsRange)
{
    const Int_Case& c = GetParam();
    // Needed for the cases under "Dates", "Auto Save" and "Factor Label Order": without the
    // "Spreadsheet" key those values wouldn't be read at all.
    Make_Spreadsheet_Key();
    Write(c.key, c.name, c.stored);
    Init_Spreadsheet_Options();
    // Out-of-range values meet one of two fates. Some move to the nearest bound, as "Maximum
    // Pages" does with 10 becoming 20 and 5000 becoming 4000. Others are dropped for a fixed
    // value: "Date Format" 41 becomes 1 although 40 is accepted, and "Years in 2000s" 150 becomes
    // 30. "XLS Version" has gaps in its range, so 3 becomes 4 and 5 becomes 12, while 7 stays. An
    // "NLabels" of 513 gives 0 labels and isn't cut to a maximum.
    EXPECT_EQ(c.field(Options()), c.expected) << c.key << " / " << c.name << " = " << c.stored;
}

// clang-format off
const Int_Case INT_CASES[] = {
    {"Spreadsheet", "Maximum Pages", 10, [](const Spreadsheet_Options& o) { return o.maximum_pages; }, 20},
    {"Spreadsheet", "Maximum Pages", 5000, [](const Spreadsheet_Options& o) { return o.maximum_pages; }, 4000},
    {"Spreadsheet", "Maximum Pages", 5000, [](const Spreadsheet_Options&) { return Get_Spreadsheet_Limits().max_pages; }, 4000},
    {"Spreadsheet", "Maximum Columns", 100, [](const Spreadsheet_Options& o) { return o.maximum_columns; }, 250},
    {"Spreadsheet", "Maximum Columns", 60000, [](const Spreadsheet_Options&) { return Get_Spreadsheet_Limits().max_columns; }, 50000},
    {"Spreadsheet", "Maximum Text Length", 50, [](const Spreadsheet_Options& o) { return o.maximum_text_length; }, 10000},
    {"Spreadsheet", "XLS Version", 3, [](const Spreadsheet_Options& o) { return o.xls_version; }, 4},
    {"Spreadsheet", "XLS Version", 5, [](const Spreadsheet_Options& o) { return o.xls_version; }, 12},
    {"Spreadsheet", "XLS Version", 1, [](const Spreadsheet_Options& o) { return o.xls_version; }, 2},
    {"Spreadsheet", "XLS Version", 7, [](const Spreadsheet_Options& o) { return o.xls_version; }, 7},
    {"Spreadsheet", "XLS Version", 40, [](const Spreadsheet_Options& o) { return o.xls_version; }, 12},
    {"Dates", "Date Format", 41, [](const Spreadsheet_Options& o) { return o.date_format; }, 1},
    {"Dates", "Date Format", 40, [](const Spreadsheet_Options& o) { return o.date_format; }, 40},
    {"Dates", "Years in 2000s", 150, [](const Spreadsheet_Options& o) { return o.years_in_2000s; }, 30},
    {"Dates", "Years in 2000s", 0, [](const Spreadsheet_Options& o) { return o.years_in_2000s; }, 0},
    {"Dates", "Gregorian Dates", 0, [](const Spreadsheet_Options& o) { return o.gregorian_dates; }, 0},
    {"Spreadsheet", "MaxAutoUpdateSize", 5000, [](const Spreadsheet_Options& o) { return o.max_auto_update_size; }, 5000},
    {"Spreadsheet", "MaxAutoUpdateSize", 3000000, [](const Spreadsheet_Options& o) { return o.max_auto_update_size; }, 2048000},
    {"Auto Save", "MaxAutoSaveSize", 2000000, [](const Spreadsheet_Options& o) { return o.max_auto_save_size; }, 1048576},
    {"Spreadsheet", "MaxAutoSaveSize", 500, [](const Spreadsheet_Options& o) { return o.max_auto_save_size; }, 0},
    {"Spreadsheet", "UndoLimit", 2000000, [](const Spreadsheet_Options& o) { return o.undo_limit; }, 1000000},
    {"Spreadsheet", "UndoLimit", -5, [](const Spreadsheet_Options& o) { return o.undo_limit; }, 0},
    {"Spreadsheet", "Text Conversion", 9, [](const Spreadsheet_Options& o) { return o.text_conversion; }, 4},
    {"Spreadsheet", "Unique Items in Factor", 9000, [](const Spreadsheet_Options& o) { return o.unique_items_in_factor; }, 10},
    {"Spreadsheet", "New Spreadsheet Columns", 20000, [](const Spreadsheet_Options& o) { return o.new_spreadsheet_columns; }, 10},
    {"Spreadsheet", "New Spreadsheet Rows", 0, [](const Spreadsheet_Options& o) { return o.new_spreadsheet_rows; }, 100},
    {"Spreadsheet", "AutoIgnoreEmpty", 2, [](const Spreadsheet_Options& o) { return o.auto_ignore_empty; }, 1},
    {"Spreadsheet", "AutoIgnoreEmpty", 0, [](const Spreadsheet_Options& o) { return o.auto_ignore_empty; }, 0},
    {"Spreadsheet", "Use SPLOAD to Server", 0, [](const Spreadsheet_Options& o) { return o.use_spload; }, 0},
    {"Spreadsheet", "Update all pages to Server", 0, [](const Spreadsheet_Options& o) { return o.book_unique_names; }, 0},
    {"Factor Label Order", "NLabels", 513, [](const Spreadsheet_Options& o) { return o.label_order_count; }, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Option_Int_Test, ::testing::ValuesIn(INT_CASES));

struct Text_Case
{
    const char* name;
    const char* stored;
    // Turns the field into text, so that colours, fonts, numbers and names can share one table and
    // one comparison.
    std::function<std::string(const Spreadsheet_Options&)> field;
    std::string expected;
};

class Option_Text_Test : public Options_Store_Test, public ::testing::WithParamInterface<Text_Case>
{
};

TEST_P(Option_Text_Test, StoredTextIsReadByItsRules)
{
    const Text_Case& c = GetParam();
    // This write also creates the "Spreadsheet" key, so Make_Spreadsheet_Key isn't needed here.
    Write("Spreadsheet", c.name, c.stored);
    Init_Spreadsheet_Options();
    // Some rules show only in the table. A minus sign is dropped from a tolerance, so "-0.25"
    // gives 0.25. The time limit stays between 1 and 3500: "0.2" gives 1 and "-5000" gives 3500,
    // while "*", which is no number, gives 100. Names are cut to their field: "Variable9" keeps 7
    // characters and the long month name 22. A digit can't be a column prefix, so "7" gives "%",
    // but "_" is kept.
    EXPECT_EQ(c.field(Options()), c.expected) << c.name << " = \"" << c.stored << "\"";
}

// Pads to eight digits so that the top byte shows as well: the stored "255" gives 000000ff, while
// the name "lightgray" gives 0ac0c0c0, with a top byte that isn't zero.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Joins the parts in the order in which they are stored, which makes corrections easy to see:
// "Arial,2,0" comes back as "Arial,4,0" with its size raised, and "Arial,12" as "Arial,12,0" with
// the style filled in.
std::string Font_Text(const Font_Option& font)
{
    return std::string(font.family) + "," + std::to_string(font.size) + "," + std::to_string(font.style);
}

// The %g format drops trailing zeros, so 3500.0 is written as "3500" and 0.25 as "0.25", as the
// table expects them.
std::string Number_Text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// clang-format off
const Text_Case TEXT_CASES[] = {
    {"Background", "lightgray", [](const Spreadsheet_Options& o) { return Hex(o.colour_background); }, "0ac0c0c0"},
    {"Background", "255", [](const Spreadsheet_Options& o) { return Hex(o.colour_background); }, "000000ff"},
    {"Selected Rows", "PINK", [](const Spreadsheet_Options& o) { return Hex(o.colour_selected_rows); }, "00ff80c0"},
    {"Selected Rows", "mauve", [](const Spreadsheet_Options& o) { return Hex(o.colour_selected_rows); }, "09808080"},
    {"Cell Font", "Arial,2,0", [](const Spreadsheet_Options& o) { return Font_Text(o.cell_font); }, "Arial,4,0"},
    {"Head Font", "Arial,12", [](const Spreadsheet_Options& o) { return Font_Text(o.head_font); }, "Arial,12,0"},
    {"Print Font", "Wingdings,11,2", [](const Spreadsheet_Options& o) { return Font_Text(o.print_font); }, "courier,11,2"},
    {"Small Time Limit", "-5000", [](const Spreadsheet_Options& o) { return Number_Text(o.small_time_limit); }, "3500"},
    {"Small Time Limit", "*", [](const Spreadsheet_Options& o) { return Number_Text(o.small_time_limit); }, "100"},
    {"Small Time Limit", "0.2", [](const Spreadsheet_Options& o) { return Number_Text(o.small_time_limit); }, "1"},
    {"Factor Level Match Tolerance", "-0.25", [](const Spreadsheet_Options& o) { return Number_Text(o.factor_level_match_tolerance); }, "0.25"},
    {"Factor Level Creation Tolerance", "-", [](const Spreadsheet_Options& o) { return Number_Text(o.factor_level_creation_tolerance); }, "0"},
    {"DefColPrefix", "Variable9", [](const Spreadsheet_Options& o) { return std::string(o.def_col_prefix); }, "Variabl"},
    {"NumericColPrefix", "7", [](const Spreadsheet_Options& o) { return std::string(o.numeric_col_prefix); }, "%"},
    {"NumericColPrefix", "_", [](const Spreadsheet_Options& o) { return std::string(o.numeric_col_prefix); }, "_"},
    {"Month Name 1", "Januar", [](const Spreadsheet_Options& o) { return std::string(o.month_names[0]) + " " + o.abbreviated_month_names[0]; }, "Januar Jan"},
    {"Month Name 12", "A month whose name is far too long", [](const Spreadsheet_Options& o) { return std::string(o.month_names[11]); }, "A month whose name is "},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Option_Text_Test, ::testing::ValuesIn(TEXT_CASES));

TEST_F(Options_Store_Test, DayNamesSavedFromSundayStartWithMonday)
{
    // Only the first name is English. The list is recognised as starting with Sunday by that
    // entry, although the other six are in another language.
    const char* const sunday_first[] = {"Sunday",     "Montag",  "Dienstag", "Mittwoch",
                                        "Donnerstag", "Freitag", "Samstag"};
    // The stored names are numbered from 1 and the array from 0, so "Day of Week Name 1" takes
    // entry 0.
    for (int d = 0; d < 7; ++d)
        Write("Spreadsheet", ("Day of Week Name " + std::to_string(d + 1)).c_str(), sunday_first[d]);
    Init_Spreadsheet_Options();
    // The list is turned by one place: stored names 2 to 7 move to entries 0 to 5, and stored name
    // 1 goes to entry 6.
    EXPECT_STREQ(Options().day_names[0], "Montag");
    EXPECT_STREQ(Options().day_names[5], "Samstag");
    EXPECT_STREQ(Options().day_names[6], "Sunday");
    // The date routines use them from now on.
    EXPECT_EQ(Get_Date_Settings()->day_names[0], "Montag");
}

TEST_F(Options_Store_Test, LabelOrderIsReadUpToItsCount)
{
    // The labels lie under a key of their own, but that key is read only when the "Spreadsheet"
    // key exists.
    Make_Spreadsheet_Key();
    Write("Factor Label Order", "NLabels", 2);
    Write("Factor Label Order", "Label1", "low");
    Write("Factor Label Order", "Label2", "high");
    Write("Factor Label Order", "Label3", "never read");
    Init_Spreadsheet_Options();
    ASSERT_EQ(Options().label_order_count, 2);
    EXPECT_STREQ(Options().label_order[0], "low");
    EXPECT_STREQ(Options().label_order[1], "high");
    // "Label3" is in the store, yet the count of 2 ends the reading before it and its entry stays
    // empty.
    EXPECT_STREQ(Options().label_order[2], "");
}

TEST_F(Options_Store_Test, WithTheKeyPresentAnAbsentValueTakesItsFieldDefault)
{
    Make_Spreadsheet_Key();
    Init_Spreadsheet_Options();
    // These defaults aren't the ones used when the key is absent. There, auto_ignore_empty is 0,
    // undo_limit 10000, enable_redo 1 and max_auto_update_size 8192, as the next test checks.
    EXPECT_EQ(Options().auto_ignore_empty, 1);
    EXPECT_EQ(Options().undo_limit, 3000);
    EXPECT_EQ(Options().enable_redo, 0);
    EXPECT_EQ(Options().max_auto_update_size, 0);
    EXPECT_STREQ(Options().def_col_prefix, "C");
    EXPECT_STREQ(Options().month_names[8], "September");
    EXPECT_STREQ(Options().abbreviated_month_names[8], "Sep");
    EXPECT_STREQ(Options().day_names[0], "Monday");
    EXPECT_STREQ(Options().user_date_format, "&D.&M.&Y");
}

// Without the "Spreadsheet" key nothing else is read either: a "Dates" value stays unread.
TEST_F(Options_Store_Test, WithoutTheKeyOnlySixFieldsChangeFromTheBuiltInDefaults)
{
    // Written without Make_Spreadsheet_Key. If this 5 were read, date_format would differ from the
    // expected record, which holds 1.
    Write("Dates", "Date Format", 5);
    Init_Spreadsheet_Options();

    // Compared byte for byte: both records sit in zero-filled storage, so that their padding
    // is equal too.
    alignas(Spreadsheet_Options) static unsigned char expected_bytes[sizeof(Spreadsheet_Options)];
    // The buffer is later viewed as a Spreadsheet_Options, so it needs that type's alignment; a
    // plain byte array has no such guarantee.
    alignas(Spreadsheet_Options) static unsigned char actual_bytes[sizeof(Spreadsheet_Options)];
    std::memset(expected_bytes, 0, sizeof expected_bytes);
    Spreadsheet_Options& expected = *new (expected_bytes) Spreadsheet_Options();
    Set_Default_Options(&expected);
    // On top of the built-in defaults, these six assignments are the whole difference that the
    // start-up makes when the key is absent. A seventh difference would show up in the byte
    // comparison below.
    expected.max_auto_save_size = 8192;
    expected.max_auto_update_size = 8192;
    expected.always_use_excel_wizard = 1;
    expected.prompt_for_unused_levels = 1;
    expected.text_conversion = 0;
    expected.show_new_from_clipboard = 1;
    // Works on a copy, because the names and fonts are overwritten further down and the live
    // options mustn't change with them.
    std::memcpy(actual_bytes, Get_Spreadsheet_Options(), sizeof actual_bytes);
    Spreadsheet_Options& actual = *reinterpret_cast<Spreadsheet_Options*>(actual_bytes);
    // What the start-up completes whatever was read: the English date names.
    EXPECT_STREQ(actual.month_names[0], "January");
    EXPECT_STREQ(actual.abbreviated_month_names[1], "Feb");
    EXPECT_STREQ(actual.day_names[6], "Sunday");
    // The names were sampled just above and are known to differ from the plain defaults. Copying
    // the expected ones over them takes all three arrays out of the byte comparison.
    std::memcpy(actual.month_names, expected.month_names, sizeof actual.month_names);
    std::memcpy(actual.abbreviated_month_names, expected.abbreviated_month_names,
                sizeof actual.abbreviated_month_names);
    std::memcpy(actual.day_names, expected.day_names, sizeof actual.day_names);
    // The fonts have padding of their own; they are compared by field.
    for (auto font :
         {&Spreadsheet_Options::cell_font, &Spreadsheet_Options::head_font, &Spreadsheet_Options::print_font})
    {
        EXPECT_STREQ((actual.*font).family, (expected.*font).family);
        EXPECT_EQ((actual.*font).size, (expected.*font).size);
        EXPECT_EQ((actual.*font).style, (expected.*font).style);
        // Once the fields have been compared, the whole font is made equal, including its padding
        // and the bytes behind the end of the family name, so that the loop below can't stop at
        // either.
        std::memcpy(&(actual.*font), &(expected.*font), sizeof(Font_Option));
    }
    for (std::size_t i = 0; i < sizeof actual_bytes; ++i)
        if (actual_bytes[i] != expected_bytes[i])
        {
            // Stops at the first difference. One offset is enough to find the field, and a
            // differing array would otherwise report a failure for every byte.
            ADD_FAILURE() << "the records differ from byte " << i << " on";
            break;
        }

    // The eleven built-in defaults that differ from those of the fields.
    EXPECT_EQ(actual.auto_ignore_empty, 0);
    EXPECT_EQ(actual.gregorian_dates, 1);
    EXPECT_EQ(actual.warn_on_duplicate_columns, 1);
    EXPECT_EQ(actual.display_extra_column_text, 1);
    EXPECT_EQ(actual.print_data_summary, 0);
    EXPECT_EQ(actual.copy_full_precision, 1);
    EXPECT_EQ(actual.enable_redo, 1);
    EXPECT_EQ(actual.undo_limit, 10000);
    EXPECT_EQ(actual.quick_analysis_menus, 1);
    EXPECT_EQ(actual.max_auto_update_size, 8192);
    EXPECT_EQ(actual.date_format, 1);
}

TEST_F(Options_Store_Test, GridErrorsNameTheConfiguredAddress)
{
    // The address is kept outside the options record as well, which is why TearDown clears it with
    // a call of its own.
    Write("Spreadsheet", "Feedback Address", "sheets@example.org");
    Init_Spreadsheet_Options();
    EXPECT_EQ(Report_Grid_Error(17, 0), 0);
    // Has to be fatal, since the next lines read the first message and there would be none to
    // read.
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text,
              "Warning an error occurred in the Spreadsheet (Code 17)\nPlease report this to "
              "Halcyr\nEmail: sheets@example.org");
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
}

// Built on the sheet fixture and not on the store: the options are set directly in the shared
// record, so no settings are read.
class View_Options_Test : public Sheet_Test
{
};

TEST_F(View_Options_Test, SheetKeepsTheOptionsItWasMadeWith)
{
    // This is the live record from which New_Sheet takes its values, so the order of the changes
    // and the two New_Sheet calls is what the test is about.
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    options->undo_limit = 250;
    options->colour_restricted_rows = 0x123456;
    options->date_format = 7;
    options->sticky_column_selection = 0;
    std::strcpy(options->day_names[0], "Lundi");
    Sheet* first = New_Sheet();
    ASSERT_NE(first, nullptr);

    // The same fields change after the first sheet exists. If a sheet looked at the shared record
    // instead of keeping its own values, the first one would now show 9 and not 250.
    options->undo_limit = 9;
    options->colour_restricted_rows = COLOUR_RED;
    options->date_format = 3;
    options->sticky_column_selection = 1;
    std::strcpy(options->day_names[0], "Montag");
    Sheet* second = New_Sheet();
    ASSERT_NE(second, nullptr);

    EXPECT_EQ(first->view_options->undo_limit, 250);
    EXPECT_EQ(first->view_options->restricted_row_colour, 0x123456u);
    EXPECT_EQ(first->view_options->default_date_format, 7);
    EXPECT_EQ(first->view_options->sticky_column_selection, 0);
    // The name is an array that was overwritten in place with "Montag", so finding "Lundi" here
    // proves that the text was copied and not just pointed to.
    EXPECT_STREQ(first->view_options->day_names[0], "Lundi");
    EXPECT_EQ(second->view_options->undo_limit, 9);
    EXPECT_EQ(second->view_options->restricted_row_colour, static_cast<uint32_t>(COLOUR_RED));
    EXPECT_EQ(second->view_options->default_date_format, 3);
    EXPECT_STREQ(second->view_options->day_names[0], "Montag");
}

} // namespace

namespace
{

// Searches by number, because the position in the array needn't equal the preference number. An
// unknown number gives -1, which differs from both values of a switch, so a preference that is
// absent can't pass for one that is off.
int32_t Preference(const Spreadsheet_Options& options, int32_t number)
{
    Grid_Preference preferences[GRID_PREFERENCE_COUNT];
    Get_Grid_Preferences(&options, preferences);
    for (const Grid_Preference& preference : preferences)
        if (preference.number == number)
            return preference.value;
    return -1;
}

TEST(Grid_Preferences, ColumnSelectionPreferenceFollowsTheOption)
{
    Spreadsheet_Options options;
    // A local record is enough here, since the preferences are worked out from the record passed
    // in; the shared options stay as they are.
    options.single_click_column_selection = 0;
    EXPECT_EQ(Preference(options, 12), 0);
    options.single_click_column_selection = 1;
    EXPECT_EQ(Preference(options, 12), 1);
    EXPECT_EQ(Preference(options, 55), static_cast<int32_t>(COLOUR_WHITE));
}

} // namespace

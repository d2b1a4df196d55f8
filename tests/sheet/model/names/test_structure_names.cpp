// Legal, unique, default and copy names, type markers, and the repeat and underscore checks.

#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_entry.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <clocale>
#include <cstring>
#include <string>

namespace
{

// The name is changed in place, so the text goes into a writable buffer. The buffer is zeroed and
// one byte is held back, which keeps it terminated; the 40 extra bytes let text longer than a name
// reach the function.
std::string Legal(const char* text)
{
    char name[NAME_BUFFER_SIZE + 40] = {};
    std::strncpy(name, text, sizeof name - 1);
    Make_Legal_Name(name);
    return name;
}

using case_names::operator<<;

struct Legal_Case
{
    const char* text;
    // Nonzero keeps quoted suffixes as text; 0 turns them into numbers, so yield['Means'] becomes
    // yield[2].
    int text_suffixes;
    const char* expected;
};

class Legal_Names : public Sheet_Test, public ::testing::WithParamInterface<Legal_Case>
{
};

TEST_P(Legal_Names, BecomeEngineNames)
{
    const Legal_Case& c = GetParam();
    // The option is shared by the whole program, so it is set for each case before the name is
    // made.
    Get_Spreadsheet_Options()->allow_text_suffixes = static_cast<int16_t>(c.text_suffixes);
    EXPECT_EQ(Legal(c.text), c.expected) << "from \"" << c.text << "\"";
}

// A name that cannot start as it is gets a '%' in front, as "2nd year" does. Runs of illegal
// characters shrink to one '_', and one made from the end of the text is dropped, so "name-" gives
// "name" while a typed "name_" keeps its '_'. In a bracket without quotes just the digits stay:
// "x[1a2]" gives "x[12]".
INSTANTIATE_TEST_SUITE_P(
    Cases, Legal_Names,
    ::testing::Values(
        Legal_Case{"2nd year", 1, "%2nd_year"}, Legal_Case{"a<b", 1, "altb"},
        Legal_Case{"x = y", 1, "x_eq_y"}, Legal_Case{"a--b", 1, "a_b"}, Legal_Case{"name_", 1, "name_"},
        Legal_Case{"name-", 1, "name"}, Legal_Case{"  spaced \t out  ", 1, "spaced_out"},
        Legal_Case{"'quoted'", 1, "quoted"}, Legal_Case{"\"dq\"", 1, "dq"}, Legal_Case{"a@b>c", 1, "aatbgtc"},
        Legal_Case{"x[1a2]", 1, "x[12]"}, Legal_Case{"x[]", 1, "x"}, Legal_Case{"x[2][1]", 1, "x[2][1]"},
        Legal_Case{"x]", 1, "x_"}, Legal_Case{"x[3", 1, "x[3]"},
        Legal_Case{"yield['Means']", 1, "yield['Means']"}, Legal_Case{"yield['Means]", 1, "yield['Means']"},
        // With text suffixes a reversed pair after the first is put in order too.
        Legal_Case{"v['a']]2[", 1, "v['a'][2]"}, Legal_Case{"yield['Means']", 0, "yield[2]"},
        Legal_Case{"v['Roots']", 0, "v[2]"}, Legal_Case{"t['tr']", 0, "t[3]"},
        Legal_Case{"p['Lags']", 0, "p[3]"},
        // Inside a quoted suffix a quote, ';' or ':' would end or break engine text.
        Legal_Case{"y['a;b:c'd']", 1, "y['a_b_c_d']"}, Legal_Case{"hauteur été", 1, "hauteur_ete"},
        Legal_Case{"Größe", 1, "GroBe"}, Legal_Case{"été", 1, "%ete"}, Legal_Case{"x€y", 1, "xey"},
        Legal_Case{"a\xe9z", 1, "aez"}, Legal_Case{"a中b", 1, "a_b"},
        Legal_Case{"yield['é']", 1, "yield['e']"}, Legal_Case{"x\xc3\xb2y\xc3\xb3", 1, "xgeyle"},
        Legal_Case{"%pc", 1, "%pc"}, Legal_Case{"_x", 1, "_x"}));

using Name_Rules = Sheet_Test;

// Each empty name takes the next number of a running counter. "-" becomes "%" and takes none,
// which is why the name after C3 is V[4].
TEST_F(Name_Rules, EmptyAndIllegalNamesBecomeDefaultNames)
{
    EXPECT_EQ(Legal(""), "C1");
    EXPECT_EQ(Legal("   "), "C2");
    EXPECT_EQ(Legal("_"), "C3") << "a lone '_' is no name";
    EXPECT_EQ(Legal("-"), "%");
    Get_Spreadsheet_Options()->def_col_prefix[0] = 'V';
    Get_Spreadsheet_Options()->def_col_prefix[1] = '\0';
    Get_Spreadsheet_Options()->column_name_suffixed = 1;
    EXPECT_EQ(Legal(""), "V[4]");
    char name[NAME_BUFFER_SIZE];
    // A number passed in is used as it is, in place of the counter.
    Default_Column_Name(name, 12);
    EXPECT_STREQ(name, "V[12]");
}

TEST_F(Name_Rules, NamesAreCutToSixtyFirst)
{
    const std::string long_name(61, 'a');
    EXPECT_EQ(Legal(long_name.c_str()), std::string(60, 'a'));
    // 57 letters and two '<' fit in 60 characters, but each '<' grows to "lt". The first makes 59,
    // the second would make 61, so it is left out whole and not cut to a single "l".
    const std::string with_pairs = std::string(57, 'b') + "<<";
    EXPECT_EQ(Legal(with_pairs.c_str()), std::string(57, 'b') + "lt") << "no room for the second pair";
}

// When text suffixes are not allowed, the text is replaced by a number and set aside.
// Append_Dropped_Suffix adds it to the description after a blank and uses it up, so it must be
// called before another name is made legal.
TEST_F(Name_Rules, DroppedTextSuffixWaitsForTheDescription)
{
    Get_Spreadsheet_Options()->allow_text_suffixes = 0;
    EXPECT_EQ(Legal("yield['cm']"), "yield[1]") << "any other text takes the next text-suffix number";
    EXPECT_EQ(Has_Dropped_Suffix(), 1);
    char description[DESCRIPTION_SIZE] = "Grain yield";
    Append_Dropped_Suffix(description);
    EXPECT_STREQ(description, "Grain yield cm");
    EXPECT_EQ(Has_Dropped_Suffix(), 0);
    Legal("yield['Means']");
    Legal("plain");
    EXPECT_EQ(Has_Dropped_Suffix(), 0) << "the next legal name clears the waiting text";
}

// No digits remain of "abc", so a running number fills the bracket. Its starting value is not
// assumed: the test reads the first number and expects the second to be one higher.
TEST_F(Name_Rules, SuffixRunningNumberFillsEmptyContents)
{
    const std::string first = Legal("x[abc]");
    const std::string second = Legal("y[def]");
    ASSERT_EQ(first.substr(0, 2), "x[");
    const int number = std::stoi(first.substr(2));
    EXPECT_EQ(second, "y[" + std::to_string(number + 1) + "]");
}

TEST_F(Name_Rules, ComparisonFormAndStructureNames)
{
    char out[NAME_BUFFER_SIZE];
    // The base of 36 characters is cut to 32 and the suffix is put back behind it. Names with a
    // shorter base come out unchanged.
    Normalise_Name("abcdefghijklmnopqrstuvwxyz0123456789[2]", out);
    EXPECT_STREQ(out, "abcdefghijklmnopqrstuvwxyz012345[2]");
    Normalise_Name("short[1]", out);
    EXPECT_STREQ(out, "short[1]");
    char structure[NAME_BUFFER_SIZE] = "my matrix[1]";
    EXPECT_EQ(Make_Structure_Name(structure), 1);
    EXPECT_STREQ(structure, "my_matrix[1]");
}

struct Marker_Case
{
    // The strip function under test, so that one test body serves the markers of the different
    // types.
    int (*strip)(char*);
    const char* before;
    int found;
    const char* after;
};

// Works on plain text and needs no sheet, so it does without the Sheet_Test set-up.
class Type_Markers : public ::testing::TestWithParam<Marker_Case>
{
};

TEST_P(Type_Markers, StripTheFirstMarker)
{
    const Marker_Case& c = GetParam();
    char name[NAME_BUFFER_SIZE];
    std::strcpy(name, c.before);
    EXPECT_EQ(c.strip(name), c.found);
    EXPECT_STREQ(name, c.after);
}

// One call removes one marker: "a!b!" gives "ab!". In "sown:D:d" the lower-case marker goes first
// although the other stands before it, so a second call would be needed to reach "sown".
INSTANTIATE_TEST_SUITE_P(Markers, Type_Markers,
                         ::testing::Values(Marker_Case{Strip_Factor_Marker, "site!", 1, "site"},
                                           Marker_Case{Strip_Factor_Marker, "a!b!", 1, "ab!"},
                                           Marker_Case{Strip_Factor_Marker, "site", 0, "site"},
                                           Marker_Case{Strip_Variate_Marker, "#yield", 1, "yield"},
                                           Marker_Case{Strip_Text_Marker, "name$", 1, "name"},
                                           Marker_Case{Strip_Date_Marker, "sown:D:d", 1, "sown:D"},
                                           Marker_Case{Strip_Date_Marker, "sown:D", 1, "sown"},
                                           Marker_Case{Strip_Time_Marker, "at:T", 1, "at"},
                                           Marker_Case{Strip_Time_Marker, "", 0, ""}));

TEST(Type_Marker_Rules, StripAllMarkersAndDecimals)
{
    char name[NAME_BUFFER_SIZE] = "yield:d!";
    Strip_Type_Markers(name);
    EXPECT_STREQ(name, "yield");
    std::strcpy(name, "a:x");
    Strip_Type_Markers(name);
    EXPECT_STREQ(name, "a_x");
    // The markers '$' and '#' go, and so do ":3" and ":e". The last ':' belongs to no marker and
    // becomes '_', as in "a:x" above.
    std::strcpy(name, "$w#t:3:e:");
    Strip_Type_Markers(name);
    EXPECT_STREQ(name, "wt_");
    EXPECT_EQ(Strip_Factor_Marker(nullptr), 0);
}

using Unique_Names = Sheet_Test;

TEST_F(Unique_Names, NumbersFollowAnUnderscore)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "height", 1);
    char name[NAME_BUFFER_SIZE] = "height";
    // Returns 1 and changes the name in the caller's buffer, so the buffer needs room for the
    // added number.
    ASSERT_EQ(Make_Name_Unique(sheet, nullptr, name, nullptr), 1);
    EXPECT_STREQ(name, "height_1");
    Add_Column(sheet, COLUMN_VARIATE, "height_1", 1);
    // A name that already ends in a number counts on from it: height_1 gives height_2 and not
    // height_1_1.
    std::strcpy(name, "height_1");
    ASSERT_EQ(Make_Name_Unique(sheet, nullptr, name, nullptr), 1);
    EXPECT_STREQ(name, "height_2");
    // height_1 is taken by now, so the search goes on to the next free number.
    std::strcpy(name, "height");
    Make_Name_Unique(sheet, nullptr, name, nullptr);
    EXPECT_STREQ(name, "height_2");

    std::strcpy(name, "ab");
    Make_Name_Unique(sheet, nullptr, name, nullptr);
    EXPECT_STREQ(name, "ab") << "a free name stays";
    Add_Column(sheet, COLUMN_VARIATE, "ab", 1);
    Make_Name_Unique(sheet, nullptr, name, nullptr);
    EXPECT_STREQ(name, "ab_1");
}

TEST_F(Unique_Names, IgnoredColumnAndOtherOpenSheets)
{
    Sheet* sheet = New_Sheet();
    Column* own = Add_Column(sheet, COLUMN_VARIATE, "yield", 1);
    // Puts the sheet among the open ones, which the search through other sheets relies on.
    Allocate_Sheet(sheet);
    // The third argument is a column to leave out, so a column can keep its own name when it is
    // checked.
    EXPECT_EQ(Is_Name_Unique("yield", sheet, own, nullptr), 1) << "the column itself does not count";
    EXPECT_EQ(Is_Name_Unique("yield", sheet, nullptr, nullptr), 0);

    Sheet* other = New_Sheet();
    Allocate_Sheet(other);
    EXPECT_EQ(Is_Name_Unique("yield", other, nullptr, nullptr), 0) << "another open sheet holds it";
    EXPECT_EQ(Find_Sheet_Holding_Name(other, "yield"), sheet);
    // The sheet passed in is left out of the search, so the one holder is not found from its own
    // side.
    EXPECT_EQ(Find_Sheet_Holding_Name(sheet, "yield"), nullptr);
    EXPECT_EQ(Is_Name_Unique("yield[1]", other, nullptr, nullptr), 0) << "its base is held";

    Add_Column(other, COLUMN_VARIATE, "w[1]", 1);
    EXPECT_EQ(Is_Name_Unique("w", other, nullptr, nullptr), 0) << "the base of a suffixed column";
    // Columns with different suffixes may share a base, so w[1] blocks plain w but not w[2].
    EXPECT_EQ(Is_Name_Unique("w[2]", other, nullptr, nullptr), 1);

    char name[NAME_BUFFER_SIZE] = "yield";
    Make_Name_Unique(other, nullptr, name, nullptr);
    EXPECT_STREQ(name, "yield_1");
}

TEST_F(Unique_Names, HoldersPreferTheLatestSent)
{
    Sheet* early = New_Sheet();
    Add_Column(early, COLUMN_VARIATE, "x", 1);
    Sheet* late = New_Sheet();
    Add_Column(late, COLUMN_VARIATE, "x", 1);
    Allocate_Sheet(early);
    Allocate_Sheet(late);
    // Both sheets hold x, and the larger last_sent decides: 5 makes late the holder, then 9 makes
    // it early.
    late->last_sent = 5.0;
    EXPECT_EQ(Find_Sheet_Holding_Name(nullptr, "x"), late);
    early->last_sent = 9.0;
    EXPECT_EQ(Find_Sheet_Holding_Name(nullptr, "x"), early);

    // As a matrix the sheet is known by its structure name, and its column names stop counting. So
    // x belongs to late alone, and the check for names used elsewhere finds nothing until the type
    // is changed back.
    early->sheet_type = SHEET_MATRIX;
    std::strcpy(early->structure_name, "M");
    EXPECT_EQ(Find_Sheet_Holding_Name(nullptr, "M"), early) << "a matrix holds its structure name";
    EXPECT_EQ(Find_Sheet_Holding_Name(nullptr, "x"), late);
    EXPECT_EQ(Check_Names_Used_Elsewhere(late), 0);
    early->sheet_type = SHEET_VECTOR;
    EXPECT_EQ(Check_Names_Used_Elsewhere(late), 1);
}

TEST_F(Unique_Names, DefaultNamesSkipHeldNames)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "C1", 1);
    Add_Column(sheet, COLUMN_VARIATE, "C2", 1);
    Allocate_Sheet(sheet);
    char name[NAME_BUFFER_SIZE];
    // Number 0 asks for the next free default name. C1 and C2 are held, so the counter moves on to
    // 3.
    Default_Column_Name(name, 0);
    EXPECT_STREQ(name, "C3");
    Release_Default_Column_Name("C3");
    EXPECT_EQ(Get_Spreadsheet_Options()->default_name_counter, 3) << "the counter stays on its own name";
    // A name other than the counter's own gives the number back, and the counter steps from 3 to
    // 2.
    Release_Default_Column_Name("other");
    EXPECT_EQ(Get_Spreadsheet_Options()->default_name_counter, 2);
}

TEST_F(Unique_Names, CopyNamesCountInBase61)
{
    Sheet* sheet = New_Sheet();
    // Takes the numbers 1 to 9, so that the next copy has to go on to a letter.
    for (int i = 1; i <= 9; ++i)
        Add_Column(sheet, COLUMN_VARIATE, ("wt_" + std::to_string(i)).c_str(), 1);
    char out[NAME_BUFFER_SIZE];
    ASSERT_EQ(Make_Copy_Name("wt", out, 1, 0, sheet), 1);
    EXPECT_STREQ(out, "wt_A") << "tries wt_1, wt_1, wt_2 .. wt_9, then wt_A";

    ASSERT_EQ(Make_Copy_Name("wt_3", out, 1, 0, sheet), 1);
    EXPECT_STREQ(out, "wt_A") << "a copy of wt_3 counts on from 4";
    // With the fourth argument set, a name that is free may be used without a number.
    ASSERT_EQ(Make_Copy_Name("plain", out, 1, 1, sheet), 1);
    EXPECT_STREQ(out, "plain");
    // Asks for a stem for three copies. wt_1 is itself taken, but it serves as a stem because the
    // names made by adding 1, 2 and 3 to it are free.
    ASSERT_EQ(Make_Copy_Name("wt", out, 3, 0, sheet), 1);
    EXPECT_STREQ(out, "wt_1") << "wt_11, wt_12 and wt_13 are free";
}

TEST_F(Unique_Names, FindColumnsByName)
{
    Sheet* sheet = New_Sheet();
    Column* yield = Add_Column(sheet, COLUMN_VARIATE, "yield", 1);
    const std::string long_base(34, 'k');
    Column* long_column = Add_Column(sheet, COLUMN_VARIATE, (long_base + "[1]").c_str(), 1);
    ASSERT_NE(long_column, nullptr);
    // Blanks around the name are ignored, but the rest must match in full: "yiel" finds nothing,
    // and neither does a name made of blanks.
    EXPECT_EQ(Find_Column_By_Name(sheet, "  yield "), yield);
    EXPECT_EQ(Find_Column_By_Name(sheet, "yiel"), nullptr);
    EXPECT_EQ(Find_Column_By_Name(sheet, "   "), nullptr);
    // Looks up the name as the column stores it, so the test holds even if a base of 34 characters
    // is shortened on the way in.
    EXPECT_EQ(Find_Column_By_Name(sheet, long_column->name), long_column);
    EXPECT_EQ(Is_Column_Name_Free(sheet, "yield"), 0);
    EXPECT_EQ(Is_Column_Name_Free(sheet, "other"), 1);
}

using Repeat_Names = Sheet_Test;

TEST_F(Repeat_Names, QuietCheckReportsRepeatsWithoutChanging)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "x", 1);
    Add_Column(sheet, COLUMN_VARIATE, "x[1]", 1);
    EXPECT_EQ(Check_Repeat_Names_in_Sheet(sheet, 1), 1) << "a name and the base of a suffixed name clash";
    EXPECT_STREQ(Get_Column_Pointer(sheet, 1)->name, "x");

    // With this option the quiet check repairs the clash as well and returns 0. The number goes on
    // the base, before the suffix: x_1[1].
    Get_Spreadsheet_Options()->autocorrect_names = 1;
    EXPECT_EQ(Check_Repeat_Names_in_Sheet(sheet, 1), 0);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 2)->name, "x_1[1]");
}

TEST_F(Repeat_Names, RepeatsAreRenamedWithTheirOldNameKept)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "a", 1);
    Column* second = Add_Column(sheet, COLUMN_VARIATE, "b", 1);
    Column* third = Add_Column(sheet, COLUMN_VARIATE, "c", 1);
    // Written straight into the records, so the repeats are there whatever Add_Column does with
    // names.
    std::strcpy(second->name, "a");
    std::strcpy(third->name, "a");
    std::strcpy(third->description, "second copy");
    sheet->name_check_pending = 1;
    ASSERT_NE(sheet->view_options, nullptr);
    sheet->view_options->show_descriptions = 1;
    EXPECT_EQ(Check_Repeat_Names_in_Sheet(sheet, 0), 0);
    EXPECT_STREQ(second->name, "a_1");
    EXPECT_STREQ(third->name, "a_2");
    // The old name is put in front of the description after a blank. Where there was a description
    // already, ": " joins the two.
    EXPECT_STREQ(second->description, " a");
    EXPECT_STREQ(third->description, " a: second copy");
    EXPECT_EQ(sheet->name_check_pending, 0);
    // The filled empty description needs the heading lines again, in the sheet's heading mode.
    EXPECT_EQ(shell.heading_lines, (std::vector<std::pair<Sheet*, int>>{{sheet, 1}}));
    EXPECT_EQ(Check_Repeat_Names_in_Sheet(sheet, 1), 0);
    EXPECT_EQ(shell.heading_lines.size(), 1u) << "nothing renamed, nothing to show again";
}

// The new name is recorded in the description here too, but the heading already had one to show
// and is not asked for again.
TEST_F(Repeat_Names, DescriptionsThatWereNotEmptyLeaveTheHeadingsAlone)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "a", 1);
    Column* second = Add_Column(sheet, COLUMN_VARIATE, "b", 1);
    std::strcpy(second->name, "a");
    std::strcpy(second->description, "copy");
    Make_Column_Names_Unique(sheet);
    EXPECT_STREQ(second->name, "a_1");
    EXPECT_STREQ(second->description, " a: copy");
    EXPECT_TRUE(shell.heading_lines.empty());
}

TEST_F(Repeat_Names, RenamingIsOneUndoGroup)
{
    Sheet* sheet = New_Window_Sheet(50);
    Add_Column(sheet, COLUMN_VARIATE, "a", 1);
    Column* second = Add_Column(sheet, COLUMN_VARIATE, "b", 1);
    Column* third = Add_Column(sheet, COLUMN_VARIATE, "c", 1);
    std::strcpy(second->name, "a");
    std::strcpy(third->name, "a");
    Make_Column_Names_Unique(sheet);
    // One opening entry, one for each of the two renamed columns and one closing entry make 4. The
    // attribute entry holds the name from before the change, which is what an undo needs.
    ASSERT_EQ(sheet->undo_newest, 4);
    EXPECT_EQ(sheet->undo_ring[1].action, UNDO_GROUP_OPEN);
    EXPECT_EQ(sheet->undo_ring[2].action, UNDO_ATTRIBUTES);
    EXPECT_STREQ(sheet->undo_ring[2].data.attributes.name, "a");
    EXPECT_EQ(sheet->undo_ring[4].action, UNDO_GROUP_CLOSE);
    EXPECT_EQ(sheet->undo_ring[4].subject.code, GROUP_UNIQUE_NAMES);
}

TEST_F(Repeat_Names, UnderscoreNamesAfterAQuestion)
{
    Sheet* sheet = New_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "_a", 1);
    Column* b = Add_Column(sheet, COLUMN_VARIATE, "_b", 1);
    // Answers are queued before the call, which reads them as its questions come up.
    shell.answers.push_back(ANSWER_NO);
    // The 1 tells that such names were found, not that they were changed: it comes back after a No
    // as well. Once the names are changed the result is 0.
    EXPECT_EQ(Check_Underscore_Names(sheet, 1), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "Column names starting with an underscore _\ni.e. _a, _b\nwill not display in "
              "available data lists.\n\nDo you want to change the leading '_' to a '%' character?");
    EXPECT_STREQ(a->name, "_a");
    shell.answers.push_back(ANSWER_YES);
    EXPECT_EQ(Check_Underscore_Names(sheet, 1), 1);
    EXPECT_STREQ(a->name, "%a");
    EXPECT_STREQ(b->name, "%b");
    EXPECT_EQ(Check_Underscore_Names(sheet, 1), 0);
}

TEST_F(Repeat_Names, ProtectedSheetKeepsItsNames)
{
    Sheet* sheet = New_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "_a", 1);
    sheet->is_protected = 1;
    Check_Underscore_Names(sheet, 0);
    EXPECT_STREQ(a->name, "_a");
    // Protection is still on; the link flag alone lets the renaming through.
    sheet->dde_receiving = 1;
    Check_Underscore_Names(sheet, 0);
    EXPECT_STREQ(a->name, "%a") << "data arriving by a link may rename";
}

TEST(Name_Lists, SplitInPlace)
{
    // A plain TEST has no Sheet_Test set-up, so the spreadsheet root is asked for first.
    Spreadsheet_Root();
    // A writable array, because the text is cut up in place. The items point into it, so it must
    // outlive them, and the pointer list is the one thing to free.
    char text[] = " a, 'b c' ,\"d\"  12";
    // Starts at a value that is neither answer, so the check below proves that the call wrote it.
    int all_numbers = -1;
    // There is room for 5 items and the text has 4, so the last place holds a null pointer.
    // Blanks, commas or both part the items, and a quoted one keeps its inner blank.
    char** items = Split_Name_List(text, 5, &all_numbers);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(items[0], "a");
    EXPECT_STREQ(items[1], "b c");
    EXPECT_STREQ(items[2], "d");
    EXPECT_STREQ(items[3], "12");
    EXPECT_EQ(items[4], nullptr);
    EXPECT_EQ(all_numbers, 0);
    platform::MemFree(items);

    char numbers[] = "1 2.5,-3";
    items = Split_Name_List(numbers, 3, &all_numbers);
    EXPECT_EQ(all_numbers, 1);
    platform::MemFree(items);
    // No room for items, or a text without items, gives a null pointer and so nothing to free.
    EXPECT_EQ(Split_Name_List(numbers, 0, &all_numbers), nullptr);
    char empty[] = "";
    EXPECT_EQ(Split_Name_List(empty, 2, &all_numbers), nullptr);
}

// Under a comma-decimal locale (as the GUI toolkit may set it) numbers with a point still count.
TEST(Name_Lists, NumbersIndependentOfTheProcessLocale)
{
    Spreadsheet_Root();
    // Kept as a string, because a later setlocale call may overwrite the text the pointer leads
    // to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    char numbers[] = "1 2.5,-3";
    int all_numbers = -1;
    char** items = Split_Name_List(numbers, 3, &all_numbers);
    // Put back before the result is checked, so that later tests do not run under the changed
    // locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(all_numbers, 1);
    platform::MemFree(items);
}

TEST(Trimmed_Copies, SqueezeBlanksAndKeepCharactersWhole)
{
    char out[16];
    // The ten bytes include tabs and line ends. Those at the ends go, and each run inside becomes
    // one blank; the result is the length, 3.
    EXPECT_EQ(Trim_Copy(out, " \t a  \n b ", 10, 0), 3);
    EXPECT_STREQ(out, "a b");
    // Filled with 'z' so that the zeros checked below must come from the call. With the last
    // argument set, the rest of the 8 places and the closing one are zeroed.
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(Trim_Copy(out, "abc", 8, 1), 3);
    EXPECT_EQ(std::string(out, 9), std::string("abc\0\0\0\0\0\0", 9));
    // The last character takes two bytes. A limit of 3 would keep one of them, so the copy stops
    // at 2.
    EXPECT_EQ(Trim_Copy(out, "ab\xc3\xa9", 3, 0), 2) << "a cut never splits a UTF-8 character";
    EXPECT_STREQ(out, "ab");
}

} // namespace

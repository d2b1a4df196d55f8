// The items of delimited text: where a record ends when quoted items hold line ends, and the
// numbers read from items, which must be the doubles the C library's strtod reads.

#include "sheet/formats/csv/text_items.h"
#include "tests/case_names.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

using case_names::operator<<;

struct Record_Case
{
    const char* separators;
    const char* text;
    std::size_t end; // offset of the record's end: its line end, or the text's length
};

class Record_Ends : public testing::TestWithParam<Record_Case>
{
};

TEST_P(Record_Ends, A_Record_Runs_On_Only_Through_A_Quote_That_Opens_An_Item)
{
    const Record_Case& c = GetParam();
    const std::string text = c.text;
    const Text_Splitter splitter(c.separators, true);
    const char* end = text.data() + text.size();
    EXPECT_EQ(static_cast<std::size_t>(splitter.Record_End(text.data(), end) - text.data()), c.end) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Quotes, Record_Ends,
    testing::Values(Record_Case{",", "a,b\nc", 3}, Record_Case{",", "a,b", 3},
                    // A quoted item over a line end, with items after it.
                    Record_Case{",", "a,\"b\nc\",d\ne", 9},
                    // A quote inside an unquoted item opens nothing; a later one at an item's start does.
                    Record_Case{",", "a\"b,c\nd\"", 5}, Record_Case{",", "x\"y,\"z\nw\"\nq", 9},
                    // Blanks before the opening quote.
                    Record_Case{",", "a, \"b\nc\"\nd", 8},
                    // A blank that is part of an item (not a separator) leaves the quote inside it.
                    Record_Case{",", "a b\"c\nd\"", 5},
                    // Blanks as separators, first or not.
                    Record_Case{" ", "a \"b\nc\" d\ne", 9}, Record_Case{", ", "a \"b\nc\"\nd", 7},
                    Record_Case{" ,", "a  ,\"b\nc\"\nd", 9},
                    // Doubled quotes and empty quoted items.
                    Record_Case{",", "\"a\"\"b\n\",c\nd", 9}, Record_Case{",", "\"\",x\ny", 4},
                    Record_Case{",", "a,\"\"\nb", 4}, Record_Case{",", "a,\"\",\"\"\nb", 7},
                    // Text after a closing quote is the item's, quotes included.
                    Record_Case{",", "\"ab\"x\"y\nz\",q\nr", 7},
                    // An escaped quote (R's write.table) does not close the item.
                    Record_Case{",", "\"a\\\"b\nc\",d\ne", 10},
                    // An item left open runs to the end of the text.
                    Record_Case{",", "a,\"b\nc", 6},
                    // Two quoted items over line ends in one record.
                    Record_Case{",", "\"a\nb\",\"c\nd\"\ne", 11},
                    // Lines longer than one sixteen-byte search step, the quote or line end past it.
                    Record_Case{",", "0123456789,0123456789,\"b\nc\",d\ne", 29},
                    Record_Case{",", "0123456789,0123456789,012345678\n\"", 31},
                    Record_Case{",", "0123456789,0123456789x\"y,\"\"\n", 27},
                    // A quote that is also a separator.
                    Record_Case{",\"", "a\"b\nc", 3}));

struct Number_Case
{
    const char* text;
    bool whole; // the whole item is a number
};

class Item_Numbers : public testing::TestWithParam<Number_Case>
{
};

TEST_P(Item_Numbers, Each_Number_Is_The_Double_Strtod_Reads_And_The_Kind_Check_Agrees)
{
    const Number_Case& c = GetParam();
    const std::size_t length = std::strlen(c.text);
    double value = 12345.0;
    const std::size_t used = Read_Item_Number(c.text, c.text + length, &value);
    EXPECT_EQ(used == length, c.whole) << c.text << " read " << used << " characters";
    // The column kind's check, which converts nothing, agrees with the reader.
    EXPECT_EQ(Item_Is_Number(c.text, c.text + length), c.whole) << c.text;
    if (!c.whole)
        return;
    const double expected = std::strtod(c.text, nullptr);
    // Bit for bit: -0 keeps its sign, a subnormal its last bit.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << c.text << ": " << value << " against " << expected;
}

INSTANTIATE_TEST_SUITE_P(
    Edges_Of_Double, Item_Numbers,
    testing::Values(Number_Case{"0.1", true}, Number_Case{"0.30000000000000004", true},
                    Number_Case{"-0", true}, Number_Case{"-0.0", true}, Number_Case{"+2", true},
                    Number_Case{".5", true}, Number_Case{"5.", true}, Number_Case{"00012", true},
                    Number_Case{"123456789012345", true}, Number_Case{"999999999999999", true},
                    Number_Case{"0.000000000000001", true}, Number_Case{"1234567890123456", true},
                    Number_Case{"9007199254740993", true}, Number_Case{"18446744073709551617", true},
                    Number_Case{"1.0000000000000002", true},
                    Number_Case{"3.14159265358979323846264338327950288", true},
                    Number_Case{"0.1000000000000000055511151231257827", true},
                    Number_Case{"1.7976931348623157e308", true}, Number_Case{"2.2250738585072014e-308", true},
                    Number_Case{"4.9e-324", true}, Number_Case{"1e-320", true}, Number_Case{"1e23", true},
                    Number_Case{"8.589973e9", true}, Number_Case{"-1.5E+3", true}, Number_Case{"6.09", true},
                    Number_Case{"0.8168", true}, Number_Case{"43.53", true},
                    // Not numbers as a whole: words, a bare point or sign, an exponent without
                    // digits, hexadecimal, a decimal comma.
                    Number_Case{"inf", false}, Number_Case{"nan", false}, Number_Case{"Infinity", false},
                    Number_Case{".", false}, Number_Case{"-", false}, Number_Case{"1e", false},
                    Number_Case{"1e+", false}, Number_Case{"0x10", false}, Number_Case{"--1", false},
                    Number_Case{"1,5", false}, Number_Case{"1.2.3", false}, Number_Case{"12a", false}));

} // namespace

// The items of delimited text: where a record ends when quoted items hold line ends, and the
// numbers read from items, which must be the doubles the C library's strtod reads.

#include "sheet/formats/csv/text_items.h"
#include "tests/case_names.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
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

// Plain decimals of every length up to 15 digits with the point at every place, signed or not,
// each followed by a separator or a line end and more text, are read as strtod reads them.
TEST(Item_Numbers, Plain_Decimals_Of_Every_Shape_Are_Read_As_Strtod_Reads_Them)
{
    std::mt19937_64 random(20261218);
    for (int digits = 1; digits <= 16; ++digits)
        for (int point = 0; point <= digits; ++point)
            for (int round = 0; round < 40; ++round)
            {
                std::string number = round % 3 == 0 ? "-" : round % 7 == 0 ? "+" : "";
                for (int i = 0; i < digits; ++i)
                {
                    if (i == point)
                        number += '.';
                    number += static_cast<char>('0' + random() % 10);
                }
                if (point == digits && round % 2 == 0)
                    number += '.';
                const std::string text = number + (round % 4 == 0 ? "\n" : ",") + "12345678,abcdefgh";
                double value = -1;
                const std::size_t used = Read_Item_Number(text.c_str(), text.c_str() + text.size(), &value);
                char* stop = nullptr;
                const double expected = std::strtod(text.c_str(), &stop);
                ASSERT_EQ(used, static_cast<std::size_t>(stop - text.c_str())) << number;
                ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
                    << number << ": " << value << " against " << expected;
            }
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
                    Number_Case{"1,5", false}, Number_Case{"1.2.3", false}, Number_Case{"12a", false},
                    // Bytes just past the digits: a time, a fraction, a date.
                    Number_Case{"12:30", false}, Number_Case{"7/8", false},
                    Number_Case{"2024-06-08", false}));

} // namespace

namespace
{

struct Plain_Case
{
    const char* separators;
    const char* text;
    // For each item of the first record, in order: 'p' when it must be read as a plain item,
    // 'o' when the splitter must read it.
    const char* plain;
};

class Plain_Items_Read : public testing::TestWithParam<Plain_Case>
{
};

// A plain item is what the splitter reads there, its record ends where the splitter's does, and
// a number read there is the one the splitter's item holds.
TEST_P(Plain_Items_Read, As_The_Splitter_Reads_Them_Wherever_They_Take_An_Item)
{
    const Plain_Case& c = GetParam();
    const std::string text = c.text;
    const Text_Splitter splitter(c.separators, true, false);
    const Plain_Items plain(splitter);
    ASSERT_TRUE(plain.Usable()) << c.separators;
    const char* end = text.c_str() + text.size();
    const char* e = splitter.Record_End(text.c_str(), end);
    const char* q = text.c_str();
    std::string seen;
    Text_Item item;
    for (const char* at = q; splitter.Next(&q, e, &item); at = q)
    {
        const char* record_end = nullptr;
        const char* s = plain.Text_End(at);
        const Plain_Items::Stop stop = plain.Stop_At(s, end, &record_end);
        seen += stop == Plain_Items::Stop::other ? 'o' : 'p';
        if (stop == Plain_Items::Stop::other)
            continue;
        EXPECT_EQ(std::string(at, s), std::string(item.begin, item.end)) << text;
        EXPECT_FALSE(item.quoted || item.doubled) << text;
        if (stop == Plain_Items::Stop::separator)
            EXPECT_EQ(s + 1, q) << text << ": the next item begins after the separator";
        else
            EXPECT_EQ(record_end, e) << text << ": the record ends where the splitter's does";
        double number = 0;
        const char* after = Plain_Items::Number(at, end, &number);
        const char* ignored = nullptr;
        if (after && plain.Stop_At(after, end, &ignored) != Plain_Items::Stop::other)
        {
            double expected = 0;
            EXPECT_EQ(Read_Item_Number(item.begin, item.end, &expected),
                      static_cast<std::size_t>(item.end - item.begin))
                << text;
            EXPECT_EQ(number, expected) << text;
        }
    }
    EXPECT_EQ(seen, c.plain) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Items, Plain_Items_Read,
    testing::Values(Plain_Case{",", "E01,1,6.09,0.814,2024-06-08,\nE02", "ppppp"},
                    Plain_Case{",", "a,b", "pp"}, Plain_Case{",", "1.5,-2,NA\r\nx", "ppp"},
                    Plain_Case{";", "7;x y;Łąka edge 53\n", "ppp"}, Plain_Case{"\t", "1\t\t3\n", "ppp"},
                    // What the splitter must read: a quote, a blank at either end or doubled, a control
                    // character, a lone carriage return.
                    Plain_Case{",", "\"q,r\",b\n", "op"}, Plain_Case{",", "it's,'x',b\n", "oop"},
                    Plain_Case{",", "x  y, z,w ,v\n", "ooop"}, Plain_Case{",", "a\tb,1\rc,2\n", "oop"},
                    // Numbers that stop before their item ends are texts to the splitter too.
                    Plain_Case{",", "1e5,1e,0x10,5kg,1.2.3,12345678901234567\n", "pppppp"}));

TEST(Plain_Items_Read, Are_Left_Alone_When_The_Separators_Could_Be_Part_Of_An_Item)
{
    for (const char* separators : {" ", " ,", ".", ",-", "x", "0"})
        EXPECT_FALSE(Plain_Items(Text_Splitter(separators, true)).Usable()) << separators;
    for (const char* separators : {",", ";", "\t", ",;", "|"})
        EXPECT_TRUE(Plain_Items(Text_Splitter(separators, true)).Usable()) << separators;
}

} // namespace

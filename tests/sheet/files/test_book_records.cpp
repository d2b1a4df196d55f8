// The pieces of the book file: record headers, short and long texts, factor code packing, the
// restriction bits, the byte sinks' back-fills and the missing-value test.

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_records.h"
#include "sheet/files/missing_values.h"
#include "tests/case_names.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace
{

std::string Bytes(std::initializer_list<int> values)
{
    // The values come as ints so that a byte such as 0xf0 can be listed without a narrowing error;
    // the cast keeps the low 8 bits. Zero bytes stay in the string, since push_back counts its
    // length and does not stop at one.
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

TEST(Book_Records, Header_Numbers_And_Texts_Are_Little_Endian)
{
    // A record header is a two-byte type and a four-byte length, lowest byte first: type 16 with
    // length 0x01020304 becomes 16 0 4 3 2 1. The empty record is a header of length 0. A short
    // text has one length byte, a long one four, and a null short text still leaves its single 0
    // byte.
    Memory_Book_Sink sink;
    EXPECT_EQ(Write_Record_Header(sink, REC_PAGE_START, 0x01020304), 0);
    EXPECT_EQ(Write_Empty_Record(sink, REC_BOOK_END), 0);
    EXPECT_TRUE(Put_Double(sink, 1.0));
    EXPECT_EQ(Write_Short_Text(sink, "ab"), 2);
    EXPECT_EQ(Write_Long_Text(sink, "xyz"), 3);
    EXPECT_EQ(Write_Short_Text(sink, nullptr), 0);
    EXPECT_EQ(sink.Bytes(), Bytes({16, 0, 4,    3,    2, 1,   2,   0, 0, 0, 0, 0,   0,   0,   0, 0,
                                   0,  0, 0xf0, 0x3f, 2, 'a', 'b', 3, 0, 0, 0, 'x', 'y', 'z', 0}));
}

TEST(Book_Records, A_Short_Text_Is_Cut_At_255_And_A_Long_One_Is_Not)
{
    const std::string text(300, 'q');
    Memory_Book_Sink sink;
    // The one length byte can state 255 at most, so 1 + 255 = 256 bytes are written; the long form
    // takes 4 + 300 = 304.
    EXPECT_EQ(Write_Short_Text(sink, text.c_str()), 255);
    EXPECT_EQ(sink.Bytes().size(), 256u);
    EXPECT_EQ(static_cast<unsigned char>(sink.Bytes()[0]), 255);
    Memory_Book_Sink long_sink;
    EXPECT_EQ(Write_Long_Text(long_sink, text.c_str()), 300);
    EXPECT_EQ(long_sink.Bytes().size(), 304u);
}

TEST(Book_Records, A_Record_Longer_Than_An_Int32_Is_Refused)
{
    Memory_Book_Sink sink;
    // 1 << 31 is 2147483648, one more than the largest int32. A refusal returns 1 and comes before
    // the first byte goes out, so the sink stays empty.
    EXPECT_EQ(Write_Record_Header(sink, REC_NUMBERS, int64_t{1} << 31), 1);
    EXPECT_EQ(Write_Record_Header(sink, REC_NUMBERS, -1), 1);
    EXPECT_TRUE(sink.Bytes().empty());
}

using case_names::operator<<;

struct Width_Case
{
    // The highest code to be stored: codes run from 0 up to it, so w bits serve up to 2^w - 1,
    // which is 3 for 2 bits and 15 for 4.
    int64_t codes;
    int width;
};

class Factor_Code_Widths : public ::testing::TestWithParam<Width_Case>
{
};

TEST_P(Factor_Code_Widths, The_First_Width_That_Fits_Is_Taken)
{
    const Width_Case& c = GetParam();
    EXPECT_EQ(Factor_Code_Width(c.codes), c.width);
    // The chosen width must also pass the separate check on widths, or the two functions would
    // disagree about the same factor.
    EXPECT_EQ(Factor_Code_Width_Allowed(c.width, c.codes), 1);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, Factor_Code_Widths,
                         ::testing::Values(Width_Case{0, 2}, Width_Case{3, 2}, Width_Case{4, 4},
                                           Width_Case{15, 4}, Width_Case{16, 8}, Width_Case{255, 8},
                                           Width_Case{256, 16}, Width_Case{65535, 16},
                                           Width_Case{65536, 32}));

TEST(Book_Records, Factor_Code_Lengths_Follow_The_Format_Including_The_Empty_Packed_Forms)
{
    EXPECT_EQ(Factor_Codes_Length(2, 0), 10); // one more than the 9 bytes that follow
    EXPECT_EQ(Factor_Codes_Length(4, 0), 10);
    // The length counts 9 fixed bytes and then the codes rounded up to whole bytes: 5 codes of 2
    // bits are 10 bits, so 2 bytes; of 4 bits they are 20 bits, so 3 bytes.
    EXPECT_EQ(Factor_Codes_Length(2, 5), 11); // 9 and two code bytes
    EXPECT_EQ(Factor_Codes_Length(4, 5), 12); // 9 and three code bytes
    EXPECT_EQ(Factor_Codes_Length(8, 5), 14);
    EXPECT_EQ(Factor_Codes_Length(16, 5), 19);
    EXPECT_EQ(Factor_Codes_Length(32, 5), 29);
}

TEST(Book_Records, Codes_Pack_With_The_First_Code_In_The_Lowest_Bits)
{
    std::vector<unsigned char> bytes;
    // 1 + 2 * 4 + 3 * 16 + 0 * 64 = 57 = 0x39, and the fifth code starts a new byte. One vector
    // serves all the calls, so packing has to replace what it held; the last call, with no codes,
    // has to leave it empty.
    Pack_Factor_Codes({1, 2, 3, 0, 2}, 2, bytes);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x39, 0x02}));
    Pack_Factor_Codes({15, 1, 7}, 4, bytes);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x1f, 0x07}));
    // Wider codes go out lowest byte first: 300 is 0x012c and 70000 is 0x00011170.
    Pack_Factor_Codes({300, 1}, 16, bytes);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x2c, 0x01, 0x01, 0x00}));
    Pack_Factor_Codes({70000}, 32, bytes);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x70, 0x11, 0x01, 0x00}));
    Pack_Factor_Codes({}, 2, bytes);
    EXPECT_TRUE(bytes.empty());
}

TEST(Book_Records, Restriction_Bits_Put_Row_R_In_Bit_R_Mod_8)
{
    std::vector<unsigned char> bits;
    // Rows 0 and 3 give 1 + 8 = 0x09 in the first byte, and row 8 is bit 0 of the second. Zero
    // rows still take one byte.
    Pack_Restriction_Bits({1, 0, 0, 1, 0, 0, 0, 0, 1}, Restriction_Bit_Bytes(9), bits);
    EXPECT_EQ(bits, (std::vector<unsigned char>{0x09, 0x01}));
    EXPECT_EQ(Restriction_Bit_Bytes(8), 1);
    EXPECT_EQ(Restriction_Bit_Bytes(0), 1);
}

TEST(Book_Records, Back_Fills_Reach_Bytes_In_The_File_And_In_The_Buffer)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // The sink works on the test's own file, which is read and closed further down, after the
        // sink is gone.
        File_Book_Sink sink(file);
        ASSERT_TRUE(Put_Int32(sink, 0));
        const std::string filler(100000, 'f'); // pushes the first field out of the buffer
        ASSERT_TRUE(sink.Write(filler.data(), filler.size()));
        ASSERT_TRUE(Put_Int32(sink, 0));
        EXPECT_EQ(sink.Position(), 100008u);
        EXPECT_TRUE(Rewrite_Int32(sink, 0, 0x11223344));
        EXPECT_TRUE(Rewrite_Int32(sink, 100004, 0x55667788));
        EXPECT_FALSE(sink.Rewrite(100006, "abcd", 4)); // past the end
        // This byte must land at 100008, behind the last field, although the rewrites before it
        // went back to earlier offsets.
        ASSERT_TRUE(Put_Byte(sink, 9));
        EXPECT_TRUE(sink.Flush());
    }
    std::rewind(file);
    std::string bytes(100009, '\0');
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    EXPECT_EQ(bytes.substr(0, 4), Bytes({0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(bytes.substr(100004, 5), Bytes({0x88, 0x77, 0x66, 0x55, 9}));
    // The first byte of the filler is intact, so the rewrite at offset 0 touched its four bytes
    // and no more.
    EXPECT_EQ(bytes[4], 'f');
}

struct Missing_Case
{
    double value;
    // The sheet's own missing value, which counts beside the file's fixed -1e307.
    double missing;
    int expected;
};

class Missing_Values : public ::testing::TestWithParam<Missing_Case>
{
};

// The same number with its lowest-order byte cleared, as a trip through text may leave it: for
// these negative numbers (whose low byte is not 0) a value just above them.
double Low_Byte_Cleared(double value)
{
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    // The mask works on the integer's value, so it clears the lowest mantissa byte in either byte
    // order. A smaller mantissa brings a negative number nearer to 0, which is why the result lies
    // above the original.
    word &= ~std::uint64_t{0xff};
    std::memcpy(&value, &word, sizeof value);
    return value;
}

TEST(Missing_Value_Cases, The_Low_Byte_Cases_Lie_Above_The_Missing_Values)
{
    // Otherwise they would be missing by the plain comparison and not by their bytes.
    EXPECT_GT(Low_Byte_Cleared(-1e300), -1e300);
    EXPECT_GT(Low_Byte_Cleared(-1e307), -1e307);
}

TEST_P(Missing_Values, Follow_The_File_Rules)
{
    const Missing_Case& c = GetParam();
    EXPECT_EQ(Is_Missing_Value(c.value, c.missing), c.expected) << c.value << " against " << c.missing;
}

INSTANTIATE_TEST_SUITE_P(Cases, Missing_Values,
                         ::testing::Values(Missing_Case{std::numeric_limits<double>::quiet_NaN(), -1e307, 1},
                                           Missing_Case{std::numeric_limits<double>::infinity(), -1e307, 1},
                                           Missing_Case{-1e36, -1e30, 0}, // never missing from -1e36 up
                                           Missing_Case{0.0, 5.0, 0}, // even at or below a high missing value
                                           Missing_Case{-1e307, -1e307, 1}, // the file's missing value
                                           Missing_Case{-2e307, -1e300, 1}, // below the file's
                                           Missing_Case{-5e300, -1e300, 1}, // below the sheet's
                                           Missing_Case{-5e299, -1e300, 0}, // above both
                                           Missing_Case{Low_Byte_Cleared(-1e300), -1e300, 1},
                                           Missing_Case{Low_Byte_Cleared(-1e307), -1e300, 1}));

} // namespace

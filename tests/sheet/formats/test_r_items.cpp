// The items of R's serialization format: both forms written and read back, the NA patterns,
// the escapes of the ASCII form and the encoding marks.

#include "sheet/formats/r_data/r_items.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <unistd.h>

namespace
{

// Takes ints so that values above 0x7F can stand in the braces without a narrowing error, and
// appends byte by byte so that zeros count as content.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// The size travels with the pointer, so zero bytes inside the data are read like others and no
// terminator is needed.
R_Item_Source Source_Of(std::string_view bytes, bool ascii)
{
    return R_Item_Source(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ascii);
}

} // namespace

TEST(R_Items, Numbers_In_Both_Forms)
{
    R_Item_Sink binary(false);
    R_Item_Sink ascii(true);
    // Both sinks get the same calls, so a difference in their output can only come from the form.
    for (R_Item_Sink* sink : {&binary, &ascii})
    {
        Write_R_Integer(1026, *sink);
        Write_R_Integer(R_NA_INTEGER, *sink);
        // The second argument is the sheet's missing value; a number equal to it is written as NA.
        Write_R_Double(-1e307, -1e307, *sink);
        // Infinity is also written as NA, so it does not survive a round trip, although the reader
        // understands R's own Inf.
        Write_R_Double(std::numeric_limits<double>::infinity(), -1e307, *sink);
        Write_R_Double(0.1, -1e307, *sink);
        Write_R_Double(-5e306, -4e306, *sink); // at or below the sheet's own missing value
    }
    // Words go out with the highest byte first: 1026 is 4 * 256 + 2 and gives 0, 0, 4, 2.
    EXPECT_EQ(binary.Bytes(),
              Bytes({0,    0,    4,    2,    0x80, 0,    0, 0, 0x7F, 0xF8, 0,    0,    0,    0,
                     0x07, 0xA2, 0x7F, 0xF8, 0,    0,    0, 0, 0x07, 0xA2, 0x3F, 0xB9, 0x99, 0x99,
                     0x99, 0x99, 0x99, 0x9A, 0x7F, 0xF8, 0, 0, 0,    0,    0x07, 0xA2}));
    // Integers and doubles share the same NA word here, so the reader has to know which kind comes
    // next.
    EXPECT_EQ(ascii.Bytes(), "1026\nNA\nNA\nNA\n0.1\nNA\n");

    for (R_Item_Sink* sink : {&binary, &ascii})
    {
        // The items are read back in the order they were written: two integers, then four doubles.
        R_Item_Source source = Source_Of(sink->Bytes(), sink->Is_Ascii());
        int32_t word = 0;
        double x = 0;
        ASSERT_EQ(Read_R_Integer(&word, source), 0);
        EXPECT_EQ(word, 1026);
        ASSERT_EQ(Read_R_Integer(&word, source), 0);
        EXPECT_EQ(word, R_NA_INTEGER);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_EQ(Read_R_Double(&x, source), 0);
            EXPECT_EQ(x, R_MISSING) << "NA reads as the missing value";
        }
        ASSERT_EQ(Read_R_Double(&x, source), 0);
        EXPECT_EQ(x, 0.1);
        // Takes the sixth and last item, so that the next read starts exactly at the end of the
        // bytes.
        ASSERT_EQ(Read_R_Double(&x, source), 0);
        ASSERT_EQ(Read_R_Double(&x, source), 1) << "the end of the bytes is an error";
    }
}

TEST(R_Items, Ascii_Numbers_As_R_Writes_Them)
{
    const std::string text = "-Inf\nInf\nNaN\n1e+300\n-17\n  42\n";
    R_Item_Source source = Source_Of(text, true);
    double x = 0;
    ASSERT_EQ(Read_R_Double(&x, source), 0);
    EXPECT_EQ(x, R_NEGATIVE_INFINITY);
    ASSERT_EQ(Read_R_Double(&x, source), 0);
    EXPECT_TRUE(std::isinf(x) && x > 0);
    ASSERT_EQ(Read_R_Double(&x, source), 0);
    // NaN reads as the same value as NA. The comparison can hold only because R_MISSING is an
    // ordinary number, as a NaN never equals itself.
    EXPECT_EQ(x, R_MISSING);
    ASSERT_EQ(Read_R_Double(&x, source), 0);
    EXPECT_EQ(x, 1e300);
    int32_t word = 0;
    ASSERT_EQ(Read_R_Integer(&word, source), 0);
    EXPECT_EQ(word, -17);
    // The blanks before the number are skipped.
    ASSERT_EQ(Read_R_Integer(&word, source), 0);
    EXPECT_EQ(word, 42);
}

TEST(R_Items, Strings_And_Their_Escapes)
{
    R_Item_Sink ascii(true);
    Write_R_String("a b", ascii);
    Write_R_String("", ascii);
    Write_R_String("back\\slash\ttab", ascii);
    Write_R_String("H\xC3\xB6he", ascii);
    // The length counts the bytes before escaping: "a b" is 3 although its blank takes four
    // characters as \040, and the third text is 4 + 1 + 5 + 1 + 3 = 14. Bytes beyond ASCII go out
    // unescaped.
    EXPECT_EQ(ascii.Bytes(), "3\na\\040b\n0\n\n14\nback\\\\slash\\011tab\n5\nH\xC3\xB6he\n");

    R_Item_Source source = Source_Of(ascii.Bytes(), true);
    std::string text;
    ASSERT_EQ(Read_R_String(&text, 100, source), 0);
    EXPECT_EQ(text, "a b");
    // An empty text still has a line of its own, which this read must consume or the next one
    // would take it for a length.
    ASSERT_EQ(Read_R_String(&text, 100, source), 0);
    EXPECT_EQ(text, "");
    ASSERT_EQ(Read_R_String(&text, 100, source), 0);
    EXPECT_EQ(text, "back\\slashtab") << "the tab, a control character, is dropped";
    ASSERT_EQ(Read_R_String(&text, 100, source), 0);
    EXPECT_EQ(text, "H\xC3\xB6he");

    R_Item_Sink binary(false);
    Write_R_String("a b", binary);
    // The binary form has a four-byte length and then the raw bytes, with no escapes and no
    // terminator.
    EXPECT_EQ(binary.Bytes(), Bytes({0, 0, 0, 3, 'a', ' ', 'b'}));
}

TEST(R_Items, Strings_As_R_Writes_Them)
{
    struct Case
    {
        std::string line;
        std::string text;
    };
    // R escapes every byte beyond ASCII in octal, and the usual C escapes.
    const Case cases[] = {
        {"5\nH\\303\\266he\n", "H\xC3\xB6he"},
        {"4\n\\\"q\\'\n", "\"q'"},
        {"3\na\\nb\n", "a\nb"},
        {"4\na\\012b\n", "a\nb"}, // the writer's own octal line break
        {"3\na\\tb\n", "a b"},
        {"3\na\\rb\n", "ab"},
        {"-1\n", ""},
    };
    // The spelling of a control character matters: \t becomes a blank, while the octal \011 in the
    // test above is dropped. A line break is kept in either spelling. Length -1, R's mark for a
    // missing string, gives an empty text.
    for (const Case& c : cases)
    {
        R_Item_Source source = Source_Of(c.line, true);
        // Filled beforehand to show that a read replaces the old text, even when the length is -1
        // and there is nothing to copy.
        std::string text = "left over";
        ASSERT_EQ(Read_R_String(&text, 100, source), 0) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
    }
}

TEST(R_Items, Latin1_Is_Made_Utf8_And_Long_Texts_Are_Cut)
{
    const std::string latin = Bytes({0, 0, 0, 4, 'H', 0xF6, 'h', 'e'});
    R_Item_Source source = Source_Of(latin, false);
    std::string text;
    // With this last argument the single byte 0xF6 becomes the two bytes C3 B6, so four bytes read
    // give five bytes of text.
    ASSERT_EQ(Read_R_String(&text, 100, source, 0x4409), 0);
    EXPECT_EQ(text, "H\xC3\xB6he");

    const std::string cut = Bytes({0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e', 0, 0, 0, 7});
    R_Item_Source rest = Source_Of(cut, false);
    // The limit of 2 keeps "ab"; the reader must still pass over "cde", or the integer after it
    // would begin at 'c'.
    ASSERT_EQ(Read_R_String(&text, 2, rest), 0);
    EXPECT_EQ(text, "ab");
    int32_t word = 0;
    ASSERT_EQ(Read_R_Integer(&word, rest), 0);
    EXPECT_EQ(word, 7) << "the rest of a cut text is skipped";

    // The length says 0x1000, or 4096, while a single byte follows.
    const std::string too_long = Bytes({0, 0, 0x10, 0, 'a'});
    R_Item_Source short_source = Source_Of(too_long, false);
    EXPECT_EQ(Read_R_String(&text, 100, short_source), 1) << "a length beyond the bytes left";
}

// A source over an open file reads the items a source over the same bytes in memory reads,
// across its window's edges, in both forms; a file shorter than the size it was opened with
// (cut by another program while it is read) ends its items where it ends, without a crash.
TEST(R_Items, A_File_Source_Reads_As_Bytes_In_Memory_Do)
{
    for (const bool ascii : {false, true})
    {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        R_Item_Sink sink(ascii);
        // Long texts and many numbers: the items pass the source's window more than once.
        const std::string long_text(300000, 'x');
        for (int i = 0; i < 50000; ++i)
            Write_R_Integer(i, sink);
        Write_R_String(long_text, sink);
        Write_R_Double(2.5, -1e307, sink);
        Write_R_String("two\nlines", sink);
        const std::string bytes(sink.Bytes());
        char name[] = "/tmp/r_items_XXXXXX";
        // The name is removed as soon as the file is open; the descriptor keeps the data
        // reachable, and a failed assertion leaves no file behind.
        const int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        ::unlink(name);
        // The write leaves the descriptor's offset at the end and nothing here rewinds it, so the
        // file source has to find its own reading position.
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // Reads the items in the order they were written and stops at the first failure, leaving
        // `whole` false. It reports through the flag because gtest's ASSERT macros cannot be used
        // in a function that returns a value.
        const auto read_all = [&](R_Item_Source& source, bool* whole)
        {
            std::string seen;
            *whole = false;
            for (int i = 0; i < 50000; ++i)
            {
                int32_t value = 0;
                if (Read_R_Integer(&value, source) != 0 || value != i)
                    return seen;
            }
            std::string text;
            if (Read_R_String(&text, 1000000, source) != 0)
                return seen;
            // Keeps three letters and the length, "xxx300000", so that a mismatch does not print
            // the whole text.
            seen += text.substr(0, 3) + std::to_string(text.size());
            double number = 0;
            if (Read_R_Double(&number, source) != 0 || Read_R_String(&text, 100, source) != 0)
                return seen;
            seen += " " + std::to_string(number) + " " + text;
            *whole = true;
            return seen;
        };
        R_Item_Source memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ascii);
        R_Item_Source file(fd, bytes.size(), ascii);
        bool memory_whole = false;
        bool file_whole = false;
        const std::string expected = read_all(memory, &memory_whole);
        // Checked first, since two reads that both failed early would return equal empty strings
        // and pass the comparison.
        ASSERT_TRUE(memory_whole);
        EXPECT_EQ(read_all(file, &file_whole), expected);
        EXPECT_TRUE(file_whole);
        EXPECT_EQ(expected, "xxx300000 2.500000 two\nlines");

        // Cut short after the source was made with the whole size.
        R_Item_Source cut(fd, bytes.size(), ascii);
        // Half the size lies inside the long text in both forms. In binary the integers take
        // 200000 of 500225 bytes and the cut falls at 250112, so the integers still read and the
        // text fails.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size() / 2)), 0);
        bool cut_whole = true;
        read_all(cut, &cut_whole);
        EXPECT_FALSE(cut_whole);
        // The source was given the whole size, yet it must report nothing left once the file has
        // ended early.
        EXPECT_EQ(cut.Remaining(), 0u);
        ::close(fd);
    }
}

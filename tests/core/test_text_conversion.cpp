/*
 * Pins text conversions byte for byte: code page text to UTF-8, UTF-8 to UTF-16 and back, and a
 * folder with a file name to a script path. Two tables feed parameterized suites whose one test
 * body compares a call's result with the expected text, and the other tests build their inputs in
 * place. Inputs with a NUL inside carry an explicit length, because a plain literal would end at
 * the NUL.
 */
#include "core/text_conversion.h"
#include "tests/case_names.h"

#include <gtest/gtest.h>

namespace
{

struct AnsiCase
{
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // object's raw bytes.
    friend void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }
    std::string input;
    std::string expected;
};

class AnsiToUtf8Cases : public testing::TestWithParam<AnsiCase>
{
};

TEST_P(AnsiToUtf8Cases, Converts)
{
    EXPECT_EQ(AnsiToUtf8(GetParam().input), GetParam().expected);
}

// In "Plot,Yi\xC3\xA9ld" the lead byte is at index 7 and its continuation at index 8, so the
// character straddles an eight-byte boundary. In "Plot,Yi\xC3" the text stops at that boundary,
// and the lone C3 is read as a code page byte.
const AnsiCase kAnsiCases[] = {
    {"Empty", "", ""},
    {"Ascii", "Yield (t/ha)", "Yield (t/ha)"},
    {"LatinSmallEAcute", "Caf\xE9", "Caf\xC3\xA9"},
    {"EuroSign", "\x80", "\xE2\x82\xAC"},
    {"CurlyQuotesAndDash", "\x93x\x94\x96", "\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\x93"},
    {"UnassignedByteKeepsItsValue", "\x81", "\xC2\x81"},
    {"NoBreakSpaceAndYDiaeresis", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
    {"ValidUtf8Unchanged", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xBE",
     "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xBE"},
    // One byte that does not fit UTF-8 makes the whole text Windows-1252.
    {"MixedTextIsReadAsCodePage", "\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
    {"OverlongFormIsNotUtf8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    {"EncodedSurrogateIsNotUtf8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    {"TruncatedSequenceIsNotUtf8", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},
    {"EmbeddedNulIsKept", std::string("a\0\xE9", 3), std::string("a\0\xC3\xA9", 4)},
    // Long runs of ASCII are checked a word at a time: what follows them is still read.
    {"CodePageByteAfterLongAscii", "Plot,Yield,Variety\xE9", "Plot,Yield,Variety\xC3\xA9"},
    {"CharacterAcrossAWordEnd", "Plot,Yi\xC3\xA9ld,Variety", "Plot,Yi\xC3\xA9ld,Variety"},
    {"TruncatedSequenceAtAWordEnd", "Plot,Yi\xC3", "Plot,Yi\xC3\x83"},
};

// The case name becomes part of the test name, so it must be unique here and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiToUtf8Cases, testing::ValuesIn(kAnsiCases),
                         [](const testing::TestParamInfo<AnsiCase>& caseInfo)
                         { return caseInfo.param.name; });

TEST(ValidUtf8, FindsABadByteAtAnyPlaceInALongAsciiRun)
{
    // Eighty bytes span ten eight-byte words, so the bad byte visits each offset within a word.
    for (std::size_t at = 0; at < 80; ++at)
    {
        std::string text(80, 'a');
        EXPECT_TRUE(IsValidUtf8(text));
        // E9 opens a three-byte sequence, but an 'a' or the end of the text follows it.
        text[at] = '\xE9';
        EXPECT_FALSE(IsValidUtf8(text)) << "bad byte at " << at;
        text.replace(at, 1, "\xC3\xA9");
        EXPECT_TRUE(IsValidUtf8(text)) << "character at " << at;
    }
}

TEST(WideText, RoundTripsThroughUtf16)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\xBE";
    const std::u16string wide = Utf8ToWide(text);
    // The last four bytes are U+1F33E, which needs the surrogate pair D83C DF3E.
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83C, 0xDF3E}));
    EXPECT_EQ(WideToUtf8(wide), text);
}

TEST(WideText, EndsAtFirstNul)
{
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST(WideText, IllFormedInputBecomesReplacementCharacter)
{
    // The literal is split because a hex escape would otherwise take the 'b' as another digit.
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              (std::u16string{u'a', 0xFFFD, u'b'}));
    EXPECT_EQ(WideToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD"
                                                              "b");
    EXPECT_EQ(WideToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
}

} // namespace

namespace
{

TEST(ScriptPaths, ForwardSlashesOnly)
{
    EXPECT_EQ(ToForwardSlashes("\\\\server\\share\\a.txt"), "//server/share/a.txt");
    EXPECT_EQ(ToForwardSlashes("a//b\\\\c"), "a//b//c");
}

using case_names::operator<<;

struct ScriptPathCase
{
    std::string folder;
    std::string fileName;
    std::string quote;
    std::string expected;
};

class MakeScriptPathCases : public testing::TestWithParam<ScriptPathCase>
{
};

TEST_P(MakeScriptPathCases, JoinsQuotesAndTurnsSlashes)
{
    const ScriptPathCase& c = GetParam();
    EXPECT_EQ(MakeScriptPath(c.folder, c.fileName, c.quote), c.expected);
}

// A separator is added only where the folder is not empty and lacks one. A double quote still
// yields single quotes, and with both parts empty not even quotes are written.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeScriptPathCases,
    testing::Values(ScriptPathCase{"C:\\P\\Out", "Summary.csv", "'", "'C:/P/Out/Summary.csv'"},
                    ScriptPathCase{"C:\\P\\Out", "Summary.csv", "", "C:/P/Out/Summary.csv"},
                    ScriptPathCase{"/p/out/", "Summary.csv", "\"", "'/p/out/Summary.csv'"},
                    ScriptPathCase{"", "Summary.csv", "'", "'Summary.csv'"},
                    ScriptPathCase{"", "Summary.csv", "", "Summary.csv"}, ScriptPathCase{"", "", "'", ""}));

} // namespace

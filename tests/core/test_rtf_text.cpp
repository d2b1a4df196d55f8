// The text of the engine server's RTF output, as the Output window shows it.

#include "core/rtf_text.h"
#include "tests/case_names.h"

#include <gtest/gtest.h>

namespace
{

using case_names::operator<<;

// The name becomes part of the test name, so it must be unique and made of letters and digits. The
// expected text is UTF-8.
struct RtfCase
{
    const char* name;
    const char* rtf;
    const char* text;
};

class RtfText : public testing::TestWithParam<RtfCase>
{
};

TEST_P(RtfText, GivesTheText)
{
    EXPECT_EQ(RtfToText(GetParam().rtf), GetParam().text);
}

const RtfCase kRtfCases[] = {
    {"NotRtfStaysAsItIs", "PRINT x\n{\\b}", "PRINT x\n{\\b}"},
    {"ParagraphsAndLineBreaksAreLineFeeds", "{\\rtf1 one\\par\ntwo\\line three\\par}", "one\ntwo\nthree\n"},
    {"TablesOfFontsAndColoursLeaveNothing",
     "{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern Courier New;}}{\\colortbl;\\red0\\green0\\blue255;}\\f0\\fs20 x}",
     "x"},
    {"EscapedBracesAndBackslashes", "{\\rtf1 a\\{b\\}c\\\\d}", "a{b}c\\d"},
    {"TabsStay", "{\\rtf1 a\\tab b}", "a\tb"},
    {"HexIsWindows1252", "{\\rtf1 caf\\'e9 \\'80}", "caf\xc3\xa9 \xe2\x82\xac"},
    {"RawCodePageBytesAreWindows1252", "{\\rtf1 Caf\xe9 \x80\xad}", "Caf\xc3\xa9 \xe2\x82\xac\xc2\xad"},
    {"RawUtf8StaysAsItIs", "{\\rtf1 Caf\xc3\xa9 \xe2\x82\xac}", "Caf\xc3\xa9 \xe2\x82\xac"},
    {"UnicodeWithItsStandIn", "{\\rtf1 \\u8364?x}", "\xe2\x82\xacx"},
    {"NegativeUnicode", "{\\rtf1 \\u-3?}", "\xef\xbf\xbd"},
    {"SurrogatePairsJoin", "{\\rtf1 \\u55357?\\u56832?}", "\xf0\x9f\x98\x80"},
    {"StandInCountFromUc", "{\\rtf1\\uc2 \\u233??x}", "\xc3\xa9x"},
    {"IgnorableDestinationsLeaveNothing", "{\\rtf1 a{\\*\\generator Writer;}b}", "ab"},
    {"RawLineEndsAreNoText", "{\\rtf1 a\r\nb}", "ab"},
    {"CutShortEndsCleanly", "{\\rtf1 a\\", "a"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfText, testing::ValuesIn(kRtfCases),
                         [](const testing::TestParamInfo<RtfCase>& param) { return param.param.name; });

} // namespace

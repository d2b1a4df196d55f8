// Lines of a text buffer, the case-free search, and the formula hook of cell entry.

#include "sheet/model/cells/cell_formula.h"
#include "sheet/model/cells/text_lines.h"
#include "sheet/model/sorting/text_compare.h"
#include "tests/case_names.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The first call hands over the buffer, and the calls with null and 0 go on from where the last
// one stopped, so Next_Text_Line keeps its place between calls. A line points into the caller's
// buffer and has no NUL of its own, so it is copied by its length.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t length = 0;
    for (const char* line = Next_Text_Line(text.data(), text.size(), &length); line;
         line = Next_Text_Line(nullptr, 0, &length))
        lines.emplace_back(line, length);
    return lines;
}

using case_names::operator<<;

struct Line_Case
{
    const char* label;
    std::string text;
    std::vector<std::string> lines;
};

class Text_Lines : public ::testing::TestWithParam<Line_Case>
{
};

TEST_P(Text_Lines, EveryLineEndGivesTheSameLines)
{
    EXPECT_EQ(Lines(GetParam().text), GetParam().lines);
}

// The empty third entry comes from two line ends in a row. A line end after "c" adds no further
// line, so texts with and without it share this list.
const std::vector<std::string> ABC = {"a", "bb", "", "c"};

// An empty text gives no line, but a single CR LF gives one empty line. LF CR counts as two ends,
// so "x\n\ry" has an empty line in the middle.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, Text_Lines,
    ::testing::Values(Line_Case{"lf", "a\nbb\n\nc\n", ABC}, Line_Case{"crlf", "a\r\nbb\r\n\r\nc\r\n", ABC},
                      Line_Case{"cr", "a\rbb\r\rc\r", ABC},
                      // A lone CR first and CR LF later: no empty line for the LF of the pair.
                      Line_Case{"cr_then_crlf", "a\rbb\r\n\rc\r\n", ABC},
                      Line_Case{"crlf_then_lf", "a\r\nbb\n\r\nc", ABC},
                      Line_Case{"no_end", "a\nbb\n\nc", ABC}, Line_Case{"empty", "", {}},
                      Line_Case{"only_end", "\r\n", {""}}, Line_Case{"cr_at_end", "x\r", {"x"}},
                      Line_Case{"lf_cr", "x\n\ry", {"x", "", "y"}}),
    [](const ::testing::TestParamInfo<Line_Case>& param_info)
    { return std::string(param_info.param.label); });

TEST(Text_Lines_State, ANewBufferStartsAgainAndTheEndStaysTheEnd)
{
    std::size_t length = 99;
    const std::string first = "one\ntwo";
    EXPECT_EQ(Next_Text_Line(first.data(), first.size(), &length), first.data());
    EXPECT_EQ(length, 3u);
    // "two" is still unread in the first buffer; passing a new pointer drops it.
    const std::string second = "x\ny";
    EXPECT_EQ(Next_Text_Line(second.data(), second.size(), &length), second.data());
    EXPECT_EQ(Next_Text_Line(nullptr, 0, &length), second.data() + 2);
    EXPECT_EQ(Next_Text_Line(nullptr, 0, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Next_Text_Line(nullptr, 0, &length), nullptr);
    // A buffer is read by its length, not to a NUL.
    const char counted[] = {'a', '\0', 'b', '\n', 'c'};
    EXPECT_EQ(Next_Text_Line(counted, 4, &length), counted);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(Next_Text_Line(nullptr, 0, &length), nullptr) << "the c lies past the length";
}

TEST(Find_No_Case, FindsTheFirstPlaceWithoutRegardToCase)
{
    struct Find_Case
    {
        const char* text;
        const char* string;
        long at; // -1: not found
    };
    // Places are byte offsets, so "xx h\xC3\xB6he" matches at 3. An empty search string finds
    // nothing, unlike strstr, and \xA9 is not found because it is the second byte of a two-byte
    // character.
    const Find_Case cases[] = {
        {"yield and YIELD", "YIELD", 0},
        {"the Plot", "plot", 4},
        {"h\xC3\xB6he und H\xC3\x96HE", "H\xC3\x96HE", 0}, // höhe / HÖHE
        {"xx h\xC3\xB6he", "H\xC3\x96HE", 3},
        {"\xC5\xA1koda", "\xC5\xA0KODA", 0}, // š / Š
        {"abc", "abcd", -1},
        {"abc", "", -1},
        {"", "a", -1},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", 0}, // at the start of a character
        {"a\xC3\xA9", "\xA9", -1},
    };
    for (const Find_Case& c : cases)
    {
        const char* found = Find_No_Case(c.text, c.string);
        // EXPECT_EQ on char pointers compares addresses, which is what proves the place and not
        // just the text.
        if (c.at < 0)
            EXPECT_EQ(found, nullptr) << c.text << " / " << c.string;
        else
            EXPECT_EQ(found, c.text + c.at) << c.text << " / " << c.string;
    }
    EXPECT_EQ(Find_No_Case(nullptr, "a"), nullptr);
    EXPECT_EQ(Find_No_Case("a", nullptr), nullptr);
}

TEST(Cell_Formula, NoFormulaIsEvaluated)
{
    double value = 12.5;
    EXPECT_EQ(Evaluate_Cell_Formula("1+2", &value), 0);
    EXPECT_EQ(value, 12.5) << "the value is left alone";
}

} // namespace

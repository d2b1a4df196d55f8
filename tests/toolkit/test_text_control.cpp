// The text control: stream-in at the end, queries, find, the read-only delete and the
// line colourer that the highlighter applies.

#include "tests/case_names.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/text_control.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The text grows from "x" to "x\ny". Then "z\n" leaves an empty last line, so "w" goes straight
// onto it and no blank line appears. Appending an empty text returns false.
TEST(TextControl, StreamAppendPutsALineFeedOnlyAfterANonEmptyLastLine)
{
    toolkit::TextControl control;
    EXPECT_FALSE(control.StreamAppend(""));
    EXPECT_TRUE(control.StreamAppend("x"));
    EXPECT_EQ(control.Text(), "x");
    EXPECT_TRUE(control.StreamAppend("y"));
    EXPECT_EQ(control.Text(), "x\ny");
    EXPECT_TRUE(control.StreamAppend("z\n"));
    EXPECT_TRUE(control.StreamAppend("w"));
    EXPECT_EQ(control.Text(), "x\ny\nz\nw");
    EXPECT_EQ(control.LineCount(), 4);
    EXPECT_EQ(control.LineText(2), "z");
    int line = -1;
    int column = -1;
    control.CaretLineColumn(line, column);
    // Streaming leaves the caret behind the appended text: after the one character of the fourth
    // line.
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(control.CaretOnLastLine());
}

using case_names::operator<<;

// One search over the fixed text of the test below. When found is false, foundAt is not looked at
// and the caret must stay at selectionStart.
struct FindCase
{
    const char* name;
    toolkit::FindRequest request;
    int selectionStart; // before the search, the caret there
    bool found;
    int foundAt;
};

class TextControlFind : public testing::TestWithParam<FindCase>
{
};

TEST_P(TextControlFind, SelectsTheHitOrKeepsTheSelection)
{
    toolkit::TextControl control;
    // The offsets in the table depend on this text: the lines start at 0, 14 and 29, and "faulty"
    // starts at 22. Changing a character here means working the table out again.
    control.SetText("Fault 9, code\nfault 9 faulty\nFault 9, code");
    control.SetSelection(GetParam().selectionStart, GetParam().selectionStart);
    EXPECT_EQ(control.Find(GetParam().request), GetParam().found);
    int start = 0;
    int end = 0;
    control.Selection(start, end);
    if (GetParam().found)
    {
        EXPECT_EQ(start, GetParam().foundAt);
        // size() counts bytes and the selection counts characters; they agree because the searched
        // texts are plain ASCII.
        EXPECT_EQ(end - start, static_cast<int>(GetParam().request.text.size()));
    }
    else
    {
        EXPECT_EQ(start, GetParam().selectionStart);
        EXPECT_EQ(end, GetParam().selectionStart);
    }
}

// The four flags after the text are, in order, match case, whole word, downwards and wrap. With
// case matched, a search down from 1 passes "fault 9" at 14 and hits 29; without it, 14 is the
// nearest. From 30 the full phrase lies behind the caret, so it is found at 0 only by wrapping.
const FindCase kFindCases[] = {
    {"DownFromTheCaret", {"Fault 9", true, false, true, false}, 1, true, 29},
    {"WithoutCaseFindsTheNearest", {"Fault 9", false, false, true, false}, 1, true, 14},
    {"WholeWordSkipsFaulty", {"faulty", false, true, true, false}, 0, true, 22},
    {"WholeWordMissesAPart", {"ault", false, true, true, false}, 0, false, 0},
    {"NoWrapAtTheEnd", {"Fault 9, code", true, false, true, false}, 30, false, 0},
    {"WrapsToTheStart", {"Fault 9, code", true, false, true, true}, 30, true, 0},
    {"Upwards", {"Fault 9", true, false, false, false}, 27, true, 0},
    {"UpwardsWraps", {"faulty", true, false, false, true}, 2, true, 22},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextControlFind, testing::ValuesIn(kFindCases),
                         [](const testing::TestParamInfo<FindCase>& param) { return param.param.name; });

TEST(TextControl, DeleteForwardWorksInAReadOnlyControl)
{
    toolkit::TextControl control;
    control.SetText("hello");
    control.SetReadOnly(true);
    // With a selection, the first delete removes "he"; with none left, the second removes the one
    // character after the caret.
    control.SetSelection(0, 2);
    control.DeleteForward();
    EXPECT_EQ(control.Text(), "llo");
    control.DeleteForward();
    EXPECT_EQ(control.Text(), "lo");
    EXPECT_TRUE(control.IsReadOnly());
}

// The format ranges the highlighter gave a line.
std::vector<std::pair<int, int>> ColouredRanges(const toolkit::TextControl& control, int line)
{
    std::vector<std::pair<int, int>> ranges;
    const QTextBlock block = control.Edit()->document()->findBlockByNumber(line);
    // The ranges are read from the block's layout, where a highlighter puts its formats; the
    // character formats of the document itself would not show them.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        ranges.emplace_back(range.start, range.length);
    return ranges;
}

// Runs are given in bytes but the ranges come back in characters. In "aéx+" the é is bytes 1 and 2
// and x is byte 3, so the runs {1, 2} and {3, 1} must arrive as {1, 1} and {2, 1}.
TEST(TextControl, TheColourerColoursNewLinesFromTheStateOfTheLineBefore)
{
    toolkit::TextControl control;
    int calls = 0;
    // Colours every "é" green and "x" blue; a line after one ending in "+" is coloured whole.
    control.SetColourer(
        [&calls](const std::string& line, int previous, bool, int& next)
        {
            ++calls;
            std::vector<toolkit::ColourRun> runs;
            // The state 1 was left by a line ending in "+", so this line becomes one run over its
            // whole length.
            if (previous == 1)
                runs.push_back({0, line.size(), 0xFF0000});
            else
                for (std::size_t i = 0; i < line.size(); ++i)
                    if (line[i] == 'x' || line.compare(i, 2, "\xc3\xa9") == 0)
                        runs.push_back({i, line[i] == 'x' ? 1u : 2u, line[i] == 'x' ? 0x0000FFu : 0x00FF00u});
            // This is handed to the following line as its previous state.
            next = !line.empty() && line.back() == '+' ? 1 : 0;
            return runs;
        });
    EXPECT_TRUE(control.IsColouring());
    control.StreamAppend("a\xc3\xa9x+");
    control.StreamAppend("whole");
    EXPECT_EQ(ColouredRanges(control, 0), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_EQ(ColouredRanges(control, 1), (std::vector<std::pair<int, int>>{{0, 5}}));

    // Appending colours the new lines, not the ones before.
    for (int i = 0; i < 20; ++i)
        control.StreamAppend("line");
    // Counting restarts with 22 lines present. Two calls leave room for the old last line, which
    // the inserted line feed touches, and the new one; colouring the whole text again would need
    // far more.
    calls = 0;
    control.StreamAppend("x");
    EXPECT_LE(calls, 2);
    EXPECT_EQ(ColouredRanges(control, control.LineCount() - 1), (std::vector<std::pair<int, int>>{{0, 1}}));

    // An empty colourer switches colouring off and also clears the ranges already shown.
    control.SetColourer(toolkit::LineColourer());
    EXPECT_FALSE(control.IsColouring());
    EXPECT_TRUE(ColouredRanges(control, 0).empty());
}

} // namespace

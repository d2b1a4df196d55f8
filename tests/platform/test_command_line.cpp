/*
 * Tests the splitting of a command line into words and the quoting that reverses it. A table gives
 * the splitter's rules one by one, with the program word following rules of its own. The quoting
 * tests then send awkward words through QuoteArgument and back through SplitCommandLine, and the
 * last test looks at the flag that tells whether a quote was left open.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct SplitCase
{
    const char* name;
    std::string line;
    std::vector<std::string> words;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitCommandLineTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitCommandLineTest, GivesTheRuntimesWords)
{
    EXPECT_EQ(platform::SplitCommandLine(GetParam().line), GetParam().words);
}

// Each row is a rule of the runtime; the backslash rows are the ones that go wrong most often.
const SplitCase kCases[] = {
    {"Empty", "", {}},
    {"ProgramOnly", "prog", {"prog"}},
    {"BlanksAndTabsSeparate", "prog a\tb   c", {"prog", "a", "b", "c"}},
    {"TrailingBlanksAddNothing", "prog a  \t", {"prog", "a"}},
    {"LeadingBlankGivesEmptyProgram", " prog a", {"", "prog", "a"}},
    {"QuotedProgramWithBlank", "\"C:\\Program Files\\R\\Rscript\" x", {"C:\\Program Files\\R\\Rscript", "x"}},
    {"ProgramBackslashBeforeQuoteIsLiteral", "\"C:\\R\\\" x", {"C:\\R\\", "x"}},
    {"ProgramQuotesMayStopMidWord", "\"a b\"c d", {"a bc", "d"}},
    {"QuotesGroupBlanks", "prog \"a b\" c", {"prog", "a b", "c"}},
    {"QuotesInsideAWord", "prog a\"b c\"d", {"prog", "ab cd"}},
    {"EmptyQuotesGiveEmptyArgument", "prog \"\" x", {"prog", "", "x"}},
    {"EmptyQuotesInsideAWordVanish", "prog a\"\"b", {"prog", "ab"}},
    {"UnclosedQuoteRunsToTheEnd", "prog \"a b", {"prog", "a b"}},
    {"BackslashesAloneAreLiteral", "prog a\\\\b\\ c\\", {"prog", "a\\\\b\\", "c\\"}},
    {"OneBackslashQuoteIsLiteralQuote", "prog a\\\"b", {"prog", "a\"b"}},
    {"TwoBackslashesQuoteToggles", "prog \"a\\\\\" b", {"prog", "a\\", "b"}},
    {"ThreeBackslashesQuote", "prog a\\\\\\\"b", {"prog", "a\\\"b"}},
    {"FourBackslashesQuote", "prog \"a\\\\\\\\\" b", {"prog", "a\\\\", "b"}},
    {"EscapedQuoteInsideGroup", "prog \"a \\\" b\"", {"prog", "a \" b"}},
    {"DoubledQuoteInsideGroupIsLiteral", "prog \"a \"\" b\" c", {"prog", "a \" b", "c"}},
    {"TripleQuoteOpensWithLiteral", "prog \"\"\"a\"", {"prog", "\"a"}},
    {"DoubledQuoteAfterEvenBackslashes", "prog \"a\\\\\"\"b\"", {"prog", "a\\\"b"}},
    {"RedirectionIsAnOrdinaryWord",
     "\"/usr/lib/R/bin/Rscript\" \"/w/Rscript1.r\" > \"/w/output.txt\"",
     {"/usr/lib/R/bin/Rscript", "/w/Rscript1.r", ">", "/w/output.txt"}},
    {"Utf8PassesThrough", "prog \"Ölmühle ä\" ß", {"prog", "Ölmühle ä", "ß"}},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rules, SplitCommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SplitCase>& param) { return param.param.name; });

// Words that only survive when every rule of the splitter is undone exactly.
const std::vector<std::string> kAwkwardWords = {
    "",           "plain",
    "a b",        "my \"best\" trial.xml",
    "trailing\\", "trailing two\\\\",
    "\\\"",       "a\\\\\"b",
    "\"",         "\"\"",
    " lead",      "tab\there",
    "line\nfeed", "x -project=y",
    "-flapjack=", "Ölmühle ä",
};

TEST(QuoteArgument, EveryWordSplitsBackToItselfAloneAndAsAnOptionValue)
{
    // Collects all the words into one line as well, so that a word whose quoting leaks into its
    // neighbour shows up in the last check.
    std::string line = "mirelta";
    std::vector<std::string> expected{"mirelta"};
    for (const std::string& word : kAwkwardWords)
    {
        const std::string alone = "mirelta " + platform::QuoteArgument(word);
        // Starts as true, so the false expected below must have been written by the splitter.
        bool open = true;
        EXPECT_EQ(platform::SplitCommandLine(alone, &open), (std::vector<std::string>{"mirelta", word}))
            << alone;
        EXPECT_FALSE(open) << alone;
        // Here the quotes open in the middle of a word, after the "=", and the splitter must still
        // give a single word.
        const std::string option = "mirelta -project=" + platform::QuoteArgument(word);
        EXPECT_EQ(platform::SplitCommandLine(option),
                  (std::vector<std::string>{"mirelta", "-project=" + word}))
            << option;
        line += " " + platform::QuoteArgument(word);
        expected.push_back(word);
    }
    EXPECT_EQ(platform::SplitCommandLine(line), expected) << line;
}

TEST(QuoteArgument, WordsWithoutSpecialLettersStayAsTheyAre)
{
    EXPECT_EQ(platform::QuoteArgument("/data/trial.xml"), "/data/trial.xml");
    EXPECT_EQ(platform::QuoteArgument("C:\\R\\"), "C:\\R\\") << "backslashes alone are literal";
    // The blank forces quotes, and then the last backslash must be doubled; a single one would
    // turn the closing quote into a literal.
    EXPECT_EQ(platform::QuoteArgument("a b\\"), "\"a b\\\\\"");
    EXPECT_EQ(platform::QuoteArgument("a\"b"), "\"a\\\"b\"");
    // Without the quotes an empty word would vanish from the line.
    EXPECT_EQ(platform::QuoteArgument(""), "\"\"");
}

TEST(SplitCommandLineGroups, TellWhetherTheLineEndedInsideAGroup)
{
    // In the row with one backslash before the last quote, that quote is literal and the group
    // stays open. With two backslashes they give one, and the quote closes the group. A quote
    // around the program word counts too.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"prog a", false},      {"prog \"a", true},        {"\"prog", true}, {"prog \"a\" \"b", true},
        {"prog \"a\\\"", true}, {"prog \"a\\\\\"", false}, {"", false},
    };
    for (const auto& [line, open] : cases)
    {
        // Starts as the opposite of the expected value, so a flag left untouched fails the row.
        bool groupOpen = !open;
        platform::SplitCommandLine(line, &groupOpen);
        EXPECT_EQ(groupOpen, open) << line;
    }
}

} // namespace

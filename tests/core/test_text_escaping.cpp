/*
 * Checks how names and paths are made fit for R string literals and for engine scripts. The two
 * targets differ: EscapeForR turns control characters into escapes and refuses only NUL here,
 * while QuoteForEngine doubles single quotes and refuses control characters with an exception.
 * VisibleText spells such characters out, and the tests use it both for failure output and to
 * build the expected refusal message.
 */
#include "core/exceptions.h"
#include "core/text_escaping.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

TEST(TextEscaping, RStringInsides)
{
    const struct
    {
        std::string text;
        const char* expected;
    } cases[] = {
        {"Yield", "Yield"},
        {"/data/trial 1.csv", "/data/trial 1.csv"},
        {"O'Hara", "O\\'Hara"},
        {"a\"b", "a\\\"b"},
        {"C:\\data", "C:\\\\data"},
        {"E1\nsystem('x')\n#", "E1\\nsystem(\\'x\\')\\n#"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"a\x01"
         "b\x1f"
         "c\x7f",
         "a\\x01b\\x1fc\\x7f"},
        // A hex digit after an escape stays a character of its own: R reads at most two digits.
        {"\x01"
         "f",
         "\\x01f"},
        {"Ertrag \xc3\xa4", "Ertrag \xc3\xa4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForR(c.text), c.expected) << VisibleText(c.text);
}

TEST(TextEscaping, RefusesWhatTheLanguageCannotHold)
{
    // The length of 3 keeps the NUL in the argument; an R string cannot contain one.
    EXPECT_THROW(EscapeForR(std::string("a\0b", 3)), CQXException);
    for (const char* name : {"E1\nx", "a\rb", "tab\there", "bell\x07", "del\x7f"})
    {
        try
        {
            QuoteForEngine(name);
            // This failure is not fatal, so the loop still tries the remaining names.
            ADD_FAILURE() << "accepted " << VisibleText(name);
        }
        catch (const CQXException& refusal)
        {
            EXPECT_NE(
                std::string(refusal.what()).find("'" + VisibleText(name) + "' holds a control character"),
                std::string::npos)
                << refusal.what();
        }
    }
}

TEST(TextEscaping, EngineRefusalSaysWhatTheTextIs)
{
    try
    {
        // The second argument says what the text is and opens the refusal message.
        QuoteForEngine("Height\nx", "column name of the data file");
        ADD_FAILURE() << "accepted a line feed";
    }
    catch (const CQXException& refusal)
    {
        EXPECT_EQ(std::string(refusal.what()),
                  "The column name of the data file 'Height\\nx' holds a control "
                  "character, which an engine script cannot hold; rename it where it "
                  "came from");
    }
}

TEST(TextEscaping, EngineStringsDoubleSingleQuotes)
{
    EXPECT_EQ(QuoteForEngine("Yield"), "'Yield'");
    EXPECT_EQ(QuoteForEngine("O'Hara"), "'O''Hara'");
    // Each of the two quotes is doubled to make four, and the enclosing pair makes six.
    EXPECT_EQ(QuoteForEngine("''"), "''''''");
    EXPECT_EQ(QuoteForEngine("a\"b;<Other>#define %CD\\"), "'a\"b;<Other>#define %CD\\'");
}

TEST(TextEscaping, VisibleTextAndControlCharacters)
{
    EXPECT_EQ(VisibleText("a\nb\tc"), "a\\nb\\tc");
    // The bytes C3 A4 lie above 7F and do not count as control characters.
    EXPECT_FALSE(HoldsControlCharacter("plain name \xc3\xa4"));
    EXPECT_TRUE(HoldsControlCharacter("a\rb"));
    EXPECT_TRUE(HoldsControlCharacter("\x7f"));
}

} // namespace

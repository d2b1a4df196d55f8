/*
 * Checks the template processor as a whole: placeholders, blocks, directive errors, the language
 * setting and the final layout. Text goes in as a template, active lines come out with each
 * placeholder replaced once, and inserted values are not scanned again. The tables of expansions
 * and failures use the shared helpers; the later tests create a processor themselves where
 * language, width or folder matter. Scripts in the engine language are laid out after expansion,
 * those in R are not.
 */
#include "engine/template_defines.h"
#include "platform/special_folders.h"
#include "template_test_support.h"
#include "tests/case_names.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using case_names::operator<<;

struct ExpansionCase
{
    // Becomes part of the test name, so it may hold only letters and digits.
    const char* name;
    const char* text;
    const char* expected;
};

class Expansion : public ::testing::TestWithParam<ExpansionCase>
{
};

TEST_P(Expansion, WritesTheActiveLines)
{
    EXPECT_EQ(Preprocess(GetParam().text), GetParam().expected);
}

// Exactly one blank after a name is dropped, so "#define A  two " stores " two " with both blanks.
// In "<L><R>" the values "<" and "A>" meet as "<A>", which stays text although A is defined. A "#"
// followed by a blank, a tab or the line end is ordinary text, while "##note" and unknown
// directives vanish. "#if(1)" counts as unknown and opens no block, so the next "#endif" closes
// the outer "#if 0". Unreadable conditions such as "(((" pass in skipped blocks and after a branch
// was taken, because they are not evaluated there.
INSTANTIATE_TEST_SUITE_P(
    Templates, Expansion,
    ::testing::Values(
        ExpansionCase{"DefineBeforeUse", "#define A 1\nx=<A>\n", "x=1\n"},
        ExpansionCase{"UseBeforeDefine", "x=<A>\n#define A 1\n", "x=\n"},
        ExpansionCase{"OnlyOneBlankAfterTheName", "#define A  two \n[<A>]\n", "[ two ]\n"},
        ExpansionCase{"TabsBeforeTheName", "#define \t A x\n<A>\n", "x\n"},
        ExpansionCase{"NothingAfterTheName", "#define E\n[<E>]\n", "[]\n"},
        ExpansionCase{"Redefined", "#define A 1\n#define A 2\n<A>\n", "2\n"},
        // Values are data: a placeholder or a directive inside a value is inserted as it stands.
        ExpansionCase{"PlaceholderInAValueStaysText", "#define T _sub<N>\n#define N 3\n<T>\n", "_sub<N>\n"},
        ExpansionCase{"UndefinedPlaceholderInAValueStaysText", "#define T yield<x>\n<T>\n", "yield<x>\n"},
        ExpansionCase{"ValueNamingItselfStaysText", "#define A x<A>\n<A>\n", "x<A>\n"},
        ExpansionCase{"DirectiveInAValueStaysText", "#define A #define B 1\n<A>\n[<B>]\n",
                      "#define B 1\n[]\n"},
        ExpansionCase{"StoredLineFeedIsInsertedAsText",
                      "#define A x\x1f#define B 1\x1f<C>\n#define C c\n<A>\n[<B>]\n",
                      "x\n#define B 1\n<C>\n[]\n"},
        ExpansionCase{"EveryOccurrence", "#define I 2\n_exit[<I>]=<I>+<I>\n", "_exit[2]=2+2\n"},
        ExpansionCase{"ReusedInsideAValue", "#define A a\n#define B <A>\n<A><B>\n", "a<A>\n"},
        ExpansionCase{"NotPlaceholders", "< A>\n<>\na<b\n<a-b>\n", "< A>\n<>\na<b\n<a-b>\n"},
        ExpansionCase{"DigitName", "#define 1 one\nx<1>\n", "xone\n"},
        ExpansionCase{"CaseSensitive", "#define a low\n<A><a>\n", "low\n"},
        // Values never combine with the text around them into a placeholder.
        ExpansionCase{"PiecesDoNotAssembleAPlaceholder", "#define L <\n#define R A>\n#define A ok\n<L><R>\n",
                      "<A>\n"},
        ExpansionCase{"ValueDoesNotCompleteAName", "#define R ame>\n#define Name ok\n<N<R>\n", "<Name>\n"},
        ExpansionCase{"CommentsAndOtherDirectives",
                      "# note\n#\n#\tx\n##note\n#pragma x\n#define\n#ifdef X\n#if(1)\n#if\n",
                      "# note\n#\n#\tx\n"},
        ExpansionCase{"CarriageReturnStaysInTheLine", "a\r\n#define A x\r\n<A>\n", "a\r\nx\r\n"},
        ExpansionCase{"LastLineWithoutLineFeed", "a\nb", "a\nb\n"},
        ExpansionCase{"EmptyLinesKept", "\n\na\n", "\n\na\n"},
        // Blocks.
        ExpansionCase{"ElseBranch", "#if 0\na\n#else\nb\n#endif\n", "b\n"},
        ExpansionCase{"ElseIfChain", "#if 0\na\n#elseif 0\nb\n#elseif 1\nc\n#elseif 1\nd\n#else\ne\n#endif\n",
                      "c\n"},
        ExpansionCase{"ElseIfAfterTakenIsNotRead", "#if 1\na\n#elseif (((\nb\n#else\nc\n#endif\n", "a\n"},
        ExpansionCase{"InactiveBlocksSkippedWhole",
                      "#if 0\n#if (((\nx\n#elseif )))\n#else\ny\n#endif\n#else\nz\n#endif\n", "z\n"},
        ExpansionCase{"DirectivesInInactiveBranchUnread",
                      "#if 0\n#define A 1\n#include \"missing\"\n#language R\n#bogus\n#endif\n[<A>]\n",
                      "[]\n"},
        ExpansionCase{"ConditionFromDefines",
                      "#define GenoFixed GenoFixed\n#if !<GenoFixed>\nrandom\n#else\nfixed\n#endif\n",
                      "fixed\n"},
        ExpansionCase{"UnknownDirectiveDoesNotOpenABlock", "#if 0\n#if(1)\nhidden\n#endif\nshown\n",
                      "shown\n"},
        ExpansionCase{"NestedActive", "#if 1\n#if 1\na\n#endif\n#if 0\nb\n#endif\n#endif\n", "a\n"}),
    [](const ::testing::TestParamInfo<ExpansionCase>& test) { return test.param.name; });

struct FailureCase
{
    const char* name;
    const char* text;
    const char* message;
};

class DirectiveFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(DirectiveFailure, RaisesTheMessage)
{
    EXPECT_EQ(PreprocessFailure(GetParam().text), GetParam().message);
}

// The block structure is checked even in skipped text: a second "#else" inside "#if 0" still
// fails. "#ifdef" opens no block, so its "#endif" has nothing to close. Language names are
// compared here with case, so "r" conflicts with "R".
INSTANTIATE_TEST_SUITE_P(
    Templates, DirectiveFailure,
    ::testing::Values(
        FailureCase{"EndifWithoutIf", "#endif\n", "Not in #if context"},
        FailureCase{"ElseWithoutIf", "#else\n", "Not in #if context"},
        FailureCase{"ElseIfWithoutIf", "#elseif 1\n", "Not in #if context"},
        FailureCase{"EndifAfterUnknownDirective", "#ifdef X\n#endif\n", "Not in #if context"},
        FailureCase{"ElseTwice", "#if 1\n#else\n#else\n#endif\n", "Already had #else in this #if"},
        FailureCase{"ElseIfAfterElse", "#if 0\n#else\n#elseif 1\n#endif\n", "Already had #else in this #if"},
        FailureCase{"ElseTwiceInInactiveBranch", "#if 0\n#if 1\n#else\n#else\n#endif\n#endif\n",
                    "Already had #else in this #if"},
        FailureCase{"EndsInsideABlock", "#if 1\nx\n", "#if block not wholly contained in file"},
        FailureCase{"UnquotedInclude", "#include name\n", "Unexpected characters at end of line 'name'"},
        FailureCase{"IncludeWithTrailingText", "#include \"a\" x\n",
                    "Unexpected characters at end of line 'x'"},
        FailureCase{"ConflictingLanguage", "#language R\n#language r\n",
                    "Trying to set conflicting language 'r', language already set to 'R'"},
        FailureCase{"LanguageWithTrailingText", "#language R x\n",
                    "Unexpected characters at end of line 'x'"}),
    [](const ::testing::TestParamInfo<FailureCase>& test) { return test.param.name; });

TEST(TemplateProcessor, LanguageMayBeRepeated)
{
    // Only a different language is a conflict; naming the same one again has no effect.
    EXPECT_EQ(Preprocess("#language R\n#language R\nx\n"), "x\n");
}

// A condition sees a value once: a placeholder inside it is not looked up again, and the
// condition that results does not read.
TEST(TemplateProcessor, ConditionDoesNotLookIntoValues)
{
    // A holds the text "<One>", so the condition reads "<One> == 1". The "<" is taken as an
    // operator with One on its right, and "> == 1" is left over.
    EXPECT_EQ(PreprocessFailure("#define One 1\n#define A <One>\n#if <A> == 1\nyes\n#endif\n"),
              "Unexpected characters at end of line '> == 1'");
}

// Every value goes into its line once, however long the values and however many placeholders
// they hold; nothing expands in turn.
TEST(TemplateProcessor, LongValuesAreInsertedOnce)
{
    const std::string value(100000, '<');
    // The value ends in "<L>", the placeholder for itself. If inserted text were scanned again, it
    // would grow without end; inserted once, the two copies give 200004 characters and a line
    // feed.
    const std::string text = MakeDefine("L", value + "L>") + "<L><L>\n";
    // A steady clock is not moved by changes of the system time, so the measured span can be
    // relied on.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Preprocess(text), value + "L>" + value + "L>\n");
    // The limit is generous, so a slow machine passes while repeated scanning of the long value
    // would stand out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(TemplateProcessor, EngineLanguageIsLaidOutAndRIsNot)
{
    // The blanks around "=" and before the comma are what the layout changes, so the result shows
    // whether it ran.
    const std::string body = "PRINT[SERIAL = yes]x ,y\n";
    const struct
    {
        std::string header;
        const char* expected;
    } cases[] = {
        {"", "PRINT [SERIAL=yes] x,y\n"},
        {"#language Quarnel\n", "PRINT [SERIAL=yes] x,y\n"},
        {"#language QUARNEL\n", "PRINT [SERIAL=yes] x,y\n"},
        {"#language R\n", "PRINT[SERIAL = yes]x ,y\n"},
    };
    for (const auto& c : cases)
    {
        CTemplate processor("/nonexistent/templates");
        EXPECT_EQ(processor.Process(c.header + body, "", 400), c.expected) << c.header;
    }
}

TEST(TemplateProcessor, BuilderDefinesExpandAndLayOut)
{
    // The false flag writes no define, so <sic> is empty and the list first reads "aic,". The
    // layout then removes the trailing comma and reduces the two blanks before _subYield to one,
    // but keeps the indent of the line. The condition sees "aic || " and is true through its left
    // side.
    const std::string text = MakeDefine("Trait", "Yield") + MakeDefineFormat("Sub", "_sub%s", "Yield") +
                             MakeDefineInt("Index", 2) + MakeDefineFlag("aic", true) +
                             MakeDefineFlag("sic", false) +
                             "IF _exit[<Index>].eq.0\n"
                             "#if <aic> || <sic>\n"
                             "  VAIC [PRINT=<aic>,<sic>; INCLUDE=*]  <Sub>\n"
                             "#else\n"
                             "  VAIC [PRINT=*; INCLUDE=*]\n"
                             "#endif\n"
                             "ENDIF\n";
    CTemplate processor("/nonexistent/templates");
    EXPECT_EQ(processor.Process(text, "", 400),
              "IF _exit[2].eq.0\n  VAIC [PRINT=aic; INCLUDE=*] _subYield\nENDIF\n");
}

TEST(TemplateProcessor, LayoutUsesTheGivenWidth)
{
    CTemplate processor("/nonexistent/templates");
    // The third comma is character 21, the first list end beyond width 20, and the line breaks
    // after it with a backslash. The rest continues on a new line indented by four blanks.
    EXPECT_EQ(processor.Process("PRINT aaaa,bbbb,cccc,dddd,eeee\n", "", 20),
              "PRINT aaaa,bbbb,cccc,\\\n    dddd,eeee\n");
}

TEST(TemplateProcessor, TemplateFolder)
{
    // A missing slash at the end is added and an existing one is not doubled, so file names can be
    // appended directly.
    EXPECT_EQ(CTemplate("/data/t").GetTemplateFolder(), "/data/t/");
    EXPECT_EQ(CTemplate("/data/t/").GetTemplateFolder(), "/data/t/");
    // By default: the folder "templates" beside the program's folder.
    const std::filesystem::path programFolder = platform::ExecutableFolder();
    // An empty program folder would turn the expected path below into a relative one, so the test
    // stops first.
    ASSERT_FALSE(programFolder.empty());
    EXPECT_EQ(CTemplate().GetTemplateFolder(), (programFolder.parent_path() / "templates").string() + "/");
}

} // namespace

/*
 * Checks the text form of the command line and the rules for reading it: how arguments are joined
 * into one quoted line, how the program name is cut off again, how the flapjack option is found,
 * and how relative paths become absolute. Most checks are pure text in, text out. The option test
 * goes through the process-wide command line, which must be set before the option is read.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

TEST(CommandLineText, ArgumentsRoundTripThroughTheKeptLine)
{
    // Quotes appear where there is a blank or nothing at all. For "-name=value" they go round the
    // value alone, so "-project=" stays outside them.
    const std::string line = MakeCommandLineText(
        {"/opt/Mirelta 1.7/mirelta", "-project=/data/field trial.xml", "-flapjack=/opt/fj", "a b", ""});
    EXPECT_EQ(
        line,
        "\"/opt/Mirelta 1.7/mirelta\" -project=\"/data/field trial.xml\" -flapjack=/opt/fj \"a b\" \"\"");
    EXPECT_EQ(ArgumentsAfterProgramName(line),
              "-project=\"/data/field trial.xml\" -flapjack=/opt/fj \"a b\" \"\"");
    EXPECT_EQ(ArgumentsAfterProgramName("mirelta"), "");
    EXPECT_EQ(ArgumentsAfterProgramName("\"/opt/a b/mirelta\""), "");
    EXPECT_EQ(ArgumentsAfterProgramName("\"/opt/a b/mirelta"), "") << "no closing quote: no arguments";
    EXPECT_EQ(ArgumentsAfterProgramName("mirelta    x"), "x");
}

TEST(FlapjackOption, TheLastValueWinsWithoutQuotesAndTrailingSeparator)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mirelta -flapjack=\"/opt/Flap jack/\"", "/opt/Flap jack"},
        {"mirelta -FlapJack= C:\\Flapjack\\ x", "C:\\Flapjack"},
        {"mirelta -flapjack=/a -project=x -flapjack=/b/", "/b"},
        {"mirelta -flapjack=\"/unclosed", ""},
        {"mirelta x-flapjack=/inside", ""},
        {"mirelta \"/a -flapjack=/inside\"", ""},
        {"mirelta -project= -flapjack=/value", ""},
        {"mirelta", ""},
    };
    for (const auto& [line, folder] : cases)
    {
        // ReadFlapjackOption works on the line stored here and returns 1 even when no value is
        // found; the value then reads as empty.
        SetProcessCommandLine(line);
        EXPECT_EQ(ReadFlapjackOption(), 1);
        EXPECT_EQ(GetFlapjackOption(), folder) << line;
    }
    // The stored line outlives this test, so it is emptied for the next one.
    SetProcessCommandLine("");
}

TEST(CommandLineArguments, RelativePathsAreMadeAbsoluteAgainstTheStartFolder)
{
    struct Case
    {
        std::string argument;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"trial.xml", "/home/ann/trials/trial.xml"},
        {"../gxe/g.xml", "/home/ann/trials/../gxe/g.xml"},
        {"/data/trial.xml", "/data/trial.xml"},
        {"-project=sub dir/trial.xml", "-project=/home/ann/trials/sub dir/trial.xml"},
        {"-PROJECT=trial.xml", "-PROJECT=/home/ann/trials/trial.xml"},
        {"-project=/data/trial.xml", "-project=/data/trial.xml"},
        {"-flapjack=fj", "-flapjack=/home/ann/trials/fj"},
        {"-project=", "-project="},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::string> result =
            MakeArgumentPathsAbsolute({"bin/mirelta", c.argument}, "/home/ann/trials");
        EXPECT_EQ(result, (std::vector<std::string>{"bin/mirelta", c.expected})) << c.argument;
    }
    // A start folder of "/" must not give "//a.xml".
    EXPECT_EQ(MakeArgumentPathsAbsolute({"mirelta", "a.xml"}, "/"),
              (std::vector<std::string>{"mirelta", "/a.xml"}));
}

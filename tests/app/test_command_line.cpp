/*
 * Feeds whole command lines to the parser and checks three results: the project files it asks the
 * shell to open, its return value, and the message boxes raised. The fixture writes two real files
 * and records shell calls and boxes, so no project is loaded. Early tests spell the line out by
 * hand; later ones build it from an argument vector, as a start does, and send it both to the
 * parser and to the forwarding call. Recorded calls add up within a test until they are cleared.
 */
#include "app/command_line.h"
#include "core/command_line.h"
#include "tests/app/app_test_support.h"
#include "tests/app/awkward_paths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{

class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ofstream(spaced) << "<MireltaProject/>";
        std::ofstream(plain) << "<MireltaProject/>";
    }
    // Keeps the calls that start with "OpenProjectFile " and cuts off those 16 characters, so
    // "OpenProjectFile /tmp/gxe.xml" gives "/tmp/gxe.xml". The order of the calls is kept.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> opened;
        for (const std::string& call : parts.calls)
            if (call.rfind("OpenProjectFile ", 0) == 0)
                opened.push_back(call.substr(16));
        return opened;
    }

    // Must stay above the two paths: members are initialized in declaration order, and both paths
    // call folder.File().
    testsupport::TemporaryFolder folder;
    testsupport::RecordingModalHost host;
    testsupport::RecordingShellParts parts;
    const std::string spaced = folder.File("field trial.xml");
    const std::string plain = folder.File("gxe.xml");
};

} // namespace

TEST_F(CommandLineTest, AQuotedProgramNameAndAQuotedProjectWithBlanksOpenQuietly)
{
    EXPECT_EQ(ParseCommandLine("\"/opt/Mirelta 1.7/mirelta\" -project=\"" + spaced + "\"", true), 1);
    EXPECT_EQ(Opened(), std::vector<std::string>{spaced});
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(CommandLineTest, PlainAndQuotedFileArgumentsAreOpenedInOrder)
{
    EXPECT_EQ(ParseCommandLine("mirelta " + plain + "  \"" + spaced + "\"", true), 1);
    EXPECT_EQ(Opened(), (std::vector<std::string>{plain, spaced}));
    // With false the line has no program name, so its first word is already an argument. The
    // earlier calls were not cleared, hence the look at the last entry only.
    EXPECT_EQ(ParseCommandLine("-PROJECT=   " + plain, false), 1) << "options ignore case and blanks after =";
    EXPECT_EQ(Opened().back(), plain);
}

TEST_F(CommandLineTest, AfterFlapjackFilesAreSkippedUntilTheNextProject)
{
    // The same file is named twice, but only the one after -project= is opened, so one entry is
    // expected and not two.
    EXPECT_EQ(ParseCommandLine("mirelta -flapjack=\"/opt/Flap jack/\" " + plain + " -project=" + plain, true),
              1);
    EXPECT_EQ(Opened(), std::vector<std::string>{plain});
    parts.Clear();
    EXPECT_EQ(ParseCommandLine("mirelta -flapjack=/opt/fj " + plain, true), 0);
    EXPECT_TRUE(Opened().empty());
}

TEST_F(CommandLineTest, AMissingFileStopsTheParseWithItsMessage)
{
    const std::string missing = folder.File("gone.xml");
    EXPECT_EQ(ParseCommandLine("mirelta -project=" + missing + " " + plain, true), 0);
    EXPECT_TRUE(Opened().empty()) << "later arguments are not processed";
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Cannot find associated file " + missing + "."});
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
}

TEST_F(CommandLineTest, AProjectWhoseDataCannotBeFoundIsReported)
{
    // The parse still returns 1 when the shell answers 4; the failure shows only in the box.
    parts.openProjectFileAnswer = 4;
    EXPECT_EQ(ParseCommandLine("mirelta " + plain, true), 1);
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{
                  "Unable to open project.\nCannot locate data within associated data file.\n"});
}

TEST_F(CommandLineTest, LinesWithoutArgumentsOrWithBrokenQuotesOpenNothing)
{
    // The last line names an existing file, yet the empty quoted argument before it ends the
    // parse, so nothing is opened and the result is 0.
    const std::vector<std::string> lines = {"mirelta",
                                            "\"/opt/mirelta",
                                            "",
                                            "mirelta   ",
                                            "mirelta -project=\"" + plain,
                                            "mirelta \"\" " + plain};
    for (const std::string& line : lines)
        EXPECT_EQ(ParseCommandLine(line, true), 0) << line;
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(host.Boxes().empty());
}

namespace
{

// The program started with these arguments in the folder: its kept command line.
std::string StartedWith(const std::vector<std::string>& arguments, const std::string& folder)
{
    std::vector<std::string> argv{"/opt/Mirelta 1.7/mirelta"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return MakeCommandLineText(MakeArgumentPathsAbsolute(argv, folder));
}

} // namespace

// Both roads a start's arguments take: the first start parses its own kept line; a second start
// hands the arguments after its program name to the running instance.
TEST_F(CommandLineTest, AwkwardPathsArriveWholeOnBothRoads)
{
    // If a path were cut at the wrong place and one of these names was left, it would find a real
    // file and show up in Opened().
    for (const char* decoy : {"y.xml", "fj"})
        std::ofstream(folder.File(decoy)) << "<MireltaProject/>";
    for (const testsupport::AwkwardName& awkward : testsupport::AwkwardFileNames())
    {
        SCOPED_TRACE(awkward.label);
        const std::string path = folder.File(awkward.name);
        testsupport::MakeAwkwardFile(folder.Path(), awkward.name);
        std::vector<std::vector<std::string>> starts = {
            {path}, {"-project=" + awkward.name}, {"-project=", path}};
        // Given relative, a name that starts with an option's name is that option.
        if (awkward.name[0] != '-')
            starts.push_back({awkward.name});
        for (const std::vector<std::string>& arguments : starts)
        {
            SCOPED_TRACE(arguments[0]);
            const std::string line = StartedWith(arguments, folder.Path());
            parts.Clear();
            EXPECT_EQ(ParseCommandLine(line, true), 1) << line;
            EXPECT_EQ(Opened(), std::vector<std::string>{path}) << line;

            parts.Clear();
            ForwardedCommandLine(ArgumentsAfterProgramName(line));
            EXPECT_EQ(Opened(), std::vector<std::string>{path}) << ArgumentsAfterProgramName(line);

            // ReadFlapjackOption works on the process command line, not on an argument, so the
            // line has to be set first.
            SetProcessCommandLine(line);
            ReadFlapjackOption();
            EXPECT_EQ(GetFlapjackOption(), "") << "a path added an option: " << line;
        }
        // As the Flapjack folder, given with a trailing backslash, which is dropped.
        SetProcessCommandLine(
            StartedWith({"-flapjack=" + awkward.name + "\\", "-project=" + awkward.name}, folder.Path()));
        ReadFlapjackOption();
        EXPECT_EQ(GetFlapjackOption(), path);
    }
    SetProcessCommandLine("");
    // The streamed text is evaluated only when the check fails, so the index is used only if there
    // is a box.
    EXPECT_TRUE(host.Boxes().empty()) << host.BoxTexts()[0];
}

TEST_F(CommandLineTest, AnEmptyArgumentArrivesEmptyAndEndsTheParse)
{
    // The first file is opened before the empty argument is met, so the result is 1 and the third
    // argument is not reached.
    const std::string line = StartedWith({plain, "", spaced}, folder.Path());
    EXPECT_EQ(ParseCommandLine(line, true), 1);
    EXPECT_EQ(Opened(), std::vector<std::string>{plain});
    parts.Clear();
    ForwardedCommandLine(ArgumentsAfterProgramName(line));
    EXPECT_EQ(Opened(), std::vector<std::string>{plain});
    EXPECT_TRUE(host.Boxes().empty());
}

// The command buffer: where lines break, how data lists end, when blocks go to a command file,
// the RETURN line, and the Output window and engine targets.

#include "engine_text_test_support.h"

#include <string>

namespace
{

// The leading newline belongs to the ending, so text that already ends in a newline is followed by
// an empty line and then RETURN.
constexpr const char* RETURN_LINE = "\nRETURN [CLOSE=yes]\n";

// Fixture for tests that switch the omit-return flag and the data mode, both of which outlive a
// single call and so could leak into the next test.
class Command_Buffer_Test : public Sheet_Test
{
protected:
    void TearDown() override
    {
        // Resetting here rather than at the end of each test also covers a test that a failed
        // ASSERT leaves early.
        Set_Omit_Return_Flag(0);
        Set_Command_Data_Mode(0);
        Sheet_Test::TearDown();
    }

    // The text without its RETURN line; fails the test when it is not there.
    static std::string Without_Return(const std::string& text)
    {
        const std::size_t size = std::string(RETURN_LINE).size();
        EXPECT_GE(text.size(), size);
        // EXPECT_GE does not stop the function, and ASSERT cannot be used in one that returns a
        // value. Without this return the unsigned subtraction below would wrap and substr would
        // throw.
        if (text.size() < size)
            return text;
        EXPECT_EQ(text.substr(text.size() - size), RETURN_LINE);
        return text.substr(0, text.size() - size);
    }
};

TEST_F(Command_Buffer_Test, AStatementBreaksWithBackslashesBelow78Columns)
{
    Command_File file;
    ASSERT_TRUE(file.Is_Open());
    std::string statement;
    for (int piece = 0; piece < 10; ++piece)
    {
        // 20 characters each: "VARIATE [VALUES=..." parts that the formatter can read.
        const std::string text = piece == 0 ? "VARIATE [VALUES=1,2," : "300000,400000,50000,";
        statement += text;
        // The second argument is 1 for statement text, which is broken with a backslash, and 0 for
        // data, which is broken with a bare newline. The third is 1 on the call that finishes the
        // output.
        Append_Command_Text(text.c_str(), 1, 0, file.Target());
    }
    Append_Command_Text("6] X", 1, 0, file.Target());
    // An empty final text adds no characters of its own but still writes out what is pending, with
    // the RETURN line.
    Append_Command_Text("", 1, 1, file.Target());

    const std::string text = Without_Return(file.Text());
    const std::vector<std::string> lines = Split_Lines(text);
    // The statement has 10 * 20 + 4 = 204 characters, so lines below 78 columns need at least
    // three.
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(lines[i]);
        EXPECT_LT(lines[i].size(), 78u);
        const bool continued = !lines[i].empty() && lines[i].back() == '\\';
        // A backslash must end every line but the last: a missing one would cut the statement
        // short, and an extra one would pull in whatever follows.
        EXPECT_EQ(continued, i + 1 < lines.size());
        joined += continued ? lines[i].substr(0, lines[i].size() - 1) : lines[i];
    }
    EXPECT_EQ(joined, statement + "6] X");
    EXPECT_EQ(Formatter_Complaints(file.Text()), "");
}

TEST_F(Command_Buffer_Test, DataBreakWithPlainNewlinesAndTheColonJoinsAFullLine)
{
    Command_File file;
    Append_Command_Text("READ X\n", 1, 0, file.Target());
    // Values of 19 characters fill a line to 76 columns; the closing colon still joins it.
    for (int value = 0; value < 8; ++value)
        Append_Command_Text("123456789012345678 ", 0, 0, file.Target());
    Append_Command_Text(":\n", 0, 0, file.Target());
    Append_Command_Text(nullptr, 0, 1, file.Target());

    const std::string value = "123456789012345678 ";
    const std::string line = value + value + value + value;
    // Four values make 4 * 19 = 76 columns and a fifth would make 95, so eight values fill two
    // lines. The colon brings the second to 77, and the space before it is kept.
    EXPECT_EQ(Without_Return(file.Text()), "READ X\n" + line + "\n" + line + ":\n");
    EXPECT_EQ(Formatter_Complaints(file.Text()), "");
}

TEST_F(Command_Buffer_Test, FinalCallsWithoutTextAndTheOmittedReturn)
{
    Command_File nothing;
    Append_Command_Text(nullptr, 0, 1, nothing.Target()); // no buffer: nothing at all
    Append_Command_Text("", 1, 0, nothing.Target());
    EXPECT_EQ(nothing.Text(), "");

    Command_File page;
    Set_Omit_Return_Flag(1);
    Append_Command_Text("SCALAR A; 1\n", 1, 0, page.Target());
    Append_Command_Text(nullptr, 0, 1, page.Target());
    // With the flag set, RETURN is left out but the newline in front of it is still written, hence
    // the empty line.
    EXPECT_EQ(page.Text(), "SCALAR A; 1\n\n");
    Set_Omit_Return_Flag(0);
    Append_Command_Text("SCALAR B; 2\n", 1, 1, page.Target());
    // The second statement lands after the first in the same file, so a final call ends one output
    // and leaves the target usable for another.
    EXPECT_EQ(page.Text(), "SCALAR A; 1\n\nSCALAR B; 2\n" + std::string(RETURN_LINE));
}

TEST_F(Command_Buffer_Test, LongTextGoesToTheFileInBlocksThatEndInWholeLines)
{
    Command_File file;
    std::string statement = "TEXT [VALUES=";
    Append_Command_Text(statement.c_str(), 1, 0, file.Target());
    // About 300000 characters of one statement: more than two blocks of the buffer.
    for (int piece = 0; piece < 10000; ++piece)
    {
        // The first piece has 27 characters and the others 28 with their comma, about 280000 in
        // all.
        const std::string text = (piece ? ",'" : "'") + std::string("abcdefghijklmnopqrstuvwxy'");
        statement += text;
        Append_Command_Text(text.c_str(), 1, 0, file.Target());
    }
    Append_Command_Text("] T", 1, 1, file.Target());
    statement += "] T";

    const std::string text = Without_Return(file.Text());
    std::string joined;
    for (const std::string& line : Split_Lines(text))
    {
        ASSERT_LT(line.size(), 78u) << line;
        ASSERT_FALSE(line.empty());
        // Removing the backslashes and joining the lines must give back the exact input, which
        // shows that no character is lost or doubled where one block ends and the next begins.
        joined += line.back() == '\\' ? line.substr(0, line.size() - 1) : line;
    }
    EXPECT_EQ(joined, statement);
    EXPECT_EQ(Formatter_Complaints(file.Text()), "");
}

TEST_F(Command_Buffer_Test, TheOutputWindowGetsOneReportAndTheEngineNothing)
{
    std::string report;
    for (int line = 0; line < 8000; ++line)
    {
        const std::string text = "Row " + std::to_string(line) + ": the text could not be read as a date\n";
        report += text;
        Append_Command_Text(text.c_str(), 0, 0, COMMAND_TARGET_OUTPUT);
    }
    // Around 370000 characters are pending by now, yet the window must not have been flushed
    // before the final call.
    EXPECT_EQ(shell.output_flushes, 0);
    Append_Command_Text(nullptr, 0, 1, COMMAND_TARGET_OUTPUT);
    EXPECT_EQ(shell.output_flushes, 1);
    EXPECT_EQ(shell.output_text, report);

    // Only the text is cleared. The flush count stays at 1, so the last check also proves that the
    // engine and nowhere targets cause no flush.
    shell.output_text.clear();
    for (int line = 0; line < 8000; ++line)
        Append_Command_Text("VARIATE [NVALUES=3] X\n", 1, 0, COMMAND_TARGET_ENGINE);
    Append_Command_Text(nullptr, 0, 1, COMMAND_TARGET_ENGINE);
    Append_Command_Text("SCALAR S\n", 1, 1, COMMAND_TARGET_NOWHERE);
    EXPECT_EQ(shell.output_text, "");
    EXPECT_EQ(shell.output_flushes, 1);
}

TEST_F(Command_Buffer_Test, TheOutputWindowsTextIsNotCutWhereTheBufferGrows)
{
    // Statement pieces beyond one block: only the 78-column breaks are added.
    std::string pieces;
    for (int piece = 0; piece < 20000; ++piece)
    {
        pieces += "abcdefghi,";
        Append_Command_Text("abcdefghi,", 1, 0, COMMAND_TARGET_OUTPUT);
    }
    Append_Command_Text(nullptr, 1, 1, COMMAND_TARGET_OUTPUT);
    const std::vector<std::string> lines = Split_Lines(shell.output_text);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (i + 1 < lines.size())
        {
            // Seven pieces of 10 characters and the backslash make 71; an eighth piece would pass
            // the 78-column limit. 20000 pieces give 2857 such lines and a last one holding a
            // single piece.
            ASSERT_EQ(lines[i].size(), 71u) << "line " << i;
            ASSERT_EQ(lines[i].back(), '\\');
        }
        joined += i + 1 < lines.size() ? lines[i].substr(0, lines[i].size() - 1) : lines[i];
    }
    // The join also proves that this target gets no RETURN line, since its text would be left over
    // at the end.
    EXPECT_EQ(joined, pieces);
}

TEST_F(Command_Buffer_Test, AFailedWriteIsReportedAndTheBufferReleased)
{
    // Opening for reading gives a valid stream on which every write fails, so the error path runs
    // without a full disk.
    FILE* read_only = std::fopen("/dev/null", "r");
    ASSERT_NE(read_only, nullptr);
    // Passing the final flag with the text forces the write within this call, while the stream is
    // still open.
    Append_Command_Text("SCALAR S; 1\n", 1, 1, Command_File_Target(read_only));
    std::fclose(read_only);
    // Stops the test before messages[0] is read from an empty list.
    ASSERT_FALSE(shell.messages.empty());
    EXPECT_EQ(shell.messages[0].text, "File error in writing Spreadsheet as QuarNel command file.");
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
}

TEST_F(Command_Buffer_Test, ALongTextValueInDataModeStaysOnOneLine)
{
    Command_File file;
    Append_Command_Text("TEXT [NVALUES=1] L\nREAD [PRINT=*] L\n", 1, 0, file.Target());
    // The mode is set only after the statements, so it covers just the data that follows READ.
    Set_Command_Data_Mode(1);
    const std::string value(5000, 'x');
    Append_Command_Text("'", 0, 0, file.Target());
    Append_Command_Text(value.c_str(), 0, 0, file.Target());
    Append_Command_Text("'\n", 0, 0, file.Target());
    Append_Command_Text(":\n", 0, 0, file.Target());
    // The mode is already off when the final call comes, and the 5000-character value must still
    // come out unbroken.
    Set_Command_Data_Mode(0);
    Append_Command_Text(nullptr, 0, 1, file.Target());
    // The colon follows the closing quote directly, although the quote was appended with a newline
    // after it.
    EXPECT_EQ(Without_Return(file.Text()), "TEXT [NVALUES=1] L\nREAD [PRINT=*] L\n'" + value + "':\n");
}

} // namespace

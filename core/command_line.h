#pragma once

// The program's command line: plain file arguments and "-project=" name project or session files
// to open; "-flapjack=" names the Flapjack folder. The line is kept as one text, as a second
// instance hands it to the first. The text is written with the quoting that
// platform::SplitCommandLine undoes, and read back with it, so every argument arrives exactly as
// given: a quote, a blank, a backslash, a line feed or an option's name inside a path stays in
// that path, and only a whole argument that starts with an option's name is an option. The shell
// opens what the line names (app/command_line.h).

#include <string>
#include <vector>

// The option an argument of the program's command line starts with.
enum class CommandLineOption
{
    kNone,     // a plain argument
    kProject,  // "-project="
    kFlapjack, // "-flapjack="
};

// One argument of a command line as the program reads it.
struct CommandLineArgument
{
    CommandLineOption option = CommandLineOption::kNone;
    std::string value;    // the option's value, or the plain argument
    bool complete = true; // false when it ran into a quote that was never closed
};

// The arguments of the text, split by platform::SplitCommandLine's rules, so that the text
// MakeCommandLineText writes gives back exactly the arguments it was made from. With
// skipProgramName the text starts with the program name, which is not returned. Option names are
// compared without case. An option whose value is empty takes the next argument as its value
// (the value may follow after blanks).
std::vector<CommandLineArgument> ReadCommandLineArguments(const std::string& text, bool skipProgramName);

// The arguments (the program name first) with every relative path made absolute against the
// folder: plain arguments and the values of "-project=" and "-flapjack=" (option names compared
// without case). The program changes its current folder during start-up, and a second start
// hands its arguments to an instance that runs in another folder, so this is done first.
// Empty arguments and empty values stay as they are.
std::vector<std::string> MakeArgumentPathsAbsolute(const std::vector<std::string>& arguments,
                                                   const std::string& folder);

// The command line as one text: the program name and the arguments, separated by blanks, each
// argument written by platform::QuoteArgument (for "-project=" and "-flapjack=" only the value,
// and an empty value not at all). The program name is put in double quotes when it holds a
// blank, a tab or a quote, or is empty; a quote in it is dropped (the program name is never read).
std::string MakeCommandLineText(const std::vector<std::string>& arguments);

// The arguments after the program name, written as MakeCommandLineText writes them; empty when
// there are none.
std::string ArgumentsAfterProgramName(const std::string& commandLine);

// The process's own command line (set once at start).
void SetProcessCommandLine(const std::string& commandLine);
const std::string& GetProcessCommandLine();

// Reads the Flapjack folder from the process command line: the value of the last argument that
// is a "-flapjack=" option (compared without case; never a text inside another argument), without
// one trailing separator. A value with a quote that is never closed ends the look. Returns 1.
int ReadFlapjackOption();
const std::string& GetFlapjackOption();

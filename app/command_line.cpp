#include "app/command_line.h"

#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/project_commands.h"
#include "app/shell_parts.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "platform/command_line.h"

#include <cctype>

namespace
{

std::string g_processCommandLine;
std::string g_flapjackFolder;

const std::string kProjectOption = "-project=";
const std::string kFlapjackOption = "-flapjack=";

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The option an argument starts with; null for a plain argument.
const std::string* OptionOf(const std::string& argument)
{
    for (const std::string* option : {&kProjectOption, &kFlapjackOption})
        if (StartsWithNoCase(argument, *option))
            return option;
    return nullptr;
}

// One argument of a command line as the program reads it.
struct Argument
{
    const std::string* option = nullptr; // null for a plain argument
    std::string value;                   // the option's value, or the plain argument
    bool complete = true;                // false when it ran into a quote that was never closed
};

// The arguments of the text, split by SplitCommandLine's rules, so that the text
// MakeCommandLineText writes gives back exactly the arguments it was made from: a quote, a blank
// or an option's name inside a path stays in that path. An option whose value is empty takes the
// next argument as its value (the value may follow after blanks).
std::vector<Argument> ReadArguments(const std::string& text, bool skipProgramName)
{
    // Without a program name the text starts with an argument; a stand-in name in front keeps
    // the first argument under the rules of arguments.
    bool lastGroupOpen = false;
    std::vector<std::string> words =
        platform::SplitCommandLine(skipProgramName ? text : "- " + text, &lastGroupOpen);
    std::vector<Argument> arguments;
    for (size_t i = 1; i < words.size(); ++i)
    {
        Argument argument;
        argument.option = OptionOf(words[i]);
        argument.value = argument.option ? words[i].substr(argument.option->size()) : words[i];
        if (argument.option && argument.value.empty() && i + 1 < words.size())
            argument.value = words[++i];
        argument.complete = !(lastGroupOpen && i + 1 == words.size());
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// An option's name is written as it was given and its value quoted, as a user writes it.
std::string ArgumentText(const std::string& argument)
{
    if (const std::string* option = OptionOf(argument))
    {
        const std::string value = argument.substr(option->size());
        // An empty value stays empty: quoted, it would read as the empty value that takes the
        // next argument, which is what it means anyway.
        return value.empty() ? argument : argument.substr(0, option->size()) + platform::QuoteArgument(value);
    }
    return platform::QuoteArgument(argument);
}

// The program name cannot hold a double quote by the splitting rules; it is only skipped, so
// one is dropped.
std::string ProgramNameText(const std::string& name)
{
    if (!name.empty() && name.find_first_of(" \t\"") == std::string::npos)
        return name;
    std::string text = "\"";
    for (const char c : name)
        if (c != '"')
            text += c;
    return text + "\"";
}

std::string JoinArguments(std::vector<std::string>::const_iterator begin,
                          std::vector<std::string>::const_iterator end)
{
    std::string text;
    for (auto argument = begin; argument != end; ++argument)
    {
        if (argument != begin)
            text += ' ';
        text += ArgumentText(*argument);
    }
    return text;
}

void OpenNamedFile(const std::string& path, int& opened, bool& stop)
{
    if (!FileExists(path))
    {
        ShowMessage(FormatString("Cannot find associated file %.100s.", path.c_str()), kMessageError);
        stop = true;
        return;
    }
    const int result = OpenProjectInPlaceOfCurrent(path);
    UpdateProjectCommands();
    if (result == kProjectKept)
    {
        stop = true;
        return;
    }
    if (result == 4)
        ShowMessage("Unable to open project.\nCannot locate data within associated data file.\n",
                    kMessageError);
    opened = 1;
}

std::string AbsolutePath(const std::string& path, const std::string& folder)
{
    if (path.empty() || path.front() == '/' || folder.empty())
        return path;
    return folder.back() == '/' ? folder + path : folder + "/" + path;
}

} // namespace

std::vector<std::string> MakeArgumentPathsAbsolute(const std::vector<std::string>& arguments,
                                                   const std::string& folder)
{
    std::vector<std::string> result = arguments;
    for (size_t i = 1; i < result.size(); ++i)
    {
        std::string& argument = result[i];
        if (const std::string* option = OptionOf(argument))
            argument =
                argument.substr(0, option->size()) + AbsolutePath(argument.substr(option->size()), folder);
        else
            argument = AbsolutePath(argument, folder);
    }
    return result;
}

std::string MakeCommandLineText(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return std::string();
    const std::string name = ProgramNameText(arguments[0]);
    return arguments.size() == 1 ? name : name + " " + JoinArguments(arguments.begin() + 1, arguments.end());
}

std::string ArgumentsAfterProgramName(const std::string& commandLine)
{
    const std::vector<std::string> words = platform::SplitCommandLine(commandLine);
    return words.empty() ? std::string() : JoinArguments(words.begin() + 1, words.end());
}

int ParseCommandLine(const std::string& text, bool skipProgramName)
{
    int opened = 0;
    bool openFiles = true;
    bool stop = false;
    for (const Argument& argument : ReadArguments(text, skipProgramName))
    {
        if (stop)
            break;
        if (argument.option)
        {
            // A quoted value without its closing quote ends the parse.
            if (!argument.complete)
                break;
            openFiles = argument.option == &kProjectOption;
            if (openFiles)
                OpenNamedFile(argument.value, opened, stop);
            continue;
        }
        if (argument.value.empty())
            break;
        if (openFiles)
            OpenNamedFile(argument.value, opened, stop);
    }
    return opened;
}

void SetProcessCommandLine(const std::string& commandLine)
{
    g_processCommandLine = commandLine;
}

const std::string& GetProcessCommandLine()
{
    return g_processCommandLine;
}

int ReadFlapjackOption()
{
    g_flapjackFolder.clear();
    for (const Argument& argument : ReadArguments(g_processCommandLine, true))
    {
        if (argument.option != &kFlapjackOption)
            continue;
        // A quoted value without its closing quote ends the look.
        if (!argument.complete)
            break;
        std::string value = argument.value;
        if (!value.empty() && (value.back() == '\\' || value.back() == '/'))
            value.pop_back();
        g_flapjackFolder = value;
    }
    return 1;
}

const std::string& GetFlapjackOption()
{
    return g_flapjackFolder;
}

void ForwardedCommandLine(const std::string& text)
{
    ParseCommandLine(text, false);
}

void OpenDroppedFile(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    OpenProjectInPlaceOfCurrent(files.front());
    UpdateProjectCommands();
}

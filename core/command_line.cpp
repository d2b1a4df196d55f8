#include "core/command_line.h"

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

// The option an argument starts with, and the length of its name; kNone for a plain argument.
CommandLineOption OptionOf(const std::string& argument, size_t* nameLength = nullptr)
{
    CommandLineOption option = CommandLineOption::kNone;
    size_t length = 0;
    if (StartsWithNoCase(argument, kProjectOption))
    {
        option = CommandLineOption::kProject;
        length = kProjectOption.size();
    }
    else if (StartsWithNoCase(argument, kFlapjackOption))
    {
        option = CommandLineOption::kFlapjack;
        length = kFlapjackOption.size();
    }
    if (nameLength)
        *nameLength = length;
    return option;
}

// An option's name is written as it was given and its value quoted, as a user writes it.
std::string ArgumentText(const std::string& argument)
{
    size_t nameLength = 0;
    if (OptionOf(argument, &nameLength) != CommandLineOption::kNone)
    {
        const std::string value = argument.substr(nameLength);
        // An empty value stays empty: quoted, it would read as the empty value that takes the
        // next argument, which is what it means anyway.
        return value.empty() ? argument : argument.substr(0, nameLength) + platform::QuoteArgument(value);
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

std::string AbsolutePath(const std::string& path, const std::string& folder)
{
    if (path.empty() || path.front() == '/' || folder.empty())
        return path;
    return folder.back() == '/' ? folder + path : folder + "/" + path;
}

} // namespace

std::vector<CommandLineArgument> ReadCommandLineArguments(const std::string& text, bool skipProgramName)
{
    // Without a program name the text starts with an argument; a stand-in name in front keeps
    // the first argument under the rules of arguments.
    bool lastGroupOpen = false;
    std::vector<std::string> words =
        platform::SplitCommandLine(skipProgramName ? text : "- " + text, &lastGroupOpen);
    std::vector<CommandLineArgument> arguments;
    for (size_t i = 1; i < words.size(); ++i)
    {
        CommandLineArgument argument;
        size_t nameLength = 0;
        argument.option = OptionOf(words[i], &nameLength);
        argument.value = words[i].substr(nameLength);
        if (argument.option != CommandLineOption::kNone && argument.value.empty() && i + 1 < words.size())
            argument.value = words[++i];
        argument.complete = !(lastGroupOpen && i + 1 == words.size());
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::vector<std::string> MakeArgumentPathsAbsolute(const std::vector<std::string>& arguments,
                                                   const std::string& folder)
{
    std::vector<std::string> result = arguments;
    for (size_t i = 1; i < result.size(); ++i)
    {
        std::string& argument = result[i];
        size_t nameLength = 0;
        OptionOf(argument, &nameLength);
        argument = argument.substr(0, nameLength) + AbsolutePath(argument.substr(nameLength), folder);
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
    for (const CommandLineArgument& argument : ReadCommandLineArguments(g_processCommandLine, true))
    {
        if (argument.option != CommandLineOption::kFlapjack)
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

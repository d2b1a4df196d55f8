#include "app/command_line.h"

#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/project_commands.h"
#include "app/shell_parts.h"
#include "core/file_helpers.h"
#include "core/format_string.h"

#include <cctype>

namespace
{

std::string g_processCommandLine;
std::string g_flapjackFolder;

const std::string kProjectOption = "-project=";
const std::string kFlapjackOption = "-flapjack=";

bool StartsWithNoCase(const std::string& text, size_t position, const std::string& prefix)
{
    if (text.size() - position < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[position + i])) != prefix[i])
            return false;
    return true;
}

size_t SkipBlanks(const std::string& text, size_t position)
{
    while (position < text.size() && text[position] == ' ')
        ++position;
    return position;
}

bool HasBlank(const std::string& text)
{
    return text.find(' ') != std::string::npos;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string ArgumentText(const std::string& argument)
{
    for (const std::string& option : {kProjectOption, kFlapjackOption})
    {
        if (StartsWithNoCase(argument, 0, option))
        {
            const std::string value = argument.substr(option.size());
            return HasBlank(value) ? argument.substr(0, option.size()) + Quoted(value) : argument;
        }
    }
    return argument.empty() || HasBlank(argument) ? Quoted(argument) : argument;
}

// Where the arguments start after the program name; npos when the text holds none.
size_t AfterProgramName(const std::string& text)
{
    if (!text.empty() && text[0] == '"' && !(text.size() > 1 && text[1] == '\\'))
    {
        const size_t close = text.find('"', 1);
        return close == std::string::npos ? std::string::npos : close + 1;
    }
    return text.find(' ');
}

// An option's value at `position`: quoted up to the closing quote, or up to the next blank.
// False when a quoted value has no closing quote. `next` is where parsing goes on.
bool ReadOptionValue(const std::string& text, size_t position, std::string& value, size_t& next)
{
    position = SkipBlanks(text, position);
    if (position < text.size() && text[position] == '"')
    {
        const size_t close = text.find('"', position + 1);
        if (close == std::string::npos)
            return false;
        value = text.substr(position + 1, close - position - 1);
        next = close + 1;
        return true;
    }
    const size_t end = std::min(text.find(' ', position), text.size());
    value = text.substr(position, end - position);
    next = end;
    return true;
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
        bool option = false;
        for (const std::string& name : {kProjectOption, kFlapjackOption})
        {
            if (!StartsWithNoCase(argument, 0, name))
                continue;
            argument = argument.substr(0, name.size()) + AbsolutePath(argument.substr(name.size()), folder);
            option = true;
            break;
        }
        if (!option)
            argument = AbsolutePath(argument, folder);
    }
    return result;
}

std::string MakeCommandLineText(const std::vector<std::string>& arguments)
{
    std::string text;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (i > 0)
            text += ' ';
        text += i == 0 ? (HasBlank(arguments[0]) ? Quoted(arguments[0]) : arguments[0])
                       : ArgumentText(arguments[i]);
    }
    return text;
}

std::string ArgumentsAfterProgramName(const std::string& commandLine)
{
    size_t position = 0;
    if (!commandLine.empty() && commandLine[0] == '"')
    {
        const size_t close = commandLine.find('"', 1);
        if (close == std::string::npos)
            return std::string();
        position = close + 1;
    }
    position = commandLine.find(' ', position);
    if (position == std::string::npos)
        return std::string();
    return commandLine.substr(SkipBlanks(commandLine, position));
}

int ParseCommandLine(const std::string& text, bool skipProgramName)
{
    size_t position = 0;
    if (skipProgramName)
    {
        position = AfterProgramName(text);
        if (position == std::string::npos)
            return 0;
    }
    int opened = 0;
    bool openFiles = true;
    bool stop = false;
    while (!stop)
    {
        position = SkipBlanks(text, position);
        if (position >= text.size())
            break;
        const bool quoted = text[position] == '"';
        if (!quoted && (StartsWithNoCase(text, position, kProjectOption) ||
                        StartsWithNoCase(text, position, kFlapjackOption)))
        {
            const bool project = StartsWithNoCase(text, position, kProjectOption);
            std::string value;
            size_t next = 0;
            const size_t valueStart = position + (project ? kProjectOption : kFlapjackOption).size();
            if (!ReadOptionValue(text, valueStart, value, next))
                break;
            position = next;
            openFiles = project;
            if (project)
                OpenNamedFile(value, opened, stop);
            continue;
        }
        std::string argument;
        if (quoted)
        {
            const size_t close = text.find('"', position + 1);
            const size_t end = close == std::string::npos ? text.size() : close;
            argument = text.substr(position + 1, end - position - 1);
            position = close == std::string::npos ? text.size() : close + 1;
        }
        else
        {
            const size_t end = std::min(text.find(' ', position), text.size());
            argument = text.substr(position, end - position);
            position = end;
        }
        if (argument.empty())
            break;
        if (openFiles)
            OpenNamedFile(argument, opened, stop);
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
    const std::string& text = g_processCommandLine;
    for (size_t dash = text.find('-'); dash != std::string::npos; dash = text.find('-', dash + 1))
    {
        if (!StartsWithNoCase(text, dash, kFlapjackOption))
            continue;
        std::string value;
        size_t next = 0;
        if (!ReadOptionValue(text, dash + kFlapjackOption.size(), value, next))
            break;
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

#include "platform/command_line.h"

namespace platform
{
namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The program name: quotes toggle grouping and are dropped; nothing else is special.
std::string TakeProgramName(std::string_view line, size_t& position)
{
    std::string name;
    bool inQuotes = false;
    while (position < line.size())
    {
        const char c = line[position];
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && IsBlank(c))
            break;
        else
            name += c;
        ++position;
    }
    return name;
}

// One argument from `position`, which stands on its first character (not a blank).
std::string TakeArgument(std::string_view line, size_t& position)
{
    std::string argument;
    bool inQuotes = false;
    while (position < line.size())
    {
        size_t backslashes = 0;
        while (position < line.size() && line[position] == '\\')
        {
            ++backslashes;
            ++position;
        }
        if (position < line.size() && line[position] == '"')
        {
            argument.append(backslashes / 2, '\\');
            const bool escaped = backslashes % 2 == 1;
            const bool doubledInGroup = inQuotes && position + 1 < line.size() && line[position + 1] == '"';
            if (escaped || doubledInGroup)
            {
                argument += '"';
                position += doubledInGroup && !escaped ? 2 : 1;
            }
            else
            {
                inQuotes = !inQuotes;
                ++position;
            }
            continue;
        }
        argument.append(backslashes, '\\');
        if (position >= line.size() || (!inQuotes && IsBlank(line[position])))
            break;
        argument += line[position];
        ++position;
    }
    return argument;
}

void SkipBlanks(std::string_view line, size_t& position)
{
    while (position < line.size() && IsBlank(line[position]))
        ++position;
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> words;
    if (commandLine.empty())
        return words;
    size_t position = 0;
    words.push_back(TakeProgramName(commandLine, position));
    for (;;)
    {
        SkipBlanks(commandLine, position);
        if (position >= commandLine.size())
            break;
        words.push_back(TakeArgument(commandLine, position));
    }
    return words;
}

} // namespace platform

/*
 * Splits a command line into words and quotes single arguments so that they survive the splitting.
 * SplitCommandLine takes the first word by the simpler program-name rules and the others by the
 * backslash rules, with one shared position that each helper moves forward. QuoteArgument is the
 * inverse of TakeArgument, so a change to the rules of one needs the matching change in the other.
 */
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
std::string TakeProgramName(std::string_view line, size_t& position, bool& groupOpen)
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
    groupOpen = inQuotes;
    return name;
}

// One argument from `position`, which stands on its first character (not a blank).
std::string TakeArgument(std::string_view line, size_t& position, bool& groupOpen)
{
    std::string argument;
    bool inQuotes = false;
    while (position < line.size())
    {
        // The run is counted before anything is written, because its meaning depends on the
        // character after it.
        size_t backslashes = 0;
        while (position < line.size() && line[position] == '\\')
        {
            ++backslashes;
            ++position;
        }
        if (position < line.size() && line[position] == '"')
        {
            // Three backslashes and a quote give 3 / 2 = 1 backslash and, as 3 is odd, a literal
            // quote.
            argument.append(backslashes / 2, '\\');
            const bool escaped = backslashes % 2 == 1;
            const bool doubledInGroup = inQuotes && position + 1 < line.size() && line[position + 1] == '"';
            if (escaped || doubledInGroup)
            {
                argument += '"';
                // An escaped quote uses up only itself, so a quote right after it is judged
                // afresh; an unescaped pair is consumed whole.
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
    groupOpen = inQuotes;
    return argument;
}

void SkipBlanks(std::string_view line, size_t& position)
{
    while (position < line.size() && IsBlank(line[position]))
        ++position;
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine, bool* lastGroupOpen)
{
    std::vector<std::string> words;
    bool groupOpen = false;
    if (!commandLine.empty())
    {
        size_t position = 0;
        words.push_back(TakeProgramName(commandLine, position, groupOpen));
        for (;;)
        {
            SkipBlanks(commandLine, position);
            if (position >= commandLine.size())
                break;
            // SkipBlanks has left a non-blank character here, so each call consumes at least one
            // and the loop ends.
            words.push_back(TakeArgument(commandLine, position, groupOpen));
        }
    }
    if (lastGroupOpen)
        *lastGroupOpen = groupOpen;
    return words;
}

std::string QuoteArgument(std::string_view argument)
{
    // Backslashes alone need no quoting, since TakeArgument keeps them literal when no quote
    // follows.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes only count before a quote: there each one is doubled, and one more makes
        // the quote literal.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes now stand before the closing quote: undoubled, a single one would make
    // that quote literal and leave the group open.
    out.append(2 * backslashes, '\\');
    out += '"';
    return out;
}

} // namespace platform

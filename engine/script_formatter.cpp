#include "engine/script_formatter.h"

#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "core/string_helpers.h"
#include "core/string_scanners.h"

#include <algorithm>

namespace
{

const char* const kNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_%";
const std::string_view kQuotes = "\"'";
const std::string_view kOpeners = "({[";
const std::string_view kClosers = ")}]";
const std::string_view kBlanks = " \t";
const std::string_view kContinuation = "\\";
const std::string_view kLineBreak = "\n";
const std::string_view kItemSeparator = "; ";
const std::string_view kBreakCharacters = ",;]";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

void SkipBlanks(std::string_view text, size_t& pos)
{
    ReadBlanks(text, &pos);
}

// Lengths are compared with the width as signed numbers, so that a tiny or negative width
// simply breaks everywhere instead of wrapping around.
long Length(size_t size)
{
    return static_cast<long>(size);
}

// --- Parsing ---------------------------------------------------------------------------------

std::string ReadDirectiveName(std::string_view text, size_t& pos)
{
    if (MatchAt(text, "&", &pos))
        return "&";
    return ReadCharsInSet(text, &pos, kNameCharacters);
}

// An item name, with its subscript when one follows, is a name only when "=" comes after it.
std::string ReadItemName(std::string_view text, size_t& pos)
{
    size_t scan = pos;
    std::string name = ReadCharsInSet(text, &scan, kNameCharacters);
    if (name.empty())
        return std::string();
    const size_t subscriptStart = scan;
    if (MatchAt(text, "[", &scan) || MatchAt(text, "$[", &scan))
    {
        SplitNested(text, &scan, "]", kQuotes, kOpeners, kClosers);
        if (MatchAt(text, "]", &scan))
            name.append(text.substr(subscriptStart, scan - subscriptStart));
    }
    SkipBlanks(text, scan);
    if (!MatchAt(text, "=", &scan))
        return std::string();
    pos = scan;
    return name;
}

StatementItem ParseItem(std::string_view text, size_t& pos, const std::string& terminators)
{
    SkipBlanks(text, pos);
    StatementItem item;
    item.name = ReadItemName(text, pos);
    const std::string valueTerminators = "," + terminators;
    for (;;)
    {
        SkipBlanks(text, pos);
        std::string value =
            Trim(SplitNested(text, &pos, valueTerminators, kQuotes, kOpeners, kClosers), kBlanks);
        if (!value.empty())
            item.values.push_back(std::move(value));
        SkipBlanks(text, pos);
        if (!MatchAt(text, ",", &pos))
            return item;
    }
}

std::vector<StatementItem> ParseItemList(std::string_view text, size_t& pos, const std::string& terminator)
{
    const std::string itemTerminators = ";" + terminator;
    std::vector<StatementItem> items;
    for (;;)
    {
        items.push_back(ParseItem(text, pos, itemTerminators));
        SkipBlanks(text, pos);
        if (!MatchAt(text, ";", &pos))
            return items;
    }
}

bool HasValues(const std::vector<StatementItem>& items)
{
    return std::any_of(items.begin(), items.end(),
                       [](const StatementItem& item) { return !item.values.empty(); });
}

// --- Layout ----------------------------------------------------------------------------------

// The part of a value still to be laid out. After a split inside a quoted string the rest is
// reopened with a quote that is not in the value itself, so it is kept as a flag instead of
// copying the remaining text for every line.
class ValueRest
{
public:
    explicit ValueRest(std::string_view value) : m_text(value) {}

    size_t size() const { return m_text.size() + (m_reopened ? 1 : 0); }
    char operator[](size_t i) const { return m_reopened ? (i == 0 ? '\'' : m_text[i - 1]) : m_text[i]; }
    // The character before position i, also when it went to an earlier line ('\0' for none).
    char Before(size_t i) const { return i == 0 ? m_before : (*this)[i - 1]; }

    void AppendPrefix(std::string& out, size_t count) const
    {
        if (count == 0)
            return;
        if (m_reopened)
        {
            out += '\'';
            --count;
        }
        out.append(m_text.substr(0, count));
    }
    void AppendTo(std::string& out) const { AppendPrefix(out, size()); }

    void DropPrefix(size_t count)
    {
        if (count > 0)
            m_before = (*this)[count - 1];
        if (count > 0 && m_reopened)
        {
            m_reopened = false;
            --count;
        }
        m_text.remove_prefix(std::min(count, m_text.size()));
    }
    // The rest becomes "'" followed by what comes after position k.
    void ReopenAfter(size_t k)
    {
        DropPrefix(k + 1);
        m_reopened = true;
    }

private:
    std::string_view m_text;
    bool m_reopened = false;
    char m_before = '\0';
};

struct BreakPoint
{
    size_t position;
    bool insideQuotes;
};

bool IsBreakCharacter(char c)
{
    return kBreakCharacters.find(c) != std::string_view::npos;
}

// A comma between two quoted strings must not end a line: a line ending in "'," followed by one
// starting with "'" reads back as one split string. Such a comma starts the next line instead.
bool IsCommaBetweenStrings(const ValueRest& value, size_t i)
{
    return value[i] == ',' && value.Before(i) == '\'' && i + 1 < value.size() && value[i + 1] == '\'';
}

// The last break opportunity before the line (already `lineLength` long) passes `limit`, or the
// first one after it when there was none before; no break (the whole length) when the value
// ends before the limit is passed. Inside single quotes only blanks are breaks, and the limit
// is two less to leave room for the "'," that closes the string.
BreakPoint FindBreak(long lineLength, const ValueRest& value, long limit)
{
    bool inside = false;
    bool found = false;
    BreakPoint best{value.size(), false};
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (found && lineLength + Length(i) > (inside ? limit - 2 : limit))
            return best;
        const char c = value[i];
        if (inside ? c == ' ' : IsBreakCharacter(c))
        {
            // Breaking after the closing quote leaves the comma to start the next line; a comma
            // that already starts the line offers no break.
            const bool betweenStrings = !inside && IsCommaBetweenStrings(value, i);
            if (!betweenStrings || i > 0)
            {
                found = true;
                best = BreakPoint{betweenStrings ? i - 1 : i, inside};
            }
        }
        if (c == '\'')
            inside = !inside;
    }
    return BreakPoint{value.size(), false};
}

// Ends the current line with a continuation and starts an indented one. When the line would end
// with the comma between two quoted strings, the comma moves to the new line (see
// IsCommaBetweenStrings).
void StartContinuationLine(std::string& text, const ValueRest& next, std::string_view lineIndent)
{
    const bool commaBetweenStrings = EndsWith(text, "',") && next.size() > 0 && next[0] == '\'';
    if (commaBetweenStrings)
        text.pop_back();
    text.append(kContinuation).append(kLineBreak).append(lineIndent);
    if (commaBetweenStrings)
        text += ',';
}

void AppendValue(std::string& text, std::string_view value, std::string_view lineIndent, int width)
{
    long lineLength = Length(LastLineLength(text));
    const long indentLength = Length(lineIndent.size());
    const long limit = width - Length(kContinuation.size());
    ValueRest rest(value);
    if (lineLength + Length(rest.size()) <= width)
    {
        text.append(value);
        return;
    }
    for (;;)
    {
        const long restLength = Length(rest.size());
        if (indentLength < lineLength && indentLength + restLength <= width)
        {
            // The whole value fits on a line of its own.
            StartContinuationLine(text, rest, lineIndent);
            rest.AppendTo(text);
            return;
        }
        BreakPoint cut = FindBreak(lineLength, rest, limit);
        if (indentLength < lineLength && lineLength + Length(cut.position) > limit)
        {
            StartContinuationLine(text, rest, lineIndent);
            lineLength = Length(LastLineLength(text));
            cut = FindBreak(lineLength, rest, limit);
        }
        if (cut.position == rest.size())
        {
            rest.AppendTo(text);
            return;
        }
        if (cut.insideQuotes)
        {
            // Close the string before the blank and reopen it on the next line.
            rest.AppendPrefix(text, cut.position);
            text += "',";
            text.append(kContinuation).append(kLineBreak).append(lineIndent);
            rest.ReopenAfter(cut.position);
        }
        else
        {
            // The break character stays at the end of the line, and so do blanks after it:
            // reading the script back drops the blanks at the start of a continuation line.
            size_t taken = cut.position + 1;
            while (taken < rest.size() && IsBlank(rest[taken]))
                ++taken;
            rest.AppendPrefix(text, taken);
            text.append(kContinuation).append(kLineBreak).append(lineIndent);
            rest.DropPrefix(taken);
        }
        lineLength = Length(LastLineLength(text));
        if (lineLength + Length(rest.size()) <= width)
        {
            rest.AppendTo(text);
            return;
        }
    }
}

size_t WrapWidth(int width)
{
    return static_cast<size_t>(std::max(width, 0));
}

void FormatItem(const StatementItem& item, std::string& text, std::string_view lineIndent, int width)
{
    if (item.values.empty())
        return;
    if (!item.name.empty())
        AppendWrapped(text, item.name + "=", lineIndent, WrapWidth(width), kContinuation, kLineBreak);
    for (size_t i = 0; i < item.values.size(); ++i)
    {
        if (i > 0)
            text += ',';
        AppendValue(text, item.values[i], lineIndent, width);
    }
}

// The length of the item on one line without any break. Breaks only add characters, so an
// item this long can never fit in the space a line offers.
size_t FlatLength(const StatementItem& item)
{
    size_t length = item.name.empty() ? 0 : item.name.size() + 1;
    for (const std::string& value : item.values)
        length += value.size() + 1;
    return length - 1;
}

void WrapItems(const std::vector<StatementItem>& items, std::string& text, std::string_view lineIndent,
               int width)
{
    // When a later positional item has values, positions matter and empty items keep their slot.
    const bool keepAll =
        std::any_of(items.begin() + (items.empty() ? 0 : 1), items.end(),
                    [](const StatementItem& item) { return !item.values.empty() && item.name.empty(); });
    bool written = false;
    for (const StatementItem& item : items)
    {
        if (item.values.empty() && !keepAll)
            continue;
        if (written)
            text.append(kItemSeparator);
        written = true;
        if (item.values.empty())
            continue;
        std::string alone;
        if (Length(FlatLength(item)) < width)
            FormatItem(item, alone, lineIndent, width);
        if (!alone.empty() && Length(LastLineLength(text) + alone.size()) < width)
            text += alone;
        else if (!alone.empty() && Length(lineIndent.size() + alone.size()) < width)
            AppendWrapped(text, alone, lineIndent, WrapWidth(width), kContinuation, kLineBreak);
        else
            FormatItem(item, text, lineIndent, width);
    }
}

void AppendStatement(std::string& text, const EngineStatement& statement, std::string_view indentUnit,
                     int width)
{
    text.append(statement.indent).append(statement.name);
    const std::string lineIndent = statement.indent + std::string(indentUnit);
    if (HasValues(statement.options))
    {
        text += " [";
        WrapItems(statement.options, text, lineIndent, width);
        text += "]";
    }
    if (HasValues(statement.parameters))
    {
        text += " ";
        WrapItems(statement.parameters, text, lineIndent, width);
    }
}

// Appends the statements of one collected statement text (continuations already joined), one a
// line; throws on text that does not parse.
void AppendStatements(std::string& output, std::string_view statementText, std::string_view indentUnit,
                      int width)
{
    const size_t start = output.size();
    size_t pos = 0;
    for (;;)
    {
        const EngineStatement statement = ParseStatement(statementText, pos);
        if (output.size() > start)
            output += '\n';
        AppendStatement(output, statement, indentUnit, width);
        if (pos >= statementText.size())
            return;
        if (statementText[pos] != ':')
            throw CFormatException(FormatString("Unexpected text found while formatting '%s'",
                                                std::string(statementText.substr(pos)).c_str()));
        ++pos;
    }
}

// The next line (up to a line feed) from `next`, which moves past it. A read at the end yields
// nothing; `exhausted` tells that the end was reached, also by a last line without a line feed.
std::string_view ReadLine(std::string_view script, size_t& next, bool& exhausted)
{
    exhausted = true;
    if (next >= script.size())
        return std::string_view();
    const size_t lineEnd = script.find('\n', next);
    exhausted = lineEnd == std::string_view::npos;
    const size_t end = exhausted ? script.size() : lineEnd;
    const std::string_view line = script.substr(next, end - next);
    next = exhausted ? script.size() : end + 1;
    return line;
}

// Adds a continuation line to a statement: without its indentation, and joining a string that
// was split over the two lines ('abc', + 'def' gives 'abc def').
void JoinContinuation(std::string& statement, std::string_view line)
{
    const std::string piece = TrimLeft(line, kBlanks);
    if (EndsWith(statement, "',") && !piece.empty() && piece[0] == '\'')
    {
        statement.resize(statement.size() - 2);
        statement += ' ';
        statement.append(piece, 1);
        return;
    }
    statement += piece;
}

} // namespace

EngineStatement ParseStatement(std::string_view text, size_t& position)
{
    EngineStatement statement;
    statement.indent = ReadBlanks(text);
    SkipBlanks(text, position);
    if (position < text.size() && text[position] == '"')
    {
        statement.name = ReadEnclosed(text, &position, "");
        SkipBlanks(text, position);
        return statement;
    }
    statement.name = ReadDirectiveName(text, position);
    if (statement.name.empty())
        return statement;
    SkipBlanks(text, position);
    if (MatchAt(text, "[", &position))
    {
        statement.options = ParseItemList(text, position, "]");
        if (!MatchAt(text, "]", &position))
            throw CFormatException("Options not terminated by ']'");
    }
    statement.parameters = ParseItemList(text, position, ":");
    return statement;
}

std::string FormatStatement(const EngineStatement& statement, std::string_view indentUnit, int width)
{
    std::string text;
    AppendStatement(text, statement, indentUnit, width);
    return text;
}

std::string FormatScript(std::string_view script, int width, std::string_view indentUnit)
{
    std::string output;
    output.reserve(script.size() + script.size() / 8);
    std::string joined; // a continued statement, its lines joined
    std::string raw;    // the lines of a continued statement exactly as written
    bool continued = false;
    size_t next = 0;
    for (;;)
    {
        bool exhausted = false;
        const std::string_view line = ReadLine(script, next, exhausted);
        std::string_view statement = line;
        if (continued)
        {
            raw += '\n';
            raw.append(line);
            JoinContinuation(joined, line);
            statement = joined;
        }
        if (exhausted && statement.empty())
            break;
        if (!statement.empty() && statement.back() == '\\')
        {
            if (!continued)
            {
                joined.assign(line);
                raw.assign(line);
                continued = true;
            }
            joined.pop_back();
            continue;
        }

        const size_t start = output.size();
        try
        {
            AppendStatements(output, statement, indentUnit, width);
        }
        catch (const CHLCException& failure)
        {
            PrintLine(FormatString("Error while formatting: %s", failure.what()));
            output.resize(start);
            output.append(continued ? std::string_view(raw) : line);
        }
        if (exhausted)
            break;
        output += '\n';
        continued = false;
    }
    return output;
}

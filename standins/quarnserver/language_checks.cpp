/*
 * Breaks a script line into statements and each statement into a name, options and parameters.
 * SplitStatements comes first: it removes comments and checks quotes and brackets, and
 * ParseStatement and the splitting helpers build on that. ItemValue then finds an item by its
 * name, and SplitValues and EngineStringValue take its value apart. A text that cannot be split or
 * parsed gives an empty optional and a reason.
 */
#include "standins/quarnserver/language_checks.h"

#include "standins/quarnserver/vocabulary.h"

namespace quarnserver
{
namespace
{

// Returns a view into the given text, so that text must outlive the result. A text of blanks alone
// gives an empty view.
std::string_view Trim(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
        return std::string_view();
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// The percent sign counts, so that a name such as %FJQTLEXPORT is read whole. Letters are compared
// by range, which keeps the answer independent of the locale.
bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '%';
}

char CloserOf(char opener)
{
    return opener == '(' ? ')' : opener == '[' ? ']' : '}';
}

// Splits at `separator` outside strings and brackets (the text holds no comments any more).
std::vector<std::string> SplitTopLevel(std::string_view text, char separator)
{
    // There is at least one part, even for an empty text, and empty parts are kept. With a comma,
    // "1,f(2,3)" gives "1" and "f(2,3)". A doubled quote inside a string switches `quoted` off and
    // on again, so it needs no case of its own.
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    int depth = 0;
    for (const char c : text)
    {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && (c == '(' || c == '[' || c == '{'))
            ++depth;
        else if (!quoted && (c == ')' || c == ']' || c == '}'))
            --depth;
        else if (!quoted && depth == 0 && c == separator)
        {
            parts.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    parts.push_back(std::move(current));
    return parts;
}

std::vector<StatementItem> ParseItems(std::string_view text)
{
    std::vector<StatementItem> items;
    for (const std::string& part : SplitTopLevel(text, ';'))
    {
        // Empty items, as left by a trailing semicolon, are dropped.
        const std::string_view item = Trim(part);
        if (item.empty())
            continue;
        std::size_t end = 0;
        while (end < item.size() && IsNameCharacter(item[end]))
            ++end;
        std::size_t afterName = end;
        // A subscripted name ("X[1]=", "Y$[2]=") names the item too.
        if (end > 0 && end < item.size() && (item[end] == '[' || item.substr(end).starts_with("$[")))
        {
            // The subscript is skipped to find the equals sign but is not kept: "X[1]=5" gives the
            // name "X" and the value "5".
            const std::size_t close = item.find(']', end);
            afterName = close == std::string_view::npos ? end : close + 1;
        }
        const std::string_view rest = Trim(item.substr(afterName));
        // A double equals sign is a comparison, so "a==b" stays one unnamed item. So does any text
        // where something other than a subscript stands between the name and the equals sign.
        if (end > 0 && rest.starts_with('=') && !rest.starts_with("=="))
            items.push_back({std::string(item.substr(0, end)), std::string(Trim(rest.substr(1)))});
        else
            items.push_back({std::string(), std::string(item)});
    }
    return items;
}

} // namespace

// Cuts the line at colons outside strings, comments and brackets, and leaves out empty statements.
// A string, comment or bracket must close within the same text. On failure no statements are
// returned, not even those already complete.
std::optional<std::vector<std::string>> SplitStatements(std::string_view line, std::string& reason)
{
    std::vector<std::string> statements;
    std::string current;
    // A stack of the closers still expected, innermost last. Comparing each closer with its top
    // catches crossed pairs such as "(]", which a plain depth count would let through.
    std::string brackets;
    bool quoted = false;
    const auto finish = [&]
    {
        const std::string_view statement = Trim(current);
        if (!statement.empty())
            statements.emplace_back(statement);
        current.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        // Strings are handled first, so a double quote, colon or bracket inside one is plain text.
        if (quoted)
        {
            current += c;
            if (c == '\'')
                quoted = false; // a doubled quote closes and opens again
            continue;
        }
        if (c == '"')
        {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos)
            {
                reason = "a comment in double quotes is not closed";
                return std::nullopt;
            }
            i = close;
            // The space keeps the words on both sides of a comment apart: A"note"B becomes "A B",
            // not "AB".
            current += ' ';
            continue;
        }
        if (c == '\'')
            quoted = true;
        else if (c == '(' || c == '[' || c == '{')
            brackets += CloserOf(c);
        else if (c == ')' || c == ']' || c == '}')
        {
            if (brackets.empty() || brackets.back() != c)
            {
                reason = std::string("the bracket '") + c + "' does not close an open one";
                return std::nullopt;
            }
            brackets.pop_back();
        }
        else if (c == ':' && brackets.empty())
        {
            finish();
            continue;
        }
        current += c;
    }
    if (quoted)
    {
        reason = "a string in single quotes is not closed";
        return std::nullopt;
    }
    if (!brackets.empty())
    {
        reason = std::string("a bracket is not closed: '") + brackets.back() + "' is missing";
        return std::nullopt;
    }
    // The last statement has no colon after it.
    finish();
    return statements;
}

// Expects one statement without leading blanks or comments, as SplitStatements gives them; a
// leading blank would be taken for a missing name.
std::optional<ParsedStatement> ParseStatement(std::string_view statement, std::string& reason)
{
    ParsedStatement parsed;
    std::size_t end = 0;
    // The ampersand is a whole name by itself, so whatever follows it is read as options and
    // parameters.
    if (statement.starts_with('&'))
        end = 1;
    else
        while (end < statement.size() && IsNameCharacter(statement[end]))
            ++end;
    if (end == 0)
    {
        reason = "the statement does not begin with a directive name";
        return std::nullopt;
    }
    parsed.name = std::string(statement.substr(0, end));
    std::string_view rest = Trim(statement.substr(end));
    // An option list must be the first thing after the name; a square bracket further on belongs
    // to a parameter.
    if (rest.starts_with('['))
    {
        bool quoted = false;
        int depth = 0;
        std::size_t close = std::string_view::npos;
        // Finds the bracket that brings the depth back to 0. All three kinds share one count, so
        // the kind of the closer is tested afterwards.
        for (std::size_t i = 0; i < rest.size() && close == std::string_view::npos; ++i)
        {
            if (rest[i] == '\'')
                quoted = !quoted;
            else if (!quoted && (rest[i] == '[' || rest[i] == '(' || rest[i] == '{'))
                ++depth;
            else if (!quoted && (rest[i] == ']' || rest[i] == ')' || rest[i] == '}') && --depth == 0)
                close = i;
        }
        if (close == std::string_view::npos || rest[close] != ']')
        {
            reason = "the option list is not closed by ']'";
            return std::nullopt;
        }
        // Leaves out both brackets: in "[a=1] b" the closer is at 4, and 3 characters from
        // position 1 give "a=1".
        parsed.options = ParseItems(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
    }
    parsed.parameters = ParseItems(rest);
    return parsed;
}

std::optional<std::string> ItemValue(const std::vector<StatementItem>& items, std::string_view name)
{
    const std::string wanted = UpperCase(name);
    for (const StatementItem& item : items)
    {
        const std::string written = UpperCase(item.name);
        // A name may be shortened to no fewer than four characters: OVER finds OVERWRITE, OVE does
        // not, and OLD must be written in full. Unnamed items are passed over, and the first match
        // wins.
        if (!written.empty() && (written == wanted || (written.size() >= 4 && wanted.starts_with(written))))
            return item.value;
    }
    return std::nullopt;
}

std::vector<std::string> SplitValues(std::string_view text)
{
    std::vector<std::string> values;
    // Empty values are kept so that positions hold: "a,,b" gives three values, and an empty text
    // gives one empty value.
    for (const std::string& part : SplitTopLevel(text, ','))
        values.emplace_back(Trim(part));
    return values;
}

// Accepts exactly one quoted string and returns its contents, with doubled quotes made single:
// 'it''s' gives it's. Two quotes alone give an empty string, which differs from the empty optional
// returned for anything else.
std::optional<std::string> EngineStringValue(std::string_view value)
{
    value = Trim(value);
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'')
        return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i + 1 < value.size(); ++i)
    {
        if (value[i] == '\'')
        {
            // The second quote of a pair must lie before the closing one. In 'a'' the last quote
            // is the closer, so the quote before it has no partner and the value is refused.
            if (i + 2 < value.size() && value[i + 1] == '\'')
            {
                text += '\'';
                ++i;
                continue;
            }
            return std::nullopt; // two strings, not one
        }
        text += value[i];
    }
    return text;
}

} // namespace quarnserver

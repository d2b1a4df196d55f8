/*
 * Byte-wise helpers that test, join, wrap, delimit, replace and trim texts. They share no state:
 * results are built in a fresh string, except that AppendWrapped extends the caller's text. Some
 * build on others: AppendWrapped measures with LastLineLength, Enclose and Unenclose both take
 * their delimiters from SplitDelimiterPair, and Trim chains TrimRight and TrimLeft. Lengths are
 * counted in bytes, so a multi-byte UTF-8 character counts more than once.
 */
#include "core/string_helpers.h"

#include <cstring>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsEmptyText(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

bool EqualText(const char* a, const char* b)
{
    // With at least one null, the pointers compare equal only when both are null; strcmp must not
    // be given a null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap around for a suffix longer than
    // the text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string JoinWithSeparator(std::string_view first, std::string_view second, std::string_view separator)
{
    std::string result;
    if (!first.empty())
    {
        result.reserve(first.size() + separator.size() + second.size());
        result.append(first).append(separator);
    }
    result.append(second);
    return result;
}

std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator)
{
    std::string result;
    for (const std::string& item : items)
    {
        if (!result.empty())
            result.append(separator);
        result.append(item);
    }
    return result;
}

size_t LastLineLength(std::string_view text)
{
    const size_t lastBreak = text.find_last_of("\r\n");
    // For "ab\ncd" the break is at 2, so 5 - 2 - 1 gives 2.
    return lastBreak == std::string_view::npos ? text.size() : text.size() - lastBreak - 1;
}

void AppendWrapped(std::string& text, std::string_view item, std::string_view indent, size_t width,
                   std::string_view continuation, std::string_view lineBreak)
{
    // An item that fills the line to exactly the width still fits. The continuation text is not
    // measured, and an item longer than the width is appended whole after the break.
    if (LastLineLength(text) + item.size() > width)
        text.append(continuation).append(lineBreak).append(indent);
    text.append(item);
}

std::string IndentLines(std::string_view text, std::string_view prefix)
{
    if (prefix.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size() + prefix.size() * 4);
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        // The end is one past the line feed, so the break is copied along with its line and the
        // next line starts there. With the prefix "> ", "a\n\nb" becomes "> a\n\n> b".
        lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        if (text[lineStart] != '\n')
            result.append(prefix);
        result.append(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd;
    }
    return result;
}

DelimiterPair SplitDelimiterPair(std::string_view pairText)
{
    if (pairText.empty())
        return {'"', '"'};
    if (pairText.size() == 1)
        return {pairText[0], pairText[0]};
    return {pairText[0], pairText[1]};
}

std::string Enclose(std::string_view text, std::string_view pairText)
{
    const DelimiterPair delimiters = SplitDelimiterPair(pairText);
    std::string result;
    result.reserve(text.size() + 2);
    result.push_back(delimiters.open);
    result.append(text);
    result.push_back(delimiters.close);
    return result;
}

std::string Unenclose(std::string_view text, std::string_view pairText)
{
    const DelimiterPair delimiters = SplitDelimiterPair(pairText);
    if (text.empty() || text.front() != delimiters.open || text.back() != delimiters.close)
        return std::string(text);
    // One character can match both delimiters; size() - 2 would wrap around here.
    if (text.size() == 1)
        return std::string();
    return std::string(text.substr(1, text.size() - 2));
}

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement)
{
    // An empty search text matches without moving forward, so the loop below would never end.
    if (search.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    for (size_t found = text.find(search); found != std::string_view::npos; found = text.find(search, from))
    {
        result.append(text.substr(from, found - from)).append(replacement);
        // Searching resumes behind the match, so matches never overlap: replacing "aa" by "b" in
        // "aaa" gives "ba".
        from = found + search.size();
    }
    result.append(text.substr(from));
    return result;
}

std::string ReplaceChar(std::string_view text, char from, char to)
{
    std::string result(text);
    for (char& c : result)
    {
        if (c == from)
            c = to;
    }
    return result;
}

std::string TrimLeft(std::string_view text, std::string_view set)
{
    const size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(first));
}

std::string TrimRight(std::string_view text, std::string_view set)
{
    const size_t last = text.find_last_not_of(set);
    if (last == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text, std::string_view set)
{
    // A text made only of set characters passes through both steps unchanged.
    return TrimLeft(TrimRight(text, set), set);
}

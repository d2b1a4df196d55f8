/*
 * Scanners that cut one token out of a text at an optional position. Most take their start from
 * StartOf, find the end by index arithmetic alone, and hand the range to Take, which copies the
 * token and moves the position; MatchAt moves the position itself. When nothing was found they
 * return before Take, which is what leaves the position untouched. IsInteger and IsReal use the
 * same Skip helpers as the readers, so both sides agree on what a number is. SplitNested is the
 * one that also tracks quotes and brackets, and it reports bad nesting by throwing.
 */
#include "core/string_scanners.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/string_helpers.h"

#include <cstring>
#include <vector>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t StartOf(const size_t* pos)
{
    return pos != nullptr ? *pos : 0;
}

// Reports a token read from `start` to `end`: moves the position and returns the token.
std::string Take(std::string_view text, size_t* pos, size_t start, size_t end)
{
    if (pos != nullptr)
        *pos = end;
    // The start must not lie past the end of the text, or substr throws; callers rule that out
    // before they get here.
    return std::string(text.substr(start, end - start));
}

// End of a run of digits at `from` (== from when there is none).
size_t SkipDigits(std::string_view text, size_t from)
{
    while (from < text.size() && IsDigit(text[from]))
        ++from;
    return from;
}

// End of an integer token at `from`, or `from` itself when there is none.
size_t SkipInteger(std::string_view text, size_t from, bool allowSign)
{
    size_t digits = from;
    // The sign is skipped only when a digit follows, so "-5" ends at 2 while "-x" ends where it
    // began.
    if (allowSign && digits + 1 < text.size() && (text[digits] == '+' || text[digits] == '-') &&
        IsDigit(text[digits + 1]))
        ++digits;
    const size_t end = SkipDigits(text, digits);
    return end == digits ? from : end;
}

// Extends the end part by part, and each part counts only if it has digits. In "12.5e-3x" the end
// moves from 2 to 4 to 7.
size_t SkipReal(std::string_view text, size_t from)
{
    size_t end = SkipInteger(text, from, true);
    if (end == from)
        return from;
    if (end < text.size() && text[end] == '.')
    {
        const size_t fraction = SkipDigits(text, end + 1);
        // SkipDigits returns its own start when it finds no digit, so for "12." the end stays on
        // the dot. The exponent test then sees that dot, so "12.e5" also yields just "12".
        if (fraction > end + 1)
            end = fraction;
    }
    if (end < text.size() && (text[end] == 'E' || text[end] == 'e'))
    {
        const size_t exponent = SkipInteger(text, end + 1, true);
        if (exponent > end + 1)
            end = exponent;
    }
    return end;
}

[[noreturn]] void ThrowNotNested(char expected, char found)
{
    throw CStringException(
        FormatString("Recurse characters not nested correctly, expected '%c' found '%c'", expected, found));
}

} // namespace

std::string ReadBlanks(std::string_view text, size_t* pos)
{
    const size_t start = StartOf(pos);
    size_t end = start;
    // A position past the end never enters the loop, so end equals start and nothing is read.
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    return end == start ? std::string() : Take(text, pos, start, end);
}

std::string ReadCharsInSet(std::string_view text, size_t* pos, const char* set)
{
    if (set == nullptr)
        return std::string();
    const size_t start = StartOf(pos);
    size_t end = start;
    // The set is a C text, so its terminating NUL must not count as a member.
    while (end < text.size() && text[end] != '\0' && std::strchr(set, text[end]) != nullptr)
        ++end;
    return end == start ? std::string() : Take(text, pos, start, end);
}

std::string ReadCharsInSet(std::string_view text, const char* set)
{
    return ReadCharsInSet(text, nullptr, set);
}

std::string ReadInteger(std::string_view text, size_t* pos, bool allowSign)
{
    const size_t start = StartOf(pos);
    if (start >= text.size())
        return std::string();
    const size_t end = SkipInteger(text, start, allowSign);
    return end == start ? std::string() : Take(text, pos, start, end);
}

std::string ReadInteger(std::string_view text, bool allowSign)
{
    return ReadInteger(text, nullptr, allowSign);
}

std::string ReadReal(std::string_view text, size_t* pos)
{
    const size_t start = StartOf(pos);
    if (start >= text.size())
        return std::string();
    const size_t end = SkipReal(text, start);
    return end == start ? std::string() : Take(text, pos, start, end);
}

bool MatchAt(std::string_view text, std::string_view token, size_t* pos)
{
    const size_t start = StartOf(pos);
    // substr accepts a start equal to the size but throws beyond it. Near the end it returns a
    // shorter piece, which cannot equal a longer token. An empty token matches even at the very
    // end.
    if (start > text.size() || text.substr(start, token.size()) != token)
        return false;
    if (pos != nullptr)
        *pos = start + token.size();
    return true;
}

std::string ReadLiteral(std::string_view text, std::string_view token, size_t* pos)
{
    return MatchAt(text, token, pos) ? std::string(token) : std::string();
}

std::string ReadEnclosed(std::string_view text, size_t* pos, std::string_view pairText)
{
    const size_t start = StartOf(pos);
    const DelimiterPair delimiters = SplitDelimiterPair(pairText);
    if (start >= text.size() || text[start] != delimiters.open)
        return std::string();
    // The search starts behind the open delimiter, so that when both delimiters are the same
    // character the opening one is not taken for its own close.
    const size_t close = text.find(delimiters.close, start + 1);
    if (close == std::string_view::npos)
        return std::string();
    return Take(text, pos, start, close + 1);
}

std::string ReadEnclosed(std::string_view text, std::string_view pairText)
{
    return ReadEnclosed(text, nullptr, pairText);
}

// Walks the text once, with the stack of awaited closers as its only state. With ',' as terminator
// and "(" and ")" as brackets, "f(a,b),c" gives "f(a,b)": the comma at 3 is nested and skipped,
// the one at 6 ends the scan.
std::string SplitNested(std::string_view text, size_t* pos, std::string_view terminators,
                        std::string_view quotes, std::string_view openers, std::string_view closers)
{
    const size_t start = StartOf(pos);
    if (start >= text.size())
        return std::string();
    if (openers.size() != closers.size())
        throw CStringException("Recurse in and out characters mismatch");

    // Each open bracket waits for its closer; inside a bracket every closer ends the scan of
    // that bracket, and a wrong one is a nesting error. An explicit stack keeps deeply nested
    // input from exhausting the call stack.
    std::vector<char> expectedClosers;
    size_t current = start;
    while (current < text.size())
    {
        const char c = text[current];
        const bool nested = !expectedClosers.empty();
        // This test precedes those for quotes and openers, so at top level a character that is
        // also a terminator ends the scan, and inside a bracket one that is also a closer closes.
        // Terminators have no meaning inside brackets.
        if (nested ? closers.find(c) != std::string_view::npos
                   : terminators.find(c) != std::string_view::npos)
        {
            // The terminator is not consumed, so a caller reading a list must step over it before
            // the next call; otherwise that call returns an empty text at the same position.
            if (!nested)
                return Take(text, pos, start, current);
            if (c != expectedClosers.back())
                ThrowNotNested(expectedClosers.back(), c);
            expectedClosers.pop_back();
        }
        else if (quotes.find(c) != std::string_view::npos)
        {
            const size_t closingQuote = text.find(c, current + 1);
            if (closingQuote == std::string_view::npos)
                ThrowNotNested(c, '\0');
            // Jumps to the closing quote, and the common increment below steps past it. Everything
            // between is never examined, so brackets there do not reach the stack.
            current = closingQuote;
        }
        else if (const size_t opener = openers.find(c); opener != std::string_view::npos)
        {
            expectedClosers.push_back(closers[opener]);
        }
        ++current;
    }
    // The text ended inside a bracket; the innermost awaited closer is the one reported, as ')'
    // for "f(a".
    if (!expectedClosers.empty())
        ThrowNotNested(expectedClosers.back(), '\0');
    return Take(text, pos, start, text.size());
}

std::string SplitNested(std::string_view text, std::string_view terminators, std::string_view quotes,
                        std::string_view openers, std::string_view closers)
{
    return SplitNested(text, nullptr, terminators, quotes, openers, closers);
}

bool IsInteger(std::string_view text)
{
    // SkipInteger returns 0 when there is no number, which would equal the size of an empty text,
    // hence the separate test.
    return !text.empty() && SkipInteger(text, 0, true) == text.size();
}

bool IsReal(std::string_view text)
{
    // "12." is refused because the scan stops at 2, short of the size 3.
    return !text.empty() && SkipReal(text, 0) == text.size();
}

/*
 * Rewrites text so that it can stand inside an engine string, an R string, an HTML page or a
 * message. The text is handled byte by byte and bytes from 0x80 are copied as they are, so UTF-8
 * sequences survive. One test for control characters serves three outcomes: QuoteForEngine refuses
 * them, while EscapeForR and VisibleText write them as escapes. Quote or escape a text once only,
 * since a second pass would escape the marks added by the first.
 */
#include "core/text_escaping.h"

#include "core/exceptions.h"
#include "core/format_string.h"

#include <algorithm>

namespace
{

bool IsControlCharacter(char c)
{
    // With a signed char, bytes from 0x80 would be negative and pass for control characters.
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f;
}

// The R escape of a control character.
std::string ControlEscape(char c)
{
    switch (c)
    {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        // Always two digits, because R reads up to two after "\x": a shorter form would swallow a
        // digit that follows in the text.
        return FormatString("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
}

} // namespace

bool HoldsControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

std::string VisibleText(std::string_view text)
{
    // Backslashes are not doubled, so the result is for reading and cannot be turned back into the
    // text.
    std::string visible;
    visible.reserve(text.size());
    for (const char c : text)
    {
        if (IsControlCharacter(c))
            visible += ControlEscape(c);
        else
            visible += c;
    }
    return visible;
}

std::string QuoteForEngine(std::string_view text, std::string_view item)
{
    if (HoldsControlCharacter(text))
        throw CQXException(
            FormatString("The %s '%s' holds a control character, which an engine script cannot "
                         "hold; rename it where it came from",
                         std::string(item).c_str(), VisibleText(text).c_str()));
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (const char c : text)
    {
        if (c == '\'')
            quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string EscapeHtml(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        // A single quote passes unchanged, so an attribute value built from the result needs
        // double quotes around it.
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string EscapeForR(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        // Must come before the control character test, which would also match NUL and write it as
        // "\x00".
        if (c == '\0')
            throw CQXException(
                FormatString("The name '%s' holds a NUL character, which an R string cannot hold",
                             VisibleText(text).c_str()));
        if (IsControlCharacter(c))
        {
            escaped += ControlEscape(c);
            continue;
        }
        if (c == '\\' || c == '"' || c == '\'')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

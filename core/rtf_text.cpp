#include "core/rtf_text.h"

#include "core/string_helpers.h"
#include "core/text_conversion.h"

#include <cstdint>
#include <vector>

namespace
{

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AppendCodePoint(std::string& out, std::uint32_t point)
{
    if (point < 0x80)
        out += static_cast<char>(point);
    else if (point < 0x800)
    {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    else if (point < 0x10000)
    {
        // U+2014 becomes E2 80 94: the top 4 bits go into the lead byte and 6 bits into each of
        // the two that follow.
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Destinations whose text is not part of the document's text.
bool IsSkippedDestination(std::string_view word)
{
    for (const std::string_view name :
         {"fonttbl",   "colortbl",  "stylesheet",        "info",    "pict",      "object",
          "header",    "footer",    "headerl",           "headerr", "footerl",   "footerr",
          "footnote",  "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl",
          "themedata", "datastore", "latentstyles"})
        if (word == name)
            return true;
    return false;
}

// Copied when a brace opens and dropped when it closes, so a change made inside a group ends with
// it.
struct Group
{
    bool skip = false;
    int unicodeSkip = 1; // characters that stand in for each \uN
};

} // namespace

bool LooksLikeRtf(std::string_view text)
{
    // substr clamps the length, so a text shorter than five bytes simply compares unequal.
    return text.substr(0, 5) == "{\\rtf";
}

std::string RtfToText(std::string_view rtf)
{
    if (!LooksLikeRtf(rtf))
        return std::string(rtf);
    std::string out;
    // The bottom entry stands for the text outside all braces and is never popped, so back() stays
    // valid even with surplus closing braces.
    std::vector<Group> groups{Group{}};
    std::uint32_t highSurrogate = 0;
    int pendingSkip = 0; // stand-in characters still to drop after a \uN
    auto emit = [&](std::uint32_t point)
    {
        if (!groups.back().skip)
            AppendCodePoint(out, point);
    };
    auto emitText = [&](const std::string& text)
    {
        if (!groups.back().skip)
            out += text;
    };

    for (std::size_t i = 0; i < rtf.size();)
    {
        const char c = rtf[i];
        if (c == '{')
        {
            // Starting from a copy makes groups nested in a skipped destination skipped too.
            groups.push_back(groups.back());
            ++i;
            pendingSkip = 0;
            continue;
        }
        if (c == '}')
        {
            if (groups.size() > 1)
                groups.pop_back();
            ++i;
            pendingSkip = 0;
            continue;
        }
        if (c == '\r' || c == '\n')
        {
            ++i;
            continue;
        }
        if (c != '\\')
        {
            if (pendingSkip > 0)
                --pendingSkip;
            else
                emitText(std::string(1, c));
            ++i;
            continue;
        }
        // A control symbol or word.
        ++i;
        if (i >= rtf.size())
            break;
        const char symbol = rtf[i];
        if (!IsLetter(symbol))
        {
            ++i;
            if (symbol == '\'')
            {
                // Without two hex digits only the backslash and the apostrophe are consumed, and
                // what follows is read as ordinary input.
                if (i + 1 < rtf.size() && HexDigitValue(rtf[i]) >= 0 && HexDigitValue(rtf[i + 1]) >= 0)
                {
                    // \'e9 gives 14 * 16 + 9 = 233, which is converted to UTF-8 on its own.
                    const char byte =
                        static_cast<char>(HexDigitValue(rtf[i]) * 16 + HexDigitValue(rtf[i + 1]));
                    i += 2;
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        emitText(AnsiToUtf8(std::string(1, byte)));
                }
                continue;
            }
            if (pendingSkip > 0)
            {
                --pendingSkip;
                continue;
            }
            // \* marks a destination that a reader may ignore, so the rest of the group is
            // dropped. Of the others, \~ becomes a no-break space and \_ a plain hyphen.
            if (symbol == '*')
                groups.back().skip = true;
            else if (symbol == '\\' || symbol == '{' || symbol == '}')
                emitText(std::string(1, symbol));
            else if (symbol == '~')
                emit(0xA0);
            else if (symbol == '_')
                emit('-');
            else if (symbol == '\n' || symbol == '\r')
                emit('\n');
            continue;
        }
        const std::size_t wordStart = i;
        while (i < rtf.size() && IsLetter(rtf[i]))
            ++i;
        const std::string_view word = rtf.substr(wordStart, i - wordStart);
        bool hasNumber = false;
        bool negative = false;
        long number = 0;
        if (i < rtf.size() && rtf[i] == '-')
        {
            negative = true;
            ++i;
        }
        while (i < rtf.size() && rtf[i] >= '0' && rtf[i] <= '9')
        {
            hasNumber = true;
            // Further digits are consumed but no longer added, so the value stays at or below
            // 9999999 and cannot overflow a 32-bit long.
            if (number < 1000000)
                number = number * 10 + (rtf[i] - '0');
            ++i;
        }
        if (negative)
            number = -number;
        if (i < rtf.size() && rtf[i] == ' ')
            ++i; // the blank that ends a control word belongs to it
        pendingSkip = 0;

        if (word == "par" || word == "line" || word == "sect" || word == "page")
            emit('\n');
        else if (word == "tab")
            emit('\t');
        else if (word == "emdash")
            emit(0x2014);
        else if (word == "endash")
            emit(0x2013);
        else if (word == "bullet")
            emit(0x2022);
        else if (word == "lquote")
            emit(0x2018);
        else if (word == "rquote")
            emit(0x2019);
        else if (word == "ldblquote")
            emit(0x201C);
        else if (word == "rdblquote")
            emit(0x201D);
        else if (word == "uc" && hasNumber)
            groups.back().unicodeSkip = static_cast<int>(number < 0 ? 0 : number);
        else if (word == "u" && hasNumber)
        {
            std::uint32_t unit = static_cast<std::uint32_t>(number < 0 ? number + 65536 : number) & 0xFFFF;
            if (unit >= 0xD800 && unit < 0xDC00)
                highSurrogate = unit;
            else if (unit >= 0xDC00 && unit < 0xE000)
            {
                // A low half without a preceding high half becomes the replacement character.
                if (highSurrogate != 0)
                    emit(0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
                else
                    emit(0xFFFD);
                highSurrogate = 0;
            }
            else
            {
                // The pending high half found no partner, so its replacement character goes out
                // before the new unit.
                if (highSurrogate != 0)
                    emit(0xFFFD);
                highSurrogate = 0;
                emit(unit);
            }
            pendingSkip = groups.back().unicodeSkip;
        }
        else if (IsSkippedDestination(word))
            groups.back().skip = true;
    }
    // Plain bytes were copied as they came: a text in UTF-8 stays as it is, and the bytes of an
    // 8-bit code page that are no UTF-8 are read as Windows-1252, so the result is valid UTF-8.
    return AnsiToUtf8(out);
}

#include "sheet/formats/xlsx/xlsx_worksheet_scanner.h"

#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace
{

constexpr const char* INVALID_TOKEN = "not well-formed (invalid token)";
constexpr const char* UNCLOSED_TOKEN = "unclosed token";

// The classes of a byte, looked up in one table in the scanner's loops.
constexpr unsigned char SPACE = 1;
constexpr unsigned char NAME_END = 2; // blank, '/', '>', '=', a quote or '<'

struct Byte_Classes
{
    unsigned char of[256] = {};
    constexpr Byte_Classes()
    {
        for (const unsigned char c : {' ', '\n', '\t', '\r'})
            of[c] = SPACE | NAME_END;
        for (const unsigned char c : {'/', '>', '=', '"', '\'', '<'})
            of[c] = NAME_END;
    }
};
constexpr Byte_Classes CLASSES;

bool Is_Space(char c)
{
    return CLASSES.of[static_cast<unsigned char>(c)] & SPACE;
}

bool Ends_Name(char c)
{
    return CLASSES.of[static_cast<unsigned char>(c)] & NAME_END;
}

// The first byte from `p` on that is `stop` or that a plain value does not hold (a control
// character, '&', '<' or a byte outside ASCII); `end` when there is none. Values are short and of
// every length: looking at eight bytes a step saves the mispredicted end of a loop of one byte a
// step on nearly every value. Inlined by force: it runs for every attribute value and cell text,
// and the call was a measurable share of the scan.
[[gnu::always_inline]] inline const char* Find_Stop(const char* p, const char* end, char stop)
{
    static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
    constexpr uint64_t ONES = 0x0101010101010101ull;
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t HIGH = 0x8080808080808080ull;
    // The high bit of every byte of `word` that is zero, exactly (no carry crosses a byte).
    const auto zero_bytes = [](uint64_t word) { return ~(((word & LOW7) + LOW7) | word) & HIGH; };
    while (end - p >= 8)
    {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        const uint64_t control = ~((word & LOW7) + 0x6060606060606060ull) & HIGH; // below 0x20
        const uint64_t marks = (word & HIGH) | control | zero_bytes(word ^ (ONES * '&')) |
                               zero_bytes(word ^ (ONES * '<')) |
                               zero_bytes(word ^ (ONES * static_cast<unsigned char>(stop)));
        if (marks)
            return p + __builtin_ctzll(marks) / 8; // the first byte in memory is the lowest
        p += 8;
    }
    for (; p < end; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (*p == stop || c == '<' || c == '&' || c < 0x20 || c >= 0x80)
            return p;
    }
    return end;
}

// The line feeds from `begin` to `end`. Worksheets hold few: the library's search for the next
// one passes over the long lines faster than a count of every byte would.
unsigned long Line_Feeds(const char* begin, const char* end)
{
    unsigned long count = 0;
    while (begin < end)
    {
        begin = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
        if (!begin)
            break;
        ++count;
        ++begin;
    }
    return count;
}

// Whether the two names are the same bytes; a loop of our own, as names are short.
bool Same_Bytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

const char* Find(const char* begin, const char* end, const char* what)
{
    const std::string_view text(begin, static_cast<std::size_t>(end - begin));
    const std::size_t at = text.find(what);
    return at == std::string_view::npos ? nullptr : begin + at;
}

bool Same_Ignoring_Case(std::string_view a, const char* lower)
{
    const std::size_t n = std::strlen(lower);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if ((a[i] | 0x20) != lower[i] && a[i] != lower[i])
            return false;
    return true;
}

// Whether XML allows the character `code`.
bool Is_Xml_Character(uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void Append_Utf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The length of the well-formed UTF-8 character of an XML character at `p` (its first byte at or
// above 0x80), or 0.
std::size_t Utf8_Character_Length(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    std::size_t length = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF)
    {
        length = 2;
        code = c & 0x1F;
    }
    else if (c >= 0xE0 && c <= 0xEF)
    {
        length = 3;
        code = c & 0x0F;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        length = 4;
        code = c & 0x07;
    }
    else
        return 0;
    if (static_cast<std::size_t>(end - p) < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    return code >= least && Is_Xml_Character(code) ? length : 0;
}

// The position after prefix name ">" at `p`, or null.
const char* Match_Name_Close(const char* p, const char* end, std::string_view prefix, std::string_view name)
{
    if (static_cast<std::size_t>(end - p) < prefix.size() + name.size() + 1)
        return nullptr;
    for (const char c : prefix)
        if (*p++ != c)
            return nullptr;
    for (const char c : name)
        if (*p++ != c)
            return nullptr;
    return *p == '>' ? p + 1 : nullptr;
}

// The position after "<" prefix name ">" at `p`, or null.
const char* Match_Start(const char* p, const char* end, std::string_view prefix, std::string_view name)
{
    return end - p >= 1 && p[0] == '<' ? Match_Name_Close(p + 1, end, prefix, name) : nullptr;
}

// The position after "</" prefix name ">" at `p`, or null.
const char* Match_End(const char* p, const char* end, std::string_view prefix, std::string_view name)
{
    return end - p >= 2 && p[0] == '<' && p[1] == '/' ? Match_Name_Close(p + 2, end, prefix, name) : nullptr;
}

} // namespace

const char* Worksheet_Scanner::Attribute_Value::Set(const char* begin, const char* end)
{
    const auto length = static_cast<std::size_t>(end - begin);
    if (length >= sizeof short_value)
    {
        long_value.assign(begin, length);
        return long_value.c_str();
    }
    for (std::size_t i = 0; i < length; ++i)
        short_value[i] = begin[i];
    short_value[length] = '\0';
    return short_value;
}

Worksheet_Scanner::Step Worksheet_Scanner::Fail(const char* at, const char* reason)
{
    m_error = reason;
    m_error_line = m_line + Line_Feeds(m_scan_begin, at);
    return STEP_FAILED;
}

// The byte-order mark and the XML declaration: a document in UTF-16 or declared in another
// encoding than UTF-8 (or its subset US-ASCII) goes to the general parser.
bool Worksheet_Scanner::Check_Declaration(const char* data, const char* end, bool final, Step* step,
                                          const char** after)
{
    const auto size = static_cast<std::size_t>(end - data);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (size < 6 && !final)
    {
        *step = STEP_WAIT;
        return false;
    }
    if (size >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                      (bytes[0] == 0 || bytes[1] == 0)))
    {
        *step = STEP_GENERAL;
        return false;
    }
    const char* p = data;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        p += 3;
    if (end - p >= 6 && std::memcmp(p, "<?xml", 5) == 0 && Is_Space(p[5]))
    {
        const char* close = Find(p, end, "?>");
        if (!close)
        {
            *step = final ? Fail(p, UNCLOSED_TOKEN) : STEP_WAIT;
            return false;
        }
        const char* encoding = Find(p, close, "encoding");
        if (encoding)
        {
            const char* q = encoding + 8;
            while (q < close && (Is_Space(*q) || *q == '='))
                ++q;
            if (q < close && (*q == '"' || *q == '\''))
            {
                const char quote = *q++;
                const char* value_end =
                    static_cast<const char*>(std::memchr(q, quote, static_cast<std::size_t>(close - q)));
                const std::string_view name(q, value_end ? static_cast<std::size_t>(value_end - q) : 0);
                if (!Same_Ignoring_Case(name, "utf-8") && !Same_Ignoring_Case(name, "us-ascii"))
                {
                    *step = STEP_GENERAL;
                    return false;
                }
            }
        }
        p = close + 2;
    }
    *after = p;
    m_declaration_checked = true;
    return true;
}

Worksheet_Scanner::Outcome Worksheet_Scanner::Scan(const char* data, std::size_t size, bool final,
                                                   std::size_t* consumed)
{
    const char* p = data;
    const char* const end = data + size;
    m_scan_begin = data;
    *consumed = 0;
    Step step = STEP_READ;
    try
    {
        if (!m_declaration_checked)
        {
            if (!Check_Declaration(data, end, final, &step, &p))
                return step == STEP_GENERAL  ? SCAN_GENERAL_PARSER
                       : step == STEP_FAILED ? SCAN_FAILED
                                             : SCAN_MORE;
        }
        while (p < end)
        {
            const char* at = p;
            step = *p == '<' ? Read_Markup(p, end) : Read_Text(p, end, final);
            if (step == STEP_WAIT)
            {
                if (final)
                    step = Fail(at, UNCLOSED_TOKEN);
                else
                {
                    p = at;
                    break;
                }
            }
            if (step == STEP_GENERAL)
                return SCAN_GENERAL_PARSER;
            if (step == STEP_FAILED)
                return SCAN_FAILED;
        }
    }
    catch (const std::bad_alloc&)
    {
        m_state.error = true;
    }
    *consumed = static_cast<std::size_t>(p - data);
    m_line += Line_Feeds(data, p);
    m_scan_begin = p;
    if (!final)
        return SCAN_MORE;
    if (!m_root_seen || m_depth > 0)
    {
        Fail(p, "no element found");
        return SCAN_FAILED;
    }
    return SCAN_DONE;
}

Worksheet_Scanner::Step Worksheet_Scanner::Read_Markup(const char*& p, const char* end)
{
    if (end - p < 2)
        return STEP_WAIT;
    const char next = p[1];
    if (next == '/')
        return Read_End_Tag(p, end);
    if (next == '?')
    {
        const char* close = Find(p + 2, end, "?>");
        if (!close)
            return STEP_WAIT;
        // The declaration was read at the start (Check_Declaration); a second one is wrong.
        const char* target_end = p + 2;
        while (target_end < close && !Ends_Name(*target_end) && *target_end != '?')
            ++target_end;
        if (Same_Ignoring_Case(std::string_view(p + 2, static_cast<std::size_t>(target_end - p - 2)), "xml"))
            return Fail(p, "XML or text declaration not at start of entity");
        p = close + 2;
        return STEP_READ;
    }
    if (next == '!')
    {
        if (end - p < 4)
            return STEP_WAIT;
        if (std::memcmp(p, "<!--", 4) == 0)
        {
            const char* close = Find(p + 4, end, "-->");
            if (!close)
                return STEP_WAIT;
            p = close + 3;
            return STEP_READ;
        }
        if (end - p < 9)
            return STEP_WAIT;
        if (std::memcmp(p, "<![CDATA[", 9) == 0)
        {
            if (m_depth == 0)
                return Fail(p, INVALID_TOKEN);
            const char* close = Find(p + 9, end, "]]>");
            if (!close)
                return STEP_WAIT;
            const Step step = Hand_On_Text(p + 9, close, true);
            if (step == STEP_READ)
                p = close + 3;
            return step;
        }
        if (std::memcmp(p, "<!DOCTYPE", 9) == 0 && !m_root_seen)
            return STEP_GENERAL; // its declarations are the general parser's
        return Fail(p, INVALID_TOKEN);
    }
    return Read_Start_Tag(p, end);
}

Worksheet_Scanner::Step Worksheet_Scanner::Read_Start_Tag(const char*& p, const char* end)
{
    const char* name = p + 1;
    const char* q = name;
    while (q < end && !Ends_Name(*q))
        ++q;
    if (q == end)
        return STEP_WAIT;
    if (q == name)
        return Fail(p, INVALID_TOKEN);
    if (m_root_closed)
        return Fail(p, "junk after document element");
    const std::string_view element(name, static_cast<std::size_t>(q - name));
    const std::size_t colon = element.rfind(':');
    const int code =
        Worksheet_Element_Code(colon == std::string_view::npos ? element : element.substr(colon + 1));
    Worksheet_Start_Attributes attributes;
    bool empty = false;
    for (;;)
    {
        const char* before_space = q;
        while (q < end && Is_Space(*q))
            ++q;
        if (q == end)
            return STEP_WAIT;
        if (*q == '>')
        {
            ++q;
            break;
        }
        if (*q == '/')
        {
            if (q + 1 == end)
                return STEP_WAIT;
            if (q[1] != '>')
                return Fail(q, INVALID_TOKEN);
            q += 2;
            empty = true;
            break;
        }
        if (q == before_space || Ends_Name(*q))
            return Fail(q, INVALID_TOKEN); // an attribute needs a blank before it and a name
        const char* attribute = q;
        while (q < end && !Ends_Name(*q))
            ++q;
        const std::string_view attribute_name(attribute, static_cast<std::size_t>(q - attribute));
        while (q < end && Is_Space(*q))
            ++q;
        if (q == end)
            return STEP_WAIT;
        if (*q != '=')
            return Fail(q, INVALID_TOKEN);
        ++q;
        while (q < end && Is_Space(*q))
            ++q;
        if (q == end)
            return STEP_WAIT;
        if (*q != '"' && *q != '\'')
            return Fail(q, INVALID_TOKEN);
        const char quote = *q++;
        // Values are short: a loop of our own beats a library search here. A value with a
        // reference, a blank other than a space or a byte outside ASCII is decoded.
        const char* value_end = Find_Stop(q, end, quote);
        const bool plain = value_end == end || *value_end == quote;
        for (; value_end < end && *value_end != quote; ++value_end)
            if (*value_end == '<')
                return Fail(value_end, INVALID_TOKEN);
        if (value_end == end)
            return STEP_WAIT;
        // Only the attributes the cells read are decoded; the first of a name counts.
        Attribute_Value* value = nullptr;
        const char** slot = nullptr;
        if (code == WORKSHEET_DIMENSION)
        {
            if (Same_Ignoring_Case(attribute_name, "ref"))
                value = &m_ref, slot = &attributes.ref;
        }
        else if ((code == WORKSHEET_ROW || code == WORKSHEET_C) && attribute_name.size() == 1)
        {
            const char letter = static_cast<char>(attribute_name[0] | 0x20);
            if (letter == 'r')
                value = &m_r, slot = &attributes.r;
            else if (code == WORKSHEET_C && letter == 't')
                value = &m_t, slot = &attributes.t;
            else if (code == WORKSHEET_C && letter == 's')
                value = &m_s, slot = &attributes.s;
        }
        if (slot && !*slot)
        {
            if (plain)
                *slot = value->Set(q, value_end);
            else if (!Decode(q, value_end, true, value->long_value))
                return Fail(q, m_error);
            else
                *slot = value->long_value.c_str();
        }
        q = value_end + 1;
    }
    m_root_seen = true;
    if (code == WORKSHEET_C && !empty)
    {
        // The usual cell, <v>text</v></c> with the cell's own prefix and a plain text, is read
        // at once; any other goes the general way.
        const std::string_view prefix = element.substr(0, colon == std::string_view::npos ? 0 : colon + 1);
        const char* text = Match_Start(q, end, prefix, "v");
        const char* text_end = text ? Find_Stop(text, end, '<') : nullptr;
        const char* after = text_end ? Match_End(text_end, end, prefix, "v") : nullptr;
        after = after ? Match_End(after, end, element, "") : nullptr;
        if (after)
        {
            p = after;
            Worksheet_Value_Cell(m_state, attributes, text,
                                 static_cast<int>(std::min<std::ptrdiff_t>(text_end - text, INT32_MAX)));
            return STEP_READ;
        }
    }
    if (!empty)
    {
        if (m_depth == m_open_names.size())
        {
            m_open_names.emplace_back();
            m_open_codes.push_back(0);
        }
        std::string& open = m_open_names[m_depth];
        // Rows and cells meet the same name at their depth again and again.
        if (!Same_Bytes(open, element))
            open.assign(element);
        m_open_codes[m_depth] = code;
        ++m_depth;
    }
    p = q;
    Worksheet_Element_Start(m_state, code, attributes);
    if (empty)
    {
        Worksheet_Element_End(m_state, code);
        m_root_closed = m_depth == 0;
    }
    return STEP_READ;
}

Worksheet_Scanner::Step Worksheet_Scanner::Read_End_Tag(const char*& p, const char* end)
{
    const char* name_end = p + 2;
    while (name_end < end && !Ends_Name(*name_end))
        ++name_end;
    const char* close = name_end;
    while (close < end && Is_Space(*close))
        ++close;
    if (close == end)
        return STEP_WAIT;
    if (*close != '>')
        return Fail(close, INVALID_TOKEN);
    const std::string_view name(p + 2, static_cast<std::size_t>(name_end - p - 2));
    if (m_depth == 0 || !Same_Bytes(m_open_names[m_depth - 1], name))
        return Fail(p, m_depth == 0 ? INVALID_TOKEN : "mismatched tag");
    --m_depth;
    p = close + 1;
    Worksheet_Element_End(m_state, m_open_codes[m_depth]);
    m_root_closed = m_depth == 0;
    return STEP_READ;
}

Worksheet_Scanner::Step Worksheet_Scanner::Read_Text(const char*& p, const char* end, bool final)
{
    // Texts are mostly short values: a short look of our own first, the library's search after.
    const char* lt = p;
    const char* near_end = std::min(end, p + 32);
    while (lt < near_end && *lt != '<')
        ++lt;
    if (lt == near_end)
        lt = near_end == end
                 ? nullptr
                 : static_cast<const char*>(std::memchr(lt, '<', static_cast<std::size_t>(end - lt)));
    if (m_depth == 0)
    {
        // Outside the root only blanks.
        const char* stop = lt ? lt : end;
        for (const char* q = p; q < stop; ++q)
            if (!Is_Space(*q))
                return Fail(q, m_root_closed ? "junk after document element" : INVALID_TOKEN);
        p = stop;
        return STEP_READ;
    }
    if (!lt)
    {
        // A text that the cells take must be whole; others are passed over. At the end, the
        // element left open is the failure.
        if (!final && m_state.collecting)
            return STEP_WAIT;
        p = end;
        return STEP_READ;
    }
    const Step step = Hand_On_Text(p, lt, false);
    if (step == STEP_READ)
        p = lt;
    return step;
}

// A text inside an element: to the worksheet handlers when they collect one (a value or an inline
// string), checked and decoded first.
Worksheet_Scanner::Step Worksheet_Scanner::Hand_On_Text(const char* begin, const char* end, bool cdata)
{
    if (!m_state.collecting || begin == end)
        return STEP_READ;
    bool plain = true;
    for (const char* q = begin; q < end; ++q)
    {
        const auto c = static_cast<unsigned char>(*q);
        if (c < 0x20 || c >= 0x80 || c == '&')
        {
            plain = false;
            break;
        }
    }
    if (plain)
    {
        Worksheet_Text(
            &m_state, begin,
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(end - begin), INT32_MAX)));
        return STEP_READ;
    }
    if (cdata)
    {
        // A CDATA section has no references: only its characters and line ends.
        m_text.clear();
        const auto* q = reinterpret_cast<const unsigned char*>(begin);
        const auto* stop = reinterpret_cast<const unsigned char*>(end);
        while (q < stop)
        {
            const unsigned char c = *q;
            if (c == '\r')
            {
                m_text += '\n';
                q += q + 1 < stop && q[1] == '\n' ? 2 : 1;
                continue;
            }
            if (c < 0x20 && c != '\t' && c != '\n')
                return Fail(reinterpret_cast<const char*>(q), INVALID_TOKEN);
            std::size_t length = 1;
            if (c >= 0x80 && (length = Utf8_Character_Length(q, stop)) == 0)
                return Fail(reinterpret_cast<const char*>(q), INVALID_TOKEN);
            m_text.append(reinterpret_cast<const char*>(q), length);
            q += length;
        }
    }
    else if (!Decode(begin, end, false, m_text))
        return Fail(begin, m_error);
    Worksheet_Text(&m_state, m_text.data(),
                   static_cast<int>(std::min<std::size_t>(m_text.size(), INT32_MAX)));
    return STEP_READ;
}

// Decodes a text or an attribute value into `out`: references replaced, line ends made one line
// feed (in a value every blank a space), characters checked. False with m_error set.
bool Worksheet_Scanner::Decode(const char* begin, const char* end, bool attribute, std::string& out)
{
    out.clear();
    const auto* q = reinterpret_cast<const unsigned char*>(begin);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    while (q < stop)
    {
        const unsigned char c = *q;
        if (c == '&')
        {
            const auto* semicolon =
                static_cast<const unsigned char*>(std::memchr(q, ';', static_cast<std::size_t>(stop - q)));
            if (!semicolon)
            {
                m_error = INVALID_TOKEN;
                return false;
            }
            const std::string_view name(reinterpret_cast<const char*>(q + 1),
                                        static_cast<std::size_t>(semicolon - q - 1));
            if (!name.empty() && name[0] == '#')
            {
                uint32_t code = 0;
                const bool hex = name.size() > 1 && name[1] == 'x';
                const std::size_t first = hex ? 2 : 1;
                bool ok = name.size() > first && name.size() - first <= 8;
                for (std::size_t i = first; ok && i < name.size(); ++i)
                {
                    const char d = name[i];
                    int digit = -1;
                    if (d >= '0' && d <= '9')
                        digit = d - '0';
                    else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
                        digit = (d | 0x20) - 'a' + 10;
                    ok = digit >= 0;
                    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
                }
                if (!ok)
                {
                    m_error = INVALID_TOKEN;
                    return false;
                }
                if (!Is_Xml_Character(code))
                {
                    m_error = "reference to invalid character number";
                    return false;
                }
                Append_Utf8(out, code);
            }
            else if (name == "lt")
                out += '<';
            else if (name == "gt")
                out += '>';
            else if (name == "amp")
                out += '&';
            else if (name == "quot")
                out += '"';
            else if (name == "apos")
                out += '\'';
            else
            {
                m_error = "undefined entity";
                return false;
            }
            q = semicolon + 1;
            continue;
        }
        if (c == '\r')
        {
            out += attribute ? ' ' : '\n';
            q += q + 1 < stop && q[1] == '\n' ? 2 : 1;
            continue;
        }
        if (attribute && (c == '\n' || c == '\t'))
        {
            out += ' ';
            ++q;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\n')
        {
            m_error = INVALID_TOKEN;
            return false;
        }
        std::size_t length = 1;
        if (c >= 0x80 && (length = Utf8_Character_Length(q, stop)) == 0)
        {
            m_error = INVALID_TOKEN;
            return false;
        }
        out.append(reinterpret_cast<const char*>(q), length);
        q += length;
    }
    return true;
}

/*
 * Turns numbers and texts into the items of R's serialization format and back, in the binary and
 * the ASCII form. On the writing side the item functions format whole runs into an R_Item_Sink,
 * which drains its buffer to the file when the next piece would not fit. A failed write is
 * remembered there and reported by later calls, so a caller may check late. On the reading side
 * all bytes come from an R_Item_Source through one bounds-checked peek at memory or at a window
 * over the file. A failed take leaves the source at its end, so the reads after it fail too.
 */
#include "sheet/formats/r_data/r_items.h"

#include "platform/descriptor_reads.h"
#include "sheet/files/missing_values.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

namespace
{

// Words in XDR order, stored byte by byte (the compiler makes one swapped store of each).
void Store_Big_Endian32(char* out, uint32_t value)
{
    // Each cast keeps the low eight bits, so 0x10600 is stored as the bytes 00 01 06 00 whatever
    // the processor's own order.
    out[0] = static_cast<char>(value >> 24);
    out[1] = static_cast<char>(value >> 16);
    out[2] = static_cast<char>(value >> 8);
    out[3] = static_cast<char>(value);
}

void Store_Big_Endian64(char* out, uint64_t value)
{
    // The high word goes first, which makes the eight bytes one big-endian number.
    Store_Big_Endian32(out, static_cast<uint32_t>(value >> 32));
    Store_Big_Endian32(out + 4, static_cast<uint32_t>(value));
}

uint32_t Big_Endian32(const unsigned char* p)
{
    // The bytes are widened before the shift: a byte of 0x80 or more moved up 24 bits as a plain
    // int would run into the sign bit.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

bool Is_Space(unsigned char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v';
}

// The next white-space separated word of the ASCII form (at most 90 characters kept).
bool Read_Word(R_Item_Source& source, char (&word)[91])
{
    source.Skip_Space();
    std::size_t length = 0;
    unsigned char c = 0;
    while (source.Remaining() > 0)
    {
        // The position is kept so that the separator can be put back. Read_R_String counts on
        // this: it reads away the rest of the length line, and with the line end already gone it
        // would throw away the text instead.
        const std::size_t at = source.Position();
        source.Read_Bytes(&c, 1);
        if (Is_Space(c))
        {
            source.Seek(at);
            break;
        }
        // A longer word is still consumed to its end, only its tail is dropped, so the next read
        // starts at the next item. The 91st place is for the terminating zero.
        if (length < 90)
            word[length++] = static_cast<char>(c);
    }
    word[length] = '\0';
    return length > 0;
}

void Append_Latin1_As_Utf8(std::string* text, unsigned char c)
{
    // Latin-1 codes are the first 256 Unicode code points, so two bytes are enough: 0xE9 becomes
    // 0xC3 0xA9.
    if (c < 0x80)
        *text += static_cast<char>(c);
    else
    {
        *text += static_cast<char>(0xC0 | (c >> 6));
        *text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool Is_Octal(unsigned char c)
{
    return c >= '0' && c <= '7';
}

} // namespace

std::string Unescape_R_Text(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(line[i]);
        // A backslash that ends the line has nothing to escape and is kept as an ordinary
        // character further down.
        if (c == '\\' && i + 1 < line.size())
        {
            const unsigned char next = static_cast<unsigned char>(line[i + 1]);
            if (Is_Octal(next))
            {
                // Up to three octal digits give one byte: R writes blanks, control characters
                // and every byte beyond ASCII this way.
                unsigned value = 0;
                std::size_t digits = 0;
                while (digits < 3 && i + 1 + digits < line.size() &&
                       Is_Octal(static_cast<unsigned char>(line[i + 1 + digits])))
                {
                    value = value * 8 + static_cast<unsigned>(line[i + 1 + digits] - '0');
                    ++digits;
                }
                // This leaves i on the last digit, and the loop's own step moves past it. For
                // "\040" three digits give 32, a blank. Three digits can reach 511, hence the mask
                // that follows.
                i += digits;
                c = static_cast<unsigned char>(value & 0xFF);
                // A line break stays, as the binary form keeps it; other control characters go.
                if (c == '\n' || c >= 32)
                    out += static_cast<char>(c);
                continue;
            }
            ++i;
            switch (next)
            {
            case 'n':
                out += '\n';
                break;
            case 't':
            case 'f':
                out += ' ';
                break;
            case 'b':
            case 'r':
            case 'v':
            case 'a':
                break;
            default:
                if (next >= 32)
                    out += static_cast<char>(next);
                break;
            }
            continue;
        }
        // Unescaped control characters are dropped here, a tab included. The comparison is on an
        // unsigned byte, so bytes from 0x80 up are kept.
        if (c >= 32)
            out += static_cast<char>(c);
    }
    return out;
}

void R_Item_Sink::Drain()
{
    // A sink in memory has no file to drain to and keeps its bytes for Bytes().
    if (!m_file || m_size == 0)
        return;
    if (!m_failed && std::fwrite(m_data.get(), 1, m_size, m_file) != m_size)
        m_failed = true;
    if (!m_writeback.Sent(m_size))
        m_failed = true;
    // The buffer is emptied even after a failure, so the writers can go on filling it without
    // growing it while the failure stays recorded.
    m_size = 0;
}

void R_Item_Sink::Grow(std::size_t least)
{
    // Doubling keeps the copying small over many appends: a full 4096 bytes that need 4 more
    // become 8192. A file's sink starts at its full buffer size and grows only for a single piece
    // larger than that.
    const std::size_t capacity = std::max({least, 2 * m_capacity, std::size_t(4096)});
    std::unique_ptr<char[]> data(new char[capacity]);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

int Write_R_Integer(int32_t value, R_Item_Sink& sink)
{
    return Write_R_Integers(&value, 1, sink);
}

int Write_R_Integers(const int32_t* values, std::size_t count, R_Item_Sink& sink)
{
    if (!sink.Is_Ascii())
    {
        // Whole runs of words at a time into the sink's buffer: a call for every word was a
        // tenth of writing a large file.
        constexpr std::size_t RUN = R_Item_Sink::EXTEND_LIMIT / 4;
        for (std::size_t done = 0; done < count;)
        {
            // A run is at most 16384 words, so 100000 values go out as six full runs and one of
            // 1696.
            const std::size_t run = std::min(RUN, count - done);
            // The room must be filled before the next Extend, which may drain the buffer or move
            // it.
            char* out = sink.Extend(4 * run);
            for (std::size_t i = 0; i < run; ++i, out += 4)
            {
                Store_Big_Endian32(out, static_cast<uint32_t>(values[done + i]));
            }
            done += run;
        }
        return sink.Failed() ? 1 : 0;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (values[i] == R_NA_INTEGER)
        {
            sink.Append("NA\n", 3);
            continue;
        }
        // The longest value has 11 characters with its sign. The conversion is given one place
        // less than the array, which keeps room for the line end.
        char text[16];
        char* end = std::to_chars(text, text + sizeof text - 1, values[i]).ptr;
        *end++ = '\n';
        sink.Append(text, static_cast<std::size_t>(end - text));
    }
    return sink.Failed() ? 1 : 0;
}

int Write_R_Double(double value, double missing_value, R_Item_Sink& sink)
{
    return Write_R_Doubles(&value, 1, missing_value, sink);
}

int Write_R_Doubles(const double* values, std::size_t count, double missing_value, R_Item_Sink& sink)
{
    if (!sink.Is_Ascii())
    {
        constexpr std::size_t RUN = R_Item_Sink::EXTEND_LIMIT / 8;
        for (std::size_t done = 0; done < count;)
        {
            const std::size_t run = std::min(RUN, count - done);
            char* out = sink.Extend(8 * run);
            for (std::size_t i = 0; i < run; ++i, out += 8)
            {
                const double value = values[done + i];
                // The bits start as NA and are replaced only for a present value, so the sheet's
                // own missing value never reaches the file as a number.
                uint64_t bits = R_NA_DOUBLE_BITS;
                if (!Is_Missing_Value(value, missing_value))
                    std::memcpy(&bits, &value, sizeof bits);
                Store_Big_Endian64(out, bits);
            }
            done += run;
        }
        return sink.Failed() ? 1 : 0;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (Is_Missing_Value(values[i], missing_value))
        {
            sink.Append("NA\n", 3);
            continue;
        }
        // "%.15g" in the C locale, whatever locale the process runs under.
        char text[40];
        // Fifteen significant digits do not tell all doubles apart: 0.1 + 0.2 is written as 0.3.
        // The binary form keeps the exact bits.
        char* end =
            std::to_chars(text, text + sizeof text - 1, values[i], std::chars_format::general, 15).ptr;
        *end++ = '\n';
        sink.Append(text, static_cast<std::size_t>(end - text));
    }
    return sink.Failed() ? 1 : 0;
}

int Write_R_String(std::string_view text, R_Item_Sink& sink)
{
    // The length item is a signed 32-bit word. A longer text is refused before anything is
    // written, and since the sink is not marked as failed, only the return value tells.
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return 1;
    Write_R_Integer(static_cast<int32_t>(text.size()), sink);
    if (!sink.Is_Ascii())
    {
        sink.Append(text);
        return sink.Failed() ? 1 : 0;
    }
    std::string line;
    line.reserve(text.size() + 8);
    for (const char ch : text)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\')
            line.append("\\\\");
        else if (c <= 32 || c == 127)
        {
            // Three octal digits from the top: a blank (32) gives "\040" and 127 gives "\177". A
            // line break is escaped as well, which keeps the text on one line. The array has no
            // terminating zero, so its length is passed along.
            const char escape[4] = {'\\', static_cast<char>('0' + (c >> 6)),
                                    static_cast<char>('0' + ((c >> 3) & 7)),
                                    static_cast<char>('0' + (c & 7))};
            line.append(escape, 4);
        }
        else
            line += ch;
    }
    line += '\n';
    sink.Append(line);
    return sink.Failed() ? 1 : 0;
}

bool R_Item_Source::Read_Bytes(void* buffer, std::size_t size)
{
    // A size of zero succeeds without touching the buffer, even at the end of the bytes.
    const unsigned char* bytes = size > 0 ? Take(size) : nullptr;
    if (size > 0 && !bytes)
        return false;
    if (size > 0)
        std::memcpy(buffer, bytes, size);
    return true;
}

bool R_Item_Source::Skip_Bytes(std::size_t size)
{
    // Compared before adding, so the offset never passes m_size; Remaining() would otherwise wrap
    // round to a huge count.
    if (size > Remaining())
    {
        m_offset = m_size;
        return false;
    }
    m_offset += size;
    return true;
}

const unsigned char* R_Item_Source::Fill_Window(std::size_t position, std::size_t size)
{
    // A window large enough for the reads of a column's items to seldom reach the file, small
    // enough to stay in the processor's cache; a longer item (a long text) has one of its size,
    // which the file's size bounds.
    constexpr std::size_t WINDOW = std::size_t{1} << 17;
    // Peek has already checked that the request ends within m_size, so the subtraction cannot
    // wrap. At 250000 in a file of 300000 bytes the window is the 50000 left.
    const std::size_t wanted = std::min(std::max(size, WINDOW), m_size - position);
    if (wanted > m_window_capacity)
    {
        m_window.reset(new (std::nothrow) unsigned char[wanted]);
        // After a failed allocation the capacity is zero, so the next call tries again instead of
        // using a null window.
        m_window_capacity = m_window ? wanted : 0;
        m_window_size = 0;
        if (!m_window)
            return nullptr;
    }
    const ssize_t got = platform::ReadAllAt(m_fd, m_window.get(), wanted, position);
    // The window now holds other bytes, so pointers handed out before this call no longer point at
    // their data.
    m_window_start = position;
    m_window_size = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (m_window_size < wanted)
    {
        // The file has become shorter (or cannot be read): its bytes end here.
        m_size = position + m_window_size;
        // Pulling the offset back along with the size keeps Remaining() from wrapping.
        if (m_offset > m_size)
            m_offset = m_size;
    }
    return m_window_size >= size ? m_window.get() : nullptr;
}

std::size_t R_Item_Source::Line_End(std::size_t position)
{
    constexpr std::size_t PIECE = std::size_t{1} << 16;
    while (position < m_size)
    {
        // A piece is half a window, so a long line is searched through the window and never needs
        // one of its own size.
        const std::size_t length = std::min(PIECE, m_size - position);
        const unsigned char* bytes = Peek(position, length);
        if (!bytes)
            return m_size;
        if (const void* found = std::memchr(bytes, '\n', length))
            return position + static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
        position += length;
    }
    return m_size;
}

bool R_Item_Source::Read_Line(std::string* line, std::size_t limit)
{
    line->clear();
    if (m_offset >= m_size)
        return false;
    // An empty line counts as a line and gives true; only the end of the bytes gives false.
    const std::size_t end = Line_End(m_offset);
    std::size_t length = end - m_offset;
    if (length > 0)
    {
        const unsigned char* last = Peek(end - 1, 1);
        if (last && *last == '\r')
            --length;
    }
    // The limit cuts only what is kept. The offset still moves past the whole line, so a limit of
    // 0 simply skips it.
    const std::size_t kept = length < limit ? length : limit;
    if (const unsigned char* bytes = kept > 0 ? Peek(m_offset, kept) : nullptr)
        line->assign(reinterpret_cast<const char*>(bytes), kept);
    m_offset = end < m_size ? end + 1 : m_size;
    return true;
}

void R_Item_Source::Skip_Space()
{
    while (m_offset < m_size)
    {
        const unsigned char* byte = Peek(m_offset, 1);
        if (!byte || !Is_Space(*byte))
            return;
        ++m_offset;
    }
}

bool R_Item_Source::Skip_Lines(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        // Blank lines before an item are passed over here and do not count towards `count`.
        Skip_Space();
        if (m_offset >= m_size)
            return false;
        const std::size_t end = Line_End(m_offset);
        m_offset = end < m_size ? end + 1 : m_size;
    }
    return true;
}

int Read_R_Integer(int32_t* result, R_Item_Source& source)
{
    if (!source.Is_Ascii())
    {
        unsigned char word[4];
        if (!source.Read_Bytes(word, 4))
            return 1;
        *result = static_cast<int32_t>(Big_Endian32(word));
        return 0;
    }
    char word[91];
    if (!Read_Word(source, word))
        return 1;
    if (word[0] == 'N')
    {
        *result = R_NA_INTEGER;
        return 0;
    }
    long value = 0;
    const auto parsed = std::from_chars(word, word + std::strlen(word), value);
    // A word that is no number, or one beyond 32 bits such as 3000000000, is read as 0 and the
    // call still succeeds; 1 means that no word was left.
    if (parsed.ec != std::errc() || value < INT32_MIN || value > INT32_MAX)
        value = 0;
    *result = static_cast<int32_t>(value);
    return 0;
}

int Read_R_Double(double* result, R_Item_Source& source)
{
    if (!source.Is_Ascii())
    {
        unsigned char bytes[8];
        if (!source.Read_Bytes(bytes, 8))
            return 1;
        // The high word comes first, as Store_Big_Endian64 wrote it.
        const uint64_t bits = (static_cast<uint64_t>(Big_Endian32(bytes)) << 32) | Big_Endian32(bytes + 4);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        *result = std::isnan(value) ? R_MISSING : value;
        return 0;
    }
    char word[91];
    if (!Read_Word(source, word))
        return 1;
    if (word[0] == '-' && word[1] == 'I')
        *result = R_NEGATIVE_INFINITY;
    else if (word[0] == 'N')
        *result = R_MISSING;
    else
    {
        double value = 0;
        const char* text = word;
        const char* end = word + std::strlen(word);
        // from_chars takes a minus sign but not a plus, so the plus is stepped over first.
        if (*text == '+')
            ++text;
        const auto parsed = std::from_chars(text, end, value);
        if (parsed.ec == std::errc::result_out_of_range)
            value = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        else if (parsed.ec != std::errc())
            value = 0;
        *result = std::isnan(value) ? R_MISSING : value;
    }
    return 0;
}

int Read_R_String(std::string* text, std::size_t size, R_Item_Source& source, int32_t flags)
{
    text->clear();
    int32_t length = 0;
    if (Read_R_Integer(&length, source))
        return 1;
    // The text was cleared above, so R's NA string, of length -1, comes out empty and no text is
    // read for it.
    if (length < 0)
        return 0;
    const std::size_t count = static_cast<std::size_t>(length);
    if (!source.Is_Ascii())
    {
        // The bytes kept, then the rest passed over unread.
        if (count > source.Remaining())
        {
            // This moves the source to its end, so a damaged length is not followed by items read
            // from the middle of a text.
            source.Skip_Bytes(count);
            return 1;
        }
        const std::size_t kept = count < size ? count : size;
        const unsigned char* bytes = kept > 0 ? source.Take(kept) : nullptr;
        // Skip_Bytes only moves the offset and does not refill the window, so `bytes` is still
        // valid below.
        if ((kept > 0 && !bytes) || !source.Skip_Bytes(count - kept))
            return 1;
        if (flags & R_LATIN1_MARK)
        {
            // `size` counts the bytes read, so the UTF-8 text can be up to twice as long.
            for (std::size_t i = 0; i < kept; ++i)
                Append_Latin1_As_Utf8(text, bytes[i]);
        }
        else if (kept > 0)
            text->assign(reinterpret_cast<const char*>(bytes), kept);
        return 0;
    }
    // The rest of the length line, then the text on a line of its own.
    std::string line;
    if (!source.Read_Line(&line, 0))
        return 1;
    // An escape takes at most four characters for one byte, so four times the length is enough for
    // the whole line. If the bytes end right after the length line, an empty text is still
    // accepted.
    if (!source.Read_Line(&line, count * 4 + 4))
        return count == 0 ? 0 : 1;
    std::string plain = Unescape_R_Text(line);
    // Cut only after the escapes are undone, so that no escape is split and `size` counts real
    // bytes.
    if (plain.size() > size)
        plain.resize(size);
    if (flags & R_LATIN1_MARK)
    {
        for (const char c : plain)
            Append_Latin1_As_Utf8(text, static_cast<unsigned char>(c));
    }
    else
        *text = std::move(plain);
    return 0;
}

void Default_R_Column_Names(std::string* names, int32_t n)
{
    // `names` must have room for n strings. With the prefix "V" they become V1, V2 and so on; an n
    // of 0 or less writes none.
    const char* prefix = Get_Spreadsheet_Options()->def_col_prefix;
    for (int32_t i = 0; i < n; ++i)
        names[i] = std::string(prefix) + std::to_string(i + 1);
}

#include "sheet/files/book/book_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

bool Put_Byte(Book_Sink& sink, int value)
{
    const auto byte = static_cast<unsigned char>(value);
    return sink.Write(&byte, 1);
}

bool Put_Int16(Book_Sink& sink, int32_t value)
{
    const auto word = static_cast<uint16_t>(value);
    const unsigned char bytes[2] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)};
    return sink.Write(bytes, sizeof bytes);
}

bool Put_Int32(Book_Sink& sink, int32_t value)
{
    const auto word = static_cast<uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word >> 16),
                                    static_cast<unsigned char>(word >> 24)};
    return sink.Write(bytes, sizeof bytes);
}

namespace
{

void Store_Double(unsigned char* out, double value)
{
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(word >> (8 * i));
}

} // namespace

bool Put_Double(Book_Sink& sink, double value)
{
    unsigned char bytes[8];
    Store_Double(bytes, value);
    return sink.Write(bytes, sizeof bytes);
}

bool Put_Doubles(Book_Sink& sink, const double* values, std::size_t count)
{
    unsigned char chunk[8 * 512];
    while (count > 0)
    {
        const std::size_t n = std::min<std::size_t>(count, 512);
        for (std::size_t i = 0; i < n; ++i)
            Store_Double(chunk + 8 * i, values[i]);
        if (!sink.Write(chunk, 8 * n))
            return false;
        values += n;
        count -= n;
    }
    return true;
}

int Write_Record_Header(Book_Sink& sink, int32_t type, int64_t length)
{
    // A record longer than an int32 can say cannot be written truthfully.
    if (length < 0 || length > std::numeric_limits<int32_t>::max())
        return 1;
    return Put_Int16(sink, type) && Put_Int32(sink, static_cast<int32_t>(length)) ? 0 : 1;
}

int Write_Empty_Record(Book_Sink& sink, int32_t type)
{
    return Write_Record_Header(sink, type, 0);
}

int32_t Short_Text_Length(const char* text, int32_t length)
{
    if (!text)
        return 0;
    const std::size_t n = length >= 0 ? static_cast<std::size_t>(length) : std::strlen(text);
    return static_cast<int32_t>(std::min<std::size_t>(n, 255));
}

int32_t Write_Short_Text(Book_Sink& sink, const char* text, int32_t length)
{
    const int32_t n = Short_Text_Length(text, length);
    if (!Put_Byte(sink, n) || (n > 0 && !sink.Write(text, static_cast<std::size_t>(n))))
        return -1;
    return n;
}

int32_t Write_Long_Text(Book_Sink& sink, const char* text, int32_t length)
{
    int32_t n = 0;
    if (text)
        n = length >= 0 ? length
                        : static_cast<int32_t>(
                              std::min<std::size_t>(std::strlen(text), std::numeric_limits<int32_t>::max()));
    if (!Put_Int32(sink, n) || (n > 0 && !sink.Write(text, static_cast<std::size_t>(n))))
        return -1;
    return n;
}

bool Rewrite_Int32(Book_Sink& sink, std::uint64_t offset, int32_t value)
{
    return Rewrite_Int32s(sink, offset, &value, 1);
}

bool Rewrite_Int32s(Book_Sink& sink, std::uint64_t offset, const int32_t* values, std::size_t count)
{
    std::vector<unsigned char> bytes(4 * count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto word = static_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<unsigned char>(word >> (8 * b));
    }
    return count == 0 || sink.Rewrite(offset, bytes.data(), bytes.size());
}

uint32_t Saved_Factor_Code(double value, int64_t code_count)
{
    if (!std::isfinite(value) || value < 1 || code_count < 1)
        return 0;
    return static_cast<uint32_t>(std::min<double>(std::floor(value), static_cast<double>(code_count)));
}

void Pack_Factor_Codes(const std::vector<uint32_t>& codes, int width, std::vector<unsigned char>& bytes)
{
    const std::size_t m = codes.size();
    bytes.clear();
    switch (width)
    {
    case 2:
    case 4:
    {
        const std::size_t per_byte = 8 / static_cast<std::size_t>(width);
        bytes.assign((m + per_byte - 1) / per_byte, 0);
        for (std::size_t j = 0; j < m; ++j)
            bytes[j / per_byte] |= static_cast<unsigned char>(codes[j] << (width * (j % per_byte)));
        break;
    }
    case 8:
        bytes.resize(m);
        for (std::size_t j = 0; j < m; ++j)
            bytes[j] = static_cast<unsigned char>(codes[j]);
        break;
    default:
    {
        const std::size_t size = static_cast<std::size_t>(width / 8);
        bytes.resize(size * m);
        for (std::size_t j = 0; j < m; ++j)
            for (std::size_t b = 0; b < size; ++b)
                bytes[size * j + b] = static_cast<unsigned char>(codes[j] >> (8 * b));
        break;
    }
    }
}

void Pack_Restriction_Bits(const std::vector<unsigned char>& flags, int64_t byte_count,
                           std::vector<unsigned char>& bytes)
{
    bytes.assign(static_cast<std::size_t>(std::max<int64_t>(byte_count, 0)), 0);
    for (std::size_t r = 0; r < flags.size() && r / 8 < bytes.size(); ++r)
        if (flags[r])
            bytes[r / 8] |= static_cast<unsigned char>(1u << (r % 8));
}

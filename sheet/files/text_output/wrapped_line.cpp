/*
 * Counts and cuts UTF-8 text by character, doubles single quotes, and writes lines ended by CR LF,
 * splitting those longer than a width. Character counts rest on one test: a byte of the form
 * 10xxxxxx continues a character, any other starts one. Wrapping measures the width in bytes
 * instead.
 */
#include "sheet/files/text_output/wrapped_line.h"

#include <cstring>

namespace
{

bool Is_Continuation_Byte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

bool Put(const char* text, std::size_t length, FILE* file)
{
    if (length > 0 && std::fwrite(text, 1, length, file) != length)
        return false;
    return std::fwrite("\r\n", 1, 2, file) == 2;
}

} // namespace

int32_t Text_Characters(std::string_view text)
{
    int32_t count = 0;
    for (unsigned char byte : text)
        if (!Is_Continuation_Byte(byte))
            ++count;
    return count;
}

std::string_view First_Text_Characters(std::string_view text, int32_t characters)
{
    int32_t count = 0;
    std::size_t at = 0;
    for (; at < text.size(); ++at)
    {
        if (!Is_Continuation_Byte(static_cast<unsigned char>(text[at])))
        {
            // Stopping at the next lead byte, not as soon as the count is reached, keeps the last
            // character's trailing bytes.
            if (count == characters)
                break;
            ++count;
        }
    }
    return text.substr(0, at);
}

void Double_Single_Quotes(std::string* destination, const char* text, int32_t limit)
{
    if (!destination || !text)
        return;
    int32_t taken = 0;
    int32_t written = 0;
    // Source and output characters are counted apart, and either reaching the limit ends the loop.
    // A dropped control character still counts as taken: with limit 3, a, tab, b, c gives ab.
    for (const char* at = text; *at && taken < limit && written < limit; ++at)
    {
        const auto byte = static_cast<unsigned char>(*at);
        if (!Is_Continuation_Byte(byte))
            ++taken;
        if (byte < 0x20)
            continue;
        if (byte == '\'')
        {
            destination->append("''");
            written += 2;
            continue;
        }
        destination->push_back(*at);
        // A character's trailing bytes follow it even when the limit is reached on its lead.
        if (!Is_Continuation_Byte(byte))
            ++written;
        while (Is_Continuation_Byte(static_cast<unsigned char>(at[1])))
            destination->push_back(*++at);
    }
}

int WriteWrappedLine(std::string_view line, int32_t width, int16_t commas, int16_t tabs, FILE* file)
{
    if (!file)
        return 0;
    const char* text = line.data();
    const std::size_t length = line.size();
    // An empty line writes nothing, not even CR LF, and succeeds.
    if (length == 0)
        return 1;
    if (width <= 0 || static_cast<std::size_t>(width) >= length)
        return Put(text, length, file) ? 1 : 0;

    const char separator = commas ? ',' : (tabs ? '\t' : ' ');
    bool ok = true;
    std::size_t start = 0;
    while (start < length)
    {
        std::size_t piece = length - start;
        if (piece > static_cast<std::size_t>(width))
        {
            piece = static_cast<std::size_t>(width);
            std::size_t cut = piece;
            // The separator stays with the piece before it: "alpha beta gamma" at width 10 gives
            // "alpha " and "beta gamma".
            while (cut > 0 && text[start + cut - 1] != separator)
                --cut;
            // Without a separator, the cut backs off to a lead byte; piece stays at least 1 so the
            // loop advances.
            if (cut > 0)
                piece = cut;
            else
                while (piece > 1 && Is_Continuation_Byte(static_cast<unsigned char>(text[start + piece])))
                    --piece;
        }
        // Put comes first so that later pieces are still tried after a failure.
        ok = Put(text + start, piece, file) && ok;
        start += piece;
    }
    return ok ? 1 : 0;
}

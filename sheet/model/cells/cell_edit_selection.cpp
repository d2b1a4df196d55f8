/*
 * Remembers the selection of the cell editor in two file-wide values and replaces a selected
 * stretch of UTF-8 text. The splice turns editor positions into byte offsets, joins the pieces and
 * then trims the result.
 */
#include "sheet/model/cells/cell_edit_selection.h"

#include <algorithm>

namespace
{

int32_t g_edit_start = 0;
int32_t g_edit_end = 0;

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte).
std::size_t Sequence_Length(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The byte offset of editor position `position` (UTF-16 units, as the editor counts).
std::size_t Byte_Offset(const std::string& text, int32_t position)
{
    std::size_t at = 0;
    int32_t units = 0;
    while (at < text.size() && units < position)
    {
        const std::size_t length = Sequence_Length(static_cast<unsigned char>(text[at]));
        // A four-byte sequence takes two editor units. A position inside such a pair lands behind
        // the character, so no sequence is split.
        units += length == 4 ? 2 : 1;
        at = std::min(text.size(), at + length);
    }
    return at;
}

} // namespace

void Set_Cell_Edit_Selection(int32_t start, int32_t end)
{
    g_edit_start = start;
    g_edit_end = end;
}

void Get_Cell_Edit_Selection(int32_t* start, int32_t* end)
{
    if (start)
        *start = g_edit_start;
    if (end)
        *end = g_edit_end;
}

std::string Splice_Edit_Selection(const std::string& text, int32_t start, int32_t end,
                                  const std::string& item, int32_t limit)
{
    // The ends may come in either order, and negative ones count as 0.
    const std::size_t from = Byte_Offset(text, std::max(std::min(start, end), 0));
    const std::size_t to = Byte_Offset(text, std::max(std::max(start, end), 0));
    std::string spliced = text.substr(0, from) + item + text.substr(to);
    if (limit > 0)
    {
        std::size_t at = 0;
        // The limit counts characters, so a four-byte sequence is one here although it is two in
        // editor positions.
        for (int32_t characters = 0; at < spliced.size() && characters < limit; ++characters)
            at = std::min(spliced.size(), at + Sequence_Length(static_cast<unsigned char>(spliced[at])));
        spliced.resize(at);
    }
    return spliced;
}

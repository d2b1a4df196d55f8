/*
 * Maps versions to magic words and back, telling version and byte order from a single word, and
 * limits column widths to what each version stores.
 */
#include "sheet/files/sheet_file/sheet_file_format.h"

#include <algorithm>

namespace
{

int32_t Reversed(int32_t word)
{
    const auto u = static_cast<uint32_t>(word);
    return static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24));
}

} // namespace

int32_t Sheet_File_Magic(int version)
{
    switch (version)
    {
    case 1:
        return SHEET_FILE_MAGIC_V1;
    case 2:
        return SHEET_FILE_MAGIC_V2;
    case 3:
        return SHEET_FILE_MAGIC_V3;
    default:
        return 0;
    }
}

int Sheet_File_Version_Of(int32_t word, bool* swapped)
{
    for (int version = 1; version <= 3; ++version)
    {
        if (word == Sheet_File_Magic(version) || Reversed(word) == Sheet_File_Magic(version))
        {
            // False means that the word matched as read; true means that the numbers after it need
            // their bytes reversed as well.
            if (swapped)
                *swapped = word != Sheet_File_Magic(version);
            return version;
        }
    }
    return -1;
}

int32_t Sheet_File_Width(int32_t width, int version)
{
    // A width of 75 is stored as 40, 60 or 75 in versions 1, 2 and 3.
    int32_t stored = std::min(std::max(width, 2), 91);
    if (version == 1)
        stored = std::min(stored, 40);
    else if (version == 2)
        stored = std::min(stored, 60);
    return stored;
}

/*
 * Orders the key records of one sort pass: the two sort routines pick a comparator by direction
 * and case and hand std::sort a less-than made from it. std::sort is not stable by itself, so the
 * record comparators settle equal keys by rank, lowest first in both directions. That lets
 * Sort_on_Column run its keys from last to first, turning each pass's places into the next pass's
 * ranks.
 */
#include "sheet/model/sorting/sort_keys.h"

#include "sheet/model/records/sheet_types.h"
#include "sheet/model/sorting/text_compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

int Rank_Order(int32_t a, int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int Byte_Order(const Sort_Text_Key& a, const Sort_Text_Key& b)
{
    // The first byte sits highest, so comparing the integers compares the texts from the left:
    // "ab" is below "abc" because its third byte is zero.
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    // Equal prefixes with a zero last byte are equal texts of fewer than eight bytes.
    if ((a.prefix & 0xFF) == 0)
        return 0;
    // Both prefixes are full here, so each text has at least eight bytes and text + 8 is at worst
    // its terminator.
    return std::strcmp(a.text + 8, b.text + 8);
}

} // namespace

uint64_t Text_Prefix(const char* text)
{
    uint64_t prefix = 0;
    int i = 0;
    // Without the unsigned cast a byte such as 0xE9 could be sign-extended and overwrite the bytes
    // before it.
    for (; i < 8 && text[i]; ++i)
        prefix = (prefix << 8) | static_cast<unsigned char>(text[i]);
    // "ab" gives 0x6162, moved up 48 bits to 0x6162000000000000. An empty text is handled apart
    // because a shift by 64 bits is undefined.
    return i == 0 ? 0 : prefix << (8 * (8 - i));
}

int Compare_Text_Ascending(const Sort_Text_Key& a, const Sort_Text_Key& b)
{
    const int order = Byte_Order(a, b);
    return order ? order : Rank_Order(a.rank, b.rank);
}

int Compare_Text_Descending(const Sort_Text_Key& a, const Sort_Text_Key& b)
{
    // Only the keys are swapped. Negating the whole ascending result would also turn round the
    // ranks and lose the earlier order of equal texts.
    const int order = Byte_Order(b, a);
    return order ? order : Rank_Order(a.rank, b.rank);
}

int Compare_Text_NoCase_Ascending(const Sort_Text_Key& a, const Sort_Text_Key& b)
{
    const int order = Compare_Folded_Text(a.text, b.text);
    return order ? order : Rank_Order(a.rank, b.rank);
}

int Compare_Text_NoCase_Descending(const Sort_Text_Key& a, const Sort_Text_Key& b)
{
    const int order = Compare_Folded_Text(b.text, a.text);
    return order ? order : Rank_Order(a.rank, b.rank);
}

int Compare_Number_Ascending(const Sort_Number_Key& a, const Sort_Number_Key& b)
{
    if (a.key != b.key)
        return a.key < b.key ? -1 : 1;
    return Rank_Order(a.rank, b.rank);
}

int Compare_Number_Descending(const Sort_Number_Key& a, const Sort_Number_Key& b)
{
    if (a.key != b.key)
        return a.key > b.key ? -1 : 1;
    return Rank_Order(a.rank, b.rank);
}

// Overwrites keys that are not numbers in the caller's array, so they come first when ascending
// and last when descending, among themselves by rank.
void Sort_Number_Keys(Sort_Number_Key* keys, std::size_t count, bool ascending)
{
    // A NaN would break the ordering that the sort relies on.
    for (std::size_t i = 0; i < count; ++i)
        if (std::isnan(keys[i].key))
            keys[i].key = -HUGE_VAL;
    if (ascending)
        std::sort(keys, keys + count,
                  [](const Sort_Number_Key& a, const Sort_Number_Key& b)
                  { return Compare_Number_Ascending(a, b) < 0; });
    else
        std::sort(keys, keys + count,
                  [](const Sort_Number_Key& a, const Sort_Number_Key& b)
                  { return Compare_Number_Descending(a, b) < 0; });
}

// A byte-order pass needs the prefixes filled: with all of them left 0, every text would count as
// equal and only the ranks would decide.
void Sort_Text_Keys(Sort_Text_Key* keys, std::size_t count, bool ascending, bool ignore_case)
{
    if (ignore_case)
    {
        if (ascending)
            std::sort(keys, keys + count,
                      [](const Sort_Text_Key& a, const Sort_Text_Key& b)
                      { return Compare_Text_NoCase_Ascending(a, b) < 0; });
        else
            std::sort(keys, keys + count,
                      [](const Sort_Text_Key& a, const Sort_Text_Key& b)
                      { return Compare_Text_NoCase_Descending(a, b) < 0; });
    }
    else if (ascending)
        std::sort(keys, keys + count,
                  [](const Sort_Text_Key& a, const Sort_Text_Key& b)
                  { return Compare_Text_Ascending(a, b) < 0; });
    else
        std::sort(keys, keys + count,
                  [](const Sort_Text_Key& a, const Sort_Text_Key& b)
                  { return Compare_Text_Descending(a, b) < 0; });
}

int Compare_Double(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    // Compared, not subtracted: 0.4 - 0.1 turned into an int would be 0.
    return x < y ? -1 : (x > y ? 1 : 0);
}

int Compare_Label(const void* a, const void* b)
{
    // The array elements are themselves pointers, hence the double indirection. A null one is read
    // as an empty text.
    const char* x = *static_cast<const char* const*>(a);
    const char* y = *static_cast<const char* const*>(b);
    // strncmp orders by unsigned bytes.
    return std::strncmp(x ? x : "", y ? y : "", TEXT_CELL_LENGTH);
}

int Compare_Label_NoCase(const void* a, const void* b)
{
    return Compare_Folded_Text(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

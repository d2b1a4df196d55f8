#pragma once

// The keys of one sort pass and the routines that compare them. A pass orders one record per
// row (or per level): its key, its rank (its place before this pass) and its row. Records are
// sorted in place, so a comparison reads two neighbouring records and never chases a row
// through the column's chain. Two records of different rows never compare equal: on equal keys
// the lower rank comes first, which makes every pass stable.

#include <cstddef>
#include <cstdint>

struct Sort_Number_Key
{
    double key;
    int32_t rank;
    int32_t row;
};
static_assert(sizeof(Sort_Number_Key) == 16);

struct Sort_Text_Key
{
    // The first eight bytes of the text, the first in the highest byte, zeros past its end; 0
    // for case-free passes. Two prefixes that differ order their texts as strcmp does.
    uint64_t prefix;
    const char* text; // never null
    int32_t rank;
    int32_t row;
};
static_assert(sizeof(Sort_Text_Key) == 24);

// The prefix of a text for a byte-order pass.
uint64_t Text_Prefix(const char* text);

// Negative when a goes first, positive when b does; 0 only for a record and itself.
int Compare_Text_Ascending(const Sort_Text_Key& a, const Sort_Text_Key& b);
int Compare_Text_Descending(const Sort_Text_Key& a, const Sort_Text_Key& b);
int Compare_Text_NoCase_Ascending(const Sort_Text_Key& a, const Sort_Text_Key& b);
int Compare_Text_NoCase_Descending(const Sort_Text_Key& a, const Sort_Text_Key& b);
int Compare_Number_Ascending(const Sort_Number_Key& a, const Sort_Number_Key& b);
int Compare_Number_Descending(const Sort_Number_Key& a, const Sort_Number_Key& b);

// Sorts one pass of records. A key that is not a number sorts as the lowest number.
void Sort_Number_Keys(Sort_Number_Key* keys, std::size_t count, bool ascending);
void Sort_Text_Keys(Sort_Text_Key* keys, std::size_t count, bool ascending, bool ignore_case);

// Plain comparators of values, for qsort and the like: doubles ascending (0 when equal), two
// text pointers (const char* const*) by strncmp over 90 characters, and without regard to case.
int Compare_Double(const void* a, const void* b);
int Compare_Label(const void* a, const void* b);
int Compare_Label_NoCase(const void* a, const void* b);

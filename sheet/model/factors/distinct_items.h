#pragma once

// Collecting the distinct items of a column in order of first appearance. Items are found
// through a hash table of indices into the list, so each cell costs one lookup however many
// items there are. The list keeps the growth rule and the bound of the stored conversions: room
// for 200 items first, then a step that starts at 200 and doubles each time the list grows
// while the current row lies in the first quarter of the rows; a capacity whose (n + 1) x 8
// bytes would pass 32,000,000 is refused (3,999,999 items at most).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Distinct_Capacity
{
public:
    // Room for one more item at `row` of `rows`; false when the bound refuses it.
    bool Make_Room(std::size_t count, int64_t row, int64_t rows);

private:
    int64_t m_capacity = 200;
    int64_t m_step = 200;
};

// Texts compared byte for byte, or with ASCII letters folded (as stricmp does).
class Distinct_Texts
{
public:
    explicit Distinct_Texts(bool ignore_case) : m_ignore_case(ignore_case) {}

    // The index of the item equal to text, appended when new; -2 when the list may not grow.
    int32_t Find_Or_Add(std::string_view text, int64_t row, int64_t rows);

    const std::vector<std::string>& Items() const { return m_items; }

private:
    std::size_t Hash(std::string_view text) const;
    bool Equal(std::string_view a, std::string_view b) const;
    void Rehash();

    // A slot holds part of the item's hash beside its index + 1 (0 empty), so that a lookup
    // reads the item itself only when the hashes agree.
    struct Slot
    {
        uint32_t tag;
        int32_t index;
    };

    bool m_ignore_case;
    std::vector<std::string> m_items;
    std::vector<std::size_t> m_hashes;
    std::vector<Slot> m_table; // a power of two long
    Distinct_Capacity m_capacity;
};

// Numbers compared for equality (0 and -0 alike).
class Distinct_Numbers
{
public:
    // The index of the value; appended when new; -2 when the list may not grow.
    int32_t Find_Or_Add(double value, int64_t row, int64_t rows);

    const std::vector<double>& Items() const { return m_items; }

private:
    void Rehash();

    std::vector<double> m_items;
    std::vector<int32_t> m_table;
    Distinct_Capacity m_capacity;
};

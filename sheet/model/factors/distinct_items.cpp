/*
 * Gives distinct texts or numbers an index in order of first appearance, through hash tables with
 * linear probing. Find_Or_Add starts at the slot the hash names and walks on to an equal item or
 * an empty slot; for a new item it asks Distinct_Capacity for room, appends to the list and fills
 * that slot. Slots hold index + 1, so that 0 can mean empty. The tables stay at most half full,
 * which guarantees that a probe ends.
 */
#include "sheet/model/factors/distinct_items.h"

#include <cstring>
#include <functional>

namespace
{

constexpr int64_t BYTE_BOUND = 32000000;

unsigned char Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Slots are taken from the low bits, and a hash of a double may leave those alike for round
// numbers; this carries the high bits down into them.
std::size_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

} // namespace

// With 200 items the capacity goes to 400; early in the rows the step doubles as well, so the next
// growth reaches 800. A refusal changes nothing, so later requests for new items are refused too.
bool Distinct_Capacity::Make_Room(std::size_t count, int64_t row, int64_t rows)
{
    while (static_cast<int64_t>(count) >= m_capacity)
    {
        const int64_t grown = m_capacity + m_step;
        if ((grown + 1) * 8 > BYTE_BOUND)
            return false;
        m_capacity = grown;
        if (row < rows / 4)
            m_step *= 2;
    }
    return true;
}

std::size_t Distinct_Texts::Hash(std::string_view text) const
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (const char c : text)
    {
        // Folded exactly as in Equal, or two texts that differ in case alone would start from
        // different slots and both be added.
        h ^= m_ignore_case ? Fold(static_cast<unsigned char>(c)) : static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return Mix(h);
}

bool Distinct_Texts::Equal(std::string_view a, std::string_view b) const
{
    if (a.size() != b.size())
        return false;
    if (!m_ignore_case)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void Distinct_Texts::Rehash()
{
    std::vector<Slot> table(m_table.empty() ? 1024 : m_table.size() * 2, Slot{0, 0});
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        std::size_t slot = m_hashes[i] & mask;
        while (table[slot].index != 0)
            slot = (slot + 1) & mask;
        table[slot] = Slot{static_cast<uint32_t>(m_hashes[i] >> 32), static_cast<int32_t>(i) + 1};
    }
    m_table.swap(table);
}

int32_t Distinct_Texts::Find_Or_Add(std::string_view text, int64_t row, int64_t rows)
{
    if (m_table.empty())
        Rehash();
    const std::size_t hash = Hash(text);
    const auto tag = static_cast<uint32_t>(hash >> 32);
    const std::size_t mask = m_table.size() - 1;
    std::size_t slot = hash & mask;
    for (; m_table[slot].index != 0; slot = (slot + 1) & mask)
    {
        if (m_table[slot].tag != tag)
            continue;
        const auto index = static_cast<std::size_t>(m_table[slot].index - 1);
        if (Equal(m_items[index], text))
            return static_cast<int32_t>(index);
    }
    // Asked only after the search has failed, so a full list still finds the items it has.
    if (!m_capacity.Make_Room(m_items.size(), row, rows))
        return -2;
    m_items.emplace_back(text);
    m_hashes.push_back(hash);
    const auto index = static_cast<int32_t>(m_items.size() - 1);
    m_table[slot] = Slot{tag, index + 1};
    // Comes after the append, because Rehash rebuilds the table from the lists. With 1024 slots
    // the 513th item triggers it.
    if (m_items.size() * 2 > m_table.size())
        Rehash();
    return index;
}

void Distinct_Numbers::Rehash()
{
    std::vector<int32_t> table(m_table.empty() ? 1024 : m_table.size() * 2, 0);
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        // The slot a look-up starts from, or the item is never found again after a rehash.
        std::size_t slot = Mix(std::hash<double>{}(m_items[i])) & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = static_cast<int32_t>(i) + 1;
    }
    m_table.swap(table);
}

int32_t Distinct_Numbers::Find_Or_Add(double value, int64_t row, int64_t rows)
{
    if (value == 0)
        value = 0; // -0 is 0
    if (m_table.empty())
        Rehash();
    const std::size_t mask = m_table.size() - 1;
    std::size_t slot = Mix(std::hash<double>{}(value)) & mask;
    for (; m_table[slot] != 0; slot = (slot + 1) & mask)
    {
        const auto index = static_cast<std::size_t>(m_table[slot] - 1);
        // A NaN equals nothing, itself included, and would be added anew each time;
        // Variate_to_Factor skips such cells before it calls.
        if (m_items[index] == value)
            return static_cast<int32_t>(index);
    }
    if (!m_capacity.Make_Room(m_items.size(), row, rows))
        return -2;
    m_items.push_back(value);
    const auto index = static_cast<int32_t>(m_items.size() - 1);
    m_table[slot] = index + 1;
    if (m_items.size() * 2 > m_table.size())
        Rehash();
    return index;
}

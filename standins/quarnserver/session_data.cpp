/*
 * Keeps data columns in one map keyed by upper-case name and answers questions about their levels,
 * labels and row counts. Hold does the storing, and Alias stores its copy through it. The other
 * queries look a column up through Find, so a name matches in any case. A subset is kept as a
 * factor key and a level, and no cells are removed for it: Count applies it on each call.
 */
#include "standins/quarnserver/session_data.h"

#include "standins/quarnserver/vocabulary.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace quarnserver
{
namespace
{

// The whole cell must be a number apart from blanks around it: " 1.5 " gives 1.5, while "12a"
// gives nothing because strtod stops before the "a".
std::optional<double> Number(const std::string& cell)
{
    const std::size_t start = cell.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    const char* begin = cell.c_str() + start;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin)
        return std::nullopt;
    while (*end == ' ')
        ++end;
    return *end == '\0' ? std::optional<double>(value) : std::nullopt;
}

} // namespace

bool SessionData::IsMissingCell(const std::string& cell)
{
    const std::size_t start = cell.find_first_not_of(' ');
    return start == std::string::npos || cell.substr(start) == "*";
}

void SessionData::Hold(HeldColumn column)
{
    // The key is taken before the column is moved from.
    const std::string key = UpperCase(column.name);
    // A subset on the replaced factor ends here, since its level was chosen from the old cells.
    if (m_subset && m_subset->first == key)
        m_subset.reset();
    m_columns[key] = std::move(column);
}

void SessionData::Alias(const std::string& name, const std::string& of)
{
    const HeldColumn* held = Find(of);
    // Naming a column after itself, in any case, must not reach Hold, which would end a subset on
    // it.
    if (held == nullptr || UpperCase(name) == UpperCase(of))
        return;
    HeldColumn copy = *held;
    copy.name = name;
    Hold(std::move(copy));
}

const HeldColumn* SessionData::Find(const std::string& name) const
{
    const auto at = m_columns.find(UpperCase(name));
    return at == m_columns.end() ? nullptr : &at->second;
}

std::vector<std::string> SessionData::Levels(const std::string& name) const
{
    const HeldColumn* held = Find(name);
    if (held == nullptr)
        return {};
    std::vector<std::string> levels;
    std::set<std::string> seen;
    // Cells are compared as text, so "1" and "1.0" are two levels.
    for (const std::string& cell : held->cells)
        if (!IsMissingCell(cell) && seen.insert(cell).second)
            levels.push_back(cell);
    if (held->levelsInOrderOfAppearance)
        return levels;
    const bool numbers = std::all_of(levels.begin(), levels.end(),
                                     [](const std::string& level) { return Number(level).has_value(); });
    // Numbers 10, 9, 2 become 2, 9, 10; one label among them makes all sort as text, with "10"
    // before "2".
    if (numbers)
        std::stable_sort(levels.begin(), levels.end(),
                         [](const std::string& a, const std::string& b) { return *Number(a) < *Number(b); });
    else
        std::sort(levels.begin(), levels.end());
    return levels;
}

bool SessionData::HasLabels(const std::string& name) const
{
    const HeldColumn* held = Find(name);
    return held != nullptr &&
           std::any_of(held->cells.begin(), held->cells.end(),
                       [](const std::string& cell) { return !IsMissingCell(cell) && !Number(cell); });
}

void SessionData::KeepRowsOf(const std::string& factor, const std::string& level)
{
    m_subset = std::pair(UpperCase(factor), level);
}

std::optional<long> SessionData::Count(const std::string& name, bool onlyValues) const
{
    const HeldColumn* held = Find(name);
    if (held == nullptr)
        return std::nullopt;
    const HeldColumn* factor = m_subset ? Find(m_subset->first) : nullptr;
    // Rows are matched by position, so a factor of another length cannot select any and every row
    // is counted. With factor cells A, B, A, level A and column cells 1, 2, *, the count is 2, or
    // 1 with onlyValues.
    if (factor != nullptr && factor->cells.size() != held->cells.size())
        factor = nullptr;
    long count = 0;
    for (std::size_t row = 0; row < held->cells.size(); ++row)
    {
        if (factor != nullptr && factor->cells[row] != m_subset->second)
            continue;
        if (!onlyValues || !IsMissingCell(held->cells[row]))
            ++count;
    }
    return count;
}

} // namespace quarnserver

/*
 * Keeps an ordered list in which each added name must be new, and answers questions about it by
 * scanning from the front. Which item is active is a flag on the item itself, so list order
 * decides when several are set.
 */
#include "core/mega_environments.h"

#include "core/exceptions.h"

#include <algorithm>

bool CMegaEnvironments::Add(const CMegaEnvironment& item)
{
    const auto sameName = [&](const CMegaEnvironment& existing)
    { return existing.GetName() == item.GetName(); };
    if (std::any_of(m_items.begin(), m_items.end(), sameName))
        return false;
    // Adding "A", "@Generate", "B" in that order gives "@Generate", "A", "B".
    if (item.GetName() == kGenerateMegaEnvironment)
        m_items.insert(m_items.begin(), item);
    else
        m_items.push_back(item);
    return true;
}

CMegaEnvironment& CMegaEnvironments::GetItem(std::int32_t n)
{
    if (n < 0 || n >= GetCount())
        throw CQXException("Cannot retieve mega environment item.");
    return m_items[static_cast<std::size_t>(n)];
}

const CMegaEnvironment& CMegaEnvironments::GetItem(std::int32_t n) const
{
    // The cast lets both overloads share one range check; the other overload changes nothing
    // itself.
    return const_cast<CMegaEnvironments*>(this)->GetItem(n);
}

std::vector<std::string> CMegaEnvironments::GetNames(bool includeGenerate) const
{
    std::vector<std::string> names;
    for (const CMegaEnvironment& item : m_items)
    {
        if (includeGenerate || item.GetName() != kGenerateMegaEnvironment)
            names.push_back(item.GetName());
    }
    return names;
}

std::string CMegaEnvironments::GetFirstActiveName() const
{
    for (const CMegaEnvironment& item : m_items)
    {
        if (item.IsActive())
            return item.GetName();
    }
    return std::string();
}

void CMegaEnvironments::SetSingleActive(std::string_view name, bool active)
{
    // The loop runs past a match because it must also clear the rest; an unknown name leaves no
    // item active.
    for (CMegaEnvironment& item : m_items)
        item.SetActive(item.GetName() == name ? active : false);
}

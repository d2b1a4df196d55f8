/*
 * Holds the covariates in list order in one vector and finds them by a linear search on the name.
 * Add refuses a name that is already listed, so the name serves as the key for removal and flag
 * changes. The active flags set here decide what CountActive counts and what FormatActiveExcept
 * joins.
 */
#include "core/covariates.h"

#include "core/exceptions.h"
#include "core/string_helpers.h"

#include <algorithm>

bool CCovariates::Add(const CCovariate& covariate)
{
    const auto sameName = [&](const CCovariate& item) { return item.GetName() == covariate.GetName(); };
    if (std::any_of(m_items.begin(), m_items.end(), sameName))
        return false;
    m_items.push_back(covariate);
    return true;
}

void CCovariates::RemoveNames(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [&](const CCovariate& item) { return item.GetName() == name; });
        if (found == m_items.end())
            continue;
        // A copy, not a reference: std::erase compares with its argument while it shifts elements,
        // so a reference into m_items could change midway.
        const CCovariate located = *found;
        std::erase(m_items, located);
    }
}

std::int32_t CCovariates::CountActive() const
{
    return static_cast<std::int32_t>(std::count_if(m_items.begin(), m_items.end(),
                                                   [](const CCovariate& item) { return item.IsActive(); }));
}

CCovariate& CCovariates::GetItem(std::int32_t n)
{
    if (n < 0 || n >= GetCount())
        throw CQXException("Cannot retieve covariate item.");
    return m_items[static_cast<std::size_t>(n)];
}

const CCovariate& CCovariates::GetItem(std::int32_t n) const
{
    // The non-const overload only checks the range and indexes, so nothing is modified through the
    // cast.
    return const_cast<CCovariates*>(this)->GetItem(n);
}

std::vector<std::string> CCovariates::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(m_items.size());
    for (const CCovariate& item : m_items)
        names.push_back(item.GetName());
    return names;
}

void CCovariates::SetActive(std::string_view name, bool active)
{
    for (CCovariate& item : m_items)
    {
        if (item.GetName() == name)
            item.SetActive(active);
    }
}

void CCovariates::SetAllActive(bool active)
{
    for (CCovariate& item : m_items)
        item.SetActive(active);
}

std::string CCovariates::FormatActiveExcept(std::string_view name) const
{
    std::vector<std::string> names;
    for (const CCovariate& item : m_items)
    {
        // With A, B and D active and C inactive, leaving out A gives "B,D".
        if (item.IsActive() && item.GetName() != name)
            names.push_back(item.GetName());
    }
    return JoinStrings(names, ",");
}

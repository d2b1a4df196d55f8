#pragma once

// The covariates of a data configuration: an ordered list of names with active flags.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pugi
{
class xml_node;
}

class CCovariate
{
public:
    CCovariate(std::string_view name, bool active) : m_name(name), m_active(active) {}

    const std::string& GetName() const { return m_name; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    bool operator==(const CCovariate& other) const = default;

private:
    std::string m_name;
    bool m_active;
};

class CCovariates
{
public:
    // Appends unless a covariate of the same name exists; true when appended.
    bool Add(const CCovariate& covariate);
    // For each listed name: the first covariate of that name is located and every covariate
    // equal to it in name and active flag is removed.
    void RemoveNames(const std::vector<std::string>& names);
    void Clear() { m_items.clear(); }

    std::int32_t CountActive() const;
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // The n-th covariate (0-based); throws CQXException "Cannot retieve covariate item." for a
    // position outside the list.
    CCovariate& GetItem(std::int32_t n);
    const CCovariate& GetItem(std::int32_t n) const;
    std::vector<std::string> GetNames() const;
    // Sets the active flag of every covariate of that name.
    void SetActive(std::string_view name, bool active);
    void SetAllActive(bool active);

    // The names of the active covariates other than the given name, joined by ",".
    std::string FormatActiveExcept(std::string_view name) const;

    // Equal when both lists have the same length and, item by item, equal names and flags.
    bool operator==(const CCovariates& other) const = default;

    // Appends a "Covariates" element with one "Covariate" ("name", "active") per covariate, in
    // list order; nothing at all for an empty list.
    void WriteXml(pugi::xml_node parent) const;
    // The covariates of a "Covariates" element: zero or more "Covariate" children, each with
    // "name" and "active" (CXMLException otherwise), added through Add so that a repeated name
    // is dropped. Names are not checked.
    static CCovariates ReadXml(pugi::xml_node element);

private:
    std::vector<CCovariate> m_items;
};

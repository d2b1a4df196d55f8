#pragma once

// The mega-environments of a data configuration. The pseudo-entry "@Generate" asks the
// analysis to form the mega-environments itself; when present it is always the first item.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pugi
{
class xml_node;
}

inline constexpr std::string_view kGenerateMegaEnvironment = "@Generate";

class CMegaEnvironment
{
public:
    CMegaEnvironment(std::string_view name, bool active) : m_name(name), m_active(active) {}

    const std::string& GetName() const { return m_name; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    bool operator==(const CMegaEnvironment& other) const = default;

private:
    std::string m_name;
    bool m_active;
};

class CMegaEnvironments
{
public:
    // False when an item of the same name exists; otherwise "@Generate" goes first and any
    // other name last, and the result is true.
    bool Add(const CMegaEnvironment& item);
    bool AddGenerate(bool active) { return Add(CMegaEnvironment(kGenerateMegaEnvironment, active)); }
    // Removes every item; the trait stays.
    void Clear() { m_items.clear(); }

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // The n-th item, "@Generate" included; throws CQXException "Cannot retieve mega
    // environment item." for a position outside the list.
    CMegaEnvironment& GetItem(std::int32_t n);
    const CMegaEnvironment& GetItem(std::int32_t n) const;
    // The names in order; "@Generate" is left out unless includeGenerate.
    std::vector<std::string> GetNames(bool includeGenerate) const;
    // The name of the first active item ("@Generate" included); empty when none is active.
    std::string GetFirstActiveName() const;
    // The item of that name gets the value; every other item becomes inactive.
    void SetSingleActive(std::string_view name, bool active);

    // The trait from which mega-environments are generated; empty when none.
    void SetTrait(std::string_view trait) { m_trait = trait; }
    const std::string& GetTrait() const { return m_trait; }

    // Equal lists (names and flags, item by item) and equal traits.
    bool operator==(const CMegaEnvironments& other) const = default;

    // Appends a "MegaEnvironments" element with one "MegaEnvironment" ("name", "active") per
    // item, "@Generate" included; nothing at all for an empty list. The trait is not written.
    void WriteXml(pugi::xml_node parent) const;
    // The items of a "MegaEnvironments" element: zero or more "MegaEnvironment" children with
    // "name" and "active", added through Add ("@Generate" first, repeated names dropped). The
    // trait is empty.
    static CMegaEnvironments ReadXml(pugi::xml_node element);

private:
    std::vector<CMegaEnvironment> m_items;
    std::string m_trait;
};

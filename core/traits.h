#pragma once

// The traits of a data configuration: a singly linked chain of CTrait records in insertion
// order, owned by CTraits.

#include "core/limited_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi
{
class xml_node;
}

class CTrait
{
public:
    static constexpr std::size_t kMaxNameLength = 128;

    // Throws CQXException "The trait name is longer than 128 characters." for a longer name.
    CTrait(std::string_view name, bool active);

    const std::string& GetName() const { return m_name.Get(); }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // The following trait of the chain, null at the end.
    CTrait* GetNext() { return m_next.get(); }
    const CTrait* GetNext() const { return m_next.get(); }

private:
    friend class CTraits;

    LimitedText<kMaxNameLength> m_name;
    bool m_active;
    std::unique_ptr<CTrait> m_next;
};

class CTraits
{
public:
    CTraits() = default;
    CTraits(const CTraits& other);
    CTraits& operator=(const CTraits& other);
    CTraits(CTraits&& other) noexcept;
    CTraits& operator=(CTraits&& other) noexcept;
    ~CTraits();

    // A new trait at the end; no duplicate check. A name over 128 characters throws and adds
    // nothing.
    void Append(std::string_view name, bool active);
    // Appends an inactive trait unless a trait of that name exists.
    void AddIfMissing(std::string_view name);
    // Appends a copy (name, active) of every trait of the other chain, in order.
    void AppendCopies(const CTraits& other);
    // For each listed name, unlinks the first trait of that name.
    void RemoveNames(const std::vector<std::string>& names);
    void Clear();

    CTrait* GetFirst() { return m_head.get(); }
    const CTrait* GetFirst() const { return m_head.get(); }
    const CTrait* GetFirstActive() const;
    // The n-th active trait (0-based); null when there are not n+1 active traits.
    const CTrait* GetActive(std::int32_t n) const;
    // The first trait of that name, or null.
    CTrait* Find(std::string_view name);
    const CTrait* Find(std::string_view name) const;
    // The number of active traits up to and including the first trait of that name, minus 1;
    // -1 when no trait has the name.
    std::int32_t GetActiveIndex(std::string_view name) const;
    std::int32_t CountActive() const;
    std::int32_t GetCount() const;
    bool IsEmpty() const { return m_head == nullptr; }
    // The trait at that 0-based position becomes the only active one; a position outside the
    // chain leaves none active.
    void SetSingleActive(std::int32_t index);

    // The active traits joined by ",": their 1-based positions in the whole chain, or their
    // names, each as an engine string when quoted.
    std::string FormatActiveList(bool useNames, bool quoted) const;
    // Every trait's name joined by ",", each as an engine string when quoted.
    std::string FormatNameList(bool quoted) const;
    // For each listed name that is a trait: ",'<name>_Means','<name>_UnitErrors'". Empty when
    // the list or the chain is empty.
    std::string FormatMeansColumns(const std::vector<std::string>& names) const;

    // Equal when both chains have the same length and, trait by trait, equal active flags and
    // names.
    bool operator==(const CTraits& other) const;
    bool operator!=(const CTraits& other) const { return !(*this == other); }

    // Appends a "Traits" element to the parent with one "Trait" ("name", "active") per trait, in
    // chain order; nothing at all for an empty chain.
    void WriteXml(pugi::xml_node parent) const;
    // The traits of a "Traits" element, in document order, duplicates kept. At least one "Trait"
    // with "name" and "active" is required (CXMLException otherwise); each name is checked with
    // ValidateStructureName as a "trait" and refused over 128 characters (CQXException).
    static CTraits ReadXml(pugi::xml_node element);

private:
    // Links a chain of new records after the last trait.
    void Link(std::unique_ptr<CTrait> chain);

    std::unique_ptr<CTrait> m_head;
    // The last record of the chain, so that appending does not walk it; null when empty.
    CTrait* m_tail = nullptr;
};

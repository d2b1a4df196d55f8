#pragma once

// The genotype factors of a data configuration: four column names, each empty when the data
// has no such column.

#include <string>
#include <string_view>

namespace pugi
{
class xml_node;
}

class CGenotypes
{
public:
    CGenotypes() = default;
    CGenotypes(std::string_view genotype, std::string_view entry, std::string_view line,
               std::string_view tester)
        : m_name(genotype), m_entry(entry), m_line(line), m_tester(tester)
    {
    }

    void Clear() { *this = CGenotypes(); }

    void SetName(std::string_view name) { m_name = name; }
    void SetEntry(std::string_view entry) { m_entry = entry; }
    void SetLine(std::string_view line) { m_line = line; }
    void SetTester(std::string_view tester) { m_tester = tester; }

    // The genotype factor.
    const std::string& GetName() const { return m_name; }
    const std::string& GetEntry() const { return m_entry; }
    const std::string& GetLine() const { return m_line; }
    const std::string& GetTester() const { return m_tester; }

    bool operator==(const CGenotypes& other) const = default;

    // Appends a "Genotypes" element with "name" (the genotype factor), "entry", "line" and
    // "tester", each left out when empty; the element is always written.
    void WriteXml(pugi::xml_node parent) const;
    // The factors of a "Genotypes" element: "name" is required, the others optional; each is
    // checked with ValidateStructureName ("genotype", "entry number", "line", "tester").
    static CGenotypes ReadXml(pugi::xml_node element);

private:
    std::string m_name;
    std::string m_entry;
    std::string m_line;
    std::string m_tester;
};

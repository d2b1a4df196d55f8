#pragma once

// The mapping population of a QTL project and, for RIL, its number of generations.

#include <cstdint>
#include <string>
#include <string_view>

namespace pugi
{
class xml_node;
}

class CQTLPopulation
{
public:
    enum EType : std::int32_t
    {
        // No population chosen yet; the project file writer refuses it.
        eNotSet = 0,
        eF2 = 1,
        eDH1 = 2,
        eBC1 = 3,
        eRIL = 4,
        eCP = 5,
        eAMP = 6,
    };

    // Type 0 (none chosen), 0 generations.
    CQTLPopulation() = default;
    CQTLPopulation(EType type, std::int32_t generations) : m_type(type), m_generations(generations) {}

    void SetType(EType type) { m_type = type; }
    EType GetType() const { return m_type; }
    // The number of generations; meaningful for RIL only.
    void SetGenerations(std::int32_t generations) { m_generations = generations; }
    std::int32_t GetGenerations() const { return m_generations; }

    // "F2", "DH1", "BC1", "RIL", "CP" or "AMP"; throws CQXException "Unknown
    // CQTLPopulation::EType '<type>'" for any other type, 0 included.
    std::string GetTypeText() const;

    bool operator==(const CQTLPopulation& other) const = default;

    // Sets the type named by the text ("F2", "DH1", "BC1" or "BC", "RIL" or "RI", "CP", "AMP",
    // exactly) and returns true; any other text leaves the type unchanged and returns false.
    bool ParseTypeText(std::string_view text);
    // Appends a "Population" element with "type" and, for RIL only, "generations". A type
    // outside 1 to 6 throws CQXException "Unknown CQTLPopulation::EType '<type>'" and writes
    // nothing.
    void WriteXml(pugi::xml_node parent) const;
    // The population of a "Population" element: "type" is required, and a text that names no
    // type throws CQXException "Unknown CQTLPopulation::EType '<text>'"; for RIL the integer
    // "generations" is required, for the others it is not read and stays 0.
    static CQTLPopulation ReadXml(pugi::xml_node element);

private:
    EType m_type = eNotSet;
    std::int32_t m_generations = 0;
};

// The three choices of the QTL-results export: open the result in Flapjack, write the decimal
// mark as a dot (else the system's language setting), export Flapjack files.
struct CFlapjackExportOptions
{
    bool openInFlapjack = false;
    bool decimalDot = false;
    bool exportFlapjack = false;

    bool operator==(const CFlapjackExportOptions& other) const = default;
};

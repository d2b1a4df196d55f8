#pragma once

// The trial design of a single-environment data configuration: its type and the names of its
// seven design columns, each empty when the design has no such factor.

#include "core/column_spec.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pugi
{
class xml_node;
}

class CDesign
{
public:
    enum EType : std::int32_t
    {
        eRandomizedBlock = 0,
        eIncompleteBlock = 1,
        eResolvableIncompleteBlock = 2,
        eRowColumn = 3,
        eResolvableRowColumn = 4,
        ePRep = 5,
        // No design chosen yet; the project file writer refuses it.
        eNotChosen = 6,
    };

    // Type 6 (none chosen) and seven empty names.
    CDesign() = default;
    CDesign(EType type, std::string_view replicates, std::string_view blocks, std::string_view rows,
            std::string_view columns, std::string_view rowPos, std::string_view colPos,
            std::string_view plotNo);

    void SetType(EType type) { m_type = type; }
    EType GetType() const { return m_type; }

    void SetReplicates(std::string_view name) { m_replicates = name; }
    void SetBlocks(std::string_view name) { m_blocks = name; }
    void SetRows(std::string_view name) { m_rows = name; }
    void SetColumns(std::string_view name) { m_columns = name; }
    void SetRowPos(std::string_view name) { m_rowPos = name; }
    void SetColPos(std::string_view name) { m_colPos = name; }
    void SetPlotNo(std::string_view name) { m_plotNo = name; }

    const std::string& GetReplicates() const { return m_replicates; }
    const std::string& GetBlocks() const { return m_blocks; }
    const std::string& GetRows() const { return m_rows; }
    const std::string& GetColumns() const { return m_columns; }
    const std::string& GetRowPos() const { return m_rowPos; }
    const std::string& GetColPos() const { return m_colPos; }
    const std::string& GetPlotNo() const { return m_plotNo; }

    // Empties the seven names; the type stays.
    void ClearFactors();

    // "Randomized block design" ... "P-rep design"; "<unknown>" for any other type.
    std::string GetTypeText() const;
    // The non-empty names in the order Replicates, Blocks, Rows, Columns, RowPos, ColPos,
    // PlotNo.
    std::vector<std::string> GetFactorNames() const;
    // One selected column per non-empty name, in the same order: RowPos and ColPos as
    // variates, the others as factors (a trailing "!" still makes any of them a factor).
    std::vector<CColumnSpec> GetColumnSpecs() const;

    bool operator==(const CDesign& other) const = default;

    // Sets the type whose text equals the text exactly (case included) and returns true; any
    // other text leaves the type unchanged and returns false.
    bool ParseTypeText(std::string_view text);
    // Appends a "Design" element with "type" (the type text) and one element per factor of the
    // type whose name is not empty ("Replicates", "Blocks", "Rows", "Columns", "PlotNo", "RowPos",
    // "ColPos", each with "name"). A type outside 0 to 5 throws CQXException "Unknown
    // CDesign::EType" and writes nothing.
    void WriteXml(pugi::xml_node parent) const;
    // The design of a "Design" element: "type" is required, and a text that names no type
    // throws CQXException "Unknown Design Type '<text>'". Only the factors of the type are read,
    // the type's required ones must be present with "name"; each name read is checked with
    // ValidateStructureName.
    static CDesign ReadXml(pugi::xml_node element);

private:
    EType m_type = eNotChosen;
    std::string m_replicates;
    std::string m_blocks;
    std::string m_rows;
    std::string m_columns;
    std::string m_rowPos;
    std::string m_colPos;
    std::string m_plotNo;
};

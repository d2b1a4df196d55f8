/*
 * Turns a design's type and seven column names into the type's text, a list of names and a list of
 * column specifications. The type does not filter the two lists: a name counts whenever it is not
 * empty.
 */
#include "core/design.h"

CDesign::CDesign(EType type, std::string_view replicates, std::string_view blocks, std::string_view rows,
                 std::string_view columns, std::string_view rowPos, std::string_view colPos,
                 std::string_view plotNo)
    : m_type(type), m_replicates(replicates), m_blocks(blocks), m_rows(rows), m_columns(columns),
      m_rowPos(rowPos), m_colPos(colPos), m_plotNo(plotNo)
{
}

// The right side is built in full from the current m_type before the assignment, so the type
// survives.
void CDesign::ClearFactors()
{
    *this = CDesign(m_type, "", "", "", "", "", "", "");
}

std::string CDesign::GetTypeText() const
{
    // These texts are also the file format: WriteXml stores them and ParseTypeText compares with
    // them, so rewording one makes saved files unreadable.
    switch (m_type)
    {
    case eRandomizedBlock:
        return "Randomized block design";
    case eIncompleteBlock:
        return "Incomplete block design";
    case eResolvableIncompleteBlock:
        return "Resolvable incomplete block design";
    case eRowColumn:
        return "Row-column design";
    case eResolvableRowColumn:
        return "Resolvable row-column design";
    case ePRep:
        return "P-rep design";
    default:
        return "<unknown>";
    }
}

std::vector<std::string> CDesign::GetFactorNames() const
{
    std::vector<std::string> names;
    for (const std::string* name :
         {&m_replicates, &m_blocks, &m_rows, &m_columns, &m_rowPos, &m_colPos, &m_plotNo})
        AppendNonEmptyString(names, *name);
    return names;
}

std::vector<CColumnSpec> CDesign::GetColumnSpecs() const
{
    struct Factor
    {
        const std::string* name;
        bool isFactor;
    };
    // Keeps the order of GetFactorNames. Blocks "B" and RowPos "R" give B as a factor, then R as a
    // variate.
    const Factor factors[] = {{&m_replicates, true}, {&m_blocks, true},  {&m_rows, true},  {&m_columns, true},
                              {&m_rowPos, false},    {&m_colPos, false}, {&m_plotNo, true}};
    std::vector<CColumnSpec> columns;
    for (const Factor& factor : factors)
        AppendColumnSpec(columns, *factor.name, factor.isFactor);
    return columns;
}

#pragma once

// The data the stand-in engine server holds for the whole session, column by column, under the
// names of the data structures: what an import read, what a retrieval brought back, and the
// factors that name those columns again. As in the engine, an import or a retrieval replaces the
// structures it names and no others, so the trial's factors stay when a table of results is
// imported later. A SUBSET on a level of a held factor keeps the rows of that level for the
// counts of the columns of the same length.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarnserver
{

struct HeldColumn
{
    std::string name;                       // as the structure was named
    std::vector<std::string> cells;         // as read, "*" or blank for a missing value
    bool levelsInOrderOfAppearance = false; // an import with FORDER=unsorted
};

class SessionData
{
public:
    // The column under its name, replacing a structure of that name.
    void Hold(HeldColumn column);
    // `name` stands for the same values as the held `of` (DUMMY, GROUPS); nothing when `of` is
    // not held.
    void Alias(const std::string& name, const std::string& of);
    const HeldColumn* Find(const std::string& name) const;
    // The distinct values of a held column that are not missing: in order of appearance after an
    // unsorted import, else sorted (as numbers when all are numbers); empty when not held.
    std::vector<std::string> Levels(const std::string& name) const;
    // Whether the held column has a value that is not a number: a factor of it has labels.
    bool HasLabels(const std::string& name) const;

    // "SUBSET [CONDITION=<factor>.IN.'<level>']": the rows of that level, for the counts.
    void KeepRowsOf(const std::string& factor, const std::string& level);
    void KeepAllRows() { m_subset.reset(); }
    // NVALUES (every row) or NOBS (rows with a value) of a held column, over the rows the last
    // SUBSET kept when the factor has as many rows; nothing when the column is not held.
    std::optional<long> Count(const std::string& name, bool onlyValues) const;

    static bool IsMissingCell(const std::string& cell);

private:
    std::map<std::string, HeldColumn> m_columns;                 // by upper-case name
    std::optional<std::pair<std::string, std::string>> m_subset; // upper-case factor, level
};

} // namespace quarnserver

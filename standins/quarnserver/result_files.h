#pragma once

// The files the stand-in engine server reads and writes for the statements that name them: data
// files that IMPORT reads, the report pages of output channels, the tables and workbooks of
// EXPORT, and the backing store that STORE writes and RETRIEVE reads back.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarnserver
{

// A comma-separated data file: its column names as written and its cells, row by row.
struct DataTable
{
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// Reads a comma-separated file with a header row (cells in double quotes may hold commas and
// doubled quotes); nothing when it cannot be read or is not text of that form.
std::optional<DataTable> ReadDataTable(const std::string& path);

// A small valid HTML page that says which report it stands for, with the captions the script
// wrote into it; false when it cannot be written.
bool WriteReportPage(const std::string& path, const std::vector<std::string>& captions);

// A comma-separated table: the header row of the columns (none when there are no columns), then
// the rows; the stand-in computes no values, so only values it holds are written. An append to a
// file that exists adds the rows alone. False when it cannot be written.
bool WriteTableFile(const std::string& path, const std::vector<std::string>& columns,
                    const std::vector<std::vector<std::string>>& rows, bool append);

// Copies a table over another, or appends its rows (without its header row) to it; nothing
// happens when the table does not exist.
void AppendTableFile(const std::string& from, const std::string& into, bool append);

// A copy of the small workbook installed beside the server; false when it cannot be written.
bool WriteWorkbookFile(const std::string& path);

// The identifiers held by a backing store the stand-in wrote. Nothing when the file does not
// exist; `known` is false for a file of another writer, whose contents the stand-in cannot read.
struct StoredIdentifiers
{
    bool known = false;
    std::set<std::string> names; // upper case
    std::string dataFile;        // the file of the stored values, when the store names one
    // The stored values of columns, by upper-case name: the name as stored, then the cells.
    std::map<std::string, std::vector<std::string>> values;
};
std::optional<StoredIdentifiers> ReadBackingStore(const std::string& path);

// Adds the identifiers to the backing store (made when it does not exist), with the values of
// those given in `values` (the name, then the cells), which replace values stored before under
// that name; false when it cannot be written.
bool UpdateBackingStore(const std::string& path, const std::vector<std::string>& identifiers,
                        const std::vector<std::vector<std::string>>& values = {});

} // namespace quarnserver

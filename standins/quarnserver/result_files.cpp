/*
 * Reads and writes the files around a script's results: data tables, report pages, CSV tables,
 * workbooks and the backing store of identifiers. SplitCsvLine and CsvCell are the two directions
 * of one quoting scheme, used for the tables and for the value records inside the store. The store
 * is updated by reading it whole, merging the new entries and handing everything to
 * WriteBackingStoreFile. Nothing is kept in memory between calls.
 */
#include "standins/quarnserver/result_files.h"

#include "core/text_escaping.h"
#include "platform/special_folders.h"
#include "standins/quarnserver/backing_store_format.h"
#include "standins/quarnserver/vocabulary.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quarnserver
{
namespace
{

// Splits at commas outside quotes; `"a,""b""",c` gives the cells `a,"b"` and `c`. An empty line
// still gives one empty cell.
std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        // A doubled quote has to be tested before the single one, which would otherwise end the
        // quoted part. A carriage return outside quotes is dropped, so CRLF lines leave none in
        // the last cell.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
        {
            cell += '"';
            ++i;
        }
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
        {
            cells.push_back(cell);
            cell.clear();
        }
        else if (c != '\r' || quoted)
            cell += c;
    }
    cells.push_back(cell);
    return cells;
}

// Quotes only where the text needs it: `5"` becomes `"5"""`, while plain text is returned
// unchanged.
std::string CsvCell(const std::string& text)
{
    if (text.find_first_of(",\"\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

std::optional<DataTable> ReadDataTable(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    DataTable table;
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    // A UTF-8 byte order mark would otherwise become part of the first column's name.
    if (line.starts_with("\xEF\xBB\xBF"))
        line.erase(0, 3);
    // A zero byte in the first line marks the file as not being a text table.
    if (line.find('\0') != std::string::npos)
        return std::nullopt;
    table.columns = SplitCsvLine(line);
    // Blank lines are skipped, also those of CRLF files. Rows are not matched against the header,
    // so their lengths may differ from it.
    while (std::getline(file, line))
        if (!line.empty() && line != "\r")
            table.rows.push_back(SplitCsvLine(line));
    return table;
}

bool WriteReportPage(const std::string& path, const std::vector<std::string>& captions)
{
    const std::string title = EscapeHtml(std::filesystem::path(path).filename().string());
    std::ofstream page(path, std::ios::binary | std::ios::trunc);
    page << "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" << title
         << "</title></head>\n<body>\n<h1>" << title << "</h1>\n"
         << "<p>This page stands for the report the engine writes; the stand-in engine server "
            "computes no results.</p>\n";
    for (const std::string& caption : captions)
        page << "<p>" << EscapeHtml(caption) << "</p>\n";
    page << "</body>\n</html>\n";
    // Closing flushes the buffer, so a write error that shows up only then still reaches the
    // result.
    page.close();
    return !page.fail();
}

bool WriteTableFile(const std::string& path, const std::vector<std::string>& columns,
                    const std::vector<std::vector<std::string>>& rows, bool append)
{
    // Appending to a file that does not exist counts as creating it, so it gets its header line.
    const bool adding = append && std::filesystem::exists(path);
    std::ofstream table(path, std::ios::binary | (adding ? std::ios::app : std::ios::trunc));
    const auto write = [&](const std::vector<std::string>& cells)
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            table << (i > 0 ? "," : "") << CsvCell(cells[i]);
        table << "\n";
    };
    // Rows without column names are written with no header; with neither, the file holds a single
    // empty line.
    if (!adding && (!columns.empty() || rows.empty()))
        write(columns);
    for (const std::vector<std::string>& row : rows)
        write(row);
    table.close();
    return !table.fail();
}

void AppendTableFile(const std::string& from, const std::string& into, bool append)
{
    std::ifstream source(from, std::ios::binary);
    if (!source)
        return;
    // The source is opened before this point, so when it is missing the target stays untouched.
    const bool adding = append && std::filesystem::exists(into);
    std::ofstream target(into, std::ios::binary | (adding ? std::ios::app : std::ios::trunc));
    std::string line;
    bool header = true;
    while (std::getline(source, line))
    {
        // When adding, the first line of the source is taken as its header and left out, since the
        // target already has one.
        if (!(header && adding))
            target << line << "\n";
        header = false;
    }
}

bool WriteWorkbookFile(const std::string& path)
{
    const std::filesystem::path workbook =
        std::filesystem::path(platform::ExecutablePath()).parent_path() / "QUARNSERVER-workbook.xlsx";
    std::error_code error;
    // The error_code form reports a missing template or an unwritable target through the result
    // instead of throwing.
    std::filesystem::copy_file(workbook, path, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

std::optional<StoredIdentifiers> ReadBackingStore(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    StoredIdentifiers stored;
    std::string line;
    // Three outcomes: nothing when the file cannot be opened, `known` unset when the first line is
    // not exactly the header (an empty file included), and a filled result otherwise.
    if (!std::getline(file, line) || line != kBackingStoreHeader)
        return stored;
    stored.known = true;
    while (std::getline(file, line))
        if (line.starts_with(kBackingStoreDataMark))
            stored.dataFile = line.substr(std::string_view(kBackingStoreDataMark).size());
        else if (line.starts_with(kBackingStoreValuesMark))
        {
            std::vector<std::string> record =
                SplitCsvLine(line.substr(std::string_view(kBackingStoreValuesMark).size()));
            // The first cell is the record's name. The move is only a cast until the assignment
            // runs, so the key is still read from the intact record.
            if (!record.empty() && !record.front().empty())
                stored.values[UpperCase(record.front())] = std::move(record);
        }
        else if (!line.empty())
            stored.names.insert(UpperCase(line));
    return stored;
}

// Names are compared in upper case. A new record replaces the stored one of the same name as a
// whole; other entries and the data file's name are carried over.
bool UpdateBackingStore(const std::string& path, const std::vector<std::string>& identifiers,
                        const std::vector<std::vector<std::string>>& values)
{
    std::set<std::string> names;
    std::optional<StoredIdentifiers> stored = ReadBackingStore(path);
    // A file that cannot be opened goes on to be written from scratch, whereas an unknown one
    // returns here, with success reported to the caller.
    if (stored && !stored->known)
        return true; // another writer's store is left as it is
    std::map<std::string, std::vector<std::string>> records;
    if (stored)
    {
        names = stored->names;
        records = std::move(stored->values);
    }
    for (const std::string& identifier : identifiers)
        names.insert(UpperCase(identifier));
    for (const std::vector<std::string>& record : values)
        if (!record.empty())
            records[UpperCase(record.front())] = record;
    std::vector<std::string> lines;
    // The map yields the records sorted by upper-case name, while the cells keep the case they
    // were given in.
    for (const auto& [name, record] : records)
    {
        std::string line;
        for (std::size_t i = 0; i < record.size(); ++i)
            line += (i == 0 ? "" : ",") + CsvCell(record[i]);
        lines.push_back(line);
    }
    return WriteBackingStoreFile(path, names, stored ? stored->dataFile : std::string(), lines);
}

} // namespace quarnserver

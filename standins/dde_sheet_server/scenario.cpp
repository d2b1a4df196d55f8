/*
 * Turns a scenario text into workbooks of text cells and renders requested cell ranges from them.
 * ParseScenario reads the lines in order, filling the workbook and sheet begun last, so the order
 * of lines matters. ParseItem turns a requested item into a checked CellRange, which RangeAsText
 * or RangeAsXlTable then walks row by row. Both take cells through CellAt, so a range may reach
 * beyond the stored cells. Rows and columns count from 1 up to that lookup, which subtracts one.
 */
#include "standins/dde_sheet_server/scenario.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace dde_stand_in
{
namespace
{

// Strips spaces and CR but leaves tabs alone. The result is a view into the caller's text and
// lives no longer than that text.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// Gives one cell more than there are tabs, so columns keep their places: "a", tab, tab, "b" gives
// "a", "" and "b", and an empty text gives one empty cell.
std::vector<std::string> SplitTabs(std::string_view text)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;)
    {
        const size_t tab = text.find('\t', start);
        cells.emplace_back(
            text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return cells;
        start = tab + 1;
    }
}

// Advances `at` past the digits it takes and fails when there are none. It stops after 8 digits,
// so the largest value, 99999999, fits in int32_t; a ninth digit stays unread and makes the
// callers' next test fail.
bool ReadNumber(std::string_view text, size_t& at, int32_t& value)
{
    const size_t start = at;
    long long number = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 8)
        number = number * 10 + (text[at++] - '0');
    value = static_cast<int32_t>(number);
    return at > start;
}

// One R1C1 cell at `at`.
bool ReadR1C1(std::string_view text, size_t& at, int32_t& row, int32_t& column)
{
    // On failure `at` and `row` may already have changed, so a caller that tries another form must
    // start again from the whole text.
    if (at >= text.size() || std::toupper(static_cast<unsigned char>(text[at])) != 'R')
        return false;
    ++at;
    if (!ReadNumber(text, at, row))
        return false;
    if (at >= text.size() || std::toupper(static_cast<unsigned char>(text[at])) != 'C')
        return false;
    ++at;
    return ReadNumber(text, at, column);
}

// One A1 cell, with an optional "<sheet>:" before it.
bool ReadA1(std::string_view text, int32_t& row, int32_t& column)
{
    // The last colon ends the sheet prefix, which is dropped without being compared to a sheet
    // name: "A:C3" is read as "C3".
    const size_t colon = text.rfind(':');
    if (colon != std::string_view::npos)
        text.remove_prefix(colon + 1);
    size_t at = 0;
    column = 0;
    // Letters are base 26 digits running from 1 to 26, not from 0: "AB" gives 1 * 26 + 2 = 28. At
    // most three are taken, and a fourth makes ReadNumber fail.
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])) && at < 3)
        column = column * 26 + (std::toupper(static_cast<unsigned char>(text[at++])) - 'A' + 1);
    if (at == 0 || !ReadNumber(text, at, row))
        return false;
    // Anything left after the row number, as in "C3x", makes the whole cell invalid.
    return at == text.size();
}

bool IsNumber(const std::string& text, double& value)
{
    // Without this test an empty cell would count as a number, since strtod stops at once on the
    // terminating null.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole cell must be consumed: "1.5" is a number, while "1.5 kg" stays text.
    return end && *end == '\0';
}

// Rows may differ in length, so both indexes are checked against what is stored. The reference
// points into the sheet or at the shared empty string; it must not outlive the sheet.
const std::string& CellAt(const ScenarioSheet& sheet, int32_t row, int32_t column)
{
    static const std::string empty;
    if (row < 1 || static_cast<size_t>(row) > sheet.rows.size())
        return empty;
    const std::vector<std::string>& cells = sheet.rows[static_cast<size_t>(row - 1)];
    if (column < 1 || static_cast<size_t>(column) > cells.size())
        return empty;
    return cells[static_cast<size_t>(column - 1)];
}

// Writes the low byte first, whatever the byte order of the machine: 0x0102 becomes the bytes 02
// 01.
void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

std::vector<ScenarioWorkbook> ParseScenario(std::string_view text)
{
    std::vector<ScenarioWorkbook> workbooks;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Rows are taken before the line is trimmed, because leading and trailing spaces belong to
        // the cells. The keyword must therefore stand at the very start of the line, and a row
        // before the first sheet of a workbook is dropped.
        if (line.starts_with("row "))
        {
            if (!workbooks.empty() && !workbooks.back().sheets.empty())
                workbooks.back().sheets.back().rows.push_back(SplitTabs(line.substr(4)));
            continue;
        }
        // The other keywords may be indented. Lines that match none of them are ignored, among
        // them "quit", which ScenarioSaysQuit looks for separately.
        line = Trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.starts_with("workbook "))
            workbooks.push_back({std::string(Trimmed(line.substr(9))), {}, false, false});
        else if (workbooks.empty())
            continue;
        else if (line.starts_with("sheet "))
            workbooks.back().sheets.push_back({std::string(Trimmed(line.substr(6))), {}});
        else if (line == "open")
            workbooks.back().open = true;
        else if (line == "disconnect")
            workbooks.back().disconnect = true;
    }
    return workbooks;
}

bool ScenarioSaysQuit(std::string_view text)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (Trimmed(text.substr(start, end - start)) == "quit")
            return true;
        start = end + 1;
    }
    return false;
}

// Accepts both slash directions. A path without a slash comes back whole, and one that ends in a
// slash gives an empty name.
std::string FileNamePart(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<CellRange> ParseItem(std::string_view item)
{
    CellRange range;
    size_t at = 0;
    // R1C1 is tried first, but its failure does not reject the item: "R2" lacks the C part and is
    // then read as A1, giving column 18, row 2. ReadA1 starts at the beginning again and
    // overwrites the partial results.
    if (ReadR1C1(item, at, range.firstRow, range.firstColumn))
    {
        if (at == item.size())
        {
            range.lastRow = range.firstRow;
            range.lastColumn = range.firstColumn;
        }
        else if (item[at] != ':' || !ReadR1C1(item, ++at, range.lastRow, range.lastColumn) ||
                 at != item.size())
            return std::nullopt;
    }
    else
    {
        // The two corners are split at ".." before ReadA1 looks for a colon, so each corner can
        // carry its own sheet prefix.
        const size_t dots = item.find("..");
        if (dots == std::string_view::npos)
        {
            if (!ReadA1(item, range.firstRow, range.firstColumn))
                return std::nullopt;
            range.lastRow = range.firstRow;
            range.lastColumn = range.firstColumn;
        }
        else if (!ReadA1(item.substr(0, dots), range.firstRow, range.firstColumn) ||
                 !ReadA1(item.substr(dots + 2), range.lastRow, range.lastColumn))
            return std::nullopt;
    }
    // Row or column 0 can be parsed, as in "R0C1", and is refused here. Past this point both
    // ranges hold at least one cell, which the rendering loops rely on.
    if (range.firstRow < 1 || range.firstColumn < 1 || range.lastRow < range.firstRow ||
        range.lastColumn < range.firstColumn)
        return std::nullopt;
    return range;
}

std::string RangeAsText(const ScenarioSheet& sheet, const CellRange& range)
{
    std::string out;
    for (int32_t row = range.firstRow; row <= range.lastRow; ++row)
    {
        for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column)
        {
            // The tab goes before each column but the first, so a row has no trailing separator.
            // Missing cells still get their tabs: a row holding just "c", asked for two columns,
            // gives "c", tab, CR LF.
            if (column > range.firstColumn)
                out += '\t';
            out += CellAt(sheet, row, column);
        }
        out += "\r\n";
    }
    return out;
}

// Writes a block with the table's row and column counts, then the cells in row order as runs of
// one kind. Each block is a 16-bit kind, a 16-bit byte count and the data. The cells "1", "2", ""
// and "x" give a FLOAT block of 16 bytes, a BLANK block counting 1 and a STRING block of 2 bytes.
std::string RangeAsXlTable(const ScenarioSheet& sheet, const CellRange& range)
{
    enum Kind
    {
        // Marks that no run has begun, so the first flush writes nothing.
        NONE,
        FLOAT = 1,
        STRING = 2,
        BLANK = 5
    };
    std::string out;
    Put16(out, 16);
    Put16(out, 4);
    Put16(out, static_cast<uint32_t>(range.lastRow - range.firstRow + 1));
    Put16(out, static_cast<uint32_t>(range.lastColumn - range.firstColumn + 1));
    Kind kind = NONE;
    std::string data;
    uint32_t blanks = 0;
    // Closes the current run and resets its state. The size is known only when the run ends, which
    // is why the data is gathered apart from `out`. A blank run stores its count instead of data.
    const auto flush = [&]
    {
        if (kind == BLANK)
        {
            Put16(out, BLANK);
            Put16(out, 2);
            Put16(out, blanks);
        }
        else if (kind != NONE)
        {
            Put16(out, kind);
            Put16(out, static_cast<uint32_t>(data.size()));
            out += data;
        }
        kind = NONE;
        data.clear();
        blanks = 0;
    };
    for (int32_t row = range.firstRow; row <= range.lastRow; ++row)
        for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column)
        {
            const std::string& cell = CellAt(sheet, row, column);
            double number = 0;
            const Kind cellKind = cell.empty() ? BLANK : IsNumber(cell, number) ? FLOAT : STRING;
            const size_t cellSize = cellKind == FLOAT    ? 8
                                    : cellKind == STRING ? 1 + std::min<size_t>(cell.size(), 255)
                                                         : 0;
            // A run ends when the kind changes or its 16-bit field would overflow. Numbers fit
            // 8191 to a block: 8191 * 8 = 65528 bytes, and one more would exceed 65535. Runs do
            // continue from one row into the next.
            if (cellKind != kind || data.size() + cellSize > 0xFFFF || blanks == 0xFFFF)
            {
                flush();
                kind = cellKind;
            }
            if (cellKind == BLANK)
                ++blanks;
            else if (cellKind == FLOAT)
            {
                char bytes[8];
                std::memcpy(bytes, &number, 8);
                data.append(bytes, 8);
            }
            else
            {
                // The length goes into a single byte, so longer text is cut to 255 bytes. The size
                // reckoned for the overflow test above must use the same limit.
                const size_t length = std::min<size_t>(cell.size(), 255);
                data += static_cast<char>(length);
                data.append(cell, 0, length);
            }
        }
    // The last run has no following cell to close it.
    flush();
    return out;
}

} // namespace dde_stand_in

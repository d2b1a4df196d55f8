#pragma once

// The stand-in DDE server's scenario: workbooks with sheets of cells, read from a text file, and
// the cell ranges its clients ask for, written as tab-separated text or in the XlTable format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dde_stand_in
{

struct ScenarioSheet
{
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

struct ScenarioWorkbook
{
    std::string path;
    std::vector<ScenarioSheet> sheets;
    bool open = false;
    bool disconnect = false;
};

std::vector<ScenarioWorkbook> ParseScenario(std::string_view text);

// Whether the scenario holds a line "quit": the server is to end.
bool ScenarioSaysQuit(std::string_view text);

// The file name part of a path.
std::string FileNamePart(std::string_view path);

// A range of cells, 1-based and inclusive.
struct CellRange
{
    int32_t firstRow = 0;
    int32_t firstColumn = 0;
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
};

// "R2C3:R10C5", "r2c3", "A1..C3", "A:A1..A:C3"; empty when it is none of these or reversed.
std::optional<CellRange> ParseItem(std::string_view item);

// The cells of the range as tab-separated text, each row ended by CR LF.
std::string RangeAsText(const ScenarioSheet& sheet, const CellRange& range);
// The cells of the range as an XlTable block.
std::string RangeAsXlTable(const ScenarioSheet& sheet, const CellRange& range);

} // namespace dde_stand_in

#pragma once

// How the stand-in engine server reads a statement of the engine language: the statements of a
// line (separated by ":"), strings in single quotes with doubled quotes inside, comments in double
// quotes, balanced brackets, the directive name, the option list in "[...]" and the parameter
// list, each a list of items "name=values" separated by ";". A statement that cannot be read so
// gets the reason why, worded for the fault the engine reports.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnserver
{

struct StatementItem
{
    std::string name;  // empty for a positional item; without its subscript
    std::string value; // the values as written, trimmed
};

struct ParsedStatement
{
    std::string name; // the directive or procedure name as written
    std::vector<StatementItem> options;
    std::vector<StatementItem> parameters;
};

// Splits a line into its statements at every ":" outside strings, comments and brackets, each
// trimmed, comments removed, empty ones left out. Nothing, with `reason` set, when a string or a
// comment is not closed or the brackets do not match.
std::optional<std::vector<std::string>> SplitStatements(std::string_view line, std::string& reason);

// Reads one statement (a result of SplitStatements). Nothing, with `reason` set, when it has no
// directive name or its option list is not closed by "]".
std::optional<ParsedStatement> ParseStatement(std::string_view statement, std::string& reason);

// The value of the named item (compared without case, abbreviations of `name` accepted when at
// least four letters long), or nothing.
std::optional<std::string> ItemValue(const std::vector<StatementItem>& items, std::string_view name);

// The comma-separated values of an item's text at the top level (strings and brackets kept whole),
// each trimmed.
std::vector<std::string> SplitValues(std::string_view text);

// The text of an engine string ('...' with doubled quotes), or nothing when the value is not one
// whole string.
std::optional<std::string> EngineStringValue(std::string_view value);

} // namespace quarnserver

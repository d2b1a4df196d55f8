#pragma once

// The engine-language formatter: parses every statement of a script and lays it out again in a
// normal form, one statement per line, each line kept within a width by breaking at item and
// value boundaries with a backslash continuation and an indented continuation line.
//
// Statement grammar: an optional indent, a directive name (letters, digits, "_" and "%", or "&"),
// an optional option list in square brackets, then a parameter list. Both lists are items
// separated by ";"; an item is an optional "name=" followed by values separated by ",". Several
// statements may share a line, separated by ":"; a statement starting with a double quote is a
// comment.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct StatementItem
{
    std::string name;                // empty for a positional item; may carry a subscript ("X[1]")
    std::vector<std::string> values; // trimmed of blanks and tabs, never empty
};

struct EngineStatement
{
    std::string indent; // blanks and tabs at the start of the statement's line
    std::string name;   // directive name, "&", or a whole comment with its double quotes
    std::vector<StatementItem> options;
    std::vector<StatementItem> parameters;
};

// The script with every statement laid out for `width` characters a line, continuation lines
// indented by the statement's indent plus `indentUnit`. A statement that cannot be parsed stays
// exactly as written (continuations included) and "Error while formatting: <message>" is printed
// on the standard output. Never throws. Empty lines and lines of blanks are kept; the last line
// keeps or lacks its final line feed as in the input.
//
// Formatting the result again gives the same text: a continued line that starts with "'" after a
// line ending in "'," is the one piece of a split string that gets joined back, and the layout
// never writes that pattern anywhere else.
std::string FormatScript(std::string_view script, int width, std::string_view indentUnit);

// Parses one statement from `position` and moves it to where parsing stopped: on a ":", at the
// end, or at text that belongs to no statement. Throws CFormatException "Options not terminated
// by ']'" and the CStringException of unbalanced brackets and quotes.
EngineStatement ParseStatement(std::string_view text, size_t& position);

// The laid-out statement, possibly over several lines. Lists without any value are left out.
std::string FormatStatement(const EngineStatement& statement, std::string_view indentUnit, int width);

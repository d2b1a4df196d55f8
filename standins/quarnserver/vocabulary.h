#pragma once

// The engine language as far as the stand-in engine server knows it: the directives, the
// library procedures the program's scripts call, and the names of their options and parameters.

#include <string>
#include <string_view>
#include <vector>

namespace quarnserver
{

struct DirectiveItems
{
    std::string_view directive;
    std::vector<std::string_view> options;
    std::vector<std::string_view> parameters;
};

// The option and parameter names of the directives and procedures whose items the stand-in knows.
const std::vector<DirectiveItems>& KnownItemNames();

// The items of a directive or procedure whose values are structures it uses as data, which must
// have been defined before; `firstPositional` when its first parameter may be given without its
// name and is one of them.
struct DataItemNames
{
    std::string_view directive;
    std::vector<std::string_view> options;
    std::vector<std::string_view> parameters;
    bool firstPositional = false;
};
const DataItemNames* FindDataItems(std::string_view name);

// The values an option of a directive or library procedure may be set to, as far as the
// stand-in knows them (the values the program's scripts write); null for an option whose values
// it does not know.
const std::vector<std::string_view>* FindOptionValues(std::string_view directive, std::string_view option);

// Whether a value is one of `allowed` or an abbreviation of one, in any case.
bool IsAllowedValue(std::string_view value, const std::vector<std::string_view>& allowed);

// The engine's library procedures that the scripts call (the directives are the engine's own).
const std::vector<std::string_view>& LibraryProcedureNames();

// Whether the name (any case) is a directive of the engine, a library procedure or a statement
// of the stand-in's own (%SEND, %CD, %KEYWORD, %UNKEYWORD).
bool IsKnownStatementName(std::string_view name);

// The items of a directive or procedure whose names the stand-in knows; null for one it does not.
const DirectiveItems* FindKnownItems(std::string_view name);

// Whether an item name is one of `known` or an abbreviation of one, in any case.
bool IsKnownItemName(std::string_view name, const std::vector<std::string_view>& known);

// The name in upper case.
std::string UpperCase(std::string_view name);

} // namespace quarnserver

#pragma once

// Numbered graph files in the run's results folder, and the script that saves the engine's
// current graph to one of them.

#include <cstdint>
#include <string>
#include <string_view>

class CProject;

// The most numbers MakeGraphFileName tries.
inline constexpr std::int32_t kGraphNumbersTried = 1000;

// The first free file "<results folder>/<prefix>_<name><number>.png", the number written with at
// least three digits ("%03ld"), trying firstNumber, firstNumber + 1, ... (1000 numbers at most).
// Sets `path` to it (whole, never cut) and returns the number; -1 when `path` is null, the project
// is null, the prefix or the name is empty, firstNumber is 0 or negative, or every number is taken.
std::int32_t MakeGraphFileName(CProject* project, std::string* path, std::string_view prefix,
                               std::string_view name, std::int32_t firstNumber);

// Dispatches (not quietly) the script that opens a graph device on the graph file, runs the
// statements (which carry their own line ends) and closes the device, so that the engine saves its
// graph there; with `announce` it then asks the engine to echo "qxg" with the path, which adds the
// graph to the project's graph list once it is written. The file is the name itself in the results
// folder when `nameIsFile` is set, else MakeGraphFileName with the first number 1. Nothing happens
// without a project, with an empty prefix, statements or name, or when no free number is left.
void SaveEngineGraph(CProject* project, std::string_view prefix, std::string_view statements,
                     std::string_view name, bool nameIsFile, bool announce);

#pragma once

// The backing store as the stand-in engine server writes it: a first line that marks it, then the
// stored identifiers in upper case, one a line. Tests that start from data an earlier session
// stored write it in this form; such a store may also name, on a line of its own after
// kBackingStoreDataMark, the comma-separated file that holds the stored columns' values, which
// a retrieval then holds as its data. A store the stand-in wrote also keeps the values of the
// stored columns it held, each on a line of its own after kBackingStoreValuesMark: the column's
// name and its cells as one comma-separated record.

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace quarnserver
{

inline constexpr const char* kBackingStoreHeader =
    "Quarnel backing store written by the stand-in engine server";

inline constexpr const char* kBackingStoreDataMark = "data: ";

inline constexpr const char* kBackingStoreValuesMark = "values: ";

// `valueLines` are the records of kBackingStoreValuesMark, without the mark.
inline bool WriteBackingStoreFile(const std::string& path, const std::set<std::string>& upperCaseNames,
                                  const std::string& dataFile = std::string(),
                                  const std::vector<std::string>& valueLines = {})
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << kBackingStoreHeader << "\n";
    if (!dataFile.empty())
        file << kBackingStoreDataMark << dataFile << "\n";
    for (const std::string& name : upperCaseNames)
        file << name << "\n";
    for (const std::string& line : valueLines)
        file << kBackingStoreValuesMark << line << "\n";
    file.close();
    return !file.fail();
}

} // namespace quarnserver

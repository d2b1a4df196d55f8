#pragma once

// The backing store as the stand-in engine server writes it: a first line that marks it, then the
// stored identifiers in upper case, one a line. Tests that start from data an earlier session
// stored write it in this form.

#include <fstream>
#include <set>
#include <string>

namespace quarnserver
{

inline constexpr const char* kBackingStoreHeader =
    "Quarnel backing store written by the stand-in engine server";

inline bool WriteBackingStoreFile(const std::string& path, const std::set<std::string>& upperCaseNames)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << kBackingStoreHeader << "\n";
    for (const std::string& name : upperCaseNames)
        file << name << "\n";
    file.close();
    return !file.fail();
}

} // namespace quarnserver

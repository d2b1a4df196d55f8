#pragma once

// File names that a command line has to carry whole: each one, written into the kept command line
// and read back, must name that file and nothing else.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport
{

struct AwkwardName
{
    const char* label;
    std::string name; // a file name inside a test folder
};

inline const std::vector<AwkwardName>& AwkwardFileNames()
{
    static const std::vector<AwkwardName> names = {
        {"quotes", "my \"best\" trial.xml"},
        // The program reads a backslash in a path as a separator, so these name files in "sub".
        {"backslash", "sub\\trial.xml"},
        {"backslashes before a quote", "sub\\\\\"b.xml"},
        {"blanks", "  field   trial .xml"},
        {"tab", "field\ttrial.xml"},
        {"an option inside", "x -project=y.xml"},
        {"a quoted option inside", "x\" -project=\"y.xml"},
        {"flapjack inside", "z -flapjack=fj"},
        {"flapjack alone", "-flapjack="},
        {"line feeds", "line\nfeed\r\n.xml"},
        {"utf-8", "Ölmühle \"ä\".xml"},
    };
    return names;
}

// Makes the file that the name in the folder stands for (a backslash read as a separator).
inline void MakeAwkwardFile(const std::string& folder, const std::string& name)
{
    std::string native = folder + "/" + name;
    std::replace(native.begin(), native.end(), '\\', '/');
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    std::ofstream(native) << "<MireltaProject/>";
}

} // namespace testsupport

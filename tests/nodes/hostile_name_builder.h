#pragma once

// One row of the hostile-name table: a script builder with the one argument (or the arguments)
// that carry a name, label or path from the user's files.

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

struct NameBuilder
{
    const char* label;
    bool isR;
    // The name as the builder writes it (paths with forward slashes, HTML escaped); null when
    // it is written as it is.
    std::string (*written)(std::string_view name);
    std::function<std::string(const std::string& name)> build;
};

// A folder with forward slashes.
inline std::string WithForwardSlashes(std::string_view name)
{
    std::string slashed(name);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return slashed;
}

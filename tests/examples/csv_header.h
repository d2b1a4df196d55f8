#pragma once

// Test support for the example projects: the column names of a CSV file's first line.

#include "core/file_helpers.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> CsvHeader(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadTextFile(text, path));
    std::istringstream lines(text);
    std::string header;
    std::getline(lines, header);
    std::vector<std::string> names;
    std::istringstream fields(header);
    for (std::string name; std::getline(fields, name, ',');)
        names.push_back(name);
    return names;
}

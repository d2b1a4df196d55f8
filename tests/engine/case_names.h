#pragma once

// Test support: names of table-driven cases, taken from the case's own name field.

#include <gtest/gtest.h>
#include <string>

namespace engine_test
{

template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

} // namespace engine_test

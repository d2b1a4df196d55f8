#pragma once

// Shared pieces of the quality-assurance report tests: the fixture folder, a private temporary
// folder per test and whole-file byte access.

#include "pipeline/sea_pipeline.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdlib.h>
#include <string>

namespace qa_report_test
{
namespace fs = std::filesystem;

inline std::string FixturePath(const std::string& name)
{
    return std::string(MIRELTA_FIXTURES_DIR) + "/qa_report/" + name;
}

inline std::string RawBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteRaw(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The environment "Env 1" as the engine leaves it after quality control and field-trial
// analysis: the raw-data and the residual outlier files of the fixture folder.
inline void ReadFixtureOutliers(CSEAPipeline& pipeline)
{
    ASSERT_TRUE(pipeline.ReadOutlierFile(FixturePath("QAReport.csv"), "Env 1", false));
    ASSERT_TRUE(pipeline.ReadOutlierFile(FixturePath("QAReportResidual.csv"), "Env 1", true));
}

class TempFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mirelta-qa-report-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    fs::path m_folder;
};
} // namespace qa_report_test

#pragma once

// Shared pieces of the report, export and mega-environment script tests: golden files and the
// samples the builders are fed with.

#include "core/covariates.h"
#include "core/environments.h"
#include "core/genotypes.h"
#include "core/mega_environments.h"
#include "pipeline/analysis_options.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

inline std::string ReadReportFixture(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Compares a script with its golden file in tests/fixtures/nodes/reports byte for byte. With
// MIRELTA_UPDATE_GOLDEN set the file is written instead (to be reviewed before it is committed).
inline void ExpectReportGolden(const std::string& name, const std::string& script)
{
    const std::filesystem::path path = std::filesystem::path(MIRELTA_FIXTURES_DIR) / "nodes" / "reports" / name;
    if (std::getenv("MIRELTA_UPDATE_GOLDEN") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << script;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(script, ReadReportFixture(path)) << "golden file " << name;
}

inline bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The settings record of a kind, restored to its start values when the test ends.
template <class Options> class ScopedSettings
{
public:
    explicit ScopedSettings(std::int32_t id)
    {
        InitAnalysisOptions();
        m_settings = FindAnalysisSettings<Options>(id);
        m_saved = *m_settings;
    }
    ~ScopedSettings() { *m_settings = m_saved; }
    Options& operator*() { return *m_settings; }
    Options* operator->() { return m_settings; }

private:
    Options* m_settings = nullptr;
    Options m_saved;
};

// A node made while the option table has no record of its kind, so it has no settings.
template <class Node, class... Args> Node MakeReportNodeWithoutSettings(Args&&... args)
{
    InitAnalysisOptions();
    AnalysisOptionRecord* record = FindAnalysisOptions(Node::kSettingsId);
    const std::int32_t id = record->id;
    record->id = -1;
    Node node(std::forward<Args>(args)...);
    record->id = id;
    return node;
}

inline CEnvironments SampleEnvironments(std::initializer_list<const char*> names, const char* factor = "Env")
{
    CEnvironments environments("", factor);
    for (const char* name : names)
        environments.Add(CEnvironment(name, "", true));
    return environments;
}

inline CMegaEnvironments SampleMegaChoice(const std::string& activeName, const std::string& trait)
{
    CMegaEnvironments megas;
    megas.AddGenerate(activeName == "@Generate");
    megas.Add(CMegaEnvironment("Region", activeName == "Region"));
    megas.SetTrait(trait);
    return megas;
}

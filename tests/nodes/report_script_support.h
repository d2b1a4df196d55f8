#pragma once

// Shared pieces of the report, export and mega-environment script tests: golden files and the
// samples the builders are fed with.

#include "core/covariates.h"
#include "core/environments.h"
#include "core/genotypes.h"
#include "core/mega_environments.h"
#include "pipeline/analysis_options.h"
#include "tests/nodes/script_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

inline std::string ReadReportFixture(const std::filesystem::path& path)
{
    return ReadWholeFile(path);
}

inline void ExpectReportGolden(const std::string& name, const std::string& script)
{
    ExpectGoldenIn("reports", name, script);
}

inline bool Holds(const std::string& text, const std::string& part)
{
    return ContainsText(text, part);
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
    return MakeNodeWithoutSettings<Node>(std::forward<Args>(args)...);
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

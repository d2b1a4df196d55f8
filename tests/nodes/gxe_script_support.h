#pragma once

// Shared pieces of the GxE script tests: golden files, the run-side statements recorded so a
// test sees what a builder asked for, settings changed for one test and put back afterwards,
// and the collection of scripts over many settings that the formatter and R checks read.

#include "nodes/ammi_gge_scripts.h"
#include "nodes/gxe_report_scripts.h"
#include "nodes/script_values.h"
#include "nodes/varcomp_scripts.h"
#include "pipeline/analysis_options.h"
#include "tests/nodes/script_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

inline void ExpectGolden(const std::string& name, const std::string& script)
{
    ExpectGoldenIn("gxe", name, script);
}

// The settings record of a kind, restored when the scope ends.
template <class Options> class SettingsScope
{
public:
    explicit SettingsScope(std::int32_t id)
        : m_settings(*FindAnalysisSettings<Options>(id)), m_saved(m_settings)
    {
    }
    ~SettingsScope() { m_settings = m_saved; }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
    Options& operator*() { return m_settings; }
    Options* operator->() { return &m_settings; }

private:
    Options& m_settings;
    Options m_saved;
};

// The run-side statements as engine comments that name their arguments.
class RecordingNodeTrait : public CNodeTraitStatements
{
public:
    std::string BuildNodeTraitScript(const std::string& trait, const std::string& genotypeSubset,
                                     const std::string& environmentSubset) override
    {
        calls.push_back(trait + " " + genotypeSubset + " " + environmentSubset);
        return "\"node trait " + calls.back() + "\"\n";
    }
    std::vector<std::string> calls;
};

class RecordingReportStatements : public CGxEReportStatements
{
public:
    std::string BuildBestModelScript(const std::string& selectedModelName, int traitCount) override
    {
        return Record("best models " + selectedModelName + " " + std::to_string(traitCount));
    }
    std::string BuildStabilityTableScript(const std::string& caption, const std::string& tableName,
                                          int traitPosition, int traitCount, bool ascending,
                                          int numberBest) override
    {
        return Record("stability table " + caption + " " + tableName + " position " +
                      std::to_string(traitPosition) + " of " + std::to_string(traitCount) +
                      (ascending ? " ascending" : " descending") + " best " + std::to_string(numberBest));
    }
    std::string BuildSummaryStatisticsScript(const std::string& summaryName, int traitCount,
                                             const std::string& environmentLabelName) override
    {
        return Record("summary " + summaryName + " " + std::to_string(traitCount) + " " +
                      environmentLabelName);
    }
    std::vector<std::string> calls;

private:
    std::string Record(const std::string& call)
    {
        calls.push_back(call);
        // Caption texts carry doubled quotes; a comment must not hold a double quote.
        return "\"" + call + "\"\n";
    }
};

inline CMegaEnvironments SampleMegaEnvironments(bool active)
{
    CMegaEnvironments megas;
    megas.Add(CMegaEnvironment("M1", active));
    megas.Add(CMegaEnvironment("M2", false));
    return megas;
}

struct BuiltScript
{
    std::string label;
    bool isR = false;
    std::string script;
    // The builders' expansions while this script was built, innermost first.
    std::vector<CUndefinedPlaceholderLog::Expansion> expansions;
};

// Every GxE script over a grid of settings, made once for the whole test program.
const std::vector<BuiltScript>& AllGxEScripts();

// Every builder must refuse with CQXException and this message.
inline void ExpectRefused(const std::function<void()>& build, const char* message)
{
    try
    {
        build();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ(e.what(), message);
    }
}

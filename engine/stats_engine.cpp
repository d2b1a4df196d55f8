/*
 * Holds the one current statistics engine and passes node runs and name checks to it. Both engine
 * classes run a node through DispatchNodeRun and differ there only in the operation they name,
 * while each checks names by its own language. The first use creates the default engine.
 * SetStatsEngine swaps the object before it updates the project's data store, so that step already
 * sees the new engine.
 */
#include "engine/stats_engine.h"

#include "core/structure_name.h"
#include "engine/data_store_file.h"
#include "engine/node_run_dispatch.h"
#include "pipeline/current_project.h"
#include "pipeline/pipeline_node.h"

namespace
{

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A name of the engine languages: a letter or one of `extra` first, then letters, digits and
// `extra`. The two languages differ only in their extra characters and length limit.
bool IsIdentifier(std::string_view name, std::string_view extra, size_t maximumLength)
{
    if (name.empty() || name.size() > maximumLength)
        return false;
    const auto isExtra = [extra](char c) { return extra.find(c) != std::string_view::npos; };
    // A digit passes the loop below but not this test: with the extras "_.", ".x1" is a name and
    // "1x" is not.
    if (!IsLetter(name.front()) && !isExtra(name.front()))
        return false;
    for (const char c : name)
    {
        if (!IsLetter(c) && !IsDigit(c) && !isExtra(c))
            return false;
    }
    return true;
}

// Lets the data-configuration readers, which sit below the engines, check names by the current
// engine's rule.
class CurrentEngineNameRule final : public IStructureNameRule
{
public:
    bool IsValidIdentifier(std::string_view name) const override
    {
        return GetStatsEngine()->IsValidIdentifier(name);
    }
    bool IsQuarnel() const override { return GetStatsEngine()->IsQuarnel(); }
};

std::unique_ptr<CStatsEngine>& CurrentEngine()
{
    static std::unique_ptr<CStatsEngine> engine = std::make_unique<CQuarnelStatsEngine>();
    return engine;
}

} // namespace

bool CQuarnelStatsEngine::RunNode(CProject* project, CPipelineNode* node, const char* traitName,
                                  std::int32_t runIndex, const CEnvironment& environment) const
{
    return DispatchNodeRun(ENodeRunOperation::eQuarnel, project, node, traitName, runIndex, environment);
}

bool CQuarnelStatsEngine::IsValidIdentifier(std::string_view name) const
{
    return IsEngineLanguageIdentifier(name);
}

bool CRStatsEngine::RunNode(CProject* project, CPipelineNode* node, const char* traitName,
                            std::int32_t runIndex, const CEnvironment& environment) const
{
    return DispatchNodeRun(ENodeRunOperation::eR, project, node, traitName, runIndex, environment);
}

bool CRStatsEngine::IsValidIdentifier(std::string_view name) const
{
    return IsIdentifier(name, "_.", std::string_view::npos);
}

CStatsEngine* GetStatsEngine()
{
    return CurrentEngine().get();
}

void SetStatsEngine(std::unique_ptr<CStatsEngine> engine)
{
    if (!engine)
        return;
    // The assignment deletes the old engine, so a pointer kept from an earlier GetStatsEngine call
    // dangles from here on.
    CurrentEngine() = std::move(engine);
    // The rule is handed over by address, so it must outlive this call. It asks for the current
    // engine each time, so one object serves later engines too.
    static const CurrentEngineNameRule nameRule;
    SetStructureNameRule(&nameRule);
    SetDataStoreFile(GetCurrentProject());
}

bool IsQuarnelEngine()
{
    return GetStatsEngine()->IsQuarnel();
}

bool IsREngine()
{
    return GetStatsEngine()->IsR();
}

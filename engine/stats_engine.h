#pragma once

// The two statistics engines and the one current engine. The run code runs every node through
// the current engine's RunNode, and the engine's class decides which of the node's two run
// operations builds the script: the engine language's (RunQuarnel) or R's (RunR). Everything
// else branches on the engine with IsQuarnelEngine and IsREngine.
//
// All of this is used on the GUI thread only.

#include <cstdint>
#include <memory>
#include <string_view>

class CEnvironment;
class CPipelineNode;
class CProject;

class CStatsEngine
{
public:
    virtual ~CStatsEngine() = default;

    // Runs the node for the trait (the empty text for no particular trait) under this engine:
    // the node's RunQuarnel or RunR with the project, the trait name, the run index (passed on
    // unchanged) and the environment. False at once when the project, the node or the trait
    // name is null; otherwise the node's result.
    virtual bool RunNode(CProject* project, CPipelineNode* node, const char* traitName, std::int32_t runIndex,
                         const CEnvironment& environment) const = 0;
    virtual bool IsQuarnel() const = 0;
    virtual bool IsR() const = 0;
    // Whether the text is a valid data-structure name in this engine's language.
    virtual bool IsValidIdentifier(std::string_view name) const = 0;
};

class CQuarnelStatsEngine : public CStatsEngine
{
public:
    bool RunNode(CProject* project, CPipelineNode* node, const char* traitName, std::int32_t runIndex,
                 const CEnvironment& environment) const override;
    bool IsQuarnel() const override { return true; }
    bool IsR() const override { return false; }
    // 1 to 32 characters from A-Z, a-z, 0-9, "_" and "%", not starting with a digit.
    bool IsValidIdentifier(std::string_view name) const override;
};

class CRStatsEngine : public CStatsEngine
{
public:
    bool RunNode(CProject* project, CPipelineNode* node, const char* traitName, std::int32_t runIndex,
                 const CEnvironment& environment) const override;
    bool IsQuarnel() const override { return false; }
    bool IsR() const override { return true; }
    // At least one character from A-Z, a-z, 0-9, "_" and ".", not starting with a digit; no
    // upper limit on the length.
    bool IsValidIdentifier(std::string_view name) const override;
};

// The current engine; a CQuarnelStatsEngine until the engine is first replaced, never null.
CStatsEngine* GetStatsEngine();

// Replaces the current engine by the new one (the old object is deleted), then points the open
// project's data store at the file of the new engine's kind and removes a stale file of that
// name (SetDataStoreFile). A null engine is refused: the current one stays.
void SetStatsEngine(std::unique_ptr<CStatsEngine> engine);

// IsQuarnel and IsR of the current engine.
bool IsQuarnelEngine();
bool IsREngine();

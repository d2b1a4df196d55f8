#pragma once

// The base of the 18 analysis node classes. A node is one step of a pipeline; a pipeline owns
// clones of its nodes and deletes them through this base, so the destructor is virtual.
//
// Nodes of a configurable kind point at their kind's record of the analysis option table
// (pipeline/analysis_options.h); the pointer is shared by clones and never owned. Two nodes
// compare equal when they are of the same class: neither fields nor settings are compared.
//
// The run operations and the XML form of the nodes are declared beside their implementations
// as those are added; this header holds what the pipelines need to copy and compare nodes.

#include "pipeline/analysis_options.h"

#include <memory>

class CPipelineNode
{
public:
    virtual ~CPipelineNode() = default;

    // A new node of the same class, copy-constructed from this one; the caller owns it.
    virtual std::unique_ptr<CPipelineNode> Clone() const = 0;
    // True when the other node is of the same class.
    virtual bool operator==(const CPipelineNode& other) const;
    virtual bool operator!=(const CPipelineNode& other) const { return !(*this == other); }

protected:
    CPipelineNode() = default;
    CPipelineNode(const CPipelineNode&) = default;
    CPipelineNode& operator=(const CPipelineNode&) = default;
};

// The base of the ten configurable node classes: it looks up the settings of record `Id` when
// the node is made (null when the table has no such record) and shares them with its clones.
template <class Options, std::int32_t Id> class CConfigurableNode : public CPipelineNode
{
public:
    static constexpr std::int32_t kSettingsId = Id;

    // The shared settings of the node's kind; null when the table had no record of the id.
    Options* GetSettings() const { return m_settings; }

protected:
    CConfigurableNode() : m_settings(FindAnalysisSettings<Options>(Id)) {}
    CConfigurableNode(const CConfigurableNode&) = default;
    CConfigurableNode& operator=(const CConfigurableNode&) = default;

private:
    Options* m_settings;
};

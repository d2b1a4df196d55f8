#pragma once

// A pipeline: the ordered analysis nodes of a project. CPipeline holds the nodes alone; the
// three pipeline kinds derive from it and add the data configuration of their kind. A pipeline
// owns clones of the nodes it is given and deletes them with itself; copying a pipeline clones
// every node.
//
// Equality is a double dispatch: a typed pipeline's operator== asks the other pipeline for the
// typed comparison of its own class, which only that class answers, so pipelines of different
// classes are unequal. The plain CPipeline compares nodes only. Compare pipelines through
// CPipeline references.

#include "pipeline/pipeline_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSEAPipeline;
class CGxEPipeline;
class CSEQTLPipeline;

class CPipeline
{
public:
    // The kind of node that AddDefaultNode makes: the export of QTL results.
    static constexpr std::int32_t kExportQTLResultsNodeKind = 11;

    CPipeline() = default;
    // Clones every node of the other pipeline, front to back.
    CPipeline(const CPipeline& other);
    CPipeline& operator=(const CPipeline&) = delete;
    virtual ~CPipeline();

    // A new pipeline of the same class, made by the copy constructor; the caller owns it.
    virtual std::unique_ptr<CPipeline> Clone() const;
    virtual bool operator!=(const CPipeline& other) const { return !(*this == other); }
    // The typed comparisons: false in every class but the one named.
    virtual bool IsEqualSEQTL(const CSEQTLPipeline& other) const;
    virtual bool IsEqualGxE(const CGxEPipeline& other) const;
    virtual bool IsEqualSEA(const CSEAPipeline& other) const;
    // Here: the same object, or the same number of nodes of the same classes in the same order.
    virtual bool operator==(const CPipeline& other) const;

    // Appends a clone of the node; the caller keeps the node it passed.
    void AddNode(const CPipelineNode& node);
    std::int32_t GetNodeCount() const { return static_cast<std::int32_t>(m_nodes.size()); }
    // The node at that 0-based position, still owned by the pipeline; null outside the list.
    CPipelineNode* GetNode(std::int32_t index) const;
    // For kind 11 adds a default CExportQTLResultsNode; any other kind does nothing.
    void AddDefaultNode(std::int32_t kind);

protected:
    // The node comparison of operator== above, for the typed comparisons.
    bool HaveEqualNodes(const CPipeline& other) const;

private:
    std::vector<std::unique_ptr<CPipelineNode>> m_nodes;
};

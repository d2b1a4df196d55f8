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
#include <string>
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
    // The nodes of a "Pipeline" element: ReadNodesXml. Neither the element's name nor its "type"
    // is looked at. Throws what the node factory throws.
    explicit CPipeline(pugi::xml_node element);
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

    // Appends a "Pipeline" element to the parent. Here: no "type", one "PipelineNode" per node;
    // the pipeline kinds add their "type", their "DataConfiguration" and the settings of their
    // modules ("PipelineNodes"). Throws CQXException when a record refuses its value (a design or
    // population not chosen yet, a node without settings).
    virtual void WriteXml(pugi::xml_node parent) const;
    // Each node, front to back, appends its "PipelineNode" element to the given element.
    virtual void WriteNodesXml(pugi::xml_node element) const;
    // For each "PipelineNode" child of the element, in document order, adds the node that
    // CreateNodeFromXml makes of it.
    void ReadNodesXml(pugi::xml_node element);

protected:
    // The node comparison of operator== above, for the typed comparisons.
    bool HaveEqualNodes(const CPipeline& other) const;

private:
    std::vector<std::unique_ptr<CPipelineNode>> m_nodes;
};

// A new pipeline read from a "Pipeline" element, of the class its "type" names exactly: "SEA",
// "GXE" or "SEQTL"; any other type, or none, gives a plain CPipeline of the nodes alone.
std::unique_ptr<CPipeline> CreatePipelineFromXml(pugi::xml_node element);

// The types of the "PipelineNodes" entries of a "Pipeline" element that name no node class, each
// once, in document order. Reading skips them, so their settings are gone after the next save
// and the caller tells the user.
std::vector<std::string> UnknownModuleEntryTypes(pugi::xml_node element);

#pragma once

// The base of the 18 analysis node classes. A node is one step of a pipeline; a pipeline owns
// clones of its nodes and deletes them through this base, so the destructor is virtual.
//
// Nodes of a configurable kind point at their kind's record of the analysis option table
// (pipeline/analysis_options.h); the pointer is shared by clones and never owned. Two nodes
// compare equal when they are of the same class: neither fields nor settings are compared.
//
// The run operations are declared beside their implementations as those are added; this header
// holds what the pipelines need to copy, compare and store nodes.

#include "pipeline/analysis_options.h"

#include <memory>
#include <pugixml.hpp>

class CPipelineNode
{
public:
    virtual ~CPipelineNode() = default;

    // A new node of the same class, copy-constructed from this one; the caller owns it.
    virtual std::unique_ptr<CPipelineNode> Clone() const = 0;
    // True when the other node is of the same class.
    virtual bool operator==(const CPipelineNode& other) const;
    virtual bool operator!=(const CPipelineNode& other) const { return !(*this == other); }
    // Appends the node's "PipelineNode" element to the parent: its type name and its settings as
    // "Property" children (node_properties.h). A configurable node writes the shared settings of
    // its kind; without settings it throws CQXException "Invalid member data" and writes nothing.
    virtual void WriteXml(pugi::xml_node parent) const = 0;
    // Reads the "Property" children of a "PipelineNode" element into the node's settings (the
    // shared settings of a configurable kind); names it does not know are skipped and absent
    // properties leave their settings as they were. Nodes without settings read nothing. Throws
    // CXMLException when the element has no "Property" child or a property lacks its "name" or,
    // for a known name, its "value", or an integer value is not one.
    virtual void ReadXml(pugi::xml_node element) = 0;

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

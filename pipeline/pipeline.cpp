/*
 * Holds the node list behind every pipeline kind: cloning, comparing, bounds-checked access. Nodes
 * given by reference enter through AddNode as clones, so a copied pipeline shares no node object
 * with its source.
 */
#include "pipeline/pipeline.h"

#include "pipeline/qtl_nodes.h"

CPipeline::CPipeline(const CPipeline& other)
{
    m_nodes.reserve(other.m_nodes.size());
    for (const auto& node : other.m_nodes)
        AddNode(*node);
}

CPipeline::~CPipeline() = default;

std::unique_ptr<CPipeline> CPipeline::Clone() const
{
    // Copies the node list alone, so a derived class with data of its own needs its own override.
    return std::make_unique<CPipeline>(*this);
}

bool CPipeline::IsEqualSEQTL(const CSEQTLPipeline&) const
{
    return false;
}

bool CPipeline::IsEqualGxE(const CGxEPipeline&) const
{
    return false;
}

bool CPipeline::IsEqualSEA(const CSEAPipeline&) const
{
    return false;
}

bool CPipeline::operator==(const CPipeline& other) const
{
    return HaveEqualNodes(other);
}

bool CPipeline::HaveEqualNodes(const CPipeline& other) const
{
    if (this == &other)
        return true;
    // Equal sizes let the loop below use one index for both lists.
    if (m_nodes.size() != other.m_nodes.size())
        return false;
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
    {
        if (*m_nodes[i] != *other.m_nodes[i])
            return false;
    }
    return true;
}

void CPipeline::AddNode(const CPipelineNode& node)
{
    m_nodes.push_back(node.Clone());
}

CPipelineNode* CPipeline::GetNode(std::int32_t index) const
{
    // With 3 nodes, index 2 is the last one; 3 and -1 give null.
    if (index < 0 || index >= GetNodeCount())
        return nullptr;
    return m_nodes[static_cast<std::size_t>(index)].get();
}

void CPipeline::AddDefaultNode(std::int32_t kind)
{
    if (kind == kExportQTLResultsNodeKind)
        AddNode(CExportQTLResultsNode());
}

/*
 * Turns a project file's node element into a node object. A table built at compile time from
 * NodeClasses pairs each class's kTypeName with a function that makes an empty node;
 * CreateNodeFromXml looks up the type there, then lets the new node read its own element.
 */
#include "pipeline/node_factory.h"

#include "core/exceptions.h"
#include "core/xml_helpers.h"
#include "pipeline/node_classes.h"

#include <array>
#include <string>
#include <type_traits>

namespace
{

struct NodeMaker
{
    std::string_view typeName;
    std::unique_ptr<CPipelineNode> (*make)();
};

std::unique_ptr<CPipelineNode> MakeExportQTLResultsNode()
{
    return std::make_unique<CExportQTLResultsNode>("", "", "", 0, 0, true);
}

template <class Node> std::unique_ptr<CPipelineNode> MakeNode()
{
    // The choice is made at compile time, so the call without arguments is not instantiated for
    // the class that needs arguments.
    if constexpr (std::is_same_v<Node, CExportQTLResultsNode>)
        return MakeExportQTLResultsNode();
    else
        return std::make_unique<Node>();
}

template <class... Nodes> constexpr auto MakersOf(NodeClassList<Nodes...>)
{
    return std::array<NodeMaker, sizeof...(Nodes)>{NodeMaker{Nodes::kTypeName, &MakeNode<Nodes>}...};
}

// One maker for each class of the list, in its order.
const auto kMakers = MakersOf(NodeClasses{});

} // namespace

std::unique_ptr<CPipelineNode> MakeNodeOfType(std::string_view typeName)
{
    for (const NodeMaker& maker : kMakers)
    {
        // The match is exact, including case: "AMMI" finds its maker, "ammi" ends in null.
        if (maker.typeName == typeName)
            return maker.make();
    }
    return nullptr;
}

std::unique_ptr<CPipelineNode> CreateNodeFromXml(pugi::xml_node element)
{
    const std::string type = GetXmlAttribute(element, "type", false);
    std::unique_ptr<CPipelineNode> node = MakeNodeOfType(type);
    // Checked before ReadXml, which would otherwise be called through a null pointer.
    if (node == nullptr)
        throw CQXException("Unknown PipelineNode type\n" + type);
    node->ReadXml(element);
    return node;
}

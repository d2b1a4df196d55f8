#pragma once

// The second half of the engines' double dispatch: calling a node's run operation for the
// engine. RunNode of each engine is DispatchNodeRun with its operation.
//
// The run operations (RunQuarnel and RunR, each taking the project, the trait name, the run
// index and the environment) are declared on CPipelineNode together with their bodies in the
// node classes. Where a node type does not declare them, the node cannot run under that engine
// and the dispatch reports it as not run (false), as a failed node does; once the operations
// are declared, they are called here without any change to the engines.

#include <concepts>
#include <cstdint>
#include <string>

class CEnvironment;
class CProject;

enum class ENodeRunOperation
{
    eQuarnel,
    eR,
};

template <class Node>
concept HasQuarnelRunOperation = requires(Node& node, CProject* project, const std::string& trait,
                                          std::int32_t runIndex, const CEnvironment& environment)
{
    {
        node.RunQuarnel(project, trait, runIndex, environment)
        } -> std::convertible_to<bool>;
};

template <class Node>
concept HasRRunOperation = requires(Node& node, CProject* project, const std::string& trait,
                                    std::int32_t runIndex, const CEnvironment& environment)
{
    {
        node.RunR(project, trait, runIndex, environment)
        } -> std::convertible_to<bool>;
};

// False at once for a null project, node or trait name; otherwise the trait name is copied
// into a string and the node's operation is called with the project, the trait, the run index
// and the environment, in that order, and its result returned.
template <ENodeRunOperation Operation, class Node>
bool DispatchNodeRun(CProject* project, Node* node, const char* traitName, std::int32_t runIndex,
                     const CEnvironment& environment)
{
    if (project == nullptr || node == nullptr || traitName == nullptr)
        return false;
    const std::string trait(traitName);
    if constexpr (Operation == ENodeRunOperation::eQuarnel)
    {
        if constexpr (HasQuarnelRunOperation<Node>)
            return node->RunQuarnel(project, trait, runIndex, environment);
        else
            return false;
    }
    else
    {
        if constexpr (HasRRunOperation<Node>)
            return node->RunR(project, trait, runIndex, environment);
        else
            return false;
    }
}

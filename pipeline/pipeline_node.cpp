/*
 * Compares nodes by run-time class, which typeid finds through the base reference.
 */
#include "pipeline/pipeline_node.h"

#include <typeinfo>

bool CPipelineNode::operator==(const CPipelineNode& other) const
{
    return typeid(*this) == typeid(other);
}

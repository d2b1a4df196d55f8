#pragma once

// The node factory: nodes made by the type name of their "PipelineNode" element.

#include "pipeline/pipeline_node.h"

#include <memory>
#include <string_view>

// A node of the class whose type name (the class's kTypeName) equals the text exactly, made
// with the factory's defaults: empty texts and lists, zero numbers, false flags, the LSD level
// 5 of the field trial export, and for the export of QTL results population type 0, 0
// generations, opening allowed, opening in Flapjack and exporting to Flapjack on, the decimal
// mark by the language setting. Configurable kinds point at their kind's settings as always.
// Null for a text that names no class.
std::unique_ptr<CPipelineNode> MakeNodeOfType(std::string_view typeName);

// The node that a "PipelineNode" element describes: MakeNodeOfType with the element's "type"
// (empty when absent), then the node's ReadXml of the element. Throws CQXException "Unknown
// PipelineNode type" when the type names no class (nothing is made and no setting changes),
// and passes on the exceptions of ReadXml (the settings read before the failure stay changed).
std::unique_ptr<CPipelineNode> CreateNodeFromXml(pugi::xml_node element);

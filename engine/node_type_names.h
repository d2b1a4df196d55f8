#pragma once

// The node-type codes that travel with every dispatched script, and the names by which a failed
// R job names its node.

#include "engine/script_dispatch.h" // kNoNodeType

#include <string>

// "data import" for 0, "create mega-environment" for 1, ... "export results for QTL analysis"
// for 11; the empty text for 12 and for every code outside the table.
std::string GetNodeTypeName(int nodeType);

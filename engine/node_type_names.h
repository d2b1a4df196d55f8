#pragma once

// The node-type codes that travel with every dispatched script, the names by which a failed
// R job names its node, and the one message of a node that ended without its results.

#include "engine/script_dispatch.h" // kNoNodeType

#include <string>
#include <vector>

// "data import" for 0, "create mega-environment" for 1, ... "export results for QTL analysis"
// for 11; the empty text for 12 and for every code outside the table.
std::string GetNodeTypeName(int nodeType);

// "The <node> node ended without writing its results:" and each of the files that is not there,
// one a line ("The R job ..." for an empty name); the empty text when every file is there. Under
// both engines a node whose results are missing ends its run with this one message; the node is
// named by the name of its node-type code (GetNodeTypeName), or, for a node of the QTL pipeline,
// which carries no code, by its own name.
std::string MissingNodeResultsText(const std::string& node, const std::vector<std::string>& files);

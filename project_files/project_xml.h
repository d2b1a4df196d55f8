#pragma once

// The XML of project files (root "MireltaProject") and session files (root "Session"), which
// the breeding database TVX writes to start the program on a project with its data files.
//
// Project file: "MireltaProject" with "version" ("1.2", never read) and "name" (left out when
// empty, required on reading), holding "Pipelines" with one "Pipeline" per pipeline.
// Session file: "Session" with "MireltaProject", "KORB" (the web-service settings, as
// attributes), "Datafile" ("name", optional "summarystats") and the optional "Genofile" and
// "Mapfile" (each with "name").
//
// The session readers are free functions rather than members of CProject: the project class
// lives below the pipeline XML readers that they need.

#include <cstdint>
#include <pugixml.hpp>
#include <string_view>

class CProject;

// Appends the "MireltaProject" element to the node (a document or any element). A project of
// kind 0, 1 or 2 writes the pipeline of its kind and throws CQXException "pSEAPipeline not set",
// "pGxEPipeline not set" or "pSEQTLPipeline not set" when it has none; any other kind writes the
// pipelines of its pipeline list, in order. Passes on what the pipelines' writers throw.
void WriteProjectXml(const CProject& project, pugi::xml_node parent);

// Fills the project from a "MireltaProject" element: resets it (kind 4), reads the name, and
// when "Pipelines" holds exactly one "Pipeline" of type "SEA", "GXE" or "SEQTL", makes it the
// pipeline of kind 0, 1 or 2; otherwise every "Pipeline" goes to the pipeline list and the kind
// stays 4. Throws CXMLException for a wrong element name and a missing "name", "Pipelines",
// "Pipeline" or "type", and passes on what the pipeline readers throw.
void ReadProjectXml(CProject& project, pugi::xml_node element);

// Fills the project from a "Session" element: its project, its "KORB" record and its data
// file names. Throws like ReadProjectXml, also for a missing "MireltaProject", "KORB",
// "Datafile" or "name" of a data file element.
void ReadSessionXml(CProject& project, pugi::xml_node element);

// Builds the project's session record from the attributes of "KORB", in document order:
// "WebApiUrl" the web service address, "OutputDirectory" the output directory,
// "WorkbenchProjectId" the project id (LeadingInteger) and also a query pair, every other
// attribute a query pair. A query pair with an empty value throws CQXException "Invalid ".
void ReadSessionKORB(CProject& project, pugi::xml_node element);

// The integer of the text's leading decimal digits, an optional sign allowed: 0 when there are
// none, the nearest 32-bit value when the digits give a larger one. "42abc" gives 42.
std::int32_t LeadingInteger(std::string_view text);

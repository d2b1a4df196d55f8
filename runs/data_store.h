#pragma once

// The project's structures in the engine's backing-store file, and the GxE summary "BlueSummary":
// which names a project of each kind keeps there, storing them, getting them back when a GxE
// project is reopened without its data file, and importing the summary statistics file that a
// session names. Everything is sent to the engine at once; the engine's own failures come back
// as engine faults, and missing inputs make the operations do nothing (false where they answer).
// Under the engine language only.

#include <string>
#include <vector>

class CGxEPipeline;
class CProject;
class CSEAPipeline;

// The engine structure of a GxE project's BLUE summary statistics per environment and trait.
inline constexpr const char* kBlueSummaryName = "BlueSummary";

// The columns the single-environment pipeline works on (CSEAPipeline::GetUsedColumnNames: design
// factors, genotype, entry, tester and line factors, environment and trial factors, traits and
// covariates), each once, in that order. The environment preparation of a run retrieves them.
std::vector<std::string> SEADataStoreNames(const CSEAPipeline& pipeline);

// The genotype and environment factors (each when set), the traits that have a name and the
// mega-environments but "@Generate", each once, in that order.
std::vector<std::string> GxEDataStoreNames(const CGxEPipeline& pipeline);

// Stores SEADataStoreNames in the file. Nothing for an empty file name, a null project, a
// project without a single-environment pipeline or an empty list.
void StoreSEAData(const std::string& dataStoreFile, CProject* project);

// Stores GxEDataStoreNames in the file, and "BlueSummary" too when it has values. Nothing for an
// empty file name, a null project, a project without a GxE pipeline or an empty list.
void StoreGxEData(const std::string& dataStoreFile, CProject* project);

// Retrieves GxEDataStoreNames from the file, and "BlueSummary" when the file holds it; an empty
// list sends nothing. False for a null project or one without a GxE pipeline; otherwise true.
bool RetrieveBlueSummary(const std::string& dataStoreFile, CProject* project);

// Defines 'GXEIMPORTSUMMARYSTATISTICS' and imports the project's summary statistics file
// (CProject::GetSummaryStatsFile) into "BlueSummary": the script is echoed and the engine input is
// flushed, so it runs at once, after what was already waiting. The pipeline is marked as working
// from summary statistics when the script has been sent, before the engine has run it. False,
// sending nothing and marking nothing, for a null project, an empty data file name, a project of
// another kind or without a GxE pipeline, and a summary statistics file that does not exist.
bool ImportGxESummaryStatistics(CProject* project);

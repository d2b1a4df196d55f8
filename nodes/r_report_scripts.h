#pragma once

// The R scripts that assemble the reports of a single-environment run with the ZIRAD package,
// after the analyses: the report of one environment and the combined report of all
// environments, each with the export of the TVX result files when TVX started the project.
// They follow the builder pattern (nodes/script_builder.h) with R templates, which are not laid
// out again. Every name and path from the project goes into an R string escaped (EscapeForR),
// so a quote or a backslash in it cannot end the string; plain names come out unchanged.
//
// TVX values: `RunningFromTVX` is defined ("1") only in a TVX session, and every TVX block
// drops out without it. The runtime folder goes into the script in double quotes (`JavaHome`,
// `""` when empty), and `TVXJavaHome` says whether there is one ("1") or not ("0"); the R calls
// get a JAVA_HOME argument only in a TVX session with a runtime folder.
//
// Values read from the project's single-environment pipeline: the project name, the run time
// stamp, the data store, the genotype, entry and environment factors, the design's plot-number
// factor (the text "PlotNo" when the design has none), the active environments and traits.

#include <string>

class CEnvironment;
class CProject;

// The three TVX result files (output, summary, outlier), with forward slashes; empty outside a
// TVX session.
struct RReportTVXFiles
{
    std::string output;
    std::string summary;
    std::string outlier;
};

// The report of one environment. workingFolder: the folder of the environment's results, with
// forward slashes. With multipleTraits the script summarises the traits (ST.combine) and writes
// the trait-means workbook (ST.csv2xlsx); otherwise it only loads the package and sets the
// folder. In a TVX session with exactly one active environment it then exports the TVX files
// from fileName (the environment's means file for QTL analysis). missingTraitsFile: the file in
// which the data import listed the traits without values. Throws CQXException "Invalid data"
// when the project has no single-environment pipeline.
std::string BuildFieldTrialReportScriptR(const CProject& project, const std::string& workingFolder,
                                         const std::string& fileName, const RReportTVXFiles& tvx,
                                         const std::string& javaHome, const std::string& missingTraitsFile,
                                         const CEnvironment& environment, bool multipleTraits);

// The combined report of the environments (ST.combine2), run in workingFolder, the folder that
// holds the environments' result folders. environmentNames, predictionFileNames and
// qtlFileNames: for each environment combined, its label (the name its pages show) and the paths
// of its two files in its result folder, each an R string, joined by ",". In a TVX session the TVX files
// are then exported from fileName and summaryFileName (the combined means for QTL analysis and
// the combined summary). Throws CQXException "Invalid data" when the project has no
// single-environment pipeline.
std::string BuildCombinedReportScriptR(const CProject& project, const std::string& workingFolder,
                                       const std::string& fileName, const std::string& summaryFileName,
                                       const std::string& environmentNames,
                                       const std::string& predictionFileNames,
                                       const std::string& qtlFileNames, const RReportTVXFiles& tvx,
                                       const std::string& javaHome, const std::string& missingTraitsFile);

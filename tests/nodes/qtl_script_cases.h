/*
 * Runs the QTL script builders over nested loops of settings and collects the results in one
 * vector, 2128 scripts in total. A local helper runs one builder under its own placeholder log and
 * stores the script with the names that had no define. The label is more than a description: its
 * first word selects the names that may stay undefined, so label text and lookup have to change
 * together. Scan and marker settings are written straight into the shared option records, which
 * guards put back on return, so the option table must be initialised before the scripts are
 * collected.
 */
#pragma once

// A table of configurations for the QTL script builders and every script they give: the scan
// over population codes, dominance, predictors, plots, threshold methods and cofactor rounds;
// the report, the Flapjack export and the export for QTL analysis over their choices; the
// marker diagnostics and plots over populations and options.

#include "nodes/marker_qc_scripts.h"
#include "nodes/qtl_report_scripts.h"
#include "nodes/qtl_scan_scripts.h"
#include "nodes/script_values.h"
#include "qtl_script_support.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// One script with what a check needs to judge it alone: a name in undefined that is missing from
// allowedUndefined had no define although its builder family does not list it as optional.
struct QtlBuiltScript
{
    std::string label;
    // Tells the two languages apart, since R and engine scripts share one vector.
    bool isR = false;
    std::string script;
    // The placeholders that had no define in any expansion of the build, and the optional
    // defines of the builder and the builders it calls.
    std::set<std::string> undefined;
    std::set<std::string> allowedUndefined;
};

// The optional defines of each builder family, by the first word of the label.
inline std::set<std::string> OptionalDefines(const std::string& label)
{
    // The scan set below spells these four names out again instead of building on this set, so a
    // name added here may have to be added there too.
    const std::set<std::string> statement = {"BonfDistance", "Cofactors", "Add2Predictors",
                                             "DominancePredictors"};
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // "statement, scan population 1" contains "scan" but fails here and is caught by the next
    // case.
    if (label.rfind("scan", 0) == 0)
        return {"BonfDistance",   "Cofactors",          "Add2Predictors", "DominancePredictors",
                "QTLGraph",       "GeneratePredictors", "DomSelected",    "NGenerations",
                "Additive2Param", "ParentsParam",       "ParentsIDParam", "DominanceParam"};
    if (label.rfind("statement", 0) == 0)
        return statement;
    if (label.rfind("report", 0) == 0)
        return {"Sequential", "HasProjectName"};
    if (label.rfind("Flapjack", 0) == 0)
        return {"HasQTLFile",     "Ngenerations", "UseQsave",  "OpenInFlapjack", "RefuseCommand",
                "RefusalMessage", "FlapjackPath", "TraitFile", "QTLFile",        "Qsave"};
    if (label.rfind("export", 0) == 0)
        return {"LxT"};
    if (label.rfind("diagnostics", 0) == 0)
        return {"Subset", "DirOpt", "Generations", "Parents", "IDParents", "GenCheck", "MKCheck", "Summary"};
    if (label.rfind("scores", 0) == 0)
        return {"Lower", "Upper", "ParentsParam", "ParentsIDParam"};
    // Labels that start with "plot", "map" or "R" end here with an empty set, so no placeholder of
    // those scripts counts as optional.
    return {};
}

// Call it from a running test: the guards inside dereference their option records at once, and the
// test environment fills the option table in SetUp, which comes after static initialisation.
inline std::vector<QtlBuiltScript> CollectQtlScripts()
{
    std::vector<QtlBuiltScript> scripts;
    // Runs the builder before it returns, which is why the lambdas passed in can capture loop
    // locals such as the node by reference.
    const auto build = [&](std::string label, bool isR, const std::function<std::string()>& builder)
    {
        // The log has to exist before builder() runs and is read after it. A new one for each call
        // keeps the names of one script apart from those of the next.
        CUndefinedPlaceholderLog log;
        QtlBuiltScript built;
        built.script = builder();
        // Merges the names of the separate expansions; a name missing in two of them is kept once.
        for (const CUndefinedPlaceholderLog::Expansion& expansion : log.GetExpansions())
            built.undefined.insert(expansion.undefined.begin(), expansion.undefined.end());
        // Looked up before the label is moved away below, after which its content is unspecified.
        built.allowedUndefined = OptionalDefines(label);
        built.label = std::move(label);
        built.isR = isR;
        scripts.push_back(std::move(built));
    };

    // Lives until the function returns, so the later groups are built while the scan record still
    // holds the last combination of this loop: the three flag bits set, method 2 and two cofactor
    // rounds.
    SettingsGuard<QTLScanOptions> scan(2);
    // 6 populations, 3 methods, 2 round counts and 8 flag values make 288 configurations. Each
    // gives four scripts: the scan, the statement for passes 0 and 1, and the plot.
    for (int population = 1; population <= 6; ++population)
        for (int method = 0; method <= 2; ++method)
            for (int rounds : {0, 2})
                for (int flags = 0; flags < 8; ++flags)
                {
                    // Bit 0 is dominance, bit 1 the profile plot, bit 2 summary and progress
                    // together. Flags 5 (binary 101) turns on dominance, summary and progress and
                    // leaves the plot off.
                    scan->IncludeDominance = static_cast<OptionFlag>(flags & 1);
                    scan->ProfilePlot = static_cast<OptionFlag>((flags >> 1) & 1);
                    scan->Summary = scan->Progress = static_cast<OptionFlag>((flags >> 2) & 1);
                    scan->ThresholdMethod = method;
                    scan->ThresholdValue = 3.25;
                    scan->NumberCofactorScans = rounds;
                    // Created after the settings are written. The dominance bit is passed here as
                    // well, so the node's argument and the setting agree.
                    const CQTLScanNode node(population, 6, "Geno", (flags & 1) != 0);
                    const std::string label = "scan population " + std::to_string(population) + " method " +
                                              std::to_string(method) + " rounds " + std::to_string(rounds) +
                                              " flags " + std::to_string(flags);
                    build(label, false,
                          [&]
                          {
                              return BuildQtlScanScript(node, "Yield", 2, "/out/results/Yield_scan", 3,
                                                        "/out/E1/QTLPredictions.csv", "Environment1");
                          });
                    for (int pass : {0, 1})
                        build("statement, " + label, false,
                              [&] {
                                  return BuildQtlScanStatementScript(node, node.GetSettings(), population,
                                                                     "Yield", "Geno", pass);
                              });
                    build("plot, " + label, false,
                          [&] { return BuildQtlScanPlotScript(node, node.GetSettings(), population); });
                }

    for (bool perTrait : {false, true})
        for (bool sequential : {false, true})
            for (const char* project : {"", "Barley"})
            {
                const CQTLReportNode node(2, perTrait);
                build(std::string("report ") + (perTrait ? "per trait" : "all") +
                          (sequential ? " sequential" : "") + " project '" + project + "'",
                      false,
                      [&]
                      {
                          return BuildQtlReportScript(node, "Yield", 1, "/out/E1/", "2026-12-15 10:00",
                                                      project, sequential, CEnvironment("E1", "", true));
                      });
            }

    for (int population : {1, 4, 5})
        for (int choice = 0; choice < 16; ++choice)
        {
            // Bits 0 to 2 decide whether the Flapjack path, the trait file and the QTL file are
            // given or empty; bit 3 drives the last argument and decimalDot together. Choice 5
            // gives the Flapjack path and the QTL file, an empty trait file, and false for both.
            CExportQTLResultsNode node(
                (choice & 1) != 0 ? "/opt/flapjack" : "", (choice & 2) != 0 ? "/data/traits.txt" : "",
                (choice & 4) != 0 ? "/data/qtl.txt" : "", population, 6, (choice & 8) != 0);
            node.GetExportOptions().decimalDot = (choice & 8) != 0;
            for (const char* saved : {"", "_qtl_save"})
                build("Flapjack export population " + std::to_string(population) + " choice " +
                          std::to_string(choice) + " saved '" + saved + "'",
                      false, [&] { return BuildExportQtlResultsScript(node, "Yield", "/out/Yield", saved); });
        }

    for (bool tester : {false, true})
        for (int index : {1, 2})
        {
            const CExportForQTLAnalysisNode node("/out/qtl_export.csv",
                                                 tester ? CGenotypes("Geno", "Entry", "Line", "Tester")
                                                        : CGenotypes("Geno", "Entry", "", ""),
                                                 "E1");
            const std::string label =
                std::string("export for QTL") + (tester ? " tester" : "") + " index " + std::to_string(index);
            build(label, false, [&] { return BuildExportForQtlScript(node, "Yield", index); });
            // The leading "R " takes the label out of the "export" family, so LxT, optional in the
            // engine script above, is not optional here.
            build("R " + label, true,
                  [&] { return BuildExportForQtlRScript(node, "Yield", index, "/out/E1"); });
        }

    SettingsGuard<QualityControlMarkerOptions> marker(9);
    for (int population = 1; population <= 6; ++population)
        for (int flags = 0; flags < 16; ++flags)
            for (int direction : {0, 1, 2})
            {
                // Bit 0 also drives MapVertical and GenotypePlotAll below, so two more options
                // vary without a fifth bit, which would double the 288 configurations.
                marker->TableDensity = static_cast<OptionFlag>(flags & 1);
                marker->ShowMissing = static_cast<OptionFlag>((flags >> 1) & 1);
                marker->AlleleFrequency = static_cast<OptionFlag>((flags >> 2) & 1);
                marker->SubsetMissing = static_cast<OptionFlag>((flags >> 3) & 1);
                marker->MapVertical = marker->GenotypePlotAll = static_cast<OptionFlag>(flags & 1);
                marker->FrequencyDirection = direction;
                // The direction also selects the subset bounds and groups: 0 gives -1 to 0 with no
                // groups, 1 gives 0 to 50 with "1, 3, 5", and 2 gives 1 to 100 with "1A,2B".
                marker->SubsetLower = direction - 1;
                marker->SubsetUpper = 50 * direction;
                marker->SubsetGroups.Set(direction == 0 ? "" : direction == 1 ? "1, 3, 5" : "1A,2B");
                const CQualityControlMarkerNode node(population, 6, "Geno");
                const std::string label = "marker population " + std::to_string(population) + " flags " +
                                          std::to_string(flags) + " direction " + std::to_string(direction);
                build("diagnostics, " + label, false,
                      [&] { return BuildMarkerDiagnosticsScript(node, "Yield"); });
                build("map, " + label, false, [&] { return BuildGeneticMapPlotScript(node); });
                build("scores, " + label, false,
                      [&] { return BuildMarkerScoresPlotScript(node, population); });
            }
    return scripts;
}

/*
 * Makes sample pipeline nodes through a table that pairs each class name with a factory. A test
 * walks the table from AllNodeSamples and calls `make`, which returns a new node owned by the
 * caller, so changes to one node do not reach another test. The two functions before the table
 * supply the mega-environments and environments that several constructors take. Everything is
 * inline, so several test files can include the header and still share one table.
 */
#pragma once

// One node of each of the 18 classes, filled with data as a run would make it, for the tests
// of nodes and pipelines.

#include "pipeline/gxe_nodes.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct NodeSample
{
    // Written by hand beside the factory; nothing here ties it to the type that `make` creates, so
    // both must be changed together.
    const char* className;
    std::function<std::unique_ptr<CPipelineNode>()> make;
};

// Returns a new set on each call, so no two sample nodes start from the same object. It is filled
// both through AddGenerate and with the named M1, and its trait Yield also appears in the trait
// lists of the nodes below.
inline CMegaEnvironments SampleMegaEnvironments()
{
    CMegaEnvironments megas;
    megas.AddGenerate(true);
    megas.Add(CMegaEnvironment("M1", false));
    megas.SetTrait("Yield");
    return megas;
}

// The two entries differ on purpose in all they can: E1 has a trial and the flag true, E2 has no
// trial and the flag false, so both forms pass through the nodes that hold the list.
inline CEnvironments SampleEnvironments()
{
    CEnvironments environments("Trial", "Env");
    environments.Add(CEnvironment("E1", "T1", true));
    environments.Add(CEnvironment("E2", "", false));
    return environments;
}

// The table is built on the first call and then kept, so the reference stays valid until the
// program ends. A new node class needs an entry here to be covered by tests that walk the table.
inline const std::vector<NodeSample>& AllNodeSamples()
{
    static const std::vector<NodeSample> samples = {
        {"CAMMINode", [] { return std::make_unique<CAMMINode>("Geno", "Env", SampleMegaEnvironments()); }},
        {"CBiplotNode",
         [] { return std::make_unique<CBiplotNode>("Geno", "Env", SampleMegaEnvironments()); }},
        {"CFinlayWilkinsonNode",
         [] { return std::make_unique<CFinlayWilkinsonNode>("Geno", "Env", SampleMegaEnvironments()); }},
        {"CStabilityCoeffNode",
         [] { return std::make_unique<CStabilityCoeffNode>("Geno", "Env", SampleMegaEnvironments()); }},
        {"CVarCovarModellingNode", []
         { return std::make_unique<CVarCovarModellingNode>(true, "Geno", "Env", SampleMegaEnvironments()); }},
        {"CGxEReportNode",
         [] {
             // Two traits, where the other trait lists have one, so a list with a separator is
             // covered too.
             return std::make_unique<CGxEReportNode>(std::vector<std::string>{"Yield", "Height"}, "Geno",
                                                     "Env");
         }},
        {"CMegaEnvironmentNode",
         []
         {
             return std::make_unique<CMegaEnvironmentNode>(
                 "Geno", SampleEnvironments(), std::vector<std::string>{"Yield"}, SampleMegaEnvironments());
         }},
        {"CSubsetDataForAnalysisNode",
         [] {
             return std::make_unique<CSubsetDataForAnalysisNode>("Geno", SampleEnvironments(),
                                                                 "_MegaEnvironments");
         }},
        {"CQualityControlTraitNode",
         [] {
             return std::make_unique<CQualityControlTraitNode>(2, "Geno", "Env", true,
                                                               SampleMegaEnvironments());
         }},
        {"CPhenotypicFieldTrialAnalysisNode",
         [] { return std::make_unique<CPhenotypicFieldTrialAnalysisNode>(); }},
        {"CFieldTrialReportNode",
         [] {
             return std::make_unique<CFieldTrialReportNode>(std::vector<std::string>{"Yield"}, 1,
                                                            "/out/E1.xlsx");
         }},
        {"CImportNode",
         []
         {
             // AppendColumnSpec extends an existing vector, so the columns are built up before the
             // node is made. One column gets true and the other false, which covers both kinds.
             std::vector<CColumnSpec> columns;
             AppendColumnSpec(columns, "Geno", true);
             AppendColumnSpec(columns, "Yield", false);
             return std::make_unique<CImportNode>("/data/trial.csv", "Sheet1", columns, "Env", "Trial",
                                                  "ENTRYNO");
         }},
        {"CExportFieldTrialResultsNode",
         []
         {
             return std::make_unique<CExportFieldTrialResultsNode>(
                 "/out/E1.csv", CGenotypes("Geno", "Entry", "", ""), "E1", "/tvx/TVXOutput_1_1.csv",
                 "/tvx/TVXSummary_1_1.csv", "E1", "Env", "T2,T3", 10.0);
         }},
        {"CExportForQTLAnalysisNode",
         [] {
             return std::make_unique<CExportForQTLAnalysisNode>("/out/qtl.csv", CGenotypes("G", "", "", ""),
                                                                "E1");
         }},
        {"CQTLScanNode", [] { return std::make_unique<CQTLScanNode>(4, 6, "Geno", true); }},
        {"CQualityControlMarkerNode",
         [] { return std::make_unique<CQualityControlMarkerNode>(1, 0, "Geno"); }},
        {"CQTLReportNode", [] { return std::make_unique<CQTLReportNode>(3, true); }},
        {"CExportQTLResultsNode",
         []
         {
             return std::make_unique<CExportQTLResultsNode>("/opt/flapjack", "/out/FJTraitsfile.txt",
                                                            "/out/FJQTLfile.txt", 4, 6, true);
         }},
    };
    return samples;
}

/*
 * Supplies labelled callbacks that each turn one caller-chosen name into the finished text of an
 * analysis script. A caller takes the list from HostileAnalysisBuilders and passes a name to a
 * callback, which builds its node and settings from that name and returns the string from the
 * matching script builder. The small helpers above the list make the mega-environments,
 * environments and block design as fresh values. The callbacks share no changing state, so they
 * can run in any order and more than once.
 */
#pragma once

// The analysis builders of the hostile-name table (tests/nodes/hostile_name_builders.h): field
// trial, quality control, GxE and QTL analyses. R scripts write every name as a string, so each
// name the builder takes is given the hostile name; engine scripts write the names of data
// structures bare (the data configuration only admits engine identifiers for them), so there the
// hostile name goes into what the engine writes as a string: paths, environment names, labels.

#include "core/covariates.h"
#include "core/design.h"
#include "core/environments.h"
#include "core/genotypes.h"
#include "core/mega_environments.h"
#include "nodes/ammi_gge_scripts.h"
#include "nodes/analysis_caption_scripts.h"
#include "nodes/field_trial_export_scripts.h"
#include "nodes/field_trial_scripts.h"
#include "nodes/finlay_wilkinson_scripts.h"
#include "nodes/gxe_report_scripts.h"
#include "nodes/gxe_report_table_scripts.h"
#include "nodes/mega_environment_scripts.h"
#include "nodes/qc_phenotype_scripts.h"
#include "nodes/qtl_report_scripts.h"
#include "nodes/qtl_scan_scripts.h"
#include "nodes/script_values.h"
#include "nodes/varcomp_scripts.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"
#include "tests/nodes/hostile_name_builder.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Puts the name in as the single mega-environment, so a builder that lists them has no plain name
// to fall back on. The active flag goes through unchanged.
inline CMegaEnvironments HostileMegaEnvironments(const std::string& name, bool active)
{
    CMegaEnvironments megas;
    megas.Add(CMegaEnvironment(name, active));
    return megas;
}

// The factor name stays plain unless the caller passes it. HostileEnvironments(n, n) puts n in
// both the factor and the first environment, while HostileEnvironments(n) keeps "Env" as the
// factor.
inline CEnvironments HostileEnvironments(const std::string& name, const std::string& factor = "Env")
{
    CEnvironments environments("", factor);
    environments.Add(CEnvironment(name, "", true));
    // A second, plain environment makes the list longer than one, so the name is also written
    // beside a neighbour. Passing "E2" as the name would give two environments of the same name.
    environments.Add(CEnvironment("E2", "", true));
    return environments;
}

// Takes no name: the replicate factor is the fixed "Rep", and no other factor is set on the
// design.
inline CDesign HostileBlockDesign()
{
    CDesign design;
    design.SetType(CDesign::eRandomizedBlock);
    design.SetReplicates("Rep");
    return design;
}

// Names are joined into paths and arguments raw, so any quoting has to come from the script
// builders. In an entry the second value is true for R scripts and false for engine scripts. The
// third is null except in the two Flapjack entries, which give WithForwardSlashes.
inline std::vector<NameBuilder> HostileAnalysisBuilders()
{
    // The plain genotypes for the engine entries. The callbacks run after this function has
    // returned, so those that use it capture with [=] and hold their own copy; a reference would
    // dangle.
    const CGenotypes genotypes("Geno", "Entry", "", "");
    // The counterpart for R entries, with the name in both of the first two fields. It captures
    // nothing, so the [=] callbacks can copy it freely.
    auto rGenotypes = [](const std::string& n) { return CGenotypes(n, n, "", ""); };
    return {
        // GxE analyses under R: the trait, the factors, the folders and the mega-environment.
        {"R AMMI, trait, factors and folders", true, nullptr,
         [](const std::string& n)
         {
             // For the name X this passes X as the trait, both factors and the mega-environment,
             // with the folder "/out/X" and the data file "/d/X.RData". The R entries that follow
             // use the same pattern.
             return BuildAmmiScriptR(CAMMINode(n, n, HostileMegaEnvironments(n, true)), n, 1, "/out/" + n,
                                     "/d/" + n + ".RData");
         }},
        {"R GGE biplot, trait, factors and folders", true, nullptr,
         [](const std::string& n)
         {
             return BuildGgeBiplotScriptR(CBiplotNode(n, n, HostileMegaEnvironments(n, true)), n, 1,
                                          "/out/" + n, "/d/" + n + ".RData");
         }},
        {"R Finlay-Wilkinson, trait, factors and folders", true, nullptr,
         [](const std::string& n)
         {
             return BuildFinlayWilkinsonScriptR(CFinlayWilkinsonNode(n, n, HostileMegaEnvironments(n, true)),
                                                n, 1, "/out/" + n, "/d/" + n + ".RData");
         }},
        {"R stability, trait, factors and folders", true, nullptr,
         [](const std::string& n)
         {
             return BuildStabilityScriptR(CStabilityCoeffNode(n, n, HostileMegaEnvironments(n, true)), n, 1,
                                          "/out/" + n, "/d/" + n + ".RData", true, true, true, true);
         }},
        {"R variance-covariance models, trait, factors and folders", true, nullptr,
         [](const std::string& n)
         {
             return BuildVarCovarScriptR(CVarCovarModellingNode(true, n, n, HostileMegaEnvironments(n, true)),
                                         n, "/out/" + n, "/d/" + n + ".RData");
         }},
        {"R GxE report, traits, factors, folders, project and Java", true, nullptr,
         [](const std::string& n)
         {
             // The trait argument repeats the first element of the trait list, so the two must
             // change together. "Height" keeps a plain trait next to the hostile one.
             return BuildGxEReportScriptR(CGxEReportNode({n, "Height"}, n, n), n, 1, "/out/" + n,
                                          "/d/" + n + ".RData", n, "/opt/" + n);
         }},
        {"R mega-environments, trait, factors, environments and folders", true, nullptr,
         [](const std::string& n)
         {
             // The factor is passed explicitly here; with the default, the environment factor
             // would stay "Env" and go untested.
             const CMegaEnvironmentNode node(n, HostileEnvironments(n, n), {n},
                                             HostileMegaEnvironments(n, true));
             return BuildSetMegaEnvironmentScriptR(node, n, 1, "/out/" + n, "/d/" + n + ".RData");
         }},
        {"R GxE quality control, trait, factors and folders", true, nullptr,
         [](const std::string& n)
         {
             const CQualityControlTraitNode node(2, n, n, true, HostileMegaEnvironments(n, true));
             // The data file comes before the output folder here, the reverse of the AMMI call.
             // Both are strings, so swapping them would still compile.
             return BuildGxEPhenotypeSummaryScriptR(node, n, 1, "/d/" + n + ".RData", "/out/" + n);
         }},
        {"R quality control, trait, factors, folders and environment", true, nullptr,
         [](const std::string& n)
         {
             const CQualityControlTraitNode node(1, n, n, false, CMegaEnvironments());
             return BuildPhenotypeSummaryScriptR(node, n, 1, "/d/" + n + ".RData", "/out/" + n, n, "2,3");
         }},
        {"R field trial export, trait, factors, files and folders", true, nullptr,
         [=](const std::string& n)
         {
             // The name reaches three file paths as well as the genotype, environment and factor
             // arguments.
             const CExportFieldTrialResultsNode node("/out/" + n + ".csv", rGenotypes(n), n,
                                                     "/tvx/" + n + ".csv", "/tvx/" + n + "_summary.csv", n, n,
                                                     "", 5.0);
             return BuildExportFieldTrialScriptR(node, n, 1, "/d/" + n + ".RData", "/out/" + n);
         }},
        {"R export for QTL analysis, trait, factors, file and environment", true, nullptr,
         [=](const std::string& n)
         {
             const CExportForQTLAnalysisNode node("/out/" + n + ".csv", rGenotypes(n), n);
             return BuildExportForQtlRScript(node, n, 1, "/out/" + n);
         }},

        // Engine analyses: what they write as strings.
        {"analysis caption, environment label", false, nullptr,
         [](const std::string& n)
         { return BuildAnalysisCaptionScript("Yield", 1, CEnvironment(n, n, true), CCovariates(), false); }},
        {"AMMI, graph and fitted-value files", false, nullptr,
         [](const std::string& n)
         {
             CNodeTraitBuilders statements;
             const CAMMINode node("Geno", "Env", CMegaEnvironments());
             // Two scripts are joined so that one entry covers both files: the first call gets
             // only the graph path, the second only the fitted-value path. C++ leaves open which
             // call runs first, though the graph script always comes first in the text.
             return BuildAmmiScript(node, statements, "Yield", 1, 2, "/out/" + n + ".png", "") +
                    BuildAmmiScript(node, statements, "Yield", 1, 0, "", "/out/" + n + ".csv");
         }},
        {"GxE report, folder and project", false, nullptr,
         [](const std::string& n)
         {
             CGxEReportTableBuilders statements;
             // The time stamp is a fixed literal, so the arguments vary with the name alone.
             return BuildGxEReportScript(CGxEReportNode({"Yield"}, "Geno", "Env"), statements, "Yield", 1,
                                         "/out/" + n + "/", "2026-12-15T21-00-00", n);
         }},
        {"field trial export, files and environment", false, nullptr,
         [=](const std::string& n)
         {
             // Differs from the R entry in two arguments: the genotypes and the factor "Env" are
             // plain, while the files and the environment still carry the name.
             const CExportFieldTrialResultsNode node("/out/" + n + ".csv", genotypes, n, "/tvx/" + n + ".csv",
                                                     "/tvx/" + n + "_summary.csv", n, "Env", "", 5.0);
             return BuildExportFieldTrialScript(node, "Yield", 1);
         }},
        {"export for QTL analysis, file and environment", false, nullptr,
         [=](const std::string& n)
         {
             // The temporary node lives until the full expression ends, so it is valid while the
             // builder runs.
             return BuildExportForQtlScript(CExportForQTLAnalysisNode("/out/" + n + ".csv", genotypes, n),
                                            "Yield", 1);
         }},
        {"QTL scan, graph and QTL files and environment", false, nullptr,
         [](const std::string& n)
         {
             return BuildQtlScanScript(CQTLScanNode(1, 0, "Geno", false), "Yield", 1, "/out/" + n, 1,
                                       "/out/" + n + ".csv", n);
         }},
        {"QTL report, folder, project and environment", false, nullptr,
         [](const std::string& n)
         {
             // The name goes in three times: in the folder, as the project and as the
             // environment's name. The environment's second field stays empty, unlike in the
             // caption entry.
             return BuildQtlReportScript(CQTLReportNode(1, true), "Yield", 1, "/out/" + n + "/",
                                         "2026-12-15 10:00", n, false, CEnvironment(n, "", true));
         }},
        {"QTL results export, Flapjack folder and files", false, WithForwardSlashes,
         [](const std::string& n)
         {
             const CExportQTLResultsNode node("/opt/" + n, "/data/" + n + ".txt", "/data/" + n + "_qtl.txt",
                                              1, 0, false);
             // With the name X, the output folder "/out/X" is a fourth path beside the three held
             // by the node.
             return BuildExportQtlResultsScript(node, "Yield", "/out/" + n, "_qtl_save");
         }},
        {"Flapjack statement, folder and project", false, WithForwardSlashes,
         [](const std::string& n)
         {
             const CExportQTLResultsNode node("/opt/" + n, "/data/" + n + ".txt", "/data/" + n + "_qtl.txt",
                                              1, 0, false);
             // Uses the same node values as the entry above but builds the statement by itself,
             // which also takes a project file path, "/p/X.xml" for the name X.
             return BuildQFlapjackStatement(node, "/out/" + n, false, "_qtl_save", "/p/" + n + ".xml", false);
         }},
    };
}

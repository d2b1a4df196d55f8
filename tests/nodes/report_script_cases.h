/*
 * Builds 702 engine and R scripts for field trial exports, reports, mega-environments and data
 * subsets by looping over small sets of inputs. Sample helpers supply nodes and their parts, and a
 * local helper runs each builder under its own placeholder log and appends the script with the
 * expansions seen. No list of permitted names is stored, so deciding which undefined names are
 * acceptable is left to whoever reads the vector. In the report group the settings are written
 * first in each pass, before the node is created and its builders run.
 */
#pragma once

// Configurations of the report, export and mega-environment builders, and every script they
// give, for the checks that run over all of them (formatter normal form, R parse, placeholders
// left undefined). Each built script carries the undefined placeholder names of every expansion
// made while building it.

#include "nodes/field_trial_export_scripts.h"
#include "nodes/field_trial_report_scripts.h"
#include "nodes/mega_environment_scripts.h"
#include "nodes/script_values.h"
#include "report_script_support.h"

#include <functional>
#include <vector>

// The collecting helper fills this by position, so the order of the fields has to stay label, isR,
// script, expansions.
struct ReportBuiltScript
{
    std::string label;
    bool isR = false;
    std::string script;
    // The builders' expansions while this script was built, innermost first.
    std::vector<CUndefinedPlaceholderLog::Expansion> expansions;
};

// The tvx flag switches three arguments together: the results file, the summary file and the
// Location name. Without it the first and last are empty and the summary is Summary_traits.csv.
inline CExportFieldTrialResultsNode SampleExportNode(const std::string& outputFile,
                                                     const CGenotypes& genotypes, bool tvx,
                                                     const std::string& trial, const std::string& excluded)
{
    return CExportFieldTrialResultsNode(outputFile, genotypes, "E1", tvx ? "/tvx/TVXOutput_7_1.csv" : "",
                                        tvx ? "/tvx/TVXSummary_7_1.csv" : "Summary_traits.csv", trial,
                                        tvx ? "Location" : "", excluded, 5.0);
}

inline std::vector<std::string> SampleTraits(int count)
{
    const std::vector<std::string> all = {"Yield", "Height", "Lodging"};
    // The count must lie between 0 and 3, because the end iterator is not checked: 2 gives Yield
    // and Height, while 4 would run past the end.
    return std::vector<std::string>(all.begin(), all.begin() + count);
}

// The scripts come back in loop order: 96 from the export, 576 from the reports, 24 for
// mega-environments and 6 for subsets.
inline std::vector<ReportBuiltScript> CollectReportScripts()
{
    std::vector<ReportBuiltScript> scripts;
    // Calls the builder before returning, so the lambdas may refer to nodes and labels that live
    // for one loop pass.
    auto add = [&](const std::string& label, bool isR, const std::function<std::string()>& build)
    {
        // Declared ahead of the build() call so that it is in place while the builder expands its
        // templates.
        CUndefinedPlaceholderLog log;
        // The expansions start empty and are filled by the next statement, once build() has
        // returned and the log is complete.
        ReportBuiltScript built{label, isR, build(), {}};
        built.expansions = log.GetExpansions();
        scripts.push_back(std::move(built));
    };

    for (bool tester : {false, true})
        for (bool tvx : {false, true})
            for (int index : {1, 2})
                for (const char* excluded : {"", ",'A','B'"})
                    for (const char* trial : {"", "2", "Loc 2"})
                    {
                        // Without a tester the second name depends on the index: empty for 1, and
                        // equal to the first name, "Geno", for 2. With a tester the four names are
                        // the same for both.
                        const CGenotypes genotypes =
                            tester ? CGenotypes("Geno", "Entry", "Line", "Tester")
                                   : CGenotypes("Geno", index == 1 ? "" : "Geno", "", "");
                        const CExportFieldTrialResultsNode node =
                            SampleExportNode("/out/E1.csv", genotypes, tvx, trial, excluded);
                        const std::string label = std::string("export tester ") + (tester ? "1" : "0") +
                                                  " tvx " + (tvx ? "1" : "0") + " index " +
                                                  std::to_string(index) + " excluded '" + excluded +
                                                  "' trial '" + trial + "'";
                        add(label, false, [&] { return BuildExportFieldTrialScript(node, "Yield", index); });
                        add("R " + label, true,
                            [&] {
                                return BuildExportFieldTrialScriptR(node, "Yield", index, "/data/store.RData",
                                                                    "/out/E1");
                            });
                    }

    ScopedSettings<FieldTrialReportOptions> settings(8);
    // 32 masks, 3 trait counts and 2 entry choices give 192 configurations with three scripts
    // each: report, predictions and R report.
    for (int mask = 0; mask < 32; ++mask)
        for (int traits = 1; traits <= 3; ++traits)
            for (bool entry : {false, true})
            {
                // Five bits drive nine settings, so some move together. Mask 13 (8 + 4 + 1) turns
                // on BLUEs, SeBLUEs, SeBLUPs, SortAscending, LSDs and Sort, leaves BLUPs off, and
                // sets NumberBest to 0 and SortTrait to Height.
                settings->BLUEs = static_cast<OptionFlag>(mask & 1);
                settings->BLUPs = static_cast<OptionFlag>((mask >> 1) & 1);
                settings->SeBLUEs = static_cast<OptionFlag>((mask >> 2) & 1);
                settings->SeBLUPs = static_cast<OptionFlag>((mask >> 2) & 1);
                settings->SortAscending = static_cast<OptionFlag>((mask >> 3) & 1);
                settings->LSDs = static_cast<OptionFlag>((mask >> 3) & 1);
                settings->NumberBest = (mask & 4) != 0 ? 0 : 20;
                // With one trait the node holds just Yield, so the masks with bit 8 also cover a
                // sort trait that is not among the node's traits.
                settings->SortTrait.Set((mask & 8) != 0 ? "Height" : "");
                // Inverted, unlike the other flags: masks 0 to 15 sort and 16 to 31 do not.
                settings->Sort = static_cast<OptionFlag>((mask & 16) == 0);
                const CFieldTrialReportNode node(SampleTraits(traits), traits, "/out/E1/E1.xlsx");
                const CGenotypes genotypes =
                    entry ? CGenotypes("Geno", "Entry", "Line", "Tester") : CGenotypes("Geno", "", "", "");
                CCovariates covariates;
                // The entry choice reaches further than the genotype names: it also sets this
                // covariate's flag, the project name and the last argument of the predictions and
                // R builders.
                covariates.Add(CCovariate("Cov", entry));
                const std::string label = "report mask " + std::to_string(mask) + " traits " +
                                          std::to_string(traits) + (entry ? " entry" : "");
                add(label, false,
                    [&]
                    {
                        // The BLUPs bit is passed again as an argument, which keeps it in step
                        // with the setting written above.
                        return BuildReportScript(node, "/out/E1/", "2026-12-15 10:00",
                                                 "Randomized block design", entry ? "Trial project" : "",
                                                 genotypes, (mask & 2) != 0, CEnvironment("E1", "", true),
                                                 covariates);
                    });
                add("predictions " + label, false, [&] { return BuildPredictionsScript(node, entry); });
                add("R " + label, true, [&] { return BuildReportScriptR(node, 1, "/out/E1", entry); });
            }

    for (const char* choice : {"", "@Generate", "Region"})
        for (bool numeric : {false, true})
            for (int traits = 1; traits <= 2; ++traits)
            {
                // Covers environment names made of digits as well as words, with three names in
                // the first case and two in the second.
                const CEnvironments environments =
                    numeric ? SampleEnvironments({"1", "2", "3"}) : SampleEnvironments({"North", "South"});
                const CMegaEnvironmentNode node("Geno", environments, SampleTraits(traits),
                                                SampleMegaChoice(choice, "Yield"));
                const std::string label = std::string("mega '") + choice + "'" + (numeric ? " numeric" : "") +
                                          " traits " + std::to_string(traits);
                add(label, false, [&] { return BuildSetMegaEnvironmentScript(node); });
                add("R " + label, true,
                    [&] {
                        return BuildSetMegaEnvironmentScriptR(node, "Yield", 1, "/out", "/data/store.RData");
                    });
            }
    for (const char* mega : {"", "_MegaEnvironments", "Region"})
        for (int index : {1, 2})
        {
            // The index does not affect the node; it goes to the builder and into the label, which
            // keeps the two scripts for one choice distinguishable.
            const CSubsetDataForAnalysisNode node("Geno", SampleEnvironments({"North", "South"}), mega);
            add(std::string("subset '") + mega + "' index " + std::to_string(index), false,
                [&] { return BuildSubsetDataScript(node, "Yield", index); });
        }
    return scripts;
}

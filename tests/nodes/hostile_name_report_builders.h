/*
 * Pairs labels with functions that splice one arbitrary string into the arguments of a report,
 * workbook, marker or outlier builder and return the script text. Fixed text such as "/r/" and
 * ".csv" surrounds the string, so two calls with different strings can be compared piece by piece.
 * The two project reports receive it through a project filled with it, made anew on each call, so
 * rows share no changing state. HostileNameBuilders appends these rows to its own table, where the
 * R flag tells the two script languages apart.
 */
#pragma once

// The report, workbook, marker and data-preparation builders of the hostile-name table
// (tests/nodes/hostile_name_builders.h). As there, R scripts take the hostile name in every name
// they are given, engine scripts in what they write as strings.

#include "core/environments.h"
#include "core/genotypes.h"
#include "core/limited_text.h"
#include "core/text_escaping.h"
#include "core/traits.h"
#include "nodes/blue_summary_scripts.h"
#include "nodes/data_preparation_scripts.h"
#include "nodes/field_trial_report_scripts.h"
#include "nodes/field_trial_summary_page_script.h"
#include "nodes/gxe_report_table_scripts.h"
#include "nodes/marker_data_scripts.h"
#include "nodes/marker_import_scripts.h"
#include "nodes/outlier_scripts.h"
#include "nodes/program_message_scripts.h"
#include "nodes/r_report_scripts.h"
#include "nodes/report_page_scripts.h"
#include "nodes/script_values.h"
#include "nodes/workbook_append_scripts.h"
#include "pipeline/project.h"
#include "pipeline/sea_nodes.h"
#include "tests/nodes/hostile_name_builder.h"

#include <memory>
#include <string>
#include <vector>

// A single-environment project whose every name is the given one.
inline std::unique_ptr<CProject> HostileProject(const std::string& n)
{
    // The pipeline pointer is dereferenced just below without a test, which relies on a project
    // created as eSEA having one.
    auto project = std::make_unique<CProject>(CProject::eSEA, n);
    project->SetDataStoreFile("/res/" + n + ".RData");
    CSEAPipeline& sea = *project->GetSEAPipeline();
    // Name and entry get the same string, so a script that uses either of them carries it.
    sea.genotypes.SetName(n);
    sea.genotypes.SetEntry(n);
    sea.environments.SetEnvironmentFactor(n);
    sea.environments.Add(CEnvironment(n, "", true));
    // Replicates and plot number are the only design factors filled in; block, row and column
    // names stay as a new design has them.
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.design.SetReplicates(n);
    sea.design.SetPlotNo(n);
    // A trait holds at most 128 characters (the long hostile name stays out of it).
    sea.traits.Append(CountCharacters(n) <= CTrait::kMaxNameLength ? n : "Yield", true);
    return project;
}

inline std::vector<NameBuilder> HostileReportBuilders()
{
    // Captured by value in the [=] rows, because the returned functions outlive this local.
    const CGenotypes genotypes("Geno", "Entry", "", "");
    return {
        {"R field trial report, every name of the project, folders and files", true, nullptr,
         [](const std::string& n)
         {
             // The three names differ only in their tails: for a;b they are /tvx/a;b.csv,
             // /tvx/a;b_s.csv and /tvx/a;b_o.csv.
             const RReportTVXFiles tvx{"/tvx/" + n + ".csv", "/tvx/" + n + "_s.csv", "/tvx/" + n + "_o.csv"};
             // The project is a temporary that lives until this return statement ends, so the
             // reference stays valid for the whole builder call and the script comes back as its
             // own string.
             return BuildFieldTrialReportScriptR(*HostileProject(n), "/res/" + n, "/res/" + n + ".csv", tvx,
                                                 "/opt/" + n, "/p/" + n + ".txt", CEnvironment(n, "", true),
                                                 true);
         }},
        {"R combined report, every name of the project, folders and files", true, nullptr,
         [](const std::string& n)
         {
             const RReportTVXFiles tvx{"/tvx/" + n + ".csv", "/tvx/" + n + "_s.csv", "/tvx/" + n + "_o.csv"};
             // The builder takes its lists as finished text, so the name goes through RStringItem
             // here. Two items are joined so that the separating comma is part of the compared
             // script too.
             const std::string list = RStringItem(n) + "," + RStringItem(n);
             return BuildCombinedReportScriptR(*HostileProject(n), "/res/" + n, "/res/" + n + ".csv",
                                               "/res/" + n + "_s.csv", list, list, list, tvx, "/opt/" + n,
                                               "/p/" + n + ".txt");
         }},
        {"R field trial report node, folder", true, nullptr,
         [](const std::string& n) {
             // The name is both the single trait of the node and part of its workbook path and
             // folder.
             return BuildReportScriptR(CFieldTrialReportNode({n}, 1, "/out/" + n + ".xlsx"), 1, "/out/" + n,
                                       false);
         }},
        {"field trial report, folder, project and environment", false, nullptr,
         [=](const std::string& n)
         {
             // The trait and the time text are constants, so the script varies only through the
             // paths, the project name and the two strings of the environment.
             const CFieldTrialReportNode node({"Yield"}, 1, "/out/" + n + ".xlsx");
             return BuildReportScript(node, "/out/" + n + "/", "2026-12-15 10:00", "Randomized block design",
                                      n, genotypes, false, CEnvironment(n, n, true), CCovariates());
         }},
        // The workbook builders take their paths, sheet names and search texts already written as
        // engine strings (QuoteForEngine), as the result steps give them.
        {"BLUE summary workbook, files", false, nullptr,
         [](const std::string& n)
         {
             // The tail is joined before quoting, so /r/O'Hara.xlsx becomes one engine string;
             // added afterwards, the tail would stand outside the closing quote.
             const auto q = [&](const std::string& tail) { return QuoteForEngine("/r/" + n + tail); };
             return BuildBlueSummaryXlsxScript(q(".xlsx"), q(".csv"), true) +
                    BuildBlueSummaryWorkbookScript(q(".xlsx"), q("_copy.xlsx"), q(".csv"), true);
         }},
        {"workbook sheet and append, files, sheet and search text", false, nullptr,
         [](const std::string& n)
         {
             // The sheet name and search texts are the quoted name alone, without folder or tail.
             // Both scripts are joined so that one row covers the two builders.
             const auto q = [&](const std::string& tail) { return QuoteForEngine("/r/" + n + tail); };
             return BuildAddSheetScript(q(".csv"), q(".xlsx"), QuoteForEngine(n)) +
                    BuildAppendFileScript(q(".csv"), q(".xlsx"), false, QuoteForEngine(n), QuoteForEngine(n),
                                          true);
         }},
        {"workbook combination, files", false, nullptr,
         [](const std::string& n)
         {
             // Distinct tails keep the sources, the second list and the two workbooks apart for
             // any name. The nested message script is given the bare name, unlike the paths, which
             // arrive quoted.
             const auto q = [&](const std::string& tail) { return QuoteForEngine("/r/" + n + tail); };
             return BuildCombineFilesScript({q("1.csv"), q("2.csv")}, q(".xlsx"), {q("3.csv")}, q("_b.xlsx"),
                                            true) +
                    BuildMissingSourceNoticeScript({q(".csv")}, BuildSendCodeMessageScript("qxms", n));
         }},
        {"marker data check, data store", false, nullptr,
         [](const std::string& n) { return BuildMarkerDataCheckScript("/d/" + n + ".gsh"); }},
        {"Flapjack trait and QTL files, files and environment", false, nullptr,
         [](const std::string& n)
         {
             // These builders are given plain paths, not quoted ones as the workbook builders are.
             // The export gets the name only in its path, since its factor and trait are
             // constants.
             return BuildFlapjackTraitFileScript("/r/" + n + ".csv", "/r/" + n + ".txt") +
                    BuildFlapjackQtlAppendScript("/r/" + n + "_qtl.txt", "_qtl_save", 1, n) +
                    BuildFlapjackExportScript("/r/" + n + ".txt", "Geno", "Yield", "Env");
         }},
        {"marker import, files and allele separator", false, WithForwardSlashes,
         [](const std::string& n) {
             // The name also serves as the allele separator. The writer of this row turns
             // C:\data\x into C:/data/x, the form the name is expected to have in the script.
             return BuildMarkerImportScript("/d/" + n + ".dat", "/d/" + n + ".map", 1, 2, '-', '\t', n, true);
         }},
        {"marker trait export, file and environment", false, nullptr,
         [](const std::string& n)
         {
             // The trait stays a constant, so the length limit on traits does not affect this row
             // and the name can be the long one.
             CTraits traits;
             traits.Append("Yield", true);
             return BuildExportCsvScript("/r/" + n + ".csv", "Geno", n, traits, true);
         }},
        {"environment names file", false, nullptr,
         [](const std::string& n)
         { return BuildEnvironmentNamesScript(QuoteForEngine("/p/" + n + ".csv"), "Env"); }},
        {"outlier detection and units, files and environment", false, nullptr,
         [=](const std::string& n)
         {
             CDesign design;
             design.SetType(CDesign::eRandomizedBlock);
             design.SetReplicates("Rep");
             // The first two scripts carry the name only in their file paths; the third also takes
             // it as the environment. All three are joined, so a change of shape in any one shows
             // in this row.
             return BuildOutlierDetectionScript("Yield", genotypes, design, "/r/" + n + ".csv") +
                    BuildResidualOutlierScript("Yield", genotypes, design, "/r/" + n + "_r.csv", 1) +
                    BuildOutlierUnitsExportScript("/r/" + n + "_u.csv", "Env", CEnvironment(n, "", true),
                                                  "Yield", "Plot", "2,3");
         }},
        {"best genotypes table, caption", false, nullptr,
         [](const std::string& n) { return BuildBestGenotypesTableScript(n, "_wricke", 1, 2, true, 20); }},
    };
}

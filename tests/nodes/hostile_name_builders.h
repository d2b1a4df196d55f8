#pragma once

// Script builders with the names, labels and paths they take from the user's files, and the shape
// of a script: its text with the inside of every string literal (and every backquoted R name)
// replaced by a marker. A name, however hostile, must change only the inside of literals, so the
// script built with it has the same shape as the script built with the plain name "A". Used by
// the hostile-name test (which also checks R scripts with R's own parser) and the fuzz target.

#include "core/environments.h"
#include "core/genotypes.h"
#include "core/text_escaping.h"
#include "engine/script_formatter.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/data_import_scripts.h"
#include "nodes/data_subset_scripts.h"
#include "nodes/field_trial_scripts.h"
#include "nodes/file_command_scripts.h"
#include "nodes/gxe_selection_scripts.h"
#include "nodes/program_message_scripts.h"
#include "nodes/report_page_scripts.h"
#include "nodes/script_values.h"
#include "pipeline/sea_nodes.h"
#include "tests/nodes/hostile_name_analysis_builders.h"
#include "tests/nodes/hostile_name_builder.h"
#include "tests/nodes/hostile_name_report_builders.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<CColumnSpec> HostileTestColumns()
{
    return {CColumnSpec("Geno!", 1, true), CColumnSpec("Env!", 1, true), CColumnSpec("Yield", 0, true)};
}

// The builders of data imports, analyses, reports, data-store and file commands, each with the one
// argument that carries the name. Settings come from the option table (InitAnalysisOptions).
inline std::vector<NameBuilder> HostileNameBuilders()
{
    const RImportDesignFactors design{"Rep", "", "", "", "", "", "", ""};
    auto sheetImportR = [design](const std::string& file, const std::string& folder,
                                 const CGenotypes& genotypes, const std::string& covariates,
                                 const std::string& environmentFactor, const std::string& environment)
    {
        const CImportNode sheet(file, "'Sheet1'", HostileTestColumns());
        return BuildSheetImportScriptR(sheet, folder + "/store.RData", folder, genotypes, covariates, design,
                                       environmentFactor, environment, folder + "/missing.txt");
    };
    const CGenotypes genotypes("Geno", "Entry", "", "");
    std::vector<NameBuilder> builders = {
        {"R sheet import, data file", true, nullptr,
         [=](const std::string& n)
         { return sheetImportR("/data/" + n + ".csv", "/out", genotypes, "", "Env", "E1"); }},
        {"R sheet import, folders", true, nullptr,
         [=](const std::string& n)
         { return sheetImportR("/data/trial.csv", "/out/" + n, genotypes, "", "Env", "E1"); }},
        {"R sheet import, environment name", true, nullptr,
         [=](const std::string& n) { return sheetImportR("/data/trial.csv", "/out", genotypes, "", "", n); }},
        {"R sheet import, environment factor", true, nullptr,
         [=](const std::string& n)
         { return sheetImportR("/data/trial.csv", "/out", genotypes, "", n, "E1"); }},
        {"R sheet import, genotype factor", true, nullptr,
         [=](const std::string& n)
         { return sheetImportR("/data/trial.csv", "/out", CGenotypes(n, "Entry", n, ""), "", "Env", "E1"); }},
        {"R sheet import, covariate", true, nullptr,
         [=](const std::string& n)
         { return sheetImportR("/data/trial.csv", "/out", genotypes, FormatRNameList({n}), "Env", "E1"); }},
        // A factor column: a trailing "!" of a name marks a factor, so it stays one.
        {"R sheet import, column name of the data file", true, nullptr,
         [=](const std::string& n)
         {
             const CImportNode sheet(
                 "/data/trial.csv", "",
                 {CColumnSpec(n, 1, true), CColumnSpec("Env!", 1, true), CColumnSpec("Yield", 0, true)});
             return BuildSheetImportScriptR(sheet, "/out/store.RData", "/out", genotypes, "", design, "Env",
                                            "E1", "/out/missing.txt");
         }},
        // The columns chosen from a CSV file: R gives every column of the file its name by place.
        {"R sheet import of every file column, column name and data file", true, nullptr,
         [=](const std::string& n)
         {
             CImportNode sheet(
                 "/data/" + n + ".csv", "",
                 {CColumnSpec(n, 1, true), CColumnSpec("Env!", 1, true), CColumnSpec("Yield", 0, true)});
             sheet.SetListsEveryFileColumn(true);
             return BuildSheetImportScriptR(sheet, "/out/store.RData", "/out", genotypes, "", design, "Env",
                                            "E1", "/out/missing.txt");
         }},
        {"GxE R import of every file column, column name and data file", true, nullptr,
         [](const std::string& n)
         {
             CImportNode sheet("/data/" + n + ".csv", "",
                               {CColumnSpec("Geno!", 1, true), CColumnSpec(n, 0, true)});
             sheet.SetListsEveryFileColumn(true);
             return BuildGxEImportScriptR(sheet, "/out/store.RData", "/out", "Geno", "Env", "");
         }},
        {"GxE R import, factors and folders", true, nullptr,
         [](const std::string& n)
         {
             const CImportNode sheet("/data/" + n + ".csv", "", HostileTestColumns());
             return BuildGxEImportScriptR(sheet, "/data/" + n + ".RData", "/out/" + n, n, n,
                                          FormatRNameList({n}));
         }},
        {"R load, data store", true, nullptr,
         [](const std::string& n)
         {
             const CImportNode store(CImportNode::eDataStore, "/data/" + n + ".RData", "", {}, "", "", "");
             return BuildLoadDataScriptR(store);
         }},
        {"R field trial analysis, trait, folders and environment", true, nullptr,
         [=](const std::string& n)
         {
             const CPhenotypicFieldTrialAnalysisNode node;
             return BuildAnalysisScriptR(node, n, FormatRNameList({n}), genotypes, 1, "/data/" + n + ".RData",
                                         "/out/" + n, 0, n);
         }},
        {"sheet import, data file", false, nullptr,
         [](const std::string& n)
         {
             CImportFollowUpBuilders followUp;
             return BuildSheetImportScript(
                 CImportNode("/data/" + n + ".xlsx", "'Sheet1'", HostileTestColumns()), followUp);
         }},
        {"unit sheet import, data file and store", false, nullptr,
         [](const std::string& n)
         {
             CImportFollowUpBuilders followUp;
             const CImportNode units("/data/" + n + ".csv", "", HostileTestColumns(), "Env", "", "");
             return BuildUnitSheetImportScript(units, "/data/" + n + ".gsh", followUp);
         }},
        {"backing store import", false, nullptr,
         [](const std::string& n)
         {
             return BuildBackingStoreImportScript(
                 CImportNode(CImportNode::eDataStore, "/data/" + n + ".gsh", "", {}, "", "", ""));
         }},
        {"store", false, nullptr,
         [](const std::string& n) { return BuildStoreScript("/data/" + n + ".gsh", {"Yield"}, "Yield"); }},
        {"retrieve", false, nullptr,
         [](const std::string& n) { return BuildRetrieveScript("/data/" + n + ".gsh", {}, ""); }},
        {"working directory", false, WithForwardSlashes,
         [](const std::string& n) { return BuildSetWorkingDirectoryScript("/out/" + n); }},
        {"file delete and copy", false, nullptr,
         [](const std::string& n)
         {
             return BuildDeleteFileScript(QuoteForEngine("/out/" + n + ".csv")) +
                    BuildCopyFileScript(QuoteForEngine("/out/" + n + ".csv"), QuoteForEngine("/copy/" + n));
         }},
        {"message to the program", false, nullptr,
         [](const std::string& n) { return BuildSendCodeMessageScript("E", n); }},
        {"environment subset", false, nullptr,
         [](const std::string& n) { return BuildSubsetScript({"Yield"}, "Env", "Trial", n, n); }},
        {"summary statistics import", false, nullptr,
         [](const std::string& n)
         { return BuildImportSummaryStatisticsScript("/out/" + n + ".csv", "BlueSummary"); }},
        {"environment report link", false, EscapeHtml,
         [](const std::string& n) { return BuildEnvironmentLinkScript("/out/" + n + "/report.html"); }},
        {"R unit sheet import, data file, folders and factors", true, nullptr,
         [=](const std::string& n)
         {
             const CImportNode units("/data/" + n + ".csv", "", HostileTestColumns(), n, "", "");
             return BuildUnitSheetImportScriptR(units, "/out/" + n + ".RData", "/out/" + n,
                                                CGenotypes(n, n, "", ""), FormatRNameList({n}), design,
                                                "/out/" + n + ".txt");
         }},
        {"file rename", false, nullptr,
         [](const std::string& n)
         {
             return BuildRenameFileScript(QuoteForEngine("/out/" + n + ".tab"),
                                          QuoteForEngine("/out/" + n + ".txt"));
         }},
        {"program message call", false, nullptr,
         [](const std::string& n) { return BuildQxPMessageCallScript("qxst", n); }},
        {"outlier file", false, nullptr,
         [](const std::string& n)
         { return BuildOutlierFileScript("/out/" + n + ".csv", "Env", "Plot", "Yield"); }},
    };
    for (std::vector<NameBuilder> more : {HostileAnalysisBuilders(), HostileReportBuilders()})
        builders.insert(builders.end(), more.begin(), more.end());
    return builders;
}

// The names that must change nothing but the inside of literals. Those holding control characters
// are refused by the engine builders instead.
inline std::vector<std::string> HostileNames()
{
    return {"O'Hara",
            "say \"hi\"",
            "C:\\data\\x",
            "E1\nsystem('touch injected')\n#",
            "a\rb",
            "tab\there",
            "yield<Other>",
            "<Trait>",
            "\n#define A 1",
            "#define Trait x",
            "%CD%",
            "a;b",
            "x') ; q('",
            "a\\\"); system(\"",
            std::string(4000, 'n') + "'\"\\<x>"};
}

// The script with the inside of every R string literal replaced by S and every backquoted name by
// A, the plain name a builder writes bare; comments stay, since a name has no business in one.
// Escapes inside literals are skipped as R reads them.
inline std::string RScriptShape(std::string_view script)
{
    std::string shape;
    for (size_t i = 0; i < script.size(); ++i)
    {
        const char c = script[i];
        if (c == '#')
        {
            const size_t end = script.find('\n', i);
            const size_t stop = end == std::string_view::npos ? script.size() : end;
            shape.append(script.substr(i, stop - i));
            i = stop - 1;
            continue;
        }
        if (c != '"' && c != '\'' && c != '`')
        {
            shape += c;
            continue;
        }
        size_t j = i + 1;
        while (j < script.size() && script[j] != c)
            j += script[j] == '\\' ? 2 : 1;
        if (c == '`')
            shape += 'A';
        else
        {
            shape += c;
            shape += 'S';
            shape += c;
        }
        i = j;
    }
    return shape;
}

// The inside of single-quoted engine strings (a doubled quote is part of the string) and of
// double-quoted comments replaced by S.
inline std::string EngineValueShape(std::string_view value)
{
    std::string shape;
    for (size_t i = 0; i < value.size(); ++i)
    {
        const char c = value[i];
        if (c != '\'' && c != '"')
        {
            shape += c;
            continue;
        }
        size_t j = i + 1;
        while (j < value.size() && !(value[j] == c && !(j + 1 < value.size() && value[j + 1] == c)))
            j += value[j] == c ? 2 : 1;
        shape += c;
        shape += 'S';
        shape += c;
        i = j;
    }
    return shape;
}

// The statements of an engine script as the formatter's own splitter reads them, one line each:
// indent, name, option and parameter items with their values, literals reduced by
// EngineValueShape. The script is first laid out without a width limit, so a long name that the
// layout split over lines reads as one string again. A statement that does not parse gives a line
// starting with "unparsed:".
inline std::string EngineScriptShape(std::string_view script)
{
    const std::string joined = FormatScript(script, 1 << 28, "    ");
    std::string shape;
    size_t lineStart = 0;
    while (lineStart < joined.size())
    {
        size_t lineEnd = joined.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = joined.size();
        const std::string_view line = std::string_view(joined).substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        size_t position = 0;
        while (position < line.size())
        {
            const size_t before = position;
            try
            {
                const EngineStatement statement = ParseStatement(line, position);
                shape += statement.indent + EngineValueShape(statement.name);
                for (const auto* list : {&statement.options, &statement.parameters})
                {
                    shape += " [";
                    for (const StatementItem& item : *list)
                    {
                        shape += item.name + "=";
                        for (const std::string& value : item.values)
                            shape += EngineValueShape(value) + ",";
                        shape += ";";
                    }
                    shape += "]";
                }
                shape += "\n";
            }
            catch (const std::exception& failure)
            {
                shape += "unparsed: " + std::string(failure.what()) + "\n";
                break;
            }
            if (position < line.size() && line[position] == ':')
                ++position;
            else if (position == before)
            {
                shape += "unparsed: " + EngineValueShape(line.substr(position)) + "\n";
                break;
            }
        }
    }
    return shape;
}

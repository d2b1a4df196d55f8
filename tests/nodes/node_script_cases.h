/*
 * Runs the node script builders over nested loops of designs, settings and inputs, and keeps each
 * script with its label, language and placeholder log. The Sample functions make small fixed
 * inputs, and the three Collect functions pass builder calls to a ScriptCollector, which runs them
 * at once and appends the results in order. The field trial and quality control collectors write
 * to the live settings of the option table, because the builders are not handed those settings as
 * arguments. They therefore copy the settings first and put them back at the end. The import
 * collector changes no option settings.
 */
#pragma once

// Tables of configurations for the node script builders, and every script they give: the field
// trial analysis over design codes 0 to 6, with and without tester, covariates, try spatial,
// positions and the information criteria; the quality control of phenotypes over statistic
// selections, environments and mega-environments; the data import over its kinds. Each built
// script carries the undefined placeholder names of every expansion made while building it.

#include "nodes/data_import_scripts.h"
#include "nodes/field_trial_scripts.h"
#include "nodes/field_trial_terms.h"
#include "nodes/qc_phenotype_scripts.h"
#include "nodes/script_values.h"
#include "pipeline/analysis_options.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// A finished result that holds its own copies, so it stays valid after the nodes, designs and
// settings it was built from have changed or gone.
struct BuiltScript
{
    // Not a unique key: the R sheet import, for example, is collected for two environment factors
    // under one label.
    std::string label;
    bool isR = false;
    std::string script;
    // The builders' expansions while this script was built, innermost first.
    std::vector<CUndefinedPlaceholderLog::Expansion> expansions;
};

// The follow-up statements of the engine imports, recorded so tests can see what was asked.
class RecordingFollowUp : public CImportFollowUpScripts
{
public:
    // Returns a fixed double-quoted comment in place of real statements, so the import script
    // still shows where the store step was put.
    std::string BuildStoreScript(const std::string& dataStoreFile, const std::vector<std::string>& names,
                                 const std::string& testName) override
    {
        // Each call overwrites the last one, so only the arguments of the most recent call can be
        // read.
        storeFile = dataStoreFile;
        storeNames = names;
        storeTestName = testName;
        return "\"store statements\"\n";
    }
    std::string BuildAllMissingTraitsCheckScript(const std::vector<CColumnSpec>& columns,
                                                 bool useIsave) override
    {
        // Overwritten on each call in the same way, independently of the store arguments above.
        checkColumns = columns;
        checkUsesIsave = useIsave;
        return "\"empty variate check\"\n";
    }

    // Empty until the first call. A false checkUsesIsave can therefore mean either that no check
    // was asked for or that it was asked for without the flag.
    std::string storeFile;
    std::vector<std::string> storeNames;
    std::string storeTestName;
    std::vector<CColumnSpec> checkColumns;
    bool checkUsesIsave = false;
};

// Gathers results in call order; a builder that throws adds nothing, since the result is appended
// last.
class ScriptCollector
{
public:
    // Calls the builder before returning and does not keep it. That is why callers can pass
    // lambdas that capture loop variables and live settings by reference.
    void Build(const std::string& label, bool isR, const std::function<std::string()>& builder)
    {
        // Must exist before the builder runs, because it gathers the expansions made during its
        // lifetime. One log for each call keeps the expansions of one script out of the next.
        CUndefinedPlaceholderLog log;
        BuiltScript built;
        built.label = label;
        built.isR = isR;
        built.script = builder();
        // Read after the builder has finished and while the log is still alive.
        built.expansions = log.GetExpansions();
        scripts.push_back(std::move(built));
    }
    std::vector<BuiltScript> scripts;
};

// Gives a design only the factor names that its type uses. A plain row-column design gets Row and
// Col without Rep, while the resolvable one gets all three. The code is cast without a range
// check, so the caller must pass a valid design code.
inline CDesign SampleDesign(int code, bool positions)
{
    CDesign design;
    design.SetType(static_cast<CDesign::EType>(code));
    // The plain row-column design is the one type without replicates.
    if (code != CDesign::eRowColumn)
        design.SetReplicates("Rep");
    if (code == CDesign::eIncompleteBlock || code == CDesign::eResolvableIncompleteBlock ||
        code == CDesign::ePRep)
        design.SetBlocks("Block");
    if (code == CDesign::eRowColumn || code == CDesign::eResolvableRowColumn)
    {
        design.SetRows("Row");
        design.SetColumns("Col");
    }
    // Positions are added on top of any type, separate from the Row and Col factors that belong to
    // the model.
    if (positions)
    {
        design.SetRowPos("RowPos");
        design.SetColPos("ColPos");
    }
    return design;
}

// Without a tester the last two names are empty, and the first two are the same either way, so
// scripts can be compared across both cases.
inline CGenotypes SampleGenotypes(bool tester)
{
    return tester ? CGenotypes("Geno", "Entry", "Line", "Tester") : CGenotypes("Geno", "Entry", "", "");
}

// 0: no covariates; 1: one active covariate; 2: the trait itself is the only active one.
inline CCovariates SampleCovariates(int kind)
{
    CCovariates covariates;
    if (kind == 1)
        covariates.Add(CCovariate("Cov", true));
    // The same name as the trait analysed in CollectFieldTrialScripts, which makes the response
    // its own covariate.
    if (kind == 2)
        covariates.Add(CCovariate("Yield", true));
    // Added for every kind, so kind 0 is a list with one inactive entry and not an empty list. A
    // builder that ignored the active flag would show the name Unused in its script.
    covariates.Add(CCovariate("Unused", false));
    return covariates;
}

// Collects 1336 scripts. The loops give 7 x 2 x 3 = 42 cases of code, tester and covariates, each
// with 3 pairs of spatial and positions and 4 criteria, so 504 combinations with two scripts each.
// The model pieces add 3 x 108 = 324, and four single scripts follow the loops.
inline void CollectFieldTrialScripts(ScriptCollector& collector)
{
    // A reference into the option table, so the assignments below are what the builders read. The
    // table must already hold settings of this type at index 1, as the pointer is dereferenced at
    // once.
    FieldTrialAnalysisOptions& settings = *FindAnalysisSettings<FieldTrialAnalysisOptions>(1);
    // A copy, not a second reference; it is written back at the end so later users of the table
    // see the settings they had.
    const FieldTrialAnalysisOptions saved = settings;
    const CPhenotypicFieldTrialAnalysisNode node;
    const std::string trait = "Yield";
    for (int code = 0; code <= 6; ++code)
        for (int tester = 0; tester <= 1; ++tester)
            for (int covariateKind = 0; covariateKind <= 2; ++covariateKind)
                for (int spatial = 0; spatial <= 1; ++spatial)
                    for (int positions = 0; positions <= 1; ++positions)
                        for (int criteria = 0; criteria <= 3; ++criteria)
                        {
                            settings.TrySpatial = static_cast<OptionFlag>(spatial);
                            // The low bit of criteria is AIC and the next is BIC: 0 sets neither,
                            // 1 AIC alone, 2 BIC alone and 3 both.
                            settings.AIC = static_cast<OptionFlag>(criteria & 1);
                            settings.BIC = static_cast<OptionFlag>((criteria >> 1) & 1);
                            // Heritability is off only for criteria 1, so it is seen both on and
                            // off without a further loop.
                            settings.Heritability = static_cast<OptionFlag>(criteria != 1);
                            const CDesign design = SampleDesign(code, positions != 0);
                            const CGenotypes genotypes = SampleGenotypes(tester != 0);
                            const CCovariates covariates = SampleCovariates(covariateKind);
                            const std::string label =
                                "design " + std::to_string(code) + " tester " + std::to_string(tester) +
                                " covariates " + std::to_string(covariateKind) + " spatial " +
                                std::to_string(spatial) + " positions " + std::to_string(positions) +
                                " criteria " + std::to_string(criteria);
                            // Runs from 1 to 7, so scripts of different design codes also differ
                            // in their index.
                            const int index = 1 + code;
                            if (spatial == 0 && positions == 1)
                                continue; // positions matter only to spatial models
                            // Capturing by reference works here because Build calls the lambda
                            // within this pass of the loop, while the design, genotypes and
                            // settings still hold its values.
                            collector.Build("trait script, " + label, false,
                                            [&] {
                                                return BuildTraitScript(node, trait, genotypes, design, index,
                                                                        covariates);
                                            });
                            collector.Build("R analysis, " + label, true,
                                            [&]
                                            {
                                                // The R builder takes the design as its bare code
                                                // and always the same covariate list. In these
                                                // scripts the covariate kind of the label only
                                                // decides whether an environment is named: none for
                                                // kind 0, E1 for kinds 1 and 2.
                                                return BuildAnalysisScriptR(
                                                    node, trait, FormatRNameList({"Cov"}), genotypes, index,
                                                    "/data/store.RData", "/out/E1", code,
                                                    covariateKind == 0 ? "" : "E1");
                                            });
                            // The pieces are built for criteria 0 only, that is with AIC and BIC
                            // off and heritability on, and for codes 0 to 5. This leaves 6 x 2 x 3
                            // x 3 = 108 combinations.
                            if (criteria != 0 || code > 5)
                                continue;
                            // The pieces of the trait script, each in its own normal form as well.
                            collector.Build(
                                "model statements, " + label, false,
                                [&]
                                {
                                    // Codes 3 and 4 take the row-column builder and the others the
                                    // block builder. The choice must agree with the design types
                                    // for which SampleDesign sets Row and Col.
                                    return code == 3 || code == 4
                                               ? BuildRowColumnModelScript(node, trait, genotypes, design,
                                                                           index, spatial != 0, covariates)
                                               : BuildBlockDesignModelScript(node, trait, genotypes, design,
                                                                             index, spatial != 0, covariates);
                                });
                            collector.Build(
                                "refit, " + label, false,
                                [&]
                                {
                                    // The fixed model text comes from the same trait, genotypes,
                                    // design and covariates as the trait script of this
                                    // combination, so the two describe one model.
                                    return BuildFixedGenotypeModelScript(
                                        node, trait, genotypes,
                                        FieldTrialFixedModelText(trait, genotypes, design, covariates), index,
                                        spatial != 0, code);
                                });
                            collector.Build("heritability, " + label, false,
                                            [&] {
                                                // The tester flag is passed beside the genotypes;
                                                // both come from the same loop variable, so they
                                                // cannot disagree.
                                                return BuildHeritabilityScript(genotypes, "_heritability",
                                                                               index, tester != 0);
                                            });
                        }
    // These four run with the settings left by the last pass, where try spatial, AIC, BIC and
    // heritability are all on, and so must stay before the restore.
    collector.Build("display", false, [&] { return BuildDisplayScript(node); });
    collector.Build("save components", false, [] { return BuildSaveComponentsScript(); });
    collector.Build("diagnostic plot", false, [&] { return BuildDiagnosticPlotScript(node, trait, 2); });
    collector.Build("field layout plot", false,
                    [&] { return BuildFieldLayoutPlotScript(node, trait, 2, "Row", "Col"); });
    // Comes after the last Build, since every builder above reads the live settings.
    settings = saved;
}

// Statistic selections of the quality control settings, by name.
inline std::vector<std::pair<std::string, QualityControlTraitOptions>> QualityControlSelections()
{
    // Starts from the default settings and clears only the flags listed below. A flag outside the
    // list, such as Range or SD, keeps its default, so a new statistic that is on by default has
    // to be added here for the selection to stay empty.
    QualityControlTraitOptions none;
    QualityControlTraitOptions all;
    for (OptionFlag* flag : {&none.NumberOfValues, &none.NumberNonMissing, &none.NumberMissing, &none.Mean,
                             &none.Median, &none.Max, &none.Min, &none.LowerQuartile, &none.UpperQuartile,
                             &none.Variance, &none.Correlation, &none.ScatterMatrix, &none.CorrelationPlot})
        *flag = 0;
    // Switches on each listed flag; a statistic added to the settings later is not covered until
    // it is listed here.
    for (OptionFlag* flag : {&all.NumberOfValues,
                             &all.NumberNonMissing,
                             &all.NumberMissing,
                             &all.Mean,
                             &all.Median,
                             &all.Max,
                             &all.Min,
                             &all.Range,
                             &all.LowerQuartile,
                             &all.UpperQuartile,
                             &all.Variance,
                             &all.SD,
                             &all.SEMean,
                             &all.CV,
                             &all.Sum,
                             &all.CorrectedSS,
                             &all.UncorrectedSS,
                             &all.Skewness,
                             &all.SESkewness,
                             &all.Kurtosis,
                             &all.SEKurtosis,
                             &all.SEVariance,
                             &all.Histogram,
                             &all.Boxplot,
                             &all.NormalPlot,
                             &all.Correlation,
                             &all.ScatterMatrix,
                             &all.CorrelationPlot})
        *flag = 1;
    // Copied after the flags were cleared, so just the statistics named below are added to the
    // empty selection.
    QualityControlTraitOptions meanMedian = none;
    meanMedian.NumberOfValues = 1;
    meanMedian.Mean = 1;
    meanMedian.Median = 1;
    meanMedian.Histogram = 1;
    // Also starts from the empty selection, not from the one above, so it has no mean or median.
    QualityControlTraitOptions spread = none;
    spread.Variance = 1;
    spread.SD = 1;
    spread.SEMean = 1;
    spread.Correlation = 1;
    spread.Boxplot = 1;
    // The defaults entry is a newly made settings object, not the current content of the option
    // table, so it does not depend on what ran before.
    return {{"defaults", QualityControlTraitOptions{}},
            {"none", none},
            {"all", all},
            {"values-mean-median", meanMedian},
            {"variance-sd-sem", spread}};
}

// M2 is inactive in both cases. Passing false thus gives a list with two inactive entries, which
// is not the same input as an empty list.
inline CMegaEnvironments SampleMegaEnvironments(bool active)
{
    CMegaEnvironments megas;
    megas.Add(CMegaEnvironment("M1", active));
    megas.Add(CMegaEnvironment("M2", false));
    return megas;
}

// Collects 360 scripts: 5 selections x 2 x 2 x 2 = 40 combinations, each with seven single scripts
// and the R summary for two unit lists.
inline void CollectQualityControlScripts(ScriptCollector& collector)
{
    // The live settings at index 0 of the option table, which must be present because the pointer
    // is dereferenced at once.
    QualityControlTraitOptions& settings = *FindAnalysisSettings<QualityControlTraitOptions>(0);
    const QualityControlTraitOptions saved = settings;
    for (const auto& [name, selection] : QualityControlSelections())
        for (bool across : {false, true})
            for (bool mega : {false, true})
                for (int environments : {2, 4})
                {
                    // Replaces the whole object, so no flag of the previous selection stays on. It
                    // has to happen before the first Build of the pass.
                    settings = selection;
                    // The mega-environment list is never empty here; the loop only switches
                    // whether M1 is active.
                    const CQualityControlTraitNode node(environments, "Geno", "Env", across,
                                                        SampleMegaEnvironments(mega));
                    const std::string label = name + (across ? " across" : " single") +
                                              (mega ? " mega " : " ") + std::to_string(environments) +
                                              " environments";
                    collector.Build("summary, " + label, false,
                                    [&] { return BuildPhenotypeSummaryScript(node, "Yield", 3); });
                    collector.Build("boxplot, " + label, false,
                                    [&] { return BuildPhenotypeBoxplotScript(node, "Yield", 3); });
                    collector.Build("histogram, " + label, false,
                                    [&] { return BuildPhenotypeHistogramScript(node, "Yield", 3); });
                    collector.Build("normal plot, " + label, false,
                                    [&] { return BuildPhenotypeNormalPlotScript(node, "Yield", 3); });
                    collector.Build("correlation plot, " + label, false,
                                    [&] { return BuildEnvironmentCorrelationPlotScript(node, "Yield"); });
                    collector.Build("scatter plot, " + label, false,
                                    [&] { return BuildEnvironmentScatterPlotScript(node, "Yield", 3); });
                    collector.Build("GxE R summary, " + label, true,
                                    [&] {
                                        return BuildGxEPhenotypeSummaryScriptR(node, "Yield", 3,
                                                                               "/data/store.RData", "/out");
                                    });
                    // One case without units and one with a list whose spacing is uneven, passed
                    // on as plain text. The label does not tell the two apart.
                    for (const char* units : {"", "4,17, 23"})
                        collector.Build("R summary, " + label, true,
                                        [&]
                                        {
                                            // The mega flag also decides whether an environment is
                                            // named, so both forms of the R summary occur without
                                            // another loop.
                                            return BuildPhenotypeSummaryScriptR(
                                                node, "Yield", 3, "/data/store.RData", "/out/E1",
                                                mega ? "E1" : "", units);
                                        });
                }
    // Puts back the settings copied before the loops, once no builder needs the selections any
    // more.
    settings = saved;
}

// A trailing "!" marks a factor, and those columns also have 1 as their second argument; the two
// must be kept in step. Both lists hold factors and variates and both values of the last flag.
inline std::vector<CColumnSpec> SampleColumns(bool defaultNames)
{
    if (defaultNames)
        return {CColumnSpec("_C1", 0, true), CColumnSpec("_C2!", 1, true), CColumnSpec("SCORE", 0, false)};
    return {CColumnSpec("Geno!", 1, true),    CColumnSpec("Env!", 1, true),  CColumnSpec("Rep!", 1, true),
            CColumnSpec("ENTRYNO!", 1, true), CColumnSpec("Yield", 0, true), CColumnSpec("Height", 0, false),
            CColumnSpec("M1", 0, true)};
}

// Collects 18 scripts: seven for each of the two column lists and four single ones after the loop.
inline void CollectDataImportScripts(ScriptCollector& collector)
{
    // Shared by the engine imports of both passes, so its recorded arguments are overwritten as
    // the loop goes on.
    RecordingFollowUp followUp;
    for (bool defaultNames : {false, true})
    {
        const std::string label = defaultNames ? "default names" : "named columns";
        const CImportNode sheet("/data/trial.xlsx", "'Sheet1'", SampleColumns(defaultNames));
        // The factor names stay the same for both column lists. Env and ENTRYNO match columns of
        // the named list, while the default list has neither, which covers factors that the
        // columns do not contain.
        const CImportNode units("/data/trial.csv", "", SampleColumns(defaultNames), "Env", "Trial",
                                "ENTRYNO");
        collector.Build("sheet import, " + label, false,
                        [&] { return BuildSheetImportScript(sheet, followUp); });
        collector.Build("unit sheet import, " + label, false,
                        [&] { return BuildUnitSheetImportScript(units, "/data/store.gsh", followUp); });
        // The mega-environment list is R text with its quotes already in place; the empty text
        // stands for no list.
        for (const char* megas : {"", "\"M1\""})
            collector.Build(
                "GxE R import, " + label, true,
                [&]
                { return BuildGxEImportScriptR(sheet, "/data/store.RData", "/out", "Geno", "Env", megas); });
        // An empty factor leaves E1 as the only statement of the environment; with Env, both the
        // factor and the name are given.
        for (const char* environment : {"", "Env"})
            collector.Build("R sheet import, " + label, true,
                            [&]
                            {
                                // The design factors are filled by place, so the order of these
                                // eight strings must follow the fields of the struct. Here the
                                // first and the fifth are set.
                                return BuildSheetImportScriptR(
                                    sheet, "/data/store.RData", "/out", SampleGenotypes(true),
                                    FormatRNameList({"Cov"}), {"Rep", "", "", "", "RowPos", "", "", ""},
                                    environment, "E1", "/data/project.txt");
                            });
        collector.Build("R unit sheet import, " + label, true,
                        [&]
                        {
                            // Sets the first, second and seventh design factor, so together with
                            // the sheet import above more of the places are covered.
                            return BuildUnitSheetImportScriptR(
                                units, "/data/store.RData", "/out", SampleGenotypes(false), "",
                                {"Rep", "Block", "", "", "", "", "Plot", ""}, "/data/project.txt");
                        });
    }
    // The columns chosen from a CSV file list every column of the file: R names them by place.
    CImportNode everyColumn("/data/trial.csv", "", SampleColumns(false));
    // Must be set before the node is handed to the builders, which is why this node is not const
    // like the others.
    everyColumn.SetListsEveryFileColumn(true);
    collector.Build(
        "GxE R import of every file column", true,
        [&] { return BuildGxEImportScriptR(everyColumn, "/data/store.RData", "/out", "Geno", "Env", ""); });
    collector.Build("R sheet import of every file column", true,
                    [&]
                    {
                        return BuildSheetImportScriptR(
                            everyColumn, "/data/store.RData", "/out", SampleGenotypes(true), "",
                            {"Rep", "", "", "", "", "", "", ""}, "Env", "E1", "/data/project.txt");
                    });
    // A data store node has no sheet or columns, so the path is the only filled text. The same
    // node serves the engine import and the R load.
    const CImportNode store(CImportNode::eDataStore, "/data/store.gsh", "", {}, "", "", "");
    collector.Build("backing store import", false, [&] { return BuildBackingStoreImportScript(store); });
    collector.Build("R load", true, [&] { return BuildLoadDataScriptR(store); });
}

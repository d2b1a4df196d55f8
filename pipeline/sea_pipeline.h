#pragma once

// The pipeline of a single-environment field-trial analysis with its data configuration.

#include "core/covariates.h"
#include "core/design.h"
#include "core/environments.h"
#include "core/genotypes.h"
#include "core/traits.h"
#include "pipeline/outlier.h"
#include "pipeline/pipeline.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CSEAPipeline : public CPipeline
{
public:
    // The export format once the export-means dialog has stored an export file name.
    static constexpr std::int32_t kExportFormatCsv = 3;

    // No nodes; design type 6 (none chosen) and an empty data configuration.
    CSEAPipeline() = default;
    // Clones the nodes and copies the data configuration and the export settings; the
    // quality-assurance report state is not copied.
    CSEAPipeline(const CSEAPipeline& other);
    // Reads a "Pipeline" element: its nodes, the data configuration ("Environments", "Traits",
    // "Design" and "Genotypes" required, "Covariates" optional) and, when present, the module
    // settings of "PipelineNodes". The settings that the element does not hold keep their
    // defaults. Throws the exceptions of the XML helpers, the records and the nodes.
    explicit CSEAPipeline(pugi::xml_node element);
    ~CSEAPipeline() override;

    std::unique_ptr<CPipeline> Clone() const override;
    // False as soon as the nodes, the design, the genotypes, the traits, the environments, the
    // covariates or the export settings differ; the quality-assurance report state takes no part.
    bool IsEqualSEA(const CSEAPipeline& other) const override;
    bool operator==(const CPipeline& other) const override { return other.IsEqualSEA(*this); }
    // "Pipeline" with "type" "SEA": the nodes, "DataConfiguration", and "PipelineNodes" with the
    // settings of the quality control of phenotypes, the field trial report and the field trial
    // analysis. A design whose type is not chosen yet throws "Unknown CDesign::EType".
    void WriteXml(pugi::xml_node parent) const override;

    // The data columns the configuration refers to, each non-empty name once in this order:
    // genotype factor; design factors Blocks, Replicates, Rows, Columns, RowPos, ColPos, PlotNo;
    // entry factor unless it equals the genotype factor; tester, line; environment and trial
    // factors; trait names; covariates that are not also traits.
    std::vector<std::string> GetUsedColumnNames() const;
    // Empties the genotype and design factor names (the design type stays), the traits, the
    // environments (the factor names stay) and the covariates.
    void ClearData();

    void SetExportFileName(std::string_view path) { m_exportFileName = path; }
    const std::string& GetExportFileName() const { return m_exportFileName; }
    void SetExportFormat(std::int32_t format) { m_exportFormat = format; }
    std::int32_t GetExportFormat() const { return m_exportFormat; }
    const std::string& GetText() const { return m_text; }
    std::int32_t GetSecondCode() const { return m_secondCode; }
    bool GetFlag() const { return m_flag; }

    // The quality-assurance page last written; not copied, not compared.
    void SetQAReportPath(std::string_view path) { m_qaReportPath = path; }
    const std::string& GetQAReportPath() const { return m_qaReportPath; }

    CDesign design;
    CGenotypes genotypes;
    CTraits traits;
    CEnvironments environments;
    CCovariates covariates;

private:
    // Kept with the pipeline as it came: no operation changes the text, the second code or the
    // flag, but they are copied and compared.
    std::string m_text;
    std::int32_t m_exportFormat = 0;
    std::int32_t m_secondCode = 0;
    bool m_flag = false;
    std::string m_exportFileName;
    std::string m_qaReportPath;

    // ---- Quality-assurance report and outlier selection --------------------------------------
    // Defined in pipeline/outliers.cpp, pipeline/outlier_selection.cpp and pipeline/qa_report.cpp.
    // The outlier sets are transient like the report path: not copied, not compared, not stored.
public:
    // An environment's outliers by key ("Yield-103" before "Yield-17": byte order).
    using COutlierSet = std::map<std::string, COutlier, std::less<>>;
    // The environments' outlier sets by environment label.
    using COutlierSets = std::map<std::string, COutlierSet, std::less<>>;

    // Reads an outlier file of the engine into the environment's set: the first line names the
    // columns, every other non-empty line is one observation, values are the texts between
    // commas. Residual files give method 1, raw-data files method 0. False when the path is
    // empty or the file cannot be read (nothing changes then), else true.
    bool ReadOutlierFile(std::string_view path, std::string_view label, bool residual);
    // The lines of such a file's text, read as ReadOutlierFile reads them.
    void ReadOutlierText(std::string_view text, std::string_view label, bool residual);
    // Turns one line of an outlier file into an outlier and adds it, or merges it into the
    // outlier of the same trait and unit. Names and values are paired by position; columns
    // without a value keep their defaults.
    void MergeOutlierRow(std::string_view label, const std::vector<std::string>& names,
                         const std::vector<std::string>& values, std::int32_t method);
    // Stores a copy under the outlier's key, replacing one of the same key.
    void AddOutlier(std::string_view label, const COutlier& outlier);
    // Merges a newly listed method into the outlier of that trait and unit: an associated
    // observation takes the method; an outlier listed by the other method becomes method 2,
    // taking the residual when the new method is 1. False when there is no such outlier.
    bool UpdateOutlier(std::string_view label, std::int32_t method, std::string_view traitName,
                       std::int32_t unit, std::string_view residual);
    // Copies of the environment's outliers ordered by CompareOutliers; equal ones keep the
    // key order.
    std::vector<COutlier> GetSortedOutliers(std::string_view label) const;
    const COutlierSets& GetOutlierSets() const { return m_outlierSets; }

    // The form of the environment's outliers (associated observations left out) with their
    // check boxes; empty when there is no outlier.
    std::string BuildOutlierForm(std::string_view label) const;
    // The table of all the environment's observations in CompareOutliers order; empty when
    // there is none.
    std::string BuildOutlierTable(std::string_view label) const;
    // The quality-assurance page of one environment: the form, the boxplot images two to a
    // row, the table, and with backLink a link to the combined page of the run.
    std::string BuildEnvironmentQAPage(std::string_view label, std::string_view timeStamp,
                                       const std::vector<std::string>& imageNames, bool backLink) const;
    // Writes BuildEnvironmentQAPage to the QA report path; true when the page was written.
    bool WriteQAReport(std::string_view label, std::string_view timeStamp,
                       const std::vector<std::string>& imageNames, bool backLink) const;
    // The page that links the quality-assurance pages of the active environments of a run, each
    // shown by its label and linked in the folder the label names (CEnvironments::GetFolderName).
    std::string BuildCombinedQAReport(std::string_view timeStamp) const;

    // Sets the selected flags of one environment's outliers from a submitted form query (the
    // address from "QAReport.html?" on): the environment is named by the "submit-" pair, and
    // exactly the outliers whose boxes were ticked ("<key>=1") become selected. Names are
    // URL-decoded; names that are no outlier's key are ignored. Other environments keep
    // their flags.
    void ApplyQAFormSelection(std::string_view query);
    // Erases the environment's outliers that are not selected.
    void RemoveUnselectedOutliers(std::string_view label);
    // The unit numbers of the environment's selected outliers of that trait, in key order,
    // joined by ","; empty when there is none.
    std::string GetSelectedOutlierUnits(std::string_view label, std::string_view traitName) const;

private:
    // The environment's set, created empty when it has none yet.
    COutlierSet& OutlierSetOf(std::string_view label);
    // The environment's set, or null when it has none.
    const COutlierSet* FindOutlierSet(std::string_view label) const;

    COutlierSets m_outlierSets;
};

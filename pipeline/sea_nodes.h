#pragma once

// The node classes of the single-environment pipeline and the data import: quality control of
// phenotypes, field trial analysis, the field trial report, the export of field trial results
// and the data import.

#include "core/column_spec.h"
#include "core/genotypes.h"
#include "core/mega_environments.h"
#include "pipeline/pipeline_node.h"

#include <string>
#include <string_view>
#include <vector>

class CQualityControlTraitNode final : public CConfigurableNode<QualityControlTraitOptions, 0>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Quality control phenotypes";

    CQualityControlTraitNode() = default;
    // acrossEnvironments: the node describes a trait across environments (GxE projects).
    CQualityControlTraitNode(std::int32_t activeEnvironmentCount, std::string_view genotypeFactor,
                             std::string_view environmentFactor, bool acrossEnvironments,
                             const CMegaEnvironments& megaEnvironments);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    std::int32_t GetActiveEnvironmentCount() const { return m_activeEnvironmentCount; }
    const std::string& GetGenotypeFactor() const { return m_genotypeFactor; }
    const std::string& GetEnvironmentFactor() const { return m_environmentFactor; }
    bool IsAcrossEnvironments() const { return m_acrossEnvironments; }
    const CMegaEnvironments& GetMegaEnvironments() const { return m_megaEnvironments; }

private:
    std::int32_t m_activeEnvironmentCount = 0;
    std::string m_genotypeFactor;
    std::string m_environmentFactor;
    bool m_acrossEnvironments = false;
    CMegaEnvironments m_megaEnvironments;
};

class CPhenotypicFieldTrialAnalysisNode final : public CConfigurableNode<FieldTrialAnalysisOptions, 1>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Field trial analysis";

    CPhenotypicFieldTrialAnalysisNode() = default;
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;
};

class CFieldTrialReportNode final : public CConfigurableNode<FieldTrialReportOptions, 8>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "SEA Report";

    CFieldTrialReportNode() = default;
    // traitNames: the names of the active traits, in trait order; reportWorkbookPath: the
    // trait's result file with the extension "xlsx".
    CFieldTrialReportNode(const std::vector<std::string>& traitNames, std::int32_t activeTraitCount,
                          std::string_view reportWorkbookPath);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    const std::vector<std::string>& GetTraitNames() const { return m_traitNames; }
    std::int32_t GetActiveTraitCount() const { return m_activeTraitCount; }
    const std::string& GetReportWorkbookPath() const { return m_reportWorkbookPath; }

private:
    std::vector<std::string> m_traitNames;
    std::int32_t m_activeTraitCount = 0;
    std::string m_reportWorkbookPath;
};

class CImportNode final : public CPipelineNode
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Import";

    // What the import reads; the run refuses any other value with "Unknown eDataType".
    enum EDataType : std::int32_t
    {
        // The columns of a data file or sheet.
        eColumns = 0,
        // The columns with unit numbers and the environment, trial and entry factors.
        eColumnsWithUnits = 1,
        // The data of the project's data store file, whose path the data file name holds.
        eDataStore = 2,
    };

    CImportNode() = default;
    CImportNode(std::int32_t dataType, std::string_view dataFileName, std::string_view sheetName,
                const std::vector<CColumnSpec>& columns, std::string_view environmentFactor,
                std::string_view trialFactor, std::string_view entryFactor);
    // An import with unit numbers (eColumnsWithUnits).
    CImportNode(std::string_view dataFileName, std::string_view sheetName,
                const std::vector<CColumnSpec>& columns, std::string_view environmentFactor,
                std::string_view trialFactor, std::string_view entryFactor);
    // A plain import of columns (eColumns) without factor names.
    CImportNode(std::string_view dataFileName, std::string_view sheetName,
                const std::vector<CColumnSpec>& columns);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    std::int32_t GetDataType() const { return eDataType; }
    const std::string& GetDataFileName() const { return m_dataFileName; }
    const std::string& GetSheetName() const { return m_sheetName; }
    const std::vector<CColumnSpec>& GetColumns() const { return m_columns; }
    const std::string& GetEnvironmentFactor() const { return m_environmentFactor; }
    const std::string& GetTrialFactor() const { return m_trialFactor; }
    const std::string& GetEntryFactor() const { return m_entryFactor; }
    // Whether the columns are every column of the data file, in the file's order, under the
    // names the program gave them when it read the file (the import of the columns chosen in a
    // data-selection dialog). An R reader then names the file's columns by their place, since
    // the file's own headings may differ from the program's names ("Plant height" is listed as
    // "Plant_height").
    bool ListsEveryFileColumn() const { return m_listsEveryFileColumn; }
    void SetListsEveryFileColumn(bool every) { m_listsEveryFileColumn = every; }

private:
    std::int32_t eDataType = eColumns;
    std::string m_dataFileName;
    std::string m_sheetName;
    std::vector<CColumnSpec> m_columns;
    std::string m_environmentFactor;
    std::string m_trialFactor;
    std::string m_entryFactor;
    bool m_listsEveryFileColumn = false;
};

class CExportFieldTrialResultsNode final : public CPipelineNode
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "ExportFieldTrialResults";

    static constexpr double kDefaultLsdLevel = 5.0;

    CExportFieldTrialResultsNode() = default;
    // summaryFile: the TVX summary file in a TVX session, otherwise a summary file in the run
    // output folder; trialInstance: the run passes the environment name; excludedTraits:
    // comma-separated names.
    CExportFieldTrialResultsNode(std::string_view outputCsvPath, const CGenotypes& genotypes,
                                 std::string_view environmentName, std::string_view tvxOutputFile,
                                 std::string_view summaryFile, std::string_view trialInstance,
                                 std::string_view environmentFactor, std::string_view excludedTraits,
                                 double lsdLevel = kDefaultLsdLevel);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    const std::string& GetOutputCsvPath() const { return m_outputCsvPath; }
    const std::string& GetEnvironmentName() const { return m_environmentName; }
    const std::string& GetTvxOutputFile() const { return m_tvxOutputFile; }
    const std::string& GetSummaryFile() const { return m_summaryFile; }
    const std::string& GetTrialInstance() const { return m_trialInstance; }
    const std::string& GetEnvironmentFactor() const { return m_environmentFactor; }
    const std::string& GetExcludedTraits() const { return m_excludedTraits; }
    const CGenotypes& GetGenotypes() const { return m_genotypes; }
    double GetLsdLevel() const { return m_lsdLevel; }

private:
    std::string m_outputCsvPath;
    std::string m_environmentName;
    std::string m_tvxOutputFile;
    std::string m_summaryFile;
    std::string m_trialInstance;
    std::string m_environmentFactor;
    std::string m_excludedTraits;
    CGenotypes m_genotypes;
    double m_lsdLevel = kDefaultLsdLevel;
};

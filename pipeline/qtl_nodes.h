#pragma once

// The node classes of the single-environment QTL pipeline: QTL detection, quality control of
// marker data, the QTL report, the export for QTL analysis and the export of QTL results.
//
// Population types use the numbering of CQTLPopulation's type: 1 F2, 2 DH1, 3 BC1, 4 RIL,
// 5 CP, 6 AMP, and 0 for any other population.

#include "core/genotypes.h"
#include "core/qtl_population.h"
#include "pipeline/pipeline_node.h"

#include <string>
#include <string_view>

class CQTLScanNode final : public CConfigurableNode<QTLScanOptions, 2>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "QTL detection";

    CQTLScanNode() = default;
    CQTLScanNode(std::int32_t populationType, std::int32_t generations, std::string_view genotypeFactor,
                 bool generatePredictors);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    std::int32_t GetPopulationType() const { return m_populationType; }
    std::int32_t GetGenerations() const { return m_generations; }
    const std::string& GetGenotypeFactor() const { return m_genotypeFactor; }
    bool GeneratesPredictors() const { return m_generatePredictors; }

private:
    std::int32_t m_populationType = 0;
    std::int32_t m_generations = 0;
    std::string m_genotypeFactor;
    bool m_generatePredictors = false;
};

class CQualityControlMarkerNode final : public CConfigurableNode<QualityControlMarkerOptions, 9>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Quality control marker data";

    CQualityControlMarkerNode() = default;
    CQualityControlMarkerNode(std::int32_t populationType, std::int32_t generations,
                              std::string_view genotypeFactor);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    std::int32_t GetPopulationType() const { return m_populationType; }
    std::int32_t GetGenerations() const { return m_generations; }
    const std::string& GetGenotypeFactor() const { return m_genotypeFactor; }

private:
    std::int32_t m_populationType = 0;
    std::int32_t m_generations = 0;
    std::string m_genotypeFactor;
};

class CQTLReportNode final : public CPipelineNode
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "QTLReport";

    CQTLReportNode() = default;
    // perTraitReport: the report reads the trait's own saved structure and names its files
    // after the trait.
    CQTLReportNode(std::int32_t activeTraitCount, bool perTraitReport)
        : m_activeTraitCount(activeTraitCount), m_perTraitReport(perTraitReport)
    {
    }
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    std::int32_t GetActiveTraitCount() const { return m_activeTraitCount; }
    bool IsPerTraitReport() const { return m_perTraitReport; }

private:
    std::int32_t m_activeTraitCount = 0;
    bool m_perTraitReport = false;
};

class CExportForQTLAnalysisNode final : public CPipelineNode
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "ExportForQTLAnalysis";

    CExportForQTLAnalysisNode() = default;
    CExportForQTLAnalysisNode(std::string_view outputCsvPath, const CGenotypes& genotypes,
                              std::string_view environmentName);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    const std::string& GetOutputCsvPath() const { return m_outputCsvPath; }
    const CGenotypes& GetGenotypes() const { return m_genotypes; }
    const std::string& GetEnvironmentName() const { return m_environmentName; }

private:
    std::string m_outputCsvPath;
    CGenotypes m_genotypes;
    std::string m_environmentName;
};

// Keeps its settings in the node. The QTL pipeline holds one as its node 0; the Flapjack
// export of a run fills it with the setters before running it.
class CExportQTLResultsNode final : public CPipelineNode
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Export QTL analysis results";

    // The fresh node of the node factory: all three export choices off, population type 0,
    // 0 generations, opening allowed.
    CExportQTLResultsNode();
    // Opens the result in Flapjack, exports Flapjack files, decimal mark by the language
    // setting of the system.
    CExportQTLResultsNode(std::string_view flapjackFolder, std::string_view traitsFile,
                          std::string_view qtlFile, std::int32_t populationType, std::int32_t generations,
                          bool openAllowed);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    CFlapjackExportOptions& GetExportOptions() { return m_exportOptions; }
    const CFlapjackExportOptions& GetExportOptions() const { return m_exportOptions; }
    // The project may be opened in Flapjack only when this and "open in Flapjack" are set.
    bool IsOpenAllowed() const { return m_openAllowed; }
    const std::string& GetFlapjackFolder() const { return m_flapjackFolder; }
    const std::string& GetTraitsFile() const { return m_traitsFile; }
    // A non-empty QTL file makes the export include it.
    const std::string& GetQTLFile() const { return m_qtlFile; }
    std::int32_t GetPopulationType() const { return m_populationType; }
    std::int32_t GetGenerations() const { return m_generations; }

    void SetFlapjackFolder(std::string_view folder) { m_flapjackFolder = folder; }
    void SetOpenAllowed(bool openAllowed) { m_openAllowed = openAllowed; }
    void SetTraitsFile(std::string_view path) { m_traitsFile = path; }
    void SetQTLFile(std::string_view path) { m_qtlFile = path; }
    void SetPopulationType(std::int32_t populationType) { m_populationType = populationType; }
    void SetGenerations(std::int32_t generations) { m_generations = generations; }

private:
    CFlapjackExportOptions m_exportOptions;
    bool m_openAllowed = true;
    std::string m_flapjackFolder;
    std::string m_traitsFile;
    std::string m_qtlFile;
    std::int32_t m_populationType = 0;
    std::int32_t m_generations = 0;
};

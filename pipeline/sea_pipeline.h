#pragma once

// The pipeline of a single-environment field-trial analysis with its data configuration.

#include "core/covariates.h"
#include "core/design.h"
#include "core/environments.h"
#include "core/genotypes.h"
#include "core/traits.h"
#include "pipeline/pipeline.h"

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
    ~CSEAPipeline() override;

    std::unique_ptr<CPipeline> Clone() const override;
    // False as soon as the nodes, the design, the genotypes, the traits, the environments, the
    // covariates or the export settings differ; the quality-assurance report state takes no part.
    bool IsEqualSEA(const CSEAPipeline& other) const override;
    bool operator==(const CPipeline& other) const override { return other.IsEqualSEA(*this); }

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
};

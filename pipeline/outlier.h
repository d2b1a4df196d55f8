#pragma once

// One observation of the single-environment quality-assurance report: an outlier flagged by
// the engine's quality control or field-trial analysis, or an observation of the same genotype
// listed beside one (an associated observation).

#include "core/design.h"
#include "core/environments.h"
#include "core/genotypes.h"

#include <cstdint>
#include <string>
#include <string_view>

class COutlier
{
public:
    // How the observation was flagged.
    enum EMethod : std::int32_t
    {
        eRawData = 0,
        eResidual = 1,
        eRawDataAndResidual = 2,
        // Not an outlier: another observation of a genotype that has one.
        eAssociated = 3,
    };

    // Empty trait name, unit -1, method 0, empty texts, not selected.
    COutlier() = default;

    // The key of the outlier in its environment's set: trait name, "-", unit number
    // ("Yield-17").
    std::string GetKey() const;

    void SetTraitName(std::string_view name) { m_traitName = name; }
    const std::string& GetTraitName() const { return m_traitName; }
    void SetUnit(std::int32_t unit) { m_unit = unit; }
    std::int32_t GetUnit() const { return m_unit; }
    void SetMethod(std::int32_t method) { m_method = method; }
    std::int32_t GetMethod() const { return m_method; }
    void SetValue(std::string_view value) { m_value = value; }
    const std::string& GetValue() const { return m_value; }
    void SetResidual(std::string_view residual) { m_residual = residual; }
    const std::string& GetResidual() const { return m_residual; }
    void SetSelected(bool selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected; }
    const CEnvironment& GetEnvironment() const { return m_environment; }

    // The unit's genotype and entry, held in the places of the factor names.
    CGenotypes& GetGenotypes() { return m_genotypes; }
    const CGenotypes& GetGenotypes() const { return m_genotypes; }
    // The unit's design factor levels, held in the places of the factor names.
    CDesign& GetDesign() { return m_design; }
    const CDesign& GetDesign() const { return m_design; }

private:
    std::string m_traitName;
    std::int32_t m_unit = -1;
    std::int32_t m_method = eRawData;
    std::string m_value;
    std::string m_residual;
    bool m_selected = false;
    // The environment is the key of the outlier's set; this member stays as constructed.
    CEnvironment m_environment{"", "", true};
    CGenotypes m_genotypes;
    CDesign m_design;
};

// The order of the outlier table: by trait name, then entry, then method (as a number), then
// PlotNo, texts compared byte by byte. True when `a` comes before `b`.
bool CompareOutliers(const COutlier& a, const COutlier& b);

// The method as the form names it: "Raw data", "Residual", "Raw data and residual"; the empty
// text for an associated observation and any other value.
std::string OutlierMethodText(std::int32_t method);

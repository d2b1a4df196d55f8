/*
 * Builds the text key of an outlier, orders outliers for the table and names their methods.
 */
#include "pipeline/outlier.h"

#include "core/format_string.h"

// An outlier whose unit was never set keeps -1, so trait "Yield" gives "Yield--1".
std::string COutlier::GetKey() const
{
    return FormatString("%s-%d", m_traitName.c_str(), static_cast<int>(m_unit));
}

bool CompareOutliers(const COutlier& a, const COutlier& b)
{
    if (const int order = a.GetTraitName().compare(b.GetTraitName()); order != 0)
        return order < 0;
    // Entries compare as text, so "10" comes before "9"; equal entries pass on to the method.
    if (const int order = a.GetGenotypes().GetEntry().compare(b.GetGenotypes().GetEntry()); order != 0)
        return order < 0;
    if (a.GetMethod() != b.GetMethod())
        return a.GetMethod() < b.GetMethod();
    return a.GetDesign().GetPlotNo() < b.GetDesign().GetPlotNo();
}

std::string OutlierMethodText(std::int32_t method)
{
    switch (method)
    {
    case COutlier::eRawData:
        return "Raw data";
    case COutlier::eResidual:
        return "Residual";
    case COutlier::eRawDataAndResidual:
        return "Raw data and residual";
    default:
        return std::string();
    }
}

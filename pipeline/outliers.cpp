// The outlier sets of the single-environment pipeline: reading the engine's outlier files and
// merging the raw-data and residual methods per observation.

#include "core/file_helpers.h"
#include "pipeline/sea_pipeline.h"

#include <algorithm>
#include <limits>

namespace
{
// The pieces of a line between commas. A comma at the very end of the line gives no further
// empty piece, and an empty line gives none.
std::vector<std::string> SplitAtCommas(std::string_view line)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < line.size())
    {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos)
        {
            pieces.emplace_back(line.substr(start));
            break;
        }
        pieces.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

// A decimal integer the way the engine's files are read: leading white space and a sign
// allowed, the number ends at the first non-digit, 0 without digits. Values beyond the 32-bit
// range are held at its limits.
std::int32_t ParseUnitNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
    const std::int64_t value = negative ? -magnitude : std::min(magnitude, kLimit - 1);
    return static_cast<std::int32_t>(value);
}

// Stores one column's value into the outlier; columns it does not know change nothing.
void SetColumnValue(COutlier& outlier, std::string_view name, const std::string& value)
{
    CDesign& design = outlier.GetDesign();
    if (name == "TraitName")
        outlier.SetTraitName(value);
    else if (name == "TraitValue")
        outlier.SetValue(value);
    else if (name == "UnitNumber")
        outlier.SetUnit(ParseUnitNumber(value));
    else if (name == "Genotypes" || name == "Genotype")
        outlier.GetGenotypes().SetName(value);
    else if (name == "Entry")
        outlier.GetGenotypes().SetEntry(value);
    else if (name == "Replicate")
        design.SetReplicates(value);
    else if (name == "Subblock")
        design.SetBlocks(value);
    else if (name == "Rows")
        design.SetRows(value);
    else if (name == "Columns")
        design.SetColumns(value);
    else if (name == "RowPos")
        design.SetRowPos(value);
    else if (name == "ColPos")
        design.SetColPos(value);
    else if (name == "PlotNo")
        design.SetPlotNo(value);
    else if (name == "Residual")
        outlier.SetResidual(value);
    else if (name == "Similar" && value == "1")
        outlier.SetMethod(COutlier::eAssociated);
}
} // namespace

CSEAPipeline::COutlierSet& CSEAPipeline::OutlierSetOf(std::string_view label)
{
    auto found = m_outlierSets.find(label);
    if (found == m_outlierSets.end())
        found = m_outlierSets.emplace(std::string(label), COutlierSet()).first;
    return found->second;
}

const CSEAPipeline::COutlierSet* CSEAPipeline::FindOutlierSet(std::string_view label) const
{
    const auto found = m_outlierSets.find(label);
    return found == m_outlierSets.end() ? nullptr : &found->second;
}

bool CSEAPipeline::ReadOutlierFile(std::string_view path, std::string_view label, bool residual)
{
    if (path.empty())
        return false;
    std::string text;
    if (!ReadTextFile(text, path))
        return false;
    ReadOutlierText(text, label, residual);
    return true;
}

void CSEAPipeline::ReadOutlierText(std::string_view text, std::string_view label, bool residual)
{
    const std::int32_t method = residual ? COutlier::eResidual : COutlier::eRawData;
    std::vector<std::string> names;
    bool isHeader = true;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (isHeader)
        {
            names = SplitAtCommas(line);
            isHeader = false;
            continue;
        }
        // A blank line is no observation; merging it would add an outlier without a trait.
        if (line.empty())
            continue;
        MergeOutlierRow(label, names, SplitAtCommas(line), method);
    }
}

void CSEAPipeline::MergeOutlierRow(std::string_view label, const std::vector<std::string>& names,
                                   const std::vector<std::string>& values, std::int32_t method)
{
    COutlier outlier;
    outlier.SetMethod(method);
    const size_t paired = std::min(names.size(), values.size());
    for (size_t i = 0; i < paired; ++i)
        SetColumnValue(outlier, names[i], values[i]);

    if (!UpdateOutlier(label, outlier.GetMethod(), outlier.GetTraitName(), outlier.GetUnit(),
                       outlier.GetResidual()))
        AddOutlier(label, outlier);
}

void CSEAPipeline::AddOutlier(std::string_view label, const COutlier& outlier)
{
    OutlierSetOf(label).insert_or_assign(outlier.GetKey(), outlier);
}

bool CSEAPipeline::UpdateOutlier(std::string_view label, std::int32_t method, std::string_view traitName,
                                 std::int32_t unit, std::string_view residual)
{
    // Trait and unit make the key, so the one outlier under that key is the only candidate.
    COutlier probe;
    probe.SetTraitName(traitName);
    probe.SetUnit(unit);
    COutlierSet& outliers = OutlierSetOf(label);
    const auto found = outliers.find(probe.GetKey());
    if (found == outliers.end())
        return false;
    COutlier& outlier = found->second;
    if (outlier.GetTraitName() != traitName || outlier.GetUnit() != unit)
        return false;

    if (outlier.GetMethod() == COutlier::eAssociated)
    {
        outlier.SetMethod(method);
        if (method == COutlier::eResidual)
            outlier.SetResidual(residual);
        return true;
    }
    // Being listed beside another outlier of the same genotype says nothing about the
    // observation's own method.
    if (method == COutlier::eAssociated || method == outlier.GetMethod())
        return true;
    outlier.SetMethod(COutlier::eRawDataAndResidual);
    if (method == COutlier::eResidual)
        outlier.SetResidual(residual);
    return true;
}

std::vector<COutlier> CSEAPipeline::GetSortedOutliers(std::string_view label) const
{
    std::vector<COutlier> sorted;
    if (const COutlierSet* outliers = FindOutlierSet(label))
    {
        sorted.reserve(outliers->size());
        for (const auto& [key, outlier] : *outliers)
            sorted.push_back(outlier);
    }
    std::stable_sort(sorted.begin(), sorted.end(), CompareOutliers);
    return sorted;
}

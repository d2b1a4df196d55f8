// The outliers the user picked on a quality-assurance page, to be left out of the next run.

#include "core/format_string.h"
#include "core/url_coding.h"
#include "pipeline/sea_pipeline.h"

namespace
{
constexpr std::string_view kSubmitPrefix = "submit-";

struct SubmittedForm
{
    // The environment named by the submit button, decoded.
    std::string label;
    // The decoded names of the ticked boxes, in query order.
    std::vector<std::string> tickedNames;
};

// Reads the pairs of the query part (after the first "?"). A ticked box comes as "<name>=1",
// the submit button as "submit-<label>=Set+selected+to+missing". Telling them apart by the
// pair rather than by the first "submit-" anywhere in the query keeps a box whose name holds
// "submit-" (a trait named so) from being read as the environment.
SubmittedForm ParseSubmittedForm(std::string_view query)
{
    SubmittedForm form;
    const size_t question = query.find('?');
    const bool hasPairs = question != std::string_view::npos;
    const std::string_view pairs = hasPairs ? query.substr(question + 1) : query;

    size_t start = 0;
    while (start <= pairs.size())
    {
        size_t end = pairs.find('&', start);
        if (end == std::string_view::npos)
            end = pairs.size();
        const std::string_view pair = pairs.substr(start, end - start);
        start = end + 1;

        const size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        if (hasPairs && value == "1")
            form.tickedNames.push_back(DecodeUrlComponent(name));
        else if (name.starts_with(kSubmitPrefix))
            form.label = DecodeUrlComponent(name.substr(kSubmitPrefix.size()));
    }
    return form;
}
} // namespace

void CSEAPipeline::ApplyQAFormSelection(std::string_view query)
{
    const SubmittedForm form = ParseSubmittedForm(query);
    // Boxes left empty are not submitted, so the submission is the whole selection of its
    // environment.
    COutlierSet& outliers = OutlierSetOf(form.label);
    for (auto& [key, outlier] : outliers)
        outlier.SetSelected(false);
    for (const std::string& name : form.tickedNames)
    {
        const auto found = outliers.find(name);
        if (found != outliers.end())
            found->second.SetSelected(true);
    }
}

void CSEAPipeline::RemoveUnselectedOutliers(std::string_view label)
{
    std::erase_if(OutlierSetOf(label), [](const auto& entry) { return !entry.second.IsSelected(); });
}

std::string CSEAPipeline::GetSelectedOutlierUnits(std::string_view label, std::string_view traitName) const
{
    std::string units;
    const COutlierSet* outliers = FindOutlierSet(label);
    if (outliers == nullptr)
        return units;
    for (const auto& [key, outlier] : *outliers)
    {
        if (!outlier.IsSelected() || outlier.GetTraitName() != traitName)
            continue;
        if (!units.empty())
            units += ',';
        units += FormatString("%ld", static_cast<long>(outlier.GetUnit()));
    }
    return units;
}

#include "pipeline/analysis_options.h"

#include <array>
#include <utility>

bool VarCovarUseAIC = false;

namespace
{
std::array<AnalysisOptionRecord, kAnalysisOptionCount>& Records()
{
    static std::array<AnalysisOptionRecord, kAnalysisOptionCount> records{};
    return records;
}

// Puts the start values of alternative I into the record in place: a record that already holds
// that kind is assigned, so the address that nodes hold keeps pointing at it.
template <std::size_t I> void ResetRecord(AnalysisOptionRecord& record)
{
    using Options = std::variant_alternative_t<I, AnalysisSettings>;
    record.id = static_cast<std::int32_t>(I);
    if (Options* settings = std::get_if<I>(&record.settings))
        *settings = Options{};
    else
        record.settings.emplace<I>();
}

template <std::size_t... I> void ResetAll(std::index_sequence<I...>)
{
    (ResetRecord<I>(Records()[I]), ...);
}
} // namespace

static_assert(std::variant_size_v<AnalysisSettings> == kAnalysisOptionCount);

void InitAnalysisOptions()
{
    ResetAll(std::make_index_sequence<kAnalysisOptionCount>());
    VarCovarUseAIC = false;
}

AnalysisOptionRecord* FindAnalysisOptions(std::int32_t id)
{
    for (AnalysisOptionRecord& record : Records())
    {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

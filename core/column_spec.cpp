/*
 * Converts between column texts and column references, where a final "!" marks a factor, and
 * builds lists that skip empty texts.
 */
#include "core/column_spec.h"

CColumnSpec::CColumnSpec(std::string_view text, std::int32_t kind, bool selected)
    : m_name(text), m_kind(kind), m_selected(selected)
{
    // Only one mark is removed: "Env!!" becomes the factor "Env!", which ToString writes as
    // "Env!!" again.
    if (!m_name.empty() && m_name.back() == '!')
    {
        m_name.pop_back();
        m_kind = eFactor;
    }
}

std::string CColumnSpec::ToString() const
{
    return IsFactor() ? m_name + "!" : m_name;
}

void AppendColumnSpec(std::vector<CColumnSpec>& columns, std::string_view text, bool asFactor)
{
    // Tests the raw text, so a lone "!" still adds a factor with an empty name.
    if (text.empty())
        return;
    columns.emplace_back(text, asFactor ? CColumnSpec::eFactor : CColumnSpec::eVariate, true);
}

void AppendNonEmptyString(std::vector<std::string>& list, std::string_view text)
{
    if (!text.empty())
        list.emplace_back(text);
}

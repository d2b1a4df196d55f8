#pragma once

// A reference to one column of the user's data, and the small list helpers that build column
// and name lists for the data import.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CColumnSpec
{
public:
    enum EKind : std::int32_t
    {
        eVariate = 0,
        eFactor = 1,
    };

    // A trailing "!" of the text is removed and makes the column a factor whatever kind was
    // asked for; any other text keeps the requested kind. An empty text gives an empty name.
    CColumnSpec(std::string_view text, std::int32_t kind, bool selected);

    // The name, with "!" appended for a factor.
    std::string ToString() const;

    const std::string& GetName() const { return m_name; }
    std::int32_t GetKind() const { return m_kind; }
    bool IsFactor() const { return m_kind == eFactor; }
    bool IsSelected() const { return m_selected; }

    bool operator==(const CColumnSpec& other) const = default;

private:
    std::string m_name;
    std::int32_t m_kind;
    bool m_selected;
};

// Appends the column parsed from the text (a factor when asFactor is true, else a variate;
// selected) unless the text is empty.
void AppendColumnSpec(std::vector<CColumnSpec>& columns, std::string_view text, bool asFactor);

// Appends the text to the list unless it is empty.
void AppendNonEmptyString(std::vector<std::string>& list, std::string_view text);

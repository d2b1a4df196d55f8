#pragma once

// Texts whose length the program limits (trait names, sort traits, linkage-group lists). The
// limit counts characters, not bytes: a UTF-8 sequence is one character. A text that does not
// fit is refused with an exception; it is never cut.

#include <cstddef>
#include <string>
#include <string_view>

// The number of characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t CountCharacters(std::string_view text);

// Throws CQXException "The <description> is longer than <maxCharacters> characters." when the
// text has more characters than that.
void CheckTextLimit(std::string_view text, std::size_t maxCharacters, std::string_view description);

template <std::size_t MaxCharacters> class LimitedText
{
public:
    static constexpr std::size_t kMaxCharacters = MaxCharacters;

    LimitedText() = default;

    const std::string& Get() const noexcept { return m_text; }
    bool IsEmpty() const noexcept { return m_text.empty(); }
    void Clear() noexcept { m_text.clear(); }

    // Replaces the text; a text over the limit throws (see CheckTextLimit) and leaves the old one.
    void Set(std::string_view text, std::string_view description = "text")
    {
        CheckTextLimit(text, MaxCharacters, description);
        m_text.assign(text);
    }

    bool operator==(const LimitedText& other) const = default;

private:
    std::string m_text;
};

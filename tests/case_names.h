#pragma once

// The cases of a case table print as their name in GoogleTest's failure messages, in place of
// the case's raw bytes. A test file whose case type has a `name`, `label` or `what` text (the
// first of these it has) says `using case_names::operator<<;` in the namespace of that type,
// where GoogleTest looks for the printer.

#include <ostream>
#include <string_view>
#include <type_traits>

namespace case_names
{

template <typename Case>
concept NamedByName = requires(const Case& each)
{
    std::string_view(each.name);
};
template <typename Case>
concept NamedByLabel = requires(const Case& each)
{
    std::string_view(each.label);
};
template <typename Case>
concept NamedByWhat = requires(const Case& each)
{
    std::string_view(each.what);
};

template <typename Text> void PutName(std::ostream& stream, const Text& text)
{
    if constexpr (std::is_pointer_v<Text>)
        stream << (text != nullptr ? std::string_view(text) : std::string_view("(no name)"));
    else
        stream << std::string_view(text);
}

template <typename Case>
requires NamedByName<Case> || NamedByLabel<Case> || NamedByWhat<Case> std::ostream&
operator<<(std::ostream& stream, const Case& each)
{
    if constexpr (NamedByName<Case>)
        PutName(stream, each.name);
    else if constexpr (NamedByLabel<Case>)
        PutName(stream, each.label);
    else
        PutName(stream, each.what);
    return stream;
}

} // namespace case_names

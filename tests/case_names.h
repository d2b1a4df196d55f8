#pragma once

// The cases of a case table print as their name in GoogleTest's failure messages, in place of
// the case's raw bytes. A test file says `using case_names::operator<<;` in the namespace of its
// case type, where GoogleTest looks for the printer. A case type with a `name`, `label` or `what`
// text prints the first of these it has; a case type with none of them is named by what its
// fields hold, in order: texts in quotes, numbers, truth values, and lists of these, e.g.
// {"1e309", inf, true} (a field of another kind, such as a function, shows as "..."). So a row
// that needs no name of its own still says which row it is.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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
template <typename Case>
concept NamedByField = NamedByName<Case> || NamedByLabel<Case> || NamedByWhat<Case>;

template <typename Text> void PutName(std::ostream& stream, const Text& text)
{
    if constexpr (std::is_pointer_v<Text>)
        stream << (text != nullptr ? std::string_view(text) : std::string_view("(no name)"));
    else
        stream << std::string_view(text);
}

// ---- naming a case by its fields ----------------------------------------------------------------

// Stands for any field in the count of a case's fields (never called: it only takes part in
// deciding which initialisations compile).
struct AnyField
{
    template <typename Field> operator Field() const;
};

// The number of fields of an aggregate case type: the most initialisers it takes.
template <typename Case, typename... Fields> constexpr std::size_t FieldCount()
{
    if constexpr (requires { Case{Fields{}..., AnyField{}}; })
        return FieldCount<Case, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

template <typename Field> void PutField(std::ostream& stream, const Field& field);

// A text in double quotes, its line ends, tabs, quotes and other control bytes escaped, so that a
// case's name stays on one line.
inline void PutQuoted(std::ostream& stream, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    stream << '"';
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            stream << "\\n";
        else if (c == '\r')
            stream << "\\r";
        else if (c == '\t')
            stream << "\\t";
        else if (c == '"' || c == '\\')
            stream << '\\' << c;
        else if (byte < 0x20 || byte == 0x7F)
            stream << "\\x" << kHex[byte >> 4] << kHex[byte & 0xF];
        else
            stream << c;
    }
    stream << '"';
}

template <typename Item> void PutList(std::ostream& stream, const std::vector<Item>& items)
{
    stream << '[';
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            stream << ", ";
        PutField(stream, items[i]);
    }
    stream << ']';
}

template <typename Field> struct IsList : std::false_type
{
};
template <typename Item> struct IsList<std::vector<Item>> : std::true_type
{
};

template <typename Field> void PutField(std::ostream& stream, const Field& field)
{
    if constexpr (std::is_same_v<Field, bool>)
        stream << (field ? "true" : "false");
    else if constexpr (std::is_same_v<Field, char>)
    {
        if (static_cast<unsigned char>(field) >= 0x20 && field != 0x7F)
            stream << '\'' << field << '\'';
        else
            stream << static_cast<int>(static_cast<unsigned char>(field));
    }
    else if constexpr (std::is_same_v<Field, const char*> || std::is_same_v<Field, char*>)
    {
        if (field != nullptr)
            PutQuoted(stream, field);
        else
            stream << "null";
    }
    else if constexpr (std::is_convertible_v<const Field&, std::string_view>)
        PutQuoted(stream, field);
    else if constexpr (std::is_enum_v<Field>)
        stream << static_cast<long long>(field);
    else if constexpr (std::is_arithmetic_v<Field>)
        stream << +field;
    else if constexpr (IsList<Field>::value)
        PutList(stream, field);
    else
        stream << "...";
}

template <typename... Fields> void PutFields(std::ostream& stream, const Fields&... fields)
{
    stream << '{';
    bool first = true;
    ((stream << (first ? "" : ", "), PutField(stream, fields), first = false), ...);
    stream << '}';
}

template <typename Case>
concept NamedByFields = std::is_aggregate_v<Case> && std::is_class_v<Case> && !NamedByField<Case> &&
                        FieldCount<Case>() >= 1 && FieldCount<Case>() <= 12;

template <typename Case> void PutFieldsOf(std::ostream& stream, const Case& each)
{
    constexpr std::size_t count = FieldCount<Case>();
    if constexpr (count == 1)
    {
        const auto& [a] = each;
        PutFields(stream, a);
    }
    else if constexpr (count == 2)
    {
        const auto& [a, b] = each;
        PutFields(stream, a, b);
    }
    else if constexpr (count == 3)
    {
        const auto& [a, b, c] = each;
        PutFields(stream, a, b, c);
    }
    else if constexpr (count == 4)
    {
        const auto& [a, b, c, d] = each;
        PutFields(stream, a, b, c, d);
    }
    else if constexpr (count == 5)
    {
        const auto& [a, b, c, d, e] = each;
        PutFields(stream, a, b, c, d, e);
    }
    else if constexpr (count == 6)
    {
        const auto& [a, b, c, d, e, f] = each;
        PutFields(stream, a, b, c, d, e, f);
    }
    else if constexpr (count == 7)
    {
        const auto& [a, b, c, d, e, f, g] = each;
        PutFields(stream, a, b, c, d, e, f, g);
    }
    else if constexpr (count == 8)
    {
        const auto& [a, b, c, d, e, f, g, h] = each;
        PutFields(stream, a, b, c, d, e, f, g, h);
    }
    else if constexpr (count == 9)
    {
        const auto& [a, b, c, d, e, f, g, h, i] = each;
        PutFields(stream, a, b, c, d, e, f, g, h, i);
    }
    else if constexpr (count == 10)
    {
        const auto& [a, b, c, d, e, f, g, h, i, j] = each;
        PutFields(stream, a, b, c, d, e, f, g, h, i, j);
    }
    else if constexpr (count == 11)
    {
        const auto& [a, b, c, d, e, f, g, h, i, j, k] = each;
        PutFields(stream, a, b, c, d, e, f, g, h, i, j, k);
    }
    else
    {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = each;
        PutFields(stream, a, b, c, d, e, f, g, h, i, j, k, l);
    }
}

template <typename Case>
requires NamedByField<Case> || NamedByFields<Case> std::ostream& operator<<(std::ostream& stream,
                                                                            const Case& each)
{
    if constexpr (NamedByName<Case>)
        PutName(stream, each.name);
    else if constexpr (NamedByLabel<Case>)
        PutName(stream, each.label);
    else if constexpr (NamedByWhat<Case>)
        PutName(stream, each.what);
    else
        PutFieldsOf(stream, each);
    return stream;
}

} // namespace case_names

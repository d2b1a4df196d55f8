/*
 * Looks names up in the vocabulary tables without regard to the case in which a script writes
 * them. Statement names must match in full, whereas item names and option values may be shortened
 * to any leading part.
 */
#include "standins/quarnserver/vocabulary.h"

#include "engine/builtin_directives.h"

#include <algorithm>

namespace quarnserver
{

// Only a to z change, whatever the locale; other bytes pass through, so the length stays the same.
std::string UpperCase(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool IsKnownStatementName(std::string_view name)
{
    const std::string upper = UpperCase(name);
    for (std::string_view own : {"%SEND", "%CD", "%KEYWORD", "%UNKEYWORD"})
        if (upper == own)
            return true;
    const auto in = [&](std::span<const std::string_view> names)
    { return std::find(names.begin(), names.end(), upper) != names.end(); };
    return in(EngineDirectiveNames()) || in(ClientDirectiveNames()) ||
           in(std::span<const std::string_view>(LibraryProcedureNames()));
}

const DirectiveItems* FindKnownItems(std::string_view name)
{
    const std::string upper = UpperCase(name);
    for (const DirectiveItems& items : KnownItemNames())
        if (items.directive == upper)
            return &items;
    return nullptr;
}

// Only the given name is converted, so the entries of `known` must be upper case already: "struct"
// matches "STRUCTURE".
bool IsKnownItemName(std::string_view name, const std::vector<std::string_view>& known)
{
    const std::string upper = UpperCase(name);
    return std::any_of(known.begin(), known.end(),
                       [&](std::string_view full) { return full.starts_with(upper); });
}

bool IsAllowedValue(std::string_view value, const std::vector<std::string_view>& allowed)
{
    const std::string upper = UpperCase(value);
    // An empty value is refused first, because every entry starts with the empty text.
    return !upper.empty() &&
           std::any_of(allowed.begin(), allowed.end(),
                       [&](std::string_view full) { return UpperCase(full).starts_with(upper); });
}

} // namespace quarnserver

/*
 * Turns names into script text by leaving the quoting to QuoteForEngine and EscapeForR and adding
 * or removing the outer quotes. The list functions then join finished items.
 */
#include "nodes/script_values.h"

#include "core/string_helpers.h"
#include "core/text_escaping.h"

std::string EngineStringText(std::string_view name, std::string_view item)
{
    const std::string quoted = QuoteForEngine(name, item);
    // Cuts off the outer quotes: O'Brien comes back as 'O''Brien' and leaves as O''Brien.
    return quoted.substr(1, quoted.size() - 2);
}

std::string EngineListItem(std::string_view name, std::string_view item)
{
    return QuoteForEngine(name, item);
}

std::string RStringItem(std::string_view name)
{
    return "\"" + EscapeForR(name) + "\"";
}

std::string ROptionalFactor(std::string_view name)
{
    return name.empty() ? std::string("NA") : RStringItem(name);
}

std::string FormatRNameList(const std::vector<std::string>& names)
{
    std::vector<std::string> items;
    items.reserve(names.size());
    // An empty name still gives an item, a pair of quotes, so the positions in the list are kept.
    for (const std::string& name : names)
        items.push_back(RStringItem(name));
    return JoinStrings(items, ",");
}

std::string JoinNonEmpty(const std::vector<std::string>& items, std::string_view separator)
{
    std::string joined;
    for (const std::string& item : items)
    {
        if (item.empty())
            continue;
        // Testing the result and not the position keeps separators from doubling: "a", "", "b"
        // with "," give "a,b".
        if (!joined.empty())
            joined += separator;
        joined += item;
    }
    return joined;
}

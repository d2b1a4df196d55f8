/*
 * Builds small std::string values for script text; a token without a keyword gives an empty string
 * instead of a null pointer.
 */
#include "engine/keyword_table.h"

#include "core/format_string.h"

std::string KeywordText(int token)
{
    const char* keyword = EngineKeywordName(token);
    return keyword != nullptr ? std::string(keyword) : std::string();
}

std::string IntText(int number)
{
    return FormatString("%d", number);
}

std::string StarText(int flag)
{
    return flag == 1 ? "*" : "";
}

std::string HashText(const std::string& text)
{
    return "#" + text;
}

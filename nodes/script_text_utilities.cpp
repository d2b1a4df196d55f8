/*
 * Reads texts without changing them: one function finds its piece by counting double quotes, the
 * other lets strtod_l read a number and checks where it stopped.
 */
#include "nodes/script_text_utilities.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

std::string GetSecondQuotedArgument(std::string_view commandLine)
{
    std::size_t quote = std::string_view::npos;
    for (int found = 0; found < 3; ++found)
    {
        // The first search starts at 0, the later ones just behind the quote found before.
        quote = commandLine.find('"', quote == std::string_view::npos ? 0 : quote + 1);
        if (quote == std::string_view::npos)
            return std::string();
    }
    if (quote + 1 >= commandLine.size())
        return std::string();
    const std::size_t fourth = commandLine.find('"', quote + 1);
    if (fourth == std::string_view::npos)
        return std::string();
    return std::string(commandLine.substr(quote + 1, fourth - quote - 1));
}

bool IsNumberText(const std::string& text)
{
    if (text.empty())
        return false;
    // The numbers are engine data, written with a decimal point whatever the user's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* end = nullptr;
    strtod_l(text.c_str(), &end, cLocale);
    // For "1,5" the reading stops behind the 1, short of the end, so the text is refused. What
    // strtod accepts beyond plain decimals, such as "inf" or "0x1F", passes.
    return end != text.c_str() && end == text.c_str() + text.size();
}

/*
 * Builds "#define" lines in the form that CTemplate::OnDefine reads back. Text values go through
 * MakeDefine, which encodes their line feeds; the integer and real builders write their line
 * directly, since a formatted number holds none. The flag, choice and indexed builders can return
 * the empty text, which leaves the name undefined.
 */
#include "engine/template_defines.h"

#include "core/exceptions.h"
#include "core/format_string.h"

#include <algorithm>
#include <cstdarg>

std::string MakeDefine(const std::string& name, const std::string& value)
{
    if (value.find(kDefineStoredLineFeed) != std::string::npos)
        throw CTemplateException(
            FormatString("The value of define '%s' holds a unit separator character", name.c_str()));
    std::string stored = value;
    std::replace(stored.begin(), stored.end(), '\n', kDefineStoredLineFeed);
    return "#define " + name + " " + stored + "\n";
}

std::string MakeDefineFlag(const std::string& name, bool flag)
{
    return flag ? MakeDefine(name, name) : std::string();
}

std::string MakeDefineChoice(const std::string& name, bool condition, const std::string& valueWhenTrue,
                             const std::string& valueWhenFalse)
{
    if (condition)
        return MakeDefine(name, valueWhenTrue);
    // Only this side can leave the name undefined; an empty valueWhenTrue still gives a define
    // with an empty value.
    if (valueWhenFalse.empty())
        return std::string();
    return MakeDefine(name, valueWhenFalse);
}

std::string MakeDefineFormat(const std::string& name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string value = FormatStringV(format, arguments);
    // The argument list is closed before MakeDefine, which may throw.
    va_end(arguments);
    return MakeDefine(name, value);
}

std::string MakeDefineInt(const std::string& name, int value)
{
    return FormatString("#define %s %d\n", name.c_str(), value);
}

std::string MakeDefineReal(const std::string& name, double value)
{
    // Twelve significant digits drop binary rounding noise: 0.1 + 0.2 is written as 0.3.
    return FormatString("#define %s %.12g\n", name.c_str(), value);
}

std::string MakeDefineIndexed(const std::string& name, int index, const char* const table[], int count)
{
    if (index < 0 || index >= count)
        return std::string();
    return MakeDefine(name, table[index]);
}

#include "engine/template_defines.h"

#include "core/format_string.h"

#include <cstdarg>

std::string MakeDefine(const std::string& name, const std::string& value)
{
    return "#define " + name + " " + value + "\n";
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
    if (valueWhenFalse.empty())
        return std::string();
    return MakeDefine(name, valueWhenFalse);
}

std::string MakeDefineFormat(const std::string& name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string value = FormatStringV(format, arguments);
    va_end(arguments);
    return MakeDefine(name, value);
}

std::string MakeDefineInt(const std::string& name, int value)
{
    return FormatString("#define %s %d\n", name.c_str(), value);
}

std::string MakeDefineReal(const std::string& name, double value)
{
    return FormatString("#define %s %.12g\n", name.c_str(), value);
}

std::string MakeDefineIndexed(const std::string& name, int index, const char* const table[], int count)
{
    if (index < 0 || index >= count)
        return std::string();
    return FormatString("#define %s %s\n", name.c_str(), table[index]);
}

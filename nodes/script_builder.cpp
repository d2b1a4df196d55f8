#include "nodes/script_builder.h"

#include "core/exceptions.h"
#include "core/string_helpers.h"
#include "engine/template_defines.h"
#include "engine/template_processor.h"

namespace
{
CUndefinedPlaceholderLog* g_placeholderLog = nullptr;
}

void ThrowInvalidInput(const char* message)
{
    throw CQXException(message);
}

void RequireInputs(std::initializer_list<std::string_view> texts, const char* message)
{
    for (std::string_view text : texts)
    {
        if (text.empty())
            ThrowInvalidInput(message);
    }
}

CUndefinedPlaceholderLog::CUndefinedPlaceholderLog()
{
    g_placeholderLog = this;
}

CUndefinedPlaceholderLog::~CUndefinedPlaceholderLog()
{
    g_placeholderLog = nullptr;
}

std::string ProcessNodeTemplate(const char* builder, const std::string& defines,
                                std::string_view templateText)
{
    CTemplate processor;
    processor.SetStrictPlaceholders(g_placeholderLog != nullptr);
    std::string script =
        processor.Process(defines + std::string(templateText), std::string(), kNodeScriptWidth);
    if (g_placeholderLog != nullptr)
        g_placeholderLog->Add(builder, processor.GetUndefinedPlaceholders());
    return script;
}

std::string InsertedScript(std::string_view script, std::string_view indent)
{
    if (script.empty())
        return std::string();
    std::string lines = indent.empty() ? std::string(script) : IndentLines(script, indent);
    // The placeholder's own line gives the script's last line feed.
    if (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    return MakeDefine("InsertedScript", lines) + "<InsertedScript>\n";
}

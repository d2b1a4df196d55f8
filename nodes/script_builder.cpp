/*
 * Gives the script builders their refusals and their template expansion. The functions that refuse
 * an input word the detail and end in ThrowInvalidInput, which does the throwing. Expansion looks
 * at one pointer shared by the whole program: while a log is registered there, placeholders are
 * strict and the undefined names are handed to it.
 */
#include "nodes/script_builder.h"

#include "core/exceptions.h"
#include "core/string_helpers.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "engine/template_processor.h"

namespace
{
// Not owned: the log's constructor sets it and its destructor clears it, so the lifetimes of two
// logs must not overlap.
CUndefinedPlaceholderLog* g_placeholderLog = nullptr;
}

std::string DescribeInput(BuilderInputName input)
{
    if (input.setting)
        return std::string("the setting \"") + input.name + "\"";
    return std::string("the ") + input.name;
}

void ThrowInvalidInput(const char* message, std::string_view detail)
{
    if (detail.empty())
        throw CQXException(message);
    throw CQXException(std::string(message) + ": " + std::string(detail));
}

void ThrowEmptyInput(BuilderInputName input, const char* message)
{
    ThrowInvalidInput(message, DescribeInput(input) + " is empty.");
}

void ThrowRefusedValue(BuilderInputName input, std::string_view value, const char* message)
{
    ThrowInvalidInput(message, DescribeInput(input) + " cannot be \"" + VisibleText(value) + "\".");
}

void ThrowMissingSettings()
{
    ThrowInvalidInput("Invalid member data", "the module has no settings.");
}

void RequireInputs(std::initializer_list<BuilderInput> inputs, const char* message)
{
    // The order of the list decides which input the message names when several are empty.
    for (const BuilderInput& input : inputs)
    {
        if (input.text.empty())
            ThrowEmptyInput(input.name, message);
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
    // The defines stand in front of the template so that they are known when its placeholders are
    // read. If Process throws, the log gets no entry for this expansion.
    std::string script =
        processor.Process(defines + std::string(templateText), std::string(), kNodeScriptWidth);
    if (g_placeholderLog != nullptr)
        g_placeholderLog->Add(builder, processor.GetUndefinedPlaceholders());
    return script;
}

std::string InsertedScript(std::string_view script, std::string_view indent)
{
    // Without this return the placeholder line would still put an empty line into the script.
    if (script.empty())
        return std::string();
    std::string lines = indent.empty() ? std::string(script) : IndentLines(script, indent);
    // The placeholder's own line gives the script's last line feed.
    if (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    // "A\nB\n" is carried as "A\nB", and the line feed after the placeholder ends B. The same
    // define name serves each insertion, so a define must stay directly in front of its
    // placeholder.
    return MakeDefine("InsertedScript", lines) + "<InsertedScript>\n";
}

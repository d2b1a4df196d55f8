/*
 * Builds short scripts that make the engine send a line back, and queues them through
 * DispatchScript behind the scripts already sent. The Build functions only return text, the
 * Request functions queue it, and SendStatusRequest alone also flushes the pending buffer. The
 * report path stays here in one string, because the engine is sent only a code for it.
 */
#include "engine/engine_requests.h"

#include "core/format_string.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"

namespace
{

std::string g_reportPath;

// The engine reads the string back as "@<code> =<echoed>".
std::string EchoScript(std::string_view code, std::string_view echoed)
{
    std::string script = "SET [IN=*]\n";
    // What the caller quoted is quoted again here, so one level is left when the engine sends the
    // string back. For code c and text it's, BuildEngineEcho passes 'it''s' and this line makes
    // '@c =''it''''s'''.
    script += "TXCONSTRUCT [TEXT=_result_] " +
              QuoteForEngine("@" + std::string(code) + " =" + std::string(echoed)) + "\n";
    script += "%SEND _result_\n";
    return script;
}

std::string InQuotes(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// Other project kinds and a null pipeline give false, so their report is still requested.
bool HasSeveralActiveEnvironments(const CProject& project)
{
    if (project.GetKind() == CProject::eSEA && project.GetSEAPipeline() != nullptr)
        return project.GetSEAPipeline()->environments.CountActive() > 1;
    if (project.GetKind() == CProject::eSEQTL && project.GetSEQTLPipeline() != nullptr)
        return project.GetSEQTLPipeline()->environments.CountActive() > 1;
    return false;
}

} // namespace

std::string BuildStatusRequest(std::string_view code, std::string_view value)
{
    if (code.empty() || value.empty())
        return std::string();
    std::string script = "SET [IN=*]\n";
    script += "DELETE [redefine=y] _result_\n";
    script += "PRINT [ch=_result_;ip=*;sq=y] " +
              QuoteForEngine("@" + std::string(code) + " id=" + std::string(value)) +
              ";FIELD=1;DEC=0;SKIP=0\n";
    script += "%SEND _result_\n";
    script += "DELETE [redefine=y] _result_\n";
    return script;
}

void SendStatusRequest(std::string_view code, std::string_view value)
{
    DispatchScript(BuildStatusRequest(code, value), true, kNoNodeType);
    FlushPendingScript();
}

std::string BuildEngineEcho(std::string_view code, std::string_view text)
{
    if (code.empty() || text.empty())
        return std::string();
    return EchoScript(code, QuoteForEngine(text));
}

void RequestEngineEcho(std::string_view code, std::string_view text)
{
    if (code.empty() || text.empty())
        return;
    DispatchScript(EchoScript(code, InQuotes(text)), true, kNoNodeType);
}

void RequestEngineEchoWithFolder(std::string_view code, std::string_view text, std::string_view folder)
{
    if (code.empty() || text.empty() || folder.empty())
        return;
    // The label and the folder come back as quoted fields, so their own quotes are doubled.
    DispatchScript(
        EchoScript(code, QuoteForEngine(text) + ", Work=" + QuoteForEngine(ToForwardSlashes(folder))), true,
        kNoNodeType);
}

void RequestPipelineCompleteNotice(std::uint32_t number)
{
    if (IsREngine())
        return;
    DispatchScript(BuildStatusRequest("qxe", FormatString("%ld", static_cast<long>(number))), true,
                   kNoNodeType);
}

void RequestReportDisplay(std::string_view reportPath, bool skipWhenSeveral)
{
    const CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    if (skipWhenSeveral && HasSeveralActiveEnvironments(*project))
        return;
    // Stored before the engine test, so GetReportPath gives the new path under R too, while the
    // early returns above keep the former one. A later call replaces the path even when an earlier
    // request is still unanswered.
    g_reportPath = std::string(reportPath);
    if (IsREngine())
        return;
    // The second "qxr" only fills the value, which BuildStatusRequest does not accept empty.
    DispatchScript(BuildStatusRequest("qxr", "qxr"), true, kNoNodeType);
}

const std::string& GetReportPath()
{
    return g_reportPath;
}

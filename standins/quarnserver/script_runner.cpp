#include "standins/quarnserver/script_runner.h"

namespace quarnserver
{
namespace
{

std::string_view TrimLeft(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimRight(std::string_view text)
{
    const std::size_t end = text.find_last_not_of(" \t\r");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

} // namespace

std::string JoinContinuationLines(std::string_view script)
{
    std::string joined;
    joined.reserve(script.size());
    for (std::size_t i = 0; i < script.size(); ++i)
    {
        if (script[i] == '\\')
        {
            const std::size_t next = i + 1 < script.size() && script[i + 1] == '\r' ? i + 2 : i + 1;
            if (next < script.size() && script[next] == '\n')
            {
                i = next;
                continue;
            }
        }
        joined += script[i];
    }
    return joined;
}

std::string FirstEngineString(std::string_view statement)
{
    const std::size_t open = statement.find('\'');
    if (open == std::string_view::npos)
        return std::string();
    std::string text;
    for (std::size_t i = open + 1; i < statement.size(); ++i)
    {
        if (statement[i] != '\'')
        {
            text += statement[i];
            continue;
        }
        if (i + 1 < statement.size() && statement[i + 1] == '\'')
        {
            text += '\'';
            ++i;
            continue;
        }
        return text;
    }
    return std::string();
}

void ScriptRunner::Run(std::string_view script, ScriptSink& sink)
{
    const std::string joined = JoinContinuationLines(script);
    std::string_view rest = joined;
    while (!rest.empty())
    {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::string_view statement = TrimRight(TrimLeft(line));
        if (statement.empty())
            continue;
        sink.Listing(std::string(statement));
        RunStatement(statement, sink);
    }
}

void ScriptRunner::RunStatement(std::string_view statement, ScriptSink& sink)
{
    if (statement.starts_with("PRINT [ch=_result_") || statement.starts_with("TXCONSTRUCT [TEXT=_result_]"))
        m_result = FirstEngineString(statement);
    else if (statement == "%SEND _result_")
        sink.StatusLine(m_result);
    else if (statement.starts_with("%CD "))
        sink.WorkingFolderChanged(FirstEngineString(statement));
    else if (statement.starts_with("%KEYWORD "))
        sink.KeywordChanged(FirstEngineString(statement), true);
    else if (statement.starts_with("%UNKEYWORD "))
        sink.KeywordChanged(FirstEngineString(statement), false);
    else if (statement.starts_with("SETDEVICE "))
        m_graphPath = FirstEngineString(statement);
    else if (statement.starts_with("CLOSE CHANNEL=_sdevice") &&
             statement.find("FILETYPE=graph") != std::string_view::npos)
    {
        if (!m_graphPath.empty())
            sink.GraphClosed(m_graphPath);
        m_graphPath.clear();
    }
}

} // namespace quarnserver

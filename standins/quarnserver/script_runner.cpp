#include "standins/quarnserver/script_runner.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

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

// The statement's name: its first word, up to a blank or "[".
std::string_view StatementName(std::string_view statement)
{
    const std::size_t end = statement.find_first_of(" [");
    return end == std::string_view::npos ? statement : statement.substr(0, end);
}

// Where the option list's closing "]" is, quotes taken into account; npos without a list.
std::size_t OptionListEnd(std::string_view statement)
{
    const std::size_t name = StatementName(statement).size();
    const std::size_t open = statement.find_first_not_of(' ', name);
    if (open == std::string_view::npos || statement[open] != '[')
        return std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = open + 1; i < statement.size(); ++i)
    {
        if (statement[i] == '\'')
            quoted = !quoted;
        else if (!quoted && statement[i] == ']')
            return i;
    }
    return std::string_view::npos;
}

// The engine string that starts at `open` (a quote), its doubled quotes read as one; `end` is set
// after its closing quote. Nothing when it is not closed.
std::optional<std::string> ReadEngineString(std::string_view text, std::size_t open, std::size_t& end)
{
    std::string value;
    for (std::size_t i = open + 1; i < text.size(); ++i)
    {
        if (text[i] != '\'')
        {
            value += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\'')
        {
            value += '\'';
            ++i;
            continue;
        }
        end = i + 1;
        return value;
    }
    return std::nullopt;
}

// "QXPMESSAGE CODE='<code>'; ID='<id>'": the line the procedure sends.
std::string ProgramMessage(std::string_view statement)
{
    std::string code;
    std::string id;
    for (const auto& [name, target] : {std::pair<std::string_view, std::string*>{"CODE=", &code}, {"ID=", &id}})
    {
        const std::size_t at = statement.find(name);
        if (at == std::string_view::npos)
            continue;
        std::size_t end = 0;
        const std::size_t open = at + name.size();
        if (open < statement.size() && statement[open] == '\'')
            *target = ReadEngineString(statement, open, end).value_or(std::string());
    }
    return "@" + code + " id=" + id;
}

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "SETDEVICE FILENAME=<text structure>; ..." names the file by a text the script built.
std::string DeviceFileName(std::string_view statement, const TextStructures& texts)
{
    constexpr std::string_view kByName = "SETDEVICE FILENAME=";
    if (!statement.starts_with(kByName))
        return FirstEngineString(statement);
    std::string_view rest = statement.substr(kByName.size());
    if (rest.starts_with('\''))
        return FirstEngineString(rest);
    std::size_t end = 0;
    while (end < rest.size() && IsNameCharacter(rest[end]))
        ++end;
    const auto known = texts.find(std::string(rest.substr(0, end)));
    return known == texts.end() ? std::string() : known->second;
}

} // namespace

std::optional<std::string> LiteralText(std::string_view parameters, const TextStructures* texts)
{
    std::string text;
    bool any = false;
    std::size_t i = 0;
    while (i < parameters.size())
    {
        const char c = parameters[i];
        if (c == ' ' || c == ',' || c == '+')
        {
            ++i;
            continue;
        }
        if (c != '\'' && texts != nullptr && IsNameCharacter(c))
        {
            std::size_t end = i;
            while (end < parameters.size() && IsNameCharacter(parameters[end]))
                ++end;
            const auto known = texts->find(std::string(parameters.substr(i, end - i)));
            if (known == texts->end())
                return std::nullopt;
            text += known->second;
            any = true;
            i = end;
            continue;
        }
        if (c != '\'')
            return std::nullopt;
        std::size_t end = 0;
        const std::optional<std::string> part = ReadEngineString(parameters, i, end);
        if (!part)
            return std::nullopt;
        text += *part;
        any = true;
        i = end;
    }
    if (!any)
        return std::nullopt;
    return text;
}

std::string OptionValue(std::string_view statement, std::string_view option)
{
    const std::size_t close = OptionListEnd(statement);
    if (close == std::string_view::npos)
        return std::string();
    const std::size_t open = statement.find('[');
    std::string_view list = statement.substr(open + 1, close - open - 1);
    while (!list.empty())
    {
        std::size_t end = 0;
        bool quoted = false;
        for (; end < list.size(); ++end)
        {
            if (list[end] == '\'')
                quoted = !quoted;
            else if (!quoted && list[end] == ';')
                break;
        }
        const std::string_view item = TrimRight(TrimLeft(list.substr(0, end)));
        const std::size_t equals = item.find('=');
        if (equals != std::string_view::npos && TrimRight(item.substr(0, equals)) == option)
            return std::string(TrimRight(TrimLeft(item.substr(equals + 1))));
        list = end < list.size() ? list.substr(end + 1) : std::string_view();
    }
    return std::string();
}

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
    const std::string_view name = StatementName(statement);
    if (!m_definingProcedure.empty())
    {
        if (name == "ENDPROCEDURE")
        {
            m_procedures.insert(m_definingProcedure);
            m_definingProcedure.clear();
        }
        return;
    }
    if (name == "PROCEDURE")
    {
        const std::string defined = FirstEngineString(statement);
        m_definingProcedure = defined.empty() ? std::string("?") : defined;
        return;
    }
    if (name == "QXPMESSAGE")
    {
        if (m_procedures.count("QXPMESSAGE") != 0)
            sink.StatusLine(ProgramMessage(statement));
        else
            sink.Listing("QXPMESSAGE has not been defined");
        return;
    }
    if (name == "TXCONSTRUCT" && OptionListEnd(statement) != std::string_view::npos)
    {
        const std::string target = OptionValue(statement, "TEXT");
        std::string_view parameters = TrimLeft(statement.substr(OptionListEnd(statement) + 1));
        if (parameters.starts_with("STRUCTURE="))
            parameters.remove_prefix(10);
        // Strings and the texts built so far are joined; a text built from other structures is
        // beyond the stand-in, and the plain request form keeps its first string.
        const std::optional<std::string> literal = LiteralText(parameters, &m_texts);
        if (target == "_result_")
        {
            if (literal)
                m_result = *literal;
            else if (statement.starts_with("TXCONSTRUCT [TEXT=_result_]"))
                m_result = FirstEngineString(parameters);
        }
        else if (!target.empty() && literal)
            m_texts[target] = *literal;
        return;
    }
    if (name == "EXPORT")
    {
        const std::string outfile = OptionValue(statement, "OUTFILE");
        if (outfile.starts_with('\''))
        {
            std::size_t end = 0;
            const std::optional<std::string> path = ReadEngineString(outfile, 0, end);
            if (path && !path->empty())
                sink.FileExported(*path);
        }
        return;
    }
    if (statement.starts_with("PRINT [ch=_result_"))
        m_result = FirstEngineString(statement);
    else if (statement == "%SEND _result_")
        sink.StatusLine(m_result);
    else if (statement.starts_with("%CD "))
        sink.WorkingFolderChanged(FirstEngineString(statement));
    else if (statement.starts_with("%KEYWORD "))
        sink.KeywordChanged(FirstEngineString(statement), true);
    else if (statement.starts_with("%UNKEYWORD "))
        sink.KeywordChanged(FirstEngineString(statement), false);
    else if (statement.starts_with("%FAULT "))
        sink.FaultReported(static_cast<std::int32_t>(std::strtol(std::string(statement.substr(7)).c_str(), nullptr, 10)));
    else if (statement.starts_with("SETDEVICE "))
        m_graphPath = DeviceFileName(statement, m_texts);
    else if (statement.starts_with("CLOSE CHANNEL=_sdevice") &&
             statement.find("FILETYPE=graph") != std::string_view::npos)
    {
        if (!m_graphPath.empty())
            sink.GraphClosed(m_graphPath);
        m_graphPath.clear();
    }
}

} // namespace quarnserver

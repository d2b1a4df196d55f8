/*
 * Expands a template line by line into one output string. Process starts PreprocessStream, which
 * passes directive lines to ProcessDirective and appends the text lines of active branches with
 * their placeholders replaced. OnInclude runs PreprocessStream again on the included text, so an
 * include shares the defines, the language and the stack of open conditions with the text around
 * it. A define affects only the lines after it, in whichever text they stand. Defines and language
 * outlast a Process call; the condition stack is cleared at its start.
 */
#include "engine/template_processor.h"

#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/string_helpers.h"
#include "core/string_scanners.h"
#include "engine/script_formatter.h"
#include "engine/template_conditions.h"
#include "engine/template_defines.h"

#include <algorithm>

namespace
{

const char* const kIdentifierCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
const char* const kTemplateSuffix = ".template";
const int kMaxIncludeDepth = 16;

bool IsIdentifierCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The folder "templates" beside the program's folder: GetExecutableFolder ends with a separator,
// so GetFolderPart gives the folder that holds the program's folder.
std::string DefaultTemplateFolder()
{
    return GetFolderPart(GetExecutableFolder()) + "templates";
}

bool IsDirectiveLine(std::string_view line)
{
    // The "#" must be the first character of the line, so an indented directive is ordinary text,
    // as are a lone "#" and an R comment such as "# note".
    return line.size() >= 2 && line[0] == '#' && line[1] != ' ' && line[1] != '\t';
}

// Finds the first placeholder "<name>" at or after `from`: its start and its end (just past ">").
bool FindPlaceholder(std::string_view line, size_t from, size_t& start, size_t& end)
{
    for (size_t open = line.find('<', from); open != std::string_view::npos; open = line.find('<', open + 1))
    {
        size_t close = open + 1;
        while (close < line.size() && IsIdentifierCharacter(line[close]))
            ++close;
        // At least one identifier character is required, so "<>" and the "<" in "a < b" stay text.
        // After a failed match the search resumes one character on, so "x<y<Name>" still finds
        // "<Name>".
        if (close > open + 1 && close < line.size() && line[close] == '>')
        {
            start = open;
            end = close + 1;
            return true;
        }
    }
    return false;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

CTemplate::CTemplate(const std::string& folder, CTemplateIncludeProvider* provider)
    : m_templateFolder(AddTrailingSeparator(folder.empty() ? DefaultTemplateFolder() : folder)),
      m_includeProvider(provider)
{
}

std::string CTemplate::Process(const std::string& text, const std::string& path, int width)
{
    // A block left open by an earlier failed run must not silence this one.
    m_conditions.clear();
    std::string output;
    output.reserve(text.size() + text.size() / 4);
    PreprocessStream(text, path, output, 0);
    // Asked only after the whole text has been read, since a "#language" line may stand anywhere
    // in it or in an include.
    if (!IsLanguage("Quarnel"))
        return output;
    return FormatScript(output, width, "    ");
}

void CTemplate::PreprocessStream(std::string_view text, const std::string& path, std::string& output,
                                 int depth)
{
    // Declared outside the try block because the handler reports it.
    int lineNumber = 0;
    try
    {
        // The outermost text has depth 0, so depths 0 to 15 are accepted; a file that keeps
        // including itself is stopped here.
        if (depth >= kMaxIncludeDepth)
            throw CTemplateException("Too many nested #includes");
        // An include starts with the blocks of its including text still open, so the check at the
        // end compares heights instead of expecting an empty stack.
        const size_t heightAtEntry = m_conditions.size();
        size_t lineStart = 0;
        while (lineStart < text.size())
        {
            size_t lineEnd = text.find('\n', lineStart);
            // The last line may lack its line feed: "a\nb" gives two lines and the output
            // "a\nb\n". A text that ends in a line feed gets no extra empty line.
            if (lineEnd == std::string_view::npos)
                lineEnd = text.size();
            const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 1;
            ++lineNumber;

            if (IsDirectiveLine(line))
            {
                ProcessDirective(line, path, output, depth);
                continue;
            }
            if (!IsActive())
                continue;
            if (line.find('<') == std::string_view::npos)
                output.append(line);
            else
                output += SubstitutePlaceholders(line);
            output += '\n';
        }
        if (m_conditions.size() != heightAtEntry)
            throw CTemplateException("#if block not wholly contained in file");
    }
    catch (const CTemplateException& failure)
    {
        // A text without a path adds nothing. Otherwise each level adds its own line as the
        // exception passes up through the nested includes.
        if (path.empty())
            throw;
        throw CTemplateException(std::string(failure.what()) +
                                 FormatString("\n  at line %d in file '%s'", lineNumber, path.c_str()));
    }
}

void CTemplate::ProcessDirective(std::string_view line, const std::string& path, std::string& output,
                                 int depth)
{
    size_t pos = 0;
    if (MatchAt(line, "#if ", &pos))
        return OnIf(line, pos);
    // Must be tried before "#else", which would also match the start of "#elseif " and then fail
    // on the rest of the line.
    if (MatchAt(line, "#elseif ", &pos))
        return OnElseIf(line, pos);
    if (MatchAt(line, "#else", &pos))
        return OnElse(line, pos);
    if (MatchAt(line, "#endif", &pos))
        return OnEndIf(line, pos);
    // The four directives above run in inactive branches too, so that nested blocks stay paired
    // with their "#endif"; the ones below have no effect there.
    if (!IsActive())
        return;
    if (MatchAt(line, "#define ", &pos))
        return OnDefine(line, pos);
    if (MatchAt(line, "#include ", &pos))
        return OnInclude(line, pos, path, output, depth);
    if (MatchAt(line, "#language ", &pos))
        return OnLanguage(line, pos);
}

bool CTemplate::EvaluateCondition(std::string_view line, size_t conditionStart)
{
    // Placeholders start with "<", so the directive in front of the condition keeps its length.
    const std::string substituted = SubstitutePlaceholders(line);
    size_t pos = conditionStart;
    const std::string value = EvalOr(substituted, pos);
    CheckLineEnd(substituted, pos);
    return IsTrueValue(value);
}

void CTemplate::OnIf(std::string_view line, size_t pos)
{
    // Inside an inactive branch the state stays all false and the condition is not evaluated, so
    // an error in it goes unnoticed. The state is pushed all the same, for the matching "#endif"
    // to remove.
    ConditionState state;
    if (IsActive())
        state.active = state.taken = EvaluateCondition(line, pos);
    m_conditions.push_back(state);
}

void CTemplate::OnElseIf(std::string_view line, size_t pos)
{
    RequireIf();
    // With this block's state taken off the stack, IsActive answers for the enclosing block; the
    // changed state is pushed back at the end.
    ConditionState state = PopIf();
    if (state.elseSeen)
        throw CTemplateException("Already had #else in this #if");
    if (IsActive())
    {
        // After a taken branch the condition is not even read.
        if (state.taken)
            state.active = false;
        else
            state.active = state.taken = EvaluateCondition(line, pos);
    }
    m_conditions.push_back(state);
}

void CTemplate::OnElse(std::string_view line, size_t pos)
{
    RequireIf();
    ConditionState state = PopIf();
    if (state.elseSeen)
        throw CTemplateException("Already had #else in this #if");
    CheckLineEnd(line, pos);
    if (IsActive())
    {
        // taken is read before it is set: "#else" is active only if no earlier branch was chosen.
        // If the enclosing block is inactive, active keeps its false from OnIf.
        state.active = !state.taken;
        state.taken = true;
    }
    state.elseSeen = true;
    m_conditions.push_back(state);
}

void CTemplate::OnEndIf(std::string_view line, size_t pos)
{
    // Checked in inactive branches as well, so trailing text after "#endif" is an error
    // everywhere.
    CheckLineEnd(line, pos);
    RequireIf();
    PopIf();
}

void CTemplate::OnDefine(std::string_view line, size_t pos)
{
    ReadBlanks(line, &pos);
    const std::string name = ReadCharsInSet(line, &pos, kIdentifierCharacters);
    // Only one blank separates the name from the value; further blanks belong to the value, as do
    // trailing ones.
    if (pos < line.size() && line[pos] == ' ')
        ++pos;
    std::string value(line.substr(pos));
    // Undoes the replacement made by MakeDefine, so a value of several lines is whole again before
    // it is stored.
    std::replace(value.begin(), value.end(), kDefineStoredLineFeed, '\n');
    // A later define of the same name replaces the value for the lines that follow.
    m_defines[name] = std::move(value);
}

void CTemplate::OnInclude(std::string_view line, size_t pos, const std::string& path, std::string& output,
                          int depth)
{
    ReadBlanks(line, &pos);
    const std::string quotedName = ReadEnclosed(line, &pos, "");
    CheckLineEnd(line, pos);
    std::string resolvedPath;
    const std::string includeText = ReadIncludeFile(Unenclose(quotedName, ""), path, resolvedPath);
    // The included output lands at the place of the directive. resolvedPath becomes the path of
    // the nested text, so its own includes are looked up beside it and its errors name it.
    PreprocessStream(includeText, resolvedPath, output, depth + 1);
}

void CTemplate::OnLanguage(std::string_view line, size_t pos)
{
    ReadBlanks(line, &pos);
    const std::string name = ReadCharsInSet(line, &pos, kIdentifierCharacters);
    CheckLineEnd(line, pos);
    SetLanguage(name);
}

std::string CTemplate::SubstitutePlaceholders(std::string_view line)
{
    std::string result;
    result.reserve(line.size());
    size_t copiedUpTo = 0;
    size_t start = 0;
    size_t end = 0;
    // The search goes on in the template's line, never in an inserted value: a value is data.
    while (FindPlaceholder(line, copiedUpTo, start, end))
    {
        // Cuts off the angle brackets: in "a<Nm>b" start is 1 and end is 5, so the name is the 2
        // characters from offset 2.
        const std::string name(line.substr(start + 1, end - start - 2));
        const auto found = m_defines.find(name);
        // An undefined name is recorded only in strict mode; in both modes it is replaced by
        // nothing.
        if (m_strictPlaceholders && found == m_defines.end())
            m_undefinedPlaceholders.insert(name);
        result.append(line.substr(copiedUpTo, start - copiedUpTo));
        if (found != m_defines.end())
            result += found->second;
        copiedUpTo = end;
    }
    result.append(line.substr(copiedUpTo));
    return result;
}

std::string CTemplate::GetDefine(const std::string& name) const
{
    const auto found = m_defines.find(name);
    return found != m_defines.end() ? found->second : std::string();
}

std::string CTemplate::ReadIncludeFile(const std::string& name, const std::string& includingPath,
                                       std::string& resolvedPath)
{
    // Stays empty with a provider, so a failure in such an include is reported only at the
    // including text's line.
    resolvedPath.clear();
    if (m_includeProvider != nullptr)
        return m_includeProvider->GetIncludeText(name);
    const std::string fileName = EndsWith(name, kTemplateSuffix) ? name : name + kTemplateSuffix;
    // Both folders are expected to end with a separator, since the file name is appended directly.
    const std::string folder = includingPath.empty() ? m_templateFolder : GetFolderPart(includingPath);
    const std::string fullPath = folder + fileName;
    std::string text;
    if (!ReadTextFile(text, fullPath))
        throw CTemplateException(FormatString("Failed to read include file '%s'", fullPath.c_str()));
    resolvedPath = fullPath;
    return text;
}

void CTemplate::SetLanguage(const std::string& name)
{
    // The first name given is kept for the life of the object, across includes and Process calls.
    // An empty name counts as not set.
    if (m_language.empty())
    {
        m_language = name;
        return;
    }
    if (m_language != name)
        throw CTemplateException(
            FormatString("Trying to set conflicting language '%s', language already set to '%s'",
                         name.c_str(), m_language.c_str()));
}

bool CTemplate::IsLanguage(const std::string& name) const
{
    return EqualIgnoringCase(name, m_language.empty() ? "QuarNel" : m_language);
}

void CTemplate::RequireIf() const
{
    if (m_conditions.empty())
        throw CTemplateException("Not in #if context");
}

CTemplate::ConditionState CTemplate::PopIf()
{
    // Guards back() and pop_back(), which are undefined on an empty vector.
    RequireIf();
    const ConditionState state = m_conditions.back();
    m_conditions.pop_back();
    return state;
}

bool CTemplate::IsActive() const
{
    // The top entry is enough: a branch becomes active only while its enclosing block is active,
    // so an active top means that all blocks below it are active too.
    return m_conditions.empty() || m_conditions.back().active;
}

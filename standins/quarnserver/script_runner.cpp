/*
 * Carries out an engine script against a small model of a session and reports listings, answers
 * and faults to a ScriptSink. Run joins continued lines, refuses a script with unbalanced blocks,
 * and takes each statement through FollowBranches, Check and RunStatement in that order, so a
 * statement is tested against the session as it stood before it. Defined names, procedures, texts,
 * data and channels last from one Run to the next, while the block and branch stacks start afresh.
 * A fault sets m_skipping, which holds back later statements until the pipeline-complete request
 * arrives.
 */
#include "standins/quarnserver/script_runner.h"

#include "standins/quarnserver/vocabulary.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>

namespace quarnserver
{
namespace
{

// The result is a view into the caller's text, so that text must outlive it. Text of blanks alone
// gives an empty view.
std::string_view TrimLeft(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The carriage return is trimmed here as well, so a line that ends in "\r\n" reads the same as one
// that ends in "\n".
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
    // For "PRINT [ch=x] 'a'" the list opens at 6 and the result is 11. Only blanks may stand
    // between the name and the "[": a bracket further on belongs to a parameter, and the statement
    // then counts as having no list.
    const std::size_t name = StatementName(statement).size();
    const std::size_t open = statement.find_first_not_of(' ', name);
    if (open == std::string_view::npos || statement[open] != '[')
        return std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = open + 1; i < statement.size(); ++i)
    {
        // A doubled quote inside a string flips the state twice and leaves it as it was, so no
        // look-ahead is needed here.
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
    // For "'it''s' x" read from 0 the value is "it's" and `end` becomes 7, just past the closing
    // quote, where LiteralText goes on reading. When the string is not closed, `end` is left
    // untouched.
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
    // An item that is absent, or whose value is no closed string, leaves its part empty.
    // "QXPMESSAGE CODE='ab'; ID='7'" gives "@ab id=7". The item names are searched for in upper
    // case, as the statement writes them.
    std::string code;
    std::string id;
    for (const auto& [name, target] :
         {std::pair<std::string_view, std::string*>{"CODE=", &code}, {"ID=", &id}})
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

// Tests plain ASCII ranges, so the answer does not depend on the locale. Digits count and "%" does
// not, which is the reverse of IsIdentifierStart; the two are not interchangeable.
bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "SETDEVICE FILENAME=<text structure>; ..." names the file by a text the script built.
std::string DeviceFileName(std::string_view statement, const TextStructures& texts)
{
    // A name is looked up exactly as written, because RunStatement stores built texts without
    // changing their case. A name that is not known gives an empty path, and the CLOSE of the
    // graph device then reports no graph.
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

// Joins strings, and known texts when `texts` is given, into one value: with dir holding "/tmp",
// "'a', 'b' + dir" gives "ab/tmp". Blanks, commas and plus signs separate the parts and add
// nothing to the result. Without `texts` any name makes the whole result nothing.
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
            // One unknown name spoils the whole text. A partly joined text would look like a real
            // value to the caller, which instead goes on to try its other readings of the
            // statement.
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
    // Separators alone are no literal, whereas '' is one: it sets `any` and gives an empty text
    // that is known.
    if (!any)
        return std::nullopt;
    return text;
}

// Returns the value as written, with any quotes still on it: "sq" in "PRINT [ch=_result_;sq=y]"
// gives "y". The option name must match exactly, in case and in length. An absent option and an
// empty value both give an empty string.
std::string OptionValue(std::string_view statement, std::string_view option)
{
    const std::size_t close = OptionListEnd(statement);
    if (close == std::string_view::npos)
        return std::string();
    // This finds the same bracket that OptionListEnd accepted, since a statement's name stops
    // before any "[" and nothing but blanks lies between them.
    const std::size_t open = statement.find('[');
    std::string_view list = statement.substr(open + 1, close - open - 1);
    while (!list.empty())
    {
        std::size_t end = 0;
        bool quoted = false;
        // A semicolon inside a string is part of the value, so "[a='x;y';b=1]" holds two items and
        // not three.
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

// Must run before the script is cut into lines, because a statement may go on over several of
// them. A backslash directly before a line end is removed together with that line end, whether
// "\n" or "\r\n". Any other backslash is kept, including one that is the script's last character.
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
                // The loop's own increment then steps past the line feed.
                i = next;
                continue;
            }
        }
        joined += script[i];
    }
    return joined;
}

// Finds the first string anywhere in the statement. It gives an empty text for no string, for an
// unclosed one and for '' alike, so a caller that must tell these apart needs ReadEngineString or
// EngineStringValue.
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

namespace
{

// Digits are left out because they may continue an identifier but not begin one; the loops that
// read identifiers allow them separately.
bool IsIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '%';
}

// The identifier at the start of a value, and whether the value is that identifier alone, maybe
// subscripted ("x", "x[1]", "x$[2]", "x[]").
std::string LeadingIdentifier(std::string_view value, bool& alone)
{
    // `alone` tells a reference to a structure from an expression that merely begins with one:
    // "x$[2]" gives "x" and true, "x+1" gives "x" and false, "'a'" gives an empty name and false.
    alone = false;
    if (value.empty() || !IsIdentifierStart(value[0]))
        return std::string();
    std::size_t end = 1;
    while (end < value.size() && (IsIdentifierStart(value[end]) || (value[end] >= '0' && value[end] <= '9')))
        ++end;
    const std::string_view rest = value.substr(end);
    alone = rest.empty() || ((rest.starts_with('[') || rest.starts_with("$[")) && rest.ends_with(']'));
    return std::string(value.substr(0, end));
}

// The strings of a list of engine strings, "!T('a','b')", "!t('a')" or "'a','b'"; nothing when it
// holds anything else.
std::optional<std::vector<std::string>> StringList(std::string_view value)
{
    // Takes off the three characters of "!T(" and the closing bracket: "!T('a','b')" has 11
    // characters, and the 7 from position 3 are "'a','b'".
    if ((value.starts_with("!T(") || value.starts_with("!t(")) && value.ends_with(')'))
        value = value.substr(3, value.size() - 4);
    std::vector<std::string> strings;
    for (const std::string& part : SplitValues(value))
    {
        const std::optional<std::string> text = EngineStringValue(part);
        // A single item that is no string makes the whole list unknown, so callers do not work
        // with a list that lacks some of its names.
        if (!text)
            return std::nullopt;
        strings.push_back(*text);
    }
    return strings;
}

// A column name as a selection writes it: "Geno!" for a factor, "Name$" for a text, "Entry#"
// for the entry column of a unit-numbered import.
std::string WithoutTypeSuffix(std::string name)
{
    // The headings of a data file carry no such marks, so names are stripped before they are
    // compared with headings or held as columns. The loop removes several marks in a row.
    while (!name.empty() && (name.back() == '!' || name.back() == '$' || name.back() == '#'))
        name.pop_back();
    return name;
}

// The length is compared first, because the subtraction of sizes is unsigned and would wrap round
// for a text shorter than the ending.
bool EndsWithIgnoringCase(const std::string& text, std::string_view ending)
{
    return text.size() >= ending.size() &&
           UpperCase(text.substr(text.size() - ending.size())) == UpperCase(ending);
}

// The names that NoteDefinitions passes over: what their items mention does not become defined. A
// directive that only reads structures belongs here, for otherwise its operands would count as
// defined from then on and later checks would accept them. The set is built once, at the first
// call.
const std::set<std::string>& ConsumingDirectives()
{
    static const std::set<std::string> names = {
        "EXPORT",     "STORE",  "PRINT",     "CAPTION",      "CLOSE",   "OPEN",   "DELETE",     "SET",
        "IF",         "ELSIF",  "ELSE",      "ENDIF",        "ENDFOR",  "%SEND",  "%CD",        "%KEYWORD",
        "%UNKEYWORD", "OUTPUT", "PROCEDURE", "ENDPROCEDURE", "EXIT",    "RETURN", "QXPMESSAGE", "SETDEVICE",
        "FAULT",      "OPTION", "PARAMETER", "FCOPY",        "FDELETE", "FRENAME"};
    return names;
}

} // namespace

namespace
{

// The statements of the program's status and echo requests, which carry out nothing of a run.
bool IsProgramRequest(std::string_view statement)
{
    // These are matched by their exact text, since they are answered even while a faulted run is
    // being skipped. The 27 is the length of "TXCONSTRUCT [TEXT=_result_]". What follows must be
    // strings alone, because LiteralText is given no built texts here.
    return statement.starts_with("PRINT [ch=_result_;ip=*;sq=y] '@") || statement == "%SEND _result_" ||
           statement == "SET [IN=*]" || statement == "DELETE [redefine=y] _result_" ||
           (statement.starts_with("TXCONSTRUCT [TEXT=_result_] '@") && LiteralText(statement.substr(27)));
}

// The first statement at which the blocks of the script do not balance, with the reason; nothing
// when they balance. The engine carries out a block only once it has read its end, so a script
// whose blocks do not balance is refused before any of it is carried out.
std::optional<std::pair<std::string, std::string>> UnbalancedBlock(std::string_view joined)
{
    // The names of the blocks still open, innermost last. After "IF" and "FOR" an "ENDIF" meets
    // "FOR" at the back, which gives "ENDIF does not close an open IF". The bodies of procedures
    // are counted too.
    std::vector<std::string> blocks;
    std::string last;
    while (!joined.empty())
    {
        const std::size_t end = joined.find('\n');
        const std::string_view line = joined.substr(0, end);
        joined = end == std::string_view::npos ? std::string_view() : joined.substr(end + 1);
        std::string reason;
        const std::optional<std::vector<std::string>> statements = SplitStatements(line, reason);
        // A line that cannot be split, or a statement that cannot be parsed, is passed over here.
        // Run reports it as a syntax fault when it gets there, after the statements before it have
        // been carried out.
        for (const std::string& statement : statements.value_or(std::vector<std::string>()))
        {
            const std::optional<ParsedStatement> parsed = ParseStatement(statement, reason);
            if (!parsed)
                continue;
            const std::string name = UpperCase(parsed->name);
            const auto close = [&](const char* opener) -> std::optional<std::pair<std::string, std::string>>
            {
                if (blocks.empty() || blocks.back() != opener)
                    return std::pair(name + " does not close an open " + opener, statement);
                // ELSIF and ELSE need an open IF but leave it open; only the closers that begin
                // with "END" take a block off the stack.
                if (name.starts_with("END"))
                    blocks.pop_back();
                return std::nullopt;
            };
            std::optional<std::pair<std::string, std::string>> fault;
            if (name == "IF" || name == "FOR" || name == "PROCEDURE")
            {
                blocks.push_back(name);
                last = statement;
            }
            else if (name == "ELSIF" || name == "ELSE" || name == "ENDIF")
                fault = close("IF");
            else if (name == "ENDFOR")
                fault = close("FOR");
            else if (name == "ENDPROCEDURE")
                fault = close("PROCEDURE");
            if (fault)
                return fault;
        }
    }
    if (!blocks.empty())
        return std::pair("the script ends inside a block begun by " + blocks.back(), last);
    return std::nullopt;
}

} // namespace

// Carries out one script of a session. m_skipping is not reset on entry: after a fault, a later
// script is still listed but not carried out until a statement holds the pipeline-complete mark.
// The block check is left out in that state, so a run that has already failed reports no second
// fault.
void ScriptRunner::Run(std::string_view script, ScriptSink& sink)
{
    const std::string joined = JoinContinuationLines(script);
    std::string_view rest = joined;
    // A script begins outside any block. Entries left from a script that faulted inside a block
    // would otherwise enclose the statements of this one and could keep them from being carried
    // out.
    m_blocks.clear();
    m_branches.clear();
    // A script whose blocks do not balance is refused whole: it is read as after a fault.
    if (!m_skipping)
        if (const std::optional<std::pair<std::string, std::string>> block = UnbalancedBlock(joined))
        {
            // The script is still read line by line afterwards, so that it is listed and the
            // program's requests in it are answered.
            sink.Fault(kBlockFault, block->first, block->second);
            m_skipping = true;
        }
    while (!rest.empty())
    {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The trimmed text is what the listing and a syntax fault show; the statements are split
        // from the line as it came.
        const std::string written(TrimRight(TrimLeft(line)));
        if (written.empty())
            continue;
        // Each line is listed as written, its comments with it.
        sink.Listing(written);
        std::string reason;
        const std::optional<std::vector<std::string>> statements = SplitStatements(line, reason);
        if (!statements)
        {
            // The first fault has already ended the run, so further lines that cannot be split are
            // listed without a fault of their own.
            if (!m_skipping)
            {
                sink.Fault(kSyntaxFault, reason, written);
                m_skipping = true;
            }
            continue;
        }
        for (const std::string& statement : *statements)
        {
            if (m_skipping)
            {
                // The run the fault belongs to cannot complete: its pipeline-complete request
                // goes unanswered, and what follows it is carried out again. Up to then only
                // the program's own status and echo requests are answered.
                if (statement.find("'@qxe ") != std::string::npos)
                {
                    // The request itself is not carried out, so m_result still holds whatever was
                    // there before. The flag makes the next "%SEND _result_" send nothing, which
                    // keeps that older text from passing as the answer of the failed run.
                    m_skipping = false;
                    m_dropNextSend = true;
                }
                else if (IsProgramRequest(statement))
                {
                    std::string ignored;
                    // The requests go straight to RunStatement, past FollowBranches and Check,
                    // because neither branches nor checks apply while a run is being skipped. One
                    // that cannot be parsed goes unanswered without a fault.
                    if (const std::optional<ParsedStatement> request = ParseStatement(statement, ignored))
                        RunStatement(statement, *request, sink);
                }
                continue;
            }
            // "%FAULT <code>", a statement of the stand-in only: the fault a test plants in a run.
            if (statement.starts_with("%FAULT ") && m_definingProcedure.empty())
            {
                // The number starts 7 characters in, after "%FAULT " with its blank. strtol gives
                // 0 when no digits follow.
                sink.Fault(static_cast<int>(std::strtol(statement.c_str() + 7, nullptr, 10)),
                           "the fault that the script asks for", statement);
                m_skipping = true;
                continue;
            }
            std::optional<ParsedStatement> parsed = ParseStatement(statement, reason);
            // A statement that cannot be parsed does not reach FollowBranches, so it faults even
            // in a branch that is not taken. Inside a procedure's body branches are not followed
            // at all, since the body is only read.
            if (parsed && m_definingProcedure.empty() && !FollowBranches(*parsed, statement))
                continue;
            // This code stands for a statement that could not be parsed; Check replaces it with
            // the one that fits the test that failed.
            int code = kSyntaxFault;
            if (parsed)
                reason = Check(*parsed, code);
            if (!reason.empty())
            {
                sink.Fault(code, reason, statement);
                m_skipping = true;
                continue;
            }
            // Runs after Check, because it adds to the defined names. In the other order a
            // statement would define the very names that it is being tested for.
            RunStatement(statement, *parsed, sink);
        }
    }
    m_blocks.clear();
}

// Answers true, false or not known. In "(NVALUES(y).GT.0).AND.(z.EQ.1)" with z unknown, a y
// without values makes the whole false, while a y with 5 values leaves it not known. The text is
// put in upper case and loses its blanks first, because names are looked up in that form.
std::optional<bool> ScriptRunner::Evaluate(std::string_view condition) const
{
    std::string text = UpperCase(condition);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // Parts joined by .AND. at the top level: false when one is known false, else known only
    // when every part is.
    std::vector<std::string> parts;
    // An .AND. inside brackets belongs to the part that the brackets enclose, so the text is cut
    // only where the depth is 0.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '(' || text[i] == '[')
            ++depth;
        else if (text[i] == ')' || text[i] == ']')
            --depth;
        else if (depth == 0 && text.compare(i, 5, ".AND.") == 0)
        {
            parts.push_back(text.substr(start, i - start));
            start = i + 5;
            // With the loop's own step this passes the five characters of ".AND.".
            i += 4;
        }
    }
    parts.push_back(text.substr(start));
    bool known = true;
    for (std::string& part : parts)
    {
        // EvaluateOne matches a condition from its first character, so a joined part has to lose
        // the brackets around it.
        if (parts.size() > 1 && part.size() > 2 && part.front() == '(' && part.back() == ')')
            part = part.substr(1, part.size() - 2);
        const std::optional<bool> value = EvaluateOne(part);
        // One false part settles the whole, even when an earlier part was not known.
        if (value && !*value)
            return false;
        known = known && value.has_value();
    }
    return known ? std::optional<bool>(true) : std::nullopt;
}

// Tries the known forms in turn: a flag or scalar alone, a number compared, labels, missing
// values, and counts of a column. Here .NOT. is applied to a flag or scalar alone; the other forms
// are not known when negated. Expects the text that Evaluate prepared, in upper case and without
// blanks.
std::optional<bool> ScriptRunner::EvaluateOne(std::string text) const
{
    bool negated = false;
    if (text.starts_with(".NOT."))
    {
        negated = true;
        text = text.substr(5);
    }
    if (const auto flag = m_flags.find(text); flag != m_flags.end())
        return flag->second != negated;
    // A scalar by itself is true when it is not zero. The comparison with `negated` flips the
    // answer under .NOT.
    if (const auto scalar = m_scalars.find(text); scalar != m_scalars.end())
        return (scalar->second != 0) != negated;
    // <n>.op.<number> of a line number that TXFIND set or a scalar that SCALAR set.
    std::map<std::string, long> numbers = m_lineNumbers;
    // insert does not replace entries, so where a line number and a scalar share a name, the line
    // number is used.
    numbers.insert(m_scalars.begin(), m_scalars.end());
    for (const auto& [scalar, value] : numbers)
    {
        // The shortest match is the name and five more characters, as in "N.GT.0": the operator is
        // at 2, its closing dot at 4 and the number from 5 on.
        if (!text.starts_with(scalar + ".") || text.size() < scalar.size() + 5 || negated)
            continue;
        const std::string op = text.substr(scalar.size() + 1, 2);
        const std::string number = text.substr(scalar.size() + 4);
        // Only whole numbers without a sign are compared. A bound such as "-1" or "2.5" leaves the
        // condition not known.
        if (text[scalar.size() + 3] != '.' || number.empty() ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const long n = std::stol(number);
        if (op == "EQ")
            return value == n;
        if (op == "NE")
            return value != n;
        if (op == "GT")
            return value > n;
        if (op == "GE")
            return value >= n;
        if (op == "LT")
            return value < n;
        if (op == "LE")
            return value <= n;
        return std::nullopt;
    }
    // NVAL(<save>['LABELS']).NE.C('*') of a GETATTRIBUTE save of a held factor: it has labels.
    for (const char* function : {"NVALUES(", "NVAL("})
        if (text.starts_with(function) && text.ends_with("['LABELS']).NE.C('*')") && !negated)
        {
            const std::size_t open = std::string_view(function).size();
            const auto save = m_attributes.find(text.substr(open, text.find('[') - open));
            if (save != m_attributes.end())
                return m_data.HasLabels(save->second);
        }
    // NVALUES(x).NE.C('*') (x has values) or .EQ.C('*') of a structure the session never defined:
    // it has none. Of a defined structure the values are not known.
    for (const char* missing : {").NE.C('*')", ").EQ.C('*')"})
        if (text.starts_with("NVALUES(") && text.ends_with(missing) && !negated)
        {
            // In "NVALUES(X).NE.C('*')" the prefix takes 8 characters and the ending 11 of the 20,
            // which leaves "X". For an X that was not defined, the .NE. form is false and the .EQ.
            // form true.
            const std::string name = text.substr(8, text.size() - 8 - std::string_view(missing).size());
            // IsDefined is also true for what is no plain name, such as an expression, so that
            // stays not known as well.
            if (name.empty() || IsDefined(name))
                return std::nullopt;
            return std::string_view(missing) == ").EQ.C('*')";
        }
    // NVALUES(x).op.n and NOBS(x).op.n of an imported column.
    for (const char* function : {"NVALUES(", "NOBS("})
    {
        if (!text.starts_with(function) || negated)
            continue;
        const std::size_t close = text.find(')');
        if (close == std::string::npos || close + 4 > text.size() || text[close + 1] != '.')
            return std::nullopt;
        // In "NVALUES(YIELD).GE.3" the bracket is at 13, so the operator is at 15, its closing dot
        // at 17 and the number at 18.
        const std::string column =
            text.substr(std::string_view(function).size(), close - std::string_view(function).size());
        const std::string op = text.substr(close + 2, 2);
        if (text.size() < close + 5 || text[close + 4] != '.')
            return std::nullopt;
        const std::string number = text.substr(close + 5);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const std::optional<long> counted = m_data.Count(column, std::string_view(function) == "NOBS(");
        // Nothing is assumed about a column that cannot be counted; FollowBranches then treats the
        // condition as not known.
        if (!counted)
            return std::nullopt;
        const long count = *counted;
        const long n = std::stol(number);
        if (op == "EQ")
            return count == n;
        if (op == "NE")
            return count != n;
        if (op == "GT")
            return count > n;
        if (op == "GE")
            return count >= n;
        if (op == "LT")
            return count < n;
        if (op == "LE")
            return count <= n;
        return std::nullopt;
    }
    // Any other form is not known rather than false, so that FollowBranches carries out its
    // branches instead of leaving statements out.
    return std::nullopt;
}

// Says whether a statement is to be carried out, and keeps m_branches in step with the IF blocks.
// For IF, ELSIF, ELSE and ENDIF the answer is whether the enclosing branch is taken, not their
// own, so CheckBlock sees either both ends of a block or neither. It must be called even for
// statements in a branch that is not taken, or nested blocks would lose their place.
bool ScriptRunner::FollowBranches(const ParsedStatement& statement, const std::string& text)
{
    const std::string upper = UpperCase(statement.name);
    // Both flags are needed: a block inside a branch that is not taken has `taking` set by
    // default, and just its outerTaking shows that nothing in it runs.
    const bool outer = m_branches.empty() || (m_branches.back().taking && m_branches.back().outerTaking);
    const std::string condition = text.substr(std::min(text.size(), statement.name.size()));
    if (upper == "IF")
    {
        Branch branch;
        branch.outerTaking = outer;
        // A condition inside a branch that is not taken is not evaluated, since the statements
        // that would set its names were not carried out.
        const std::optional<bool> value = outer ? Evaluate(condition) : std::nullopt;
        branch.evaluated = value.has_value();
        // When the condition is not known, the statements of this branch and of the later ones are
        // carried out. When it is known, the first true branch alone is taken: for false, true and
        // ELSE, `taking` goes false, true, false, and `decided` stays set from the second on.
        branch.taking = value.value_or(true);
        branch.decided = branch.taking;
        m_branches.push_back(branch);
        return outer;
    }
    if (m_branches.empty() || (upper != "ELSIF" && upper != "ELSE" && upper != "ENDIF"))
        return outer;
    Branch& branch = m_branches.back();
    if (upper == "ENDIF")
    {
        // Read before pop_back, which destroys the entry that `branch` refers to.
        const bool carried = branch.outerTaking;
        m_branches.pop_back();
        return carried;
    }
    // An earlier condition of this block was not known, so this branch may be the one that applies
    // and is carried out too.
    if (!branch.evaluated)
        branch.taking = true;
    else if (branch.decided)
        branch.taking = false;
    else if (upper == "ELSE")
        branch.taking = branch.decided = true;
    else
    {
        // Reached while the conditions so far were known and false. If this one is not known,
        // `evaluated` becomes false and the branches after it are carried out as well.
        const std::optional<bool> value = branch.outerTaking ? Evaluate(condition) : std::nullopt;
        branch.evaluated = value.has_value();
        branch.taking = value.value_or(true);
        branch.decided = branch.taking;
    }
    return branch.outerTaking;
}

// Keeps m_blocks as statements are carried out, in the manner of UnbalancedBlock, which has looked
// at the script as a whole. Check calls it before anything else, so the statements of a
// procedure's body are counted, and ENDPROCEDURE finds its opener.
std::string ScriptRunner::CheckBlock(const std::string& upperName)
{
    const auto close = [&](const char* opener, const std::string& closer) -> std::string
    {
        if (m_blocks.empty() || m_blocks.back() != opener)
            return closer + " does not close an open " + opener;
        if (closer.starts_with("END"))
            m_blocks.pop_back();
        return std::string();
    };
    if (upperName == "IF" || upperName == "FOR" || upperName == "PROCEDURE")
        m_blocks.push_back(upperName);
    else if (upperName == "ELSIF" || upperName == "ELSE" || upperName == "ENDIF")
        return close("IF", upperName);
    else if (upperName == "ENDFOR")
        return close("FOR", upperName);
    else if (upperName == "ENDPROCEDURE")
        return close("PROCEDURE", upperName);
    return std::string();
}

// Gives the reason why a statement cannot be carried out, or an empty string. `code` is set before
// each group of tests and so fits the test that failed; with an empty reason it means nothing. The
// tests go from form to content: blocks, the name, the items, the option values, the file names,
// and last the data, which may read files.
std::string ScriptRunner::Check(const ParsedStatement& statement, int& code)
{
    const std::string upper = UpperCase(statement.name);
    code = kBlockFault;
    if (std::string reason = CheckBlock(upper); !reason.empty())
        return reason;
    // A procedure's body is read, not carried out: its names are the procedure's own.
    if (!m_definingProcedure.empty())
        return std::string();
    // A procedure enters m_procedures at its ENDPROCEDURE, so a call placed before its definition
    // is refused here.
    code = kUnknownNameFault;
    if (!IsKnownStatementName(upper) && m_procedures.count(upper) == 0)
        return "'" + statement.name + "' is neither a directive nor a procedure that has been defined";
    code = kUnknownItemFault;
    const auto declared = m_procedureItems.find(upper);
    // What a procedure declared for itself comes before the built-in vocabulary, so a script's own
    // procedure is held to its own items. When neither has an entry, the item names are not
    // tested.
    if (const DirectiveItems* known =
            declared != m_procedureItems.end() ? &declared->second : FindKnownItems(upper))
    {
        // An item without a name is given by position and has nothing to look up.
        for (const StatementItem& item : statement.options)
            if (!item.name.empty() && !IsKnownItemName(item.name, known->options))
                return "'" + item.name + "' is not an option of " + statement.name;
        for (const StatementItem& item : statement.parameters)
            if (!item.name.empty() && !IsKnownItemName(item.name, known->parameters))
                return "'" + item.name + "' is not a parameter of " + statement.name;
    }
    // These tests report under the same code as an unknown item.
    if (std::string reason = CheckOptionValues(statement, upper); !reason.empty())
        return reason;
    code = kNoFileFault;
    for (const std::vector<StatementItem>* items : {&statement.options, &statement.parameters})
        for (const StatementItem& item : *items)
        {
            const std::string name = UpperCase(item.name);
            // NAME is a file for OPEN alone; elsewhere, as in a procedure's OPTION statement, it
            // names other things.
            const bool namesFile = name == "OUTFILE" || name == "FILE" || name == "FILENAME" ||
                                   (name == "NAME" && upper == "OPEN");
            // This holds for a quoted but empty string. A value that is no string gives nothing,
            // which is unequal to an empty string, and so passes.
            if (namesFile && EngineStringValue(item.value) == std::string())
                return "the " + item.name + " of " + statement.name + " names no file";
        }
    return CheckData(statement, upper, code);
}

// Looks up a lone name, subscripted or not, in upper case: "x$[2]" asks for X. Whatever cannot be
// judged counts as defined, so that it causes no fault.
bool ScriptRunner::IsDefined(const std::string& value) const
{
    bool alone = false;
    const std::string name = LeadingIdentifier(value, alone);
    // Strings, numbers, substitutions (#x) and expressions are not checked.
    if (name.empty() || !alone)
        return true;
    return m_defined.count(UpperCase(name)) != 0;
}

// Tests a statement against the files, backing stores and structures that it uses. Statements
// about files report under kDataFault; `code` then changes to kUndefinedStructureFault for names
// that nothing has defined. Where the files or lists cannot be worked out, the statement passes.
std::string ScriptRunner::CheckData(const ParsedStatement& statement, const std::string& upper, int& code)
{
    code = kDataFault;
    if (upper == "IMPORT")
    {
        const std::optional<std::string> file =
            EngineStringValue(ItemValue(statement.parameters, "FILE").value_or(""));
        if (!file || !EndsWithIgnoringCase(*file, ".csv"))
            return std::string();
        // An empty result means a relative path with no working folder set; the file cannot be
        // looked for, so the import passes.
        const std::string path = ResolvePath(*file);
        if (path.empty())
            return std::string();
        // Tested apart from reading, so that the fault can tell a missing file from one that is
        // not of the expected form.
        if (!std::filesystem::exists(path))
            return "the data file '" + *file + "' does not exist";
        const std::optional<DataTable> table = ReadDataTable(path);
        if (!table)
            return "the data file '" + *file + "' cannot be read";
        // COLUMNS names the file's columns by place, whatever their headings: one name a column.
        if (const std::optional<std::string> byPlace = ItemValue(statement.parameters, "COLUMNS"))
        {
            const std::optional<std::vector<std::string>> names = NamesOfList(*byPlace);
            // Three names for a file of four columns is a fault. If the names are not known, for
            // instance because they come from a text that the session does not hold, the number is
            // not tested.
            if (names && names->size() != table->columns.size())
                return "COLUMNS names " + std::to_string(names->size()) + " columns, the data file '" +
                       *file + "' has " + std::to_string(table->columns.size());
            return std::string();
        }
        const std::optional<std::string> selection = ItemValue(statement.parameters, "COLSELECTION");
        if (!selection)
            return std::string();
        const std::optional<std::vector<std::string>> wanted = NamesOfList(*selection);
        for (const std::string& column : wanted.value_or(std::vector<std::string>()))
        {
            // Headings are matched in the case in which they are written: "Geno!" is looked for as
            // "Geno", and a heading "geno" would not do.
            const std::string name = WithoutTypeSuffix(column);
            if (std::find(table->columns.begin(), table->columns.end(), name) == table->columns.end())
                return "the column '" + name + "' is not in the data file '" + *file + "'";
        }
        return std::string();
    }
    if (upper == "RETRIEVE")
    {
        // Channels are kept under upper-case names. OPEN records none without a name, so a
        // RETRIEVE that gives no channel faults just below.
        const std::string channel = UpperCase(ItemValue(statement.options, "CHANNEL").value_or(""));
        const auto open = m_channels.find(channel);
        if (open == m_channels.end())
            return "no backing store is open on the channel '" + channel + "'";
        const std::optional<StoredIdentifiers> stored = ReadBackingStore(open->second);
        if (!stored)
            return "the backing store '" + open->second + "' does not exist";
        // The contents of a store from another writer are not known, so any identifier is
        // accepted.
        if (!stored->known)
            return std::string();
        for (const std::string& identifier :
             SplitValues(ItemValue(statement.parameters, "IDENTIFIER").value_or("")))
            if (!identifier.empty() && stored->names.count(UpperCase(identifier)) == 0)
                return "'" + identifier + "' is not in the backing store '" + open->second + "'";
        return std::string();
    }
    if (upper == "SUBSET")
        if (const auto subset = SubsetLevel(statement))
        {
            const auto& [factor, level] = *subset;
            // The pointer is not null: SubsetLevel gives a result only for a factor that m_data
            // holds.
            const HeldColumn& held = *m_data.Find(factor);
            if (std::find(held.cells.begin(), held.cells.end(), level) == held.cells.end())
                return "'" + level + "' is not a level of the factor '" + held.name + "' in the data";
        }
    // Runs while `code` is still kDataFault, so the statements about files report under it.
    if (std::string reason = CheckFileStatement(statement, upper); !reason.empty())
        return reason;
    code = kUndefinedStructureFault;
    if (std::string reason = CheckDataDefined(statement, upper); !reason.empty())
        return reason;
    // Serves EXPORT and STORE below, which are tested even inside a branch whose condition is not
    // known; CheckDataDefined gives up in that case.
    const auto undefined = [&](const std::optional<std::string>& values) -> std::string
    {
        for (const std::string& value : SplitValues(values.value_or("")))
            if (!value.empty() && !IsDefined(value))
                return "the structure '" + value + "' has not been defined";
        return std::string();
    };
    if (upper == "EXPORT")
        return undefined(ItemValue(statement.parameters, "DATA"));
    if (upper == "STORE")
        return undefined(ItemValue(statement.parameters, "IDENTIFIER"));
    return std::string();
}

// Tests the words given as option settings against a list of allowed ones. If the procedure
// declared any values, its own lists are used and the vocabulary is not asked. An option without a
// list accepts anything.
std::string ScriptRunner::CheckOptionValues(const ParsedStatement& statement, const std::string& upper) const
{
    const auto declared = m_procedureValues.find(upper);
    for (const StatementItem& item : statement.options)
    {
        if (item.name.empty())
            continue;
        std::vector<std::string_view> allowed;
        if (declared != m_procedureValues.end())
        {
            // The option may be shortened, so "METH" finds "METHOD". Where several options begin
            // with the same letters, the last in alphabetical order supplies the list. The views
            // point into m_procedureValues, which this method does not change.
            for (const auto& [option, values] : declared->second)
                if (option.starts_with(UpperCase(item.name)))
                    allowed.assign(values.begin(), values.end());
        }
        else if (const std::vector<std::string_view>* known = FindOptionValues(upper, item.name))
            allowed = *known;
        if (allowed.empty())
            continue;
        // Words alone are settings; strings, structures' values and "*" are not checked.
        for (const std::string& value : SplitValues(item.value))
        {
            const std::optional<std::string> text = EngineStringValue(value);
            const std::string word = text ? *text : value;
            const bool isWord = !word.empty() && std::all_of(word.begin(), word.end(), IsNameCharacter);
            // A bare word that names a defined structure stands for that structure's value and is
            // let through; the same word in quotes is tested regardless. Values with other
            // characters, such as "*" or "1.5", are no words and pass.
            if (isWord && (text || m_defined.count(UpperCase(word)) == 0) && !IsAllowedValue(word, allowed))
                return "'" + word + "' is not a value of the option " + item.name + " of " + statement.name;
        }
    }
    return std::string();
}

namespace
{

// "a,b=<expression>" of CALCULATE, which the reader of items leaves whole: the targets and the
// expression; no targets for an expression alone. The "=" is the first one outside brackets and
// strings that is no part of "==", "<=", ">=" or "/=".
std::pair<std::string, std::string> CalculationTargets(const std::string& text)
{
    // "a,b=x==1" is cut at position 3 into "a,b" and "x==1". In "x==1" the first "=" is followed
    // by another and the second is preceded by one, so neither is taken and the whole text is the
    // expression.
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            --depth;
        else if (c == '=' && depth == 0 && (i + 1 >= text.size() || text[i + 1] != '=') &&
                 (i == 0 || std::string_view("=<>/").find(text[i - 1]) == std::string_view::npos))
            return {text.substr(0, i), text.substr(i + 1)};
    }
    return {std::string(), text};
}

// The structures an expression uses: its identifiers that are not functions (followed by "("),
// operators written between dots (.EQ., .AND.), or inside strings; a substitution (#x) uses x.
std::vector<std::string> ExpressionStructures(std::string_view expression)
{
    // "LOG(x)+2.5e1*(z.GT.0)" gives x and z. Names come back as written, in order and with
    // repeats; the caller puts them in upper case to look them up. Each turn of the loop moves `i`
    // on, so it ends for any text.
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < expression.size())
    {
        const char c = expression[i];
        if (c == '\'')
        {
            // Within a doubled quote this ends one string and the next turn begins another, so the
            // text on both sides of it is passed over. An unclosed string takes the rest of the
            // expression.
            const std::size_t close = expression.find('\'', i + 1);
            i = close == std::string_view::npos ? expression.size() : close + 1;
            continue;
        }
        // Has to come before the test for numbers, which accepts a dot too: that would take just
        // the dot of ".GT." and leave GT to be read as a structure.
        if (c == '.' && i + 1 < expression.size() &&
            std::isalpha(static_cast<unsigned char>(expression[i + 1])))
        {
            std::size_t end = i + 1;
            while (end < expression.size() && std::isalpha(static_cast<unsigned char>(expression[end])))
                ++end;
            if (end < expression.size() && expression[end] == '.')
            {
                i = end + 1;
                continue;
            }
        }
        // The letter of an exponent is taken along with the digits, for otherwise "2e3" would
        // leave "e3" to be read as a structure.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
        {
            // A number, with its exponent.
            while (i < expression.size() &&
                   (std::isdigit(static_cast<unsigned char>(expression[i])) || expression[i] == '.' ||
                    expression[i] == 'e' || expression[i] == 'E'))
                ++i;
            continue;
        }
        if (IsIdentifierStart(c))
        {
            std::size_t end = i + 1;
            while (end < expression.size() && (IsIdentifierStart(expression[end]) ||
                                               std::isdigit(static_cast<unsigned char>(expression[end]))))
                ++end;
            // Blanks may stand before the bracket, so "LOG (x)" is still a function and not a
            // structure.
            std::size_t next = end;
            while (next < expression.size() && expression[next] == ' ')
                ++next;
            if (next >= expression.size() || expression[next] != '(')
                names.emplace_back(expression.substr(i, end - i));
            i = end;
            continue;
        }
        // Brackets, operators and "#" are stepped over one at a time, which is how "#x" comes to
        // give x.
        ++i;
    }
    return names;
}

} // namespace

// Tests the structures that a statement reads, for CALCULATE from its expressions and for others
// from the items that FindDataItems lists as data. A directive that is not listed there passes.
std::string ScriptRunner::CheckDataDefined(const ParsedStatement& statement, const std::string& upper) const
{
    // While the condition of an enclosing block is not known, this statement may be one that the
    // engine would not reach, so a name that is not defined proves nothing.
    if (!std::all_of(m_branches.begin(), m_branches.end(),
                     [](const Branch& branch) { return branch.evaluated; }))
        return std::string();
    const auto undefined = [&](const std::string& values) -> std::string
    {
        for (const std::string& value : SplitValues(values))
            if (!value.empty() && !IsDefined(value))
                return "the structure '" + value + "' that " + statement.name + " uses has not been defined";
        return std::string();
    };
    if (upper == "CALCULATE")
    {
        // An item without a name still holds its targets, so "a,b=x+1" is cut first and x alone is
        // tested. A named item has the expression as its value already.
        for (const StatementItem& item : statement.parameters)
            for (const std::string& name :
                 ExpressionStructures(item.name.empty() ? CalculationTargets(item.value).second : item.value))
                if (m_defined.count(UpperCase(name)) == 0)
                    return "the structure '" + name + "' that CALCULATE uses has not been defined";
        return std::string();
    }
    const DataItemNames* data = FindDataItems(upper);
    if (data == nullptr)
        return std::string();
    const auto isData = [](const StatementItem& item, const std::vector<std::string_view>& names)
    { return !item.name.empty() && IsKnownItemName(item.name, names); };
    for (std::size_t i = 0; i < statement.parameters.size(); ++i)
    {
        const StatementItem& item = statement.parameters[i];
        // Of the items without a name, just the first can be data, and then only for directives
        // whose entry says so.
        const bool positional = item.name.empty() && i == 0 && data->firstPositional;
        if (positional || isData(item, data->parameters))
            if (std::string reason = undefined(item.value); !reason.empty())
                return reason;
    }
    for (const StatementItem& item : statement.options)
        if (isData(item, data->options))
            if (std::string reason = undefined(item.value); !reason.empty())
                return reason;
    return std::string();
}

// Records the names that a statement may have created. It cannot tell results from inputs in most
// statements, so it takes the names in all their items; the inputs were tested by Check before
// this runs. A name that is not noted here would cause a fault at its first use in a checked item.
void ScriptRunner::NoteDefinitions(const ParsedStatement& statement, const std::string& upper)
{
    const auto defineValues = [&](const std::string& values)
    {
        for (const std::string& value : SplitValues(values))
        {
            // Strings, numbers and expressions have no lone name and define nothing; "x[1]"
            // defines X.
            bool alone = false;
            const std::string name = LeadingIdentifier(value, alone);
            if (!name.empty() && alone)
                m_defined.insert(UpperCase(name));
        }
    };
    // PRINT is also among the consuming directives, so its channel, which may be a text that
    // receives the output, has to be picked up before that test.
    if (upper == "PRINT")
    {
        defineValues(ItemValue(statement.options, "CHANNEL").value_or(""));
        return;
    }
    if (ConsumingDirectives().count(upper) != 0)
        return;
    if (upper == "CALCULATE" || upper == "FOR")
    {
        // Here the names stand before the "=": "FOR v=a,b" defines V and not A or B, and "a,b=x+1"
        // of CALCULATE defines A and B and not X.
        for (const StatementItem& item : statement.parameters)
            if (!item.name.empty())
                m_defined.insert(UpperCase(item.name));
            else if (upper == "CALCULATE")
                defineValues(CalculationTargets(item.value).first);
        defineValues(ItemValue(statement.options, "INDEX").value_or(""));
        return;
    }
    if (upper == "TXCONSTRUCT")
        defineValues(ItemValue(statement.options, "TEXT").value_or(""));
    // Declarations name their structures; directives and procedures name their results in their
    // items; any name given there counts as defined from then on.
    for (const std::vector<StatementItem>* items : {&statement.options, &statement.parameters})
        for (const StatementItem& item : *items)
            defineValues(item.value);
}

// A relative path is taken from the folder that %CD or SET gave last: "out/a.csv" under "/work" is
// "/work/out/a.csv". With no folder set the result is empty, and callers must test for that before
// they touch a file.
std::string ScriptRunner::ResolvePath(const std::string& path) const
{
    if (path.starts_with('/'))
        return path;
    if (m_workingFolder.empty())
        return std::string();
    return (std::filesystem::path(m_workingFolder) / path).string();
}

// Gives the factor and the level of a condition, or nothing when it has another form or its factor
// is not held. "(Env.IN.'North')" loses its brackets, then gives "Env", the four characters ".IN."
// and the string "North". A caller may therefore use the factor with m_data.Find without a further
// test.
std::optional<std::pair<std::string, std::string>>
ScriptRunner::SubsetLevel(const ParsedStatement& statement) const
{
    // A condition on a level of an imported factor: (Env.IN.'North') or Env.EQ.'North'.
    std::string condition = ItemValue(statement.options, "CONDITION").value_or("");
    if (condition.starts_with('(') && condition.ends_with(')'))
        condition = condition.substr(1, condition.size() - 2);
    bool alone = false;
    // The name ends at the dot, so `alone` is false for the conditions meant here and is not
    // looked at.
    const std::string column = LeadingIdentifier(condition, alone);
    const std::string rest = condition.substr(column.size());
    const std::string op = UpperCase(rest.substr(0, 4));
    const std::optional<std::string> level =
        rest.size() > 4 ? EngineStringValue(rest.substr(4)) : std::nullopt;
    if (column.empty() || (op != ".IN." && op != ".EQ.") || !level || m_data.Find(column) == nullptr)
        return std::nullopt;
    return std::pair(column, *level);
}

// Answers "save['LABELS']" and "save['LEVELS']" for a save that GETATTRIBUTE recorded. For a
// labelled factor with levels A and B the labels are "A" and "B" and the levels "1" and "2".
// Without labels the levels are the values themselves, and asking for labels gives nothing.
std::optional<std::vector<std::string>> ScriptRunner::AttributeValues(std::string_view structure) const
{
    const std::size_t open = structure.find('[');
    if (open == std::string_view::npos || !structure.ends_with("']"))
        return std::nullopt;
    const auto save = m_attributes.find(UpperCase(structure.substr(0, open)));
    const std::string attribute = UpperCase(structure.substr(open + 1));
    if (save == m_attributes.end())
        return std::nullopt;
    std::vector<std::string> levels = m_data.Levels(save->second);
    const bool labelled = m_data.HasLabels(save->second);
    // `attribute` begins after the "[" and so still ends in the closing bracket, which the
    // compared texts have too.
    if (attribute == "'LABELS']")
        return labelled ? std::optional(levels) : std::nullopt;
    if (attribute != "'LEVELS']")
        return std::nullopt;
    // The levels of a factor with labels are numbered from 1.
    if (labelled)
        for (std::size_t i = 0; i < levels.size(); ++i)
            levels[i] = std::to_string(i + 1);
    return levels;
}

// The strings of a list value: a TEXT structure that the session defined, or a list of strings
// written out.
std::optional<std::vector<std::string>> ScriptRunner::NamesOfList(const std::string& value) const
{
    const auto list = m_textLists.find(UpperCase(value));
    return list != m_textLists.end() ? std::optional(list->second) : StringList(value);
}

// Loads the columns of a data file into the session. Check has tested the file already, but it is
// read again here, and a file that cannot be read leaves no imported columns. The order of
// m_imported is the order in which MissingTraitAnswer names them.
void ScriptRunner::Import(const ParsedStatement& statement)
{
    const std::optional<std::string> file =
        EngineStringValue(ItemValue(statement.parameters, "FILE").value_or(""));
    if (!file || !EndsWithIgnoringCase(*file, ".csv"))
        return;
    const std::string path = ResolvePath(*file);
    const std::optional<DataTable> table = path.empty() ? std::nullopt : ReadDataTable(path);
    m_data.KeepAllRows();
    m_imported.clear();
    if (!table)
        return;
    const std::optional<std::string> byPlace = ItemValue(statement.parameters, "COLUMNS");
    const std::optional<std::string> selection = ItemValue(statement.parameters, "COLSELECTION");
    // COLUMNS comes before COLSELECTION. With neither, or with a list that is not known, the
    // file's own headings are used.
    const std::optional<std::vector<std::string>> names = byPlace     ? NamesOfList(*byPlace)
                                                          : selection ? NamesOfList(*selection)
                                                                      : std::nullopt;
    if (names)
        for (const std::string& column : *names)
            m_imported.push_back(WithoutTypeSuffix(column));
    else
        m_imported = table->columns;
    // The columns named by place take those names; else each is found by its heading. Only the
    // structures the import names are replaced: the rest of the session's data stays.
    const bool unsorted = UpperCase(ItemValue(statement.options, "FORDER").value_or("")) == "UNSORTED";
    // With COLUMNS naming 'g' and 'y' for a file headed "Geno,Yield", the second column is held as
    // y. Without `placed` each name is looked up among the headings, so a selection of "Yield"
    // takes index 1.
    const bool placed = byPlace && names && m_imported.size() == table->columns.size();
    for (std::size_t i = 0; i < m_imported.size(); ++i)
    {
        const auto heading = std::find(table->columns.begin(), table->columns.end(), m_imported[i]);
        const std::size_t index = placed ? i : static_cast<std::size_t>(heading - table->columns.begin());
        // A heading that is not found gives an index equal to the number of columns. Such a name
        // is not held, though it stays in m_imported and counts as defined.
        if (index >= table->columns.size())
            continue;
        HeldColumn column{m_imported[i], {}, unsorted};
        // A row that is too short gives an empty cell, so each column has one cell for each row
        // and the columns stay in line.
        for (const std::vector<std::string>& row : table->rows)
            column.cells.push_back(index < row.size() ? row[index] : std::string());
        m_data.Hold(std::move(column));
    }
    for (const std::string& column : m_imported)
        m_defined.insert(UpperCase(column));
}

// "@qxst id= <count> <names>": the imported columns that hold no value at all; empty when every
// column holds one.
// "'<string>',<n>" where TXFIND set the scalar n: the string and the number joined.
std::optional<std::string> ScriptRunner::StringAndLineNumber(std::string_view parameters) const
{
    const std::size_t end = parameters.find(';');
    const std::string_view joined = parameters.substr(0, end);
    // The last comma is the one before the scalar, so the text may itself be made of several
    // strings: "'a','b',n" joins "a", "b" and the number.
    const std::size_t comma = joined.rfind(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::string> text = LiteralText(joined.substr(0, comma));
    std::string scalar = UpperCase(std::string(joined.substr(comma + 1)));
    scalar.erase(std::remove(scalar.begin(), scalar.end(), ' '), scalar.end());
    const auto number = m_lineNumbers.find(scalar);
    if (!text || number == m_lineNumbers.end())
        return std::nullopt;
    return *text + std::to_string(number->second);
}

// Two imported columns without a value give "@qxst id= 2 Yield Height". An imported name that is
// not held is passed over. A held column with no cells counts as missing, since no cell of it
// holds a value. An empty answer makes the next %SEND send nothing.
std::string ScriptRunner::MissingTraitAnswer() const
{
    std::vector<std::string> missing;
    for (const std::string& column : m_imported)
    {
        const HeldColumn* held = m_data.Find(column);
        if (held != nullptr &&
            std::all_of(held->cells.begin(), held->cells.end(), SessionData::IsMissingCell))
            missing.push_back(column);
    }
    if (missing.empty())
        return std::string();
    std::string answer = "@qxst id= " + std::to_string(missing.size());
    for (const std::string& name : missing)
        answer += " " + name;
    return answer;
}

// Writes an exported file in one of three ways: the values of one known text, a copy of the
// installed workbook, or a table with just its header row. Paths that cannot be resolved are left
// alone. A failed write is listed and is no fault, so the script goes on.
void ScriptRunner::Export(const ParsedStatement& statement, ScriptSink& sink)
{
    const std::optional<std::string> outfile =
        EngineStringValue(ItemValue(statement.options, "OUTFILE").value_or(""));
    if (!outfile || outfile->empty())
        return;
    const std::string path = ResolvePath(*outfile);
    // The sink is asked first; when it answers true the export ends here and nothing further is
    // written.
    if (path.empty() || sink.FileExported(path))
        return;
    bool written = false;
    // A text whose values the stand-in knows, exported as a column (the environment names).
    const std::vector<std::string> data = SplitValues(ItemValue(statement.parameters, "DATA").value_or(""));
    // This way of writing is for a single structure; with several, the export falls to the cases
    // below.
    const auto knownText = data.size() == 1 ? m_textLists.find(UpperCase(data.front())) : m_textLists.end();
    if (knownText != m_textLists.end() && !EndsWithIgnoringCase(path, ".xlsx") &&
        !ItemValue(statement.parameters, "COLUMNS"))
    {
        const bool noNames = UpperCase(ItemValue(statement.options, "NONAMES").value_or("")).starts_with("Y");
        std::vector<std::vector<std::string>> rows;
        for (const std::string& value : knownText->second)
            rows.push_back({value});
        written = WriteTableFile(
            path, noNames ? std::vector<std::string>() : std::vector<std::string>{data.front()}, rows,
            UpperCase(ItemValue(statement.options, "METHOD").value_or("")) == "APPEND");
    }
    else if (EndsWithIgnoringCase(path, ".xlsx"))
        written = WriteWorkbookFile(path);
    else
    {
        // The columns that the script names by strings or by texts of strings.
        std::vector<std::string> columns;
        // A string names a column directly, and "#" before a name takes the columns from a text:
        // COLUMNS='Geno!',#traits with traits holding "Yield" gives Geno and Yield. Other values,
        // and texts that are not known, add no column.
        for (const std::string& value : SplitValues(ItemValue(statement.parameters, "COLUMNS").value_or("")))
        {
            if (const std::optional<std::string> text = EngineStringValue(value))
                columns.push_back(WithoutTypeSuffix(*text));
            else if (value.starts_with('#'))
            {
                const auto list = m_textLists.find(UpperCase(value.substr(1)));
                if (list != m_textLists.end())
                    for (const std::string& column : list->second)
                        columns.push_back(WithoutTypeSuffix(column));
            }
        }
        const std::string method = UpperCase(ItemValue(statement.options, "METHOD").value_or(""));
        // No rows are passed, as the cells of these structures are not computed here.
        written = WriteTableFile(path, columns, {}, method == "APPEND");
    }
    if (!written)
        sink.Listing("Cannot write the exported file " + path);
}

// Carries out one statement, in this order: the body of a procedure being defined, the start of a
// definition, the noting of names, the statements about files, and then the statement by its name.
// The forms at the end are matched on the statement's text. Apart from the program's requests
// during a skip, a statement must have passed Check.
void ScriptRunner::RunStatement(std::string_view statement, const ParsedStatement& parsed, ScriptSink& sink)
{
    const std::string upper = UpperCase(parsed.name);
    // Within a definition nothing is carried out; only the declared items are kept, for Check to
    // use on later calls.
    if (!m_definingProcedure.empty())
    {
        const std::string procedure = UpperCase(m_definingProcedure);
        if (upper == "ENDPROCEDURE")
        {
            // From here on the name may be called. m_definingProcedure is emptied only now,
            // because while it holds a name the statements are read as a body.
            m_procedures.insert(procedure);
            m_definingProcedure.clear();
        }
        else if (upper == "OPTION" || upper == "PARAMETER")
        {
            // OPTION NAME='A','B' and PARAMETER NAME='X' declare the items of the procedure.
            DirectiveItems& items = m_procedureItems[procedure];
            std::optional<std::string> names = ItemValue(parsed.parameters, "NAME");
            if (!names && !parsed.parameters.empty() && parsed.parameters.front().name.empty())
                names = parsed.parameters.front().value;
            const std::vector<std::string> declared = SplitValues(names.value_or(""));
            for (const std::string& value : declared)
                if (const std::optional<std::string> name = EngineStringValue(value))
                {
                    // The names go into m_declaredNames first because the item lists refer to them
                    // there rather than hold their own copies; its elements must therefore stay in
                    // place as it grows.
                    m_declaredNames.push_back(UpperCase(*name));
                    (upper == "OPTION" ? items.options : items.parameters).push_back(m_declaredNames.back());
                }
            // VALUES=!t('A','B'),*,...: the values each option allows, "*" for any.
            const std::vector<std::string> allowed =
                SplitValues(ItemValue(parsed.parameters, "VALUES").value_or(""));
            // The two lists are paired by place, so they must be of equal length. For NAME='A','B'
            // and VALUES=!t('X','Y'),* option A allows X and Y; the "*" is no list of strings, so
            // B gets no entry and accepts anything.
            if (upper == "OPTION" && allowed.size() == declared.size())
                for (std::size_t i = 0; i < declared.size(); ++i)
                {
                    const std::optional<std::string> name = EngineStringValue(declared[i]);
                    const std::optional<std::vector<std::string>> values = StringList(allowed[i]);
                    if (name && values && !values->empty())
                        m_procedureValues[procedure][UpperCase(*name)] = *values;
                }
        }
        return;
    }
    if (upper == "PROCEDURE")
    {
        const std::string defined = FirstEngineString(statement);
        // The name must not be empty, since an empty m_definingProcedure means that no definition
        // is open and the body would be carried out. "?" serves when the statement gives none.
        m_definingProcedure = defined.empty() ? std::string("?") : defined;
        // A procedure defined again declares its items again.
        m_procedureItems[UpperCase(m_definingProcedure)] = DirectiveItems{};
        m_procedureValues.erase(UpperCase(m_definingProcedure));
        return;
    }
    // Comes before the cases below because most of them return, and the names have to be noted
    // whichever case applies.
    NoteDefinitions(parsed, upper);
    if (RunFileStatement(parsed, upper, sink))
        return;
    if (upper == "QXPMESSAGE")
    {
        // Sent at once, without passing through m_result, so neither a waiting answer nor
        // m_dropNextSend affects it.
        sink.StatusLine(ProgramMessage(statement));
        return;
    }
    if (upper == "TEXT")
    {
        // TEXT IDENTIFIER=<name>; VALUES=!T('a','b'): a list the script names columns by.
        const std::optional<std::string> name = ItemValue(parsed.parameters, "IDENTIFIER");
        const std::optional<std::string> values = ItemValue(parsed.parameters, "VALUES");
        if (name && values)
            if (const std::optional<std::vector<std::string>> strings = StringList(*values))
                m_textLists[UpperCase(*name)] = *strings;
        return;
    }
    if (upper == "CATALOGUE")
    {
        // CATALOGUE [CHANNEL=<c>] SAVESTRUCTURE=<text>: the identifiers of the store open on c.
        const auto open = m_channels.find(UpperCase(ItemValue(parsed.options, "CHANNEL").value_or("")));
        const std::optional<std::string> list = ItemValue(parsed.parameters, "SAVESTRUCTURE");
        const std::optional<StoredIdentifiers> stored =
            open != m_channels.end() ? ReadBackingStore(open->second) : std::nullopt;
        // The names come from a sorted set, and TXFIND counts lines in that order. When the store
        // cannot be read the old catalogue is dropped, so that later searches are not answered
        // from another store.
        if (list && stored && stored->known)
            m_catalogues[UpperCase(*list)] =
                std::vector<std::string>(stored->names.begin(), stored->names.end());
        else if (list)
            m_catalogues.erase(UpperCase(*list));
        return;
    }
    if (upper == "TXFIND")
    {
        // TXFIND TEXT=<catalogue>; SUBTEXT='<s>'; LINE=<n>: the first line holding s, 0 for none.
        const auto catalogue =
            m_catalogues.find(UpperCase(ItemValue(parsed.parameters, "TEXT").value_or("")));
        const std::optional<std::string> subtext =
            EngineStringValue(ItemValue(parsed.parameters, "SUBTEXT").value_or(""));
        const std::string line = UpperCase(ItemValue(parsed.parameters, "LINE").value_or(""));
        // The old number goes first. If the search cannot be made, conditions on the scalar are
        // then not known instead of resting on an earlier search.
        m_lineNumbers.erase(line);
        if (catalogue != m_catalogues.end() && subtext && !line.empty())
        {
            long found = 0;
            // With GENO, TRAIT1 and YIELD, the subtext 'yield' gives 3. Part of a name is enough,
            // and case does not matter because both sides are in upper case.
            for (std::size_t i = 0; i < catalogue->second.size() && found == 0; ++i)
                if (catalogue->second[i].find(UpperCase(*subtext)) != std::string::npos)
                    found = static_cast<long>(i) + 1;
            m_lineNumbers[line] = found;
        }
        return;
    }
    if (upper == "TXCONSTRUCT" && OptionListEnd(statement) != std::string_view::npos)
    {
        // The result goes to one of three places: m_result for the program's answer, m_texts under
        // the name as written for a joined text, or m_textLists under the upper-case name for the
        // levels or labels of a factor.
        const std::string target = OptionValue(statement, "TEXT");
        std::string_view parameters = TrimLeft(statement.substr(OptionListEnd(statement) + 1));
        if (parameters.starts_with("STRUCTURE="))
            parameters.remove_prefix(10);
        // Strings and the texts built so far are joined; a text built from other structures is
        // beyond the stand-in, except the missing-trait answer of the import, and the plain
        // request form keeps its first string.
        const std::optional<std::string> literal = LiteralText(parameters, &m_texts);
        if (target == "_result_")
        {
            // The order matters: the general reading of plain strings comes first, then the two
            // special answers, then the first string of the request form. If none fits, m_result
            // is emptied, so that the next %SEND does not repeat an older answer.
            if (literal)
                m_result = *literal;
            else if (parameters.starts_with("'@qxst id='"))
                m_result = MissingTraitAnswer();
            else if (const std::optional<std::string> joined = StringAndLineNumber(parameters))
                m_result = *joined;
            else if (statement.starts_with("TXCONSTRUCT [TEXT=_result_]"))
                m_result = FirstEngineString(parameters);
            else
                m_result.clear();
        }
        else if (!target.empty() && literal)
            m_texts[target] = *literal;
        else if (const std::optional<std::vector<std::string>> values = AttributeValues(parameters))
            m_textLists[UpperCase(target)] = *values;
        else if (!target.empty())
            m_textLists.erase(UpperCase(target));
        return;
    }
    if (upper == "IMPORT")
    {
        Import(parsed);
        return;
    }
    if (upper == "QXAPPENDFILE")
    {
        // The program's procedure that gathers the tables of several environments into one:
        // the stand-in does to the files what its body does.
        const std::optional<std::string> from =
            EngineStringValue(ItemValue(parsed.parameters, "FILENAME").value_or(""));
        const std::optional<std::string> into =
            EngineStringValue(ItemValue(parsed.parameters, "APPENDFILENAME").value_or(""));
        // Both names must resolve to a path; with either one missing the files are left as they
        // are.
        if (from && into && !ResolvePath(*from).empty() && !ResolvePath(*into).empty())
            AppendTableFile(ResolvePath(*from), ResolvePath(*into),
                            UpperCase(ItemValue(parsed.options, "METHOD").value_or("")) == "APPEND");
        return;
    }
    if (upper == "EXPORT")
    {
        Export(parsed, sink);
        return;
    }
    if (upper == "OPEN")
    {
        const std::optional<std::string> name =
            EngineStringValue(ItemValue(parsed.parameters, "NAME").value_or(""));
        const std::string channel = UpperCase(ItemValue(parsed.parameters, "CHANNEL").value_or(""));
        if (name && !channel.empty())
        {
            // Opening a channel again replaces its file and empties its captions, so a new page
            // does not take over those of the one before.
            m_channels[channel] = ResolvePath(*name);
            m_pageCaptions[channel].clear();
        }
        return;
    }
    if (upper == "CAPTION")
    {
        const std::optional<std::string> text =
            EngineStringValue(ItemValue(parsed.parameters, "TEXT").value_or(""));
        // A caption is not tied to a channel, so it goes to the pages of all channels that have a
        // caption list, each of which stops at 50.
        for (auto& [channel, captions] : m_pageCaptions)
            if (text && captions.size() < 50)
                captions.push_back(*text);
        return;
    }
    if (upper == "STORE")
    {
        const auto open = m_channels.find(UpperCase(ItemValue(parsed.options, "CHANNEL").value_or("")));
        const std::vector<std::string> identifiers =
            SplitValues(ItemValue(parsed.parameters, "IDENTIFIER").value_or(""));
        // The values of the held columns go with them, so that a retrieval brings them back.
        std::vector<std::vector<std::string>> values;
        // A record is the name followed by the cells, such as Yield, 4.1, 3.9, which is the form
        // that UpdateBackingStore takes. Identifiers that are not held are stored by name alone.
        for (const std::string& identifier : identifiers)
            if (const HeldColumn* held = m_data.Find(identifier))
            {
                values.push_back({identifier});
                values.back().insert(values.back().end(), held->cells.begin(), held->cells.end());
            }
        if (open != m_channels.end() && !UpdateBackingStore(open->second, identifiers, values))
            sink.Listing("Cannot write the backing store " + open->second);
        return;
    }
    if (upper == "RETRIEVE")
    {
        const auto open = m_channels.find(UpperCase(ItemValue(parsed.options, "CHANNEL").value_or("")));
        const std::optional<StoredIdentifiers> stored =
            open != m_channels.end() ? ReadBackingStore(open->second) : std::nullopt;
        // With LIST=ALL the statement need not name its identifiers, so they are defined from the
        // store; those it does name were noted already.
        if (stored && stored->known && UpperCase(ItemValue(parsed.options, "LIST").value_or("")) == "ALL")
            m_defined.insert(stored->names.begin(), stored->names.end());
        if (!stored || !stored->known)
            return;
        // The retrieved structures take their stored values again: from the file of values a
        // store names, and from the values the stand-in stored with them.
        std::set<std::string> asked;
        for (const std::string& identifier :
             SplitValues(ItemValue(parsed.parameters, "IDENTIFIER").value_or("")))
            asked.insert(UpperCase(identifier));
        // Without an IDENTIFIER list `asked` is empty and everything in the store is taken.
        const auto retrieved = [&](const std::string& name) {
            return stored->names.count(UpperCase(name)) != 0 &&
                   (asked.empty() || asked.count(UpperCase(name)) != 0);
        };
        m_data.KeepAllRows();
        if (!stored->dataFile.empty())
            if (const std::optional<DataTable> data = ReadDataTable(stored->dataFile))
            {
                // The retrieved columns take the place of the imported ones, so MissingTraitAnswer
                // speaks of them from now on.
                m_imported.clear();
                for (std::size_t i = 0; i < data->columns.size(); ++i)
                {
                    if (!retrieved(data->columns[i]))
                        continue;
                    HeldColumn column{data->columns[i], {}, false};
                    for (const std::vector<std::string>& row : data->rows)
                        column.cells.push_back(i < row.size() ? row[i] : std::string());
                    m_data.Hold(std::move(column));
                    m_imported.push_back(data->columns[i]);
                }
            }
        // Held after the columns of the data file, so for a name found in both, the values stored
        // with it come last. A record begins with the name in its stored spelling; the cells
        // follow from the second element.
        for (const auto& [name, record] : stored->values)
            if (retrieved(name))
                m_data.Hold(HeldColumn{record.front(),
                                       std::vector<std::string>(record.begin() + 1, record.end()), false});
        return;
    }
    if (upper == "SUBSET")
    {
        // Other conditions leave the data whole. Check has already refused a level that the factor
        // does not hold.
        if (const auto subset = SubsetLevel(parsed))
            m_data.KeepRowsOf(subset->first, subset->second);
        return;
    }
    if (upper == "DUMMY" || upper == "GROUPS")
    {
        // DUMMY IDENTIFIER=<d>; VALUE=<factor> and GROUPS VECTOR=<v>; FACTOR=<f> name the
        // values of a held column again.
        const bool dummy = upper == "DUMMY";
        // The new name is in IDENTIFIER for DUMMY and in FACTOR for GROUPS; the column it stands
        // for is in VALUE or VECTOR.
        const std::optional<std::string> name = ItemValue(parsed.parameters, dummy ? "IDENTIFIER" : "FACTOR");
        const std::optional<std::string> of = ItemValue(parsed.parameters, dummy ? "VALUE" : "VECTOR");
        if (name && of)
            m_data.Alias(*name, *of);
        return;
    }
    if (upper == "GETATTRIBUTE")
    {
        const std::optional<std::string> save = ItemValue(parsed.parameters, "SAVE");
        std::optional<std::string> of = ItemValue(parsed.parameters, "STRUCTURE");
        if (!of && !parsed.parameters.empty() && parsed.parameters.front().name.empty())
            of = parsed.parameters.front().value;
        // If the structure is not held, an earlier save of that name is dropped, so conditions on
        // it are not answered for the wrong factor.
        if (save && of && m_data.Find(*of) != nullptr)
            m_attributes[UpperCase(*save)] = *of;
        else if (save)
            m_attributes.erase(UpperCase(*save));
        return;
    }
    if (upper == "SCALAR" && !parsed.parameters.empty())
    {
        // SCALAR x; VALUE=<whole number>: known where every enclosing branch is.
        const std::string name = UpperCase(parsed.parameters.front().value);
        const std::string value = ItemValue(parsed.parameters, "VALUE").value_or("");
        const bool certain = std::all_of(m_branches.begin(), m_branches.end(),
                                         [](const Branch& branch) { return branch.evaluated; });
        // A value set where a condition is not known might not have been set at all, so the scalar
        // is forgotten. The same goes for a missing value and for one with a sign or a decimal
        // point.
        if (certain && !value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
            m_scalars[name] = std::stol(value);
        else
            m_scalars.erase(name);
        return;
    }
    if (upper == "ENQUIRE")
    {
        // ENQUIRE CHANNEL=-1; NAME='<file>'; EXIST=<flag>: whether the file exists.
        const std::optional<std::string> name =
            EngineStringValue(ItemValue(parsed.parameters, "NAME").value_or(""));
        const std::optional<std::string> flag = ItemValue(parsed.parameters, "EXIST");
        // When the path cannot be resolved, the flag is removed rather than set to false, so an IF
        // on it is not known and its branches are carried out.
        if (name && flag && !ResolvePath(*name).empty())
            m_flags[UpperCase(*flag)] = std::filesystem::exists(ResolvePath(*name));
        else if (flag)
            m_flags.erase(UpperCase(*flag));
        return;
    }
    if (upper == "SET")
    {
        // Later relative paths start from this folder. Unlike %CD, this does not tell the sink of
        // the change.
        if (const std::optional<std::string> folder =
                EngineStringValue(ItemValue(parsed.options, "WORKINGDIRECTORY").value_or("")))
            m_workingFolder = *folder;
        return;
    }
    if (statement.starts_with("PRINT [ch=_result_"))
        m_result = FirstEngineString(statement);
    else if (statement == "%SEND _result_")
    {
        // Set when a failed run ended; it suppresses one send and is then spent.
        if (m_dropNextSend)
            m_dropNextSend = false;
        else if (!m_result.empty())
            sink.StatusLine(m_result);
    }
    else if (statement.starts_with("%CD "))
    {
        m_workingFolder = FirstEngineString(statement);
        sink.WorkingFolderChanged(m_workingFolder);
    }
    else if (statement.starts_with("%KEYWORD "))
        sink.KeywordChanged(FirstEngineString(statement), true);
    else if (statement.starts_with("%UNKEYWORD "))
        sink.KeywordChanged(FirstEngineString(statement), false);
    else if (statement.starts_with("SETDEVICE "))
        m_graphPath = DeviceFileName(statement, m_texts);
    else if (upper == "CLOSE")
    {
        const std::string type = UpperCase(ItemValue(parsed.parameters, "FILETYPE").value_or(""));
        const std::string channel = UpperCase(ItemValue(parsed.parameters, "CHANNEL").value_or(""));
        // SETDEVICE has kept the path, and the graph is reported when its device closes. The path
        // is then emptied, so a second CLOSE without a new SETDEVICE reports nothing.
        if (channel == "_SDEVICE" && type.starts_with("GRAPH"))
        {
            if (!m_graphPath.empty())
                sink.GraphClosed(m_graphPath);
            m_graphPath.clear();
        }
        else if (type == "OUTPUT" && m_channels.count(channel) != 0)
        {
            // The path is empty when OPEN could not resolve it, and no page is written then. The
            // captions are dropped after the page is written, since the page is made from them.
            if (!m_channels[channel].empty() &&
                !WriteReportPage(m_channels[channel], m_pageCaptions[channel]))
                sink.Listing("Cannot write the report page " + m_channels[channel]);
            m_pageCaptions.erase(channel);
        }
    }
}

} // namespace quarnserver

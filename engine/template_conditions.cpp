/*
 * Evaluates a condition by recursive descent, one function per precedence level: EvalOr calls
 * EvalAnd, then come EvalComparison, EvalNot and EvalPrimary, which goes back to EvalOr for a
 * parenthesis. They share no state; each takes the line and a position, moves the position past
 * what it has read and returns a text value, so a result can be an operand again. Text that no
 * level can read stays in the line, and the caller has to run CheckLineEnd to turn it into an
 * exception.
 */
#include "engine/template_conditions.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/string_scanners.h"

#include <algorithm>
#include <cstdlib>

namespace
{

const char* const kIdentifierCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
const char* const kNumberStart = "0123456789+-";

void SkipBlanks(std::string_view line, size_t& pos)
{
    ReadBlanks(line, &pos);
}

bool IsOneOf(char c, const char* set)
{
    return c != '\0' && std::string_view(set).find(c) != std::string_view::npos;
}

std::string EvalPrimary(std::string_view line, size_t& pos)
{
    SkipBlanks(line, pos);
    // A missing operand is the empty text, which is false: a condition made only of an undefined
    // placeholder ends up here.
    if (pos >= line.size())
        return std::string();
    const char first = line[pos];
    if (first == '(')
    {
        size_t inner = pos + 1;
        std::string value = EvalOr(line, inner);
        SkipBlanks(line, inner);
        if (!MatchAt(line, ")", &inner))
        {
            // Leaving the position just after "(" makes the caller's line-end check fail.
            pos = pos + 1;
            return std::string();
        }
        pos = inner;
        return value;
    }
    if (first == '"')
        return ReadEnclosed(line, &pos, "");
    if (first == '\'')
        return ReadEnclosed(line, &pos, "'");
    if (IsOneOf(first, kNumberStart))
    {
        // A number run into identifier characters ("9x", "2019A") is one word, compared byte-wise.
        std::string token = ReadReal(line, &pos);
        // CompareValues then sees no number: "2019A" sorts before "2020" because '1' is less than
        // '2' at the third character.
        if (!token.empty())
            token += ReadCharsInSet(line, &pos, kIdentifierCharacters);
        return token;
    }
    return ReadCharsInSet(line, &pos, kIdentifierCharacters);
}

std::string EvalNot(std::string_view line, size_t& pos)
{
    SkipBlanks(line, pos);
    // One "!" is read, and it binds tighter than a comparison: "!0 == 1" compares "1" with "1" and
    // gives "1".
    const bool negate = MatchAt(line, "!", &pos);
    std::string value = EvalPrimary(line, pos);
    if (!negate)
        return value;
    return BoolToString(!IsTrueValue(value));
}

// The operators in the order they are tried, so that "==" wins over a lone "<" or ">".
std::string ReadComparisonOperator(std::string_view line, size_t& pos)
{
    SkipBlanks(line, pos);
    // The two-character operators come first: if ">" were tried before ">=", "a >= b" would match
    // ">" and leave "= b" as the right operand.
    for (const char* op : {"==", "!=", ">=", "<=", ">", "<"})
    {
        if (MatchAt(line, op, &pos))
            return op;
    }
    return std::string();
}

// Numbers compare numerically; anything else byte-wise (a prefix sorts first).
int CompareValues(const std::string& left, const std::string& right)
{
    // As numbers "10" is greater than "9" and "1.0" equals "1"; byte-wise neither would hold.
    if (IsReal(left) && IsReal(right))
    {
        const double a = std::strtod(left.c_str(), nullptr);
        const double b = std::strtod(right.c_str(), nullptr);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const int order = left.compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool ApplyComparison(const std::string& op, int order)
{
    if (op == "==")
        return order == 0;
    if (op == "!=")
        return order != 0;
    if (op == ">=")
        return order >= 0;
    if (op == "<=")
        return order <= 0;
    if (op == ">")
        return order > 0;
    return order < 0;
}

std::string EvalComparison(std::string_view line, size_t& pos)
{
    std::string left = EvalNot(line, pos);
    // The operator is looked for on a copy, so pos stays at the end of the left operand when there
    // is none. One comparison is read per level: "1 < 2 < 3" leaves "< 3" for the line-end check.
    size_t afterOperator = pos;
    const std::string op = ReadComparisonOperator(line, afterOperator);
    if (op.empty())
        return left;
    pos = afterOperator;
    const std::string right = EvalNot(line, pos);
    return BoolToString(ApplyComparison(op, CompareValues(left, right)));
}

std::string EvalAnd(std::string_view line, size_t& pos)
{
    // Without "&&" the operand's own text is passed up unchanged, so a lone word can still be
    // compared outside its parentheses.
    std::string value = EvalComparison(line, pos);
    for (;;)
    {
        size_t next = pos;
        SkipBlanks(line, next);
        if (!MatchAt(line, "&&", &next))
            return value;
        pos = next;
        // Both sides are always evaluated.
        const std::string right = EvalComparison(line, pos);
        value = BoolToString(IsTrueValue(value) && IsTrueValue(right));
    }
}

} // namespace

std::string EvalOr(std::string_view line, size_t& pos)
{
    std::string value = EvalAnd(line, pos);
    for (;;)
    {
        size_t next = pos;
        SkipBlanks(line, next);
        if (!MatchAt(line, "||", &next))
            return value;
        pos = next;
        // Evaluated even when the left side is already true, because reading the operand is what
        // moves pos past it.
        const std::string right = EvalAnd(line, pos);
        value = BoolToString(IsTrueValue(value) || IsTrueValue(right));
    }
}

bool IsTrueValue(std::string_view value)
{
    if (value.empty())
        return false;
    if (!IsInteger(value))
        return true;
    // Any non-zero digit makes the value non-zero, however many digits there are.
    return std::any_of(value.begin(), value.end(), [](char c) { return c >= '1' && c <= '9'; });
}

std::string BoolToString(bool value)
{
    return value ? "1" : "0";
}

void CheckLineEnd(std::string_view line, size_t pos)
{
    ReadBlanks(line, &pos);
    if (pos >= line.size())
        return;
    throw CTemplateException(
        FormatString("Unexpected characters at end of line '%s'", std::string(line.substr(pos)).c_str()));
}

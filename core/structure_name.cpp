/*
 * Checks data structure names against a replaceable rule and throws with an explanation when a
 * name is refused. The current rule is held in one file-wide pointer, which SetStructureNameRule
 * changes and ValidateStructureName consults. The built-in rule object adapts
 * IsEngineLanguageIdentifier to the interface and serves as the default.
 */
#include "core/structure_name.h"

#include "core/exceptions.h"

#include <string>

namespace
{

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

class CEngineLanguageNameRule final : public IStructureNameRule
{
public:
    bool IsValidIdentifier(std::string_view name) const override { return IsEngineLanguageIdentifier(name); }
    bool IsQuarnel() const override { return true; }
};

const CEngineLanguageNameRule kEngineLanguageRule;
// Never null: it starts at the built-in rule and a null argument to the setter selects that rule
// again, so ValidateStructureName uses it unchecked.
const IStructureNameRule* g_rule = &kEngineLanguageRule;

const char* NamingRule(bool engineLanguage)
{
    if (engineLanguage)
        return "A name must start with a non-numeric character and can have at most 32 characters.\n"
               "It can include alpha-numeric characters plus the '_' and '%' characters.";
    return "A name must start with a non-numeric character.\n"
           "It can include alpha-numeric characters plus the '_' and '.' characters.";
}

} // namespace

void SetStructureNameRule(const IStructureNameRule* rule)
{
    g_rule = rule != nullptr ? rule : &kEngineLanguageRule;
}

bool IsEngineLanguageIdentifier(std::string_view name)
{
    constexpr std::size_t kMaxLength = 32;
    if (name.empty() || name.size() > kMaxLength)
        return false;
    const auto isSpecial = [](char c) { return c == '_' || c == '%'; };
    // Digits are missing from this test, so "1a" is refused while "a1" and "%1" pass.
    if (!IsAsciiLetter(name.front()) && !isSpecial(name.front()))
        return false;
    for (const char c : name)
    {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && !isSpecial(c))
            return false;
    }
    return true;
}

void ValidateStructureName(std::string_view name, std::string_view description)
{
    // The empty name must be let through before the rule is asked, since the engine language's
    // rule refuses it.
    if (name.empty() || g_rule->IsValidIdentifier(name))
        return;
    std::string message = "Illegal characters in ";
    message.append(description).append(" data structure name: ").append(name).append("\n\n");
    message.append(NamingRule(g_rule->IsQuarnel()));
    throw CQXException(message);
}

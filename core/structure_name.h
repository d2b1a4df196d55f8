#pragma once

// The check that a name from the user's data may serve as the name of a data structure in the
// current engine. The engine classes sit above core/ and pipeline/, so the current engine's
// identifier rule reaches the data-configuration readers and the data dialogs through this small
// interface: the engine module installs its rule whenever the current engine changes. Until a
// rule is installed, the rule of the engine the program starts with, the engine language, holds.

#include <string_view>

class IStructureNameRule
{
public:
    virtual ~IStructureNameRule() = default;

    // Whether the engine accepts the text as a data-structure name.
    virtual bool IsValidIdentifier(std::string_view name) const = 0;
    // True for the engine language, false for R: chooses the naming rule that a refusal quotes.
    virtual bool IsQuarnel() const = 0;
};

// Installs the rule of the current engine; null goes back to the engine language's rule. The
// rule is not owned and must stay alive while it is installed.
void SetStructureNameRule(const IStructureNameRule* rule);

// The engine language's identifier rule: 1 to 32 characters, the first a letter, '_' or '%',
// every one a letter, a digit, '_' or '%'.
bool IsEngineLanguageIdentifier(std::string_view name);

// Accepts the empty name and every name the installed rule accepts. Otherwise throws
// CQXException "Illegal characters in <description> data structure name: <name>", two line
// feeds and the engine's naming rule.
void ValidateStructureName(std::string_view name, std::string_view description);

#pragma once

// The template processor: turns a script template (engine-language or R text with preprocessor
// directives and <Name> placeholders) into the script that goes to the engine.
//
// Line by line (lines end at line feeds; a carriage return stays part of its line):
// - A directive line starts with "#" followed by neither a blank nor a tab; it never reaches the
//   output. "#if ", "#elseif ", "#else" and "#endif" are always interpreted; "#define ",
//   "#include " and "#language " only in an active branch; any other directive ("##note",
//   "#pragma") is dropped without a message.
// - Every other line is text: in an active branch its placeholders are replaced by the defined
//   values (an undefined name gives the empty text) and it is written followed by a line feed.
// - A define value is data: it is inserted as it stands and never scanned for placeholders or
//   directives, so a name inside a value cannot reach another define or start a directive. A line
//   feed inside a value is stored in the "#define" line as kDefineStoredLineFeed
//   (engine/template_defines.h) and inserted as a line feed.
//
// Every failure is a CTemplateException. A failure inside a text that came from a file carries
// one "\n  at line N in file 'path'" line per file, innermost first.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Supplies include texts instead of the file system.
class CTemplateIncludeProvider
{
public:
    virtual ~CTemplateIncludeProvider() = default;
    // The text of the include named as written in the directive (without quotes).
    virtual std::string GetIncludeText(const std::string& name) = 0;
};

class CTemplate
{
public:
    // An empty folder means the folder "templates" beside the program's folder. Include names
    // are resolved against it when the including text has no path. The provider, when given,
    // supplies every include and is not owned.
    explicit CTemplate(const std::string& folder = std::string(),
                       CTemplateIncludeProvider* provider = nullptr);

    // The preprocessed text; an engine-language template (no "#language", or "#language Quarnel"
    // in any case) is then laid out by FormatScript with `width` and a four-blank continuation
    // indent. `path` is the file the text came from, empty for an embedded template.
    std::string Process(const std::string& text, const std::string& path, int width);

    // The line interpreter: appends the output of `text` to `output`. `depth` counts the
    // includes above this text; a text at depth 16 or more is refused.
    void PreprocessStream(std::string_view text, const std::string& path, std::string& output, int depth);

    // The line with every placeholder replaced by its value; the inserted values are not scanned.
    std::string SubstitutePlaceholders(std::string_view line);

    // The value of a define, or the empty text when the name is not defined.
    std::string GetDefine(const std::string& name) const;

    // The text of an include: from the provider, else from the file "<name>.template" (the
    // suffix is not doubled) in the folder of `includingPath`, or in the template folder when
    // that path is empty. `resolvedPath` receives the file's path (empty with a provider).
    std::string ReadIncludeFile(const std::string& name, const std::string& includingPath,
                                std::string& resolvedPath);

    // Sets the language once; the same name again is accepted, a different one (compared
    // case-sensitively) throws.
    void SetLanguage(const std::string& name);

    // Compares case-insensitively with the language, or with "QuarNel" when none is set.
    bool IsLanguage(const std::string& name) const;

    // The folder includes are resolved against; it always ends with a separator.
    const std::string& GetTemplateFolder() const { return m_templateFolder; }

    // Strict placeholder mode: while on, the name of every placeholder that is substituted
    // without a define (in text lines and conditions alike) is collected. Off by default; it
    // changes nothing in the output. Script builders' tests use it to find mistyped names.
    void SetStrictPlaceholders(bool on) { m_strictPlaceholders = on; }
    const std::set<std::string>& GetUndefinedPlaceholders() const { return m_undefinedPlaceholders; }

private:
    struct ConditionState
    {
        bool active = false;   // the lines of the current branch go to the output
        bool taken = false;    // some branch of this block has been chosen
        bool elseSeen = false; // the "#else" of this block has been passed
    };

    void ProcessDirective(std::string_view line, const std::string& path, std::string& output, int depth);
    void OnIf(std::string_view line, size_t pos);
    void OnElseIf(std::string_view line, size_t pos);
    void OnElse(std::string_view line, size_t pos);
    void OnEndIf(std::string_view line, size_t pos);
    void OnDefine(std::string_view line, size_t pos);
    void OnInclude(std::string_view line, size_t pos, const std::string& path, std::string& output,
                   int depth);
    void OnLanguage(std::string_view line, size_t pos);
    bool EvaluateCondition(std::string_view line, size_t conditionStart);

    void RequireIf() const;
    ConditionState PopIf();
    bool IsActive() const;

    std::string m_templateFolder;
    std::map<std::string, std::string> m_defines;
    std::vector<ConditionState> m_conditions;
    std::string m_language;
    CTemplateIncludeProvider* m_includeProvider;
    bool m_strictPlaceholders = false;
    std::set<std::string> m_undefinedPlaceholders;
};

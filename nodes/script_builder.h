#pragma once

// The shape every script builder shares. A builder is a free function that turns a few names
// and values into script text and sends nothing:
//   1. it refuses an empty required input with CQXException (RequireInputs, RequireItems), with
//      "Invalid data" unless the builder is documented with another text, followed by the input
//      that made it refuse: the setting by the label of its dialog field, or what the value is
//      when no dialog sets it ("Invalid data: the setting "Environment factor" is empty.");
//   2. it makes its "#define" lines in its fixed order with the define builders of
//      engine/template_defines.h;
//   3. it puts its constant template (or the pieces it assembles) after them;
//   4. it expands the whole with ProcessNodeTemplate: a fresh CTemplate with the default template
//      folder, no include provider, an empty source name and the line width 400, which for the
//      engine language also lays the statements out again and drops settings left without a value.
// Errors of the template processor pass through unchanged.

#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The texts builders refuse empty required inputs with.
inline constexpr const char* kInvalidData = "Invalid data";
inline constexpr const char* kInvalidFileNames = "Invalid file names";
inline constexpr const char* kInvalidFilename = "Invalid filename.";

// What a builder's input is to the user, for its refusal: a setting, named by the label of the
// dialog field that sets it as the dialog shows it ("Environment factor"), or, for a value no
// dialog sets (a path or structure name the program makes, a name from a session file), what
// the value is ("data store file").
struct BuilderInputName
{
    bool setting = false;
    const char* name = "";
};

// A required input: its name and its text.
struct BuilderInput
{
    BuilderInputName name;
    std::string_view text;
};

constexpr BuilderInputName Setting(const char* label)
{
    return {true, label};
}
constexpr BuilderInput Setting(const char* label, std::string_view text)
{
    return {Setting(label), text};
}
constexpr BuilderInputName Value(const char* what)
{
    return {false, what};
}
constexpr BuilderInput Value(const char* what, std::string_view text)
{
    return {Value(what), text};
}

// 'the setting "<label>"' or 'the <what>'.
std::string DescribeInput(BuilderInputName input);

// Throws CQXException(message), or "<message>: <detail>" when a detail is given.
[[noreturn]] void ThrowInvalidInput(const char* message, std::string_view detail = {});

// Throws "<message>: <the input> is empty."
[[noreturn]] void ThrowEmptyInput(BuilderInputName input, const char* message = kInvalidData);

// Throws "<message>: <the input> cannot be "<value>"." (control characters shown visibly).
[[noreturn]] void ThrowRefusedValue(BuilderInputName input, std::string_view value,
                                    const char* message = kInvalidData);

// Throws "Invalid member data: the module has no settings.": the node's settings record is missing.
[[noreturn]] void ThrowMissingSettings();

// Throws ThrowEmptyInput for the first input whose text is empty.
void RequireInputs(std::initializer_list<BuilderInput> inputs, const char* message = kInvalidData);

// Throws ThrowEmptyInput when the list has no element.
template <class List>
void RequireItems(const List& list, BuilderInputName input, const char* message = kInvalidData)
{
    if (std::empty(list))
        ThrowEmptyInput(input, message);
}

// While one of these exists, every builder template is expanded in strict placeholder mode and the
// undefined placeholder names of each expansion are appended with the name of the builder that
// expanded it, in the order the expansions finish. For tests: a mistyped define or placeholder
// name shows up here.
class CUndefinedPlaceholderLog
{
public:
    CUndefinedPlaceholderLog();
    ~CUndefinedPlaceholderLog();
    CUndefinedPlaceholderLog(const CUndefinedPlaceholderLog&) = delete;
    CUndefinedPlaceholderLog& operator=(const CUndefinedPlaceholderLog&) = delete;

    struct Expansion
    {
        std::string builder;
        std::set<std::string> undefined;
    };
    const std::vector<Expansion>& GetExpansions() const { return m_expansions; }
    void Add(const std::string& builder, const std::set<std::string>& names)
    {
        m_expansions.push_back({builder, names});
    }

private:
    std::vector<Expansion> m_expansions;
};

// The line width the scripts are laid out to.
inline constexpr int kNodeScriptWidth = 400;

// Expands the define lines and the template with a fresh CTemplate (default template folder, no
// include provider, empty path) at kNodeScriptWidth. builder names the calling builder for
// CUndefinedPlaceholderLog.
std::string ProcessNodeTemplate(const char* builder, const std::string& defines,
                                std::string_view templateText);

// A finished script as a piece of another builder's template: each line of the script with the
// indent in front (IndentLines), carried as the value of a define, so that the template
// processor writes it exactly once more and never reads the names inside it as placeholders or
// directives. The empty script gives the empty text.
std::string InsertedScript(std::string_view script, std::string_view indent = {});

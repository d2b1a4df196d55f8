#pragma once

// The shape every script builder shares. A builder is a free function that turns a few names
// and values into script text and sends nothing:
//   1. it refuses an empty required input with CQXException (RequireInputs, RequireItems), with
//      "Invalid data" unless the builder is documented with another text;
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

// Throws CQXException(message).
[[noreturn]] void ThrowInvalidInput(const char* message);

// Throws CQXException(message) when any of the texts is empty.
void RequireInputs(std::initializer_list<std::string_view> texts, const char* message = kInvalidData);

// Throws CQXException(message) when the list has no element.
template <class List> void RequireItems(const List& list, const char* message = kInvalidData)
{
    if (std::empty(list))
        ThrowInvalidInput(message);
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

#pragma once

// The small pieces every node script builder shares: running a template, and the forms in
// which names from the user's data go into engine and R scripts. A name goes into an engine
// string with its single quotes doubled and into an R string with its backslashes and quotes
// escaped, so that no name can change the statement it is written into; names without those
// characters come out unchanged.

#include <set>
#include <string>
#include <string_view>
#include <vector>

// While one of these exists, every node template is expanded in strict placeholder mode and the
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
    void Add(const std::string& builder, const std::set<std::string>& names) { m_expansions.push_back({builder, names}); }

private:
    std::vector<Expansion> m_expansions;
};

// The line width the node scripts are laid out to.
inline constexpr int kNodeScriptWidth = 400;

// Expands the define lines and the template with a fresh CTemplate (default template folder, no
// include provider, empty path) at kNodeScriptWidth. builder names the calling builder for
// CUndefinedPlaceholderLog.
std::string ProcessNodeTemplate(const char* builder, const std::string& defines, std::string_view templateText);

// The inside of an engine string: single quotes doubled.
std::string EngineStringText(std::string_view name);

// "'name'" with single quotes doubled; "!" after a factor's name (the text of a CColumnSpec)
// belongs inside the quotes, so pass it as part of the name.
std::string EngineListItem(std::string_view name);

// The name in double quotes for R, escaped.
std::string RStringItem(std::string_view name);

// "NA" for an empty name, else RStringItem.
std::string ROptionalFactor(std::string_view name);

// The names as R string items joined by "," (the covariate, trait and mega-environment lists
// that callers hand to the R builders).
std::string FormatRNameList(const std::vector<std::string>& names);

// The non-empty items joined by the separator.
std::string JoinNonEmpty(const std::vector<std::string>& items, std::string_view separator);

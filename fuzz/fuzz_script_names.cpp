// Names, labels and paths come from project, session and data files. Whatever a name holds, the
// scripts built with it differ from those built with the plain name "A" only inside their string
// literals: the same engine statements (as the formatter's splitter reads them) and the same R
// text outside literals and backquoted names (a name that is an R identifier may stand bare
// where R code expects a name). No control character reaches an engine script:
// the engine language refuses a name holding one, with CQXException.

#include "core/exceptions.h"
#include "core/text_escaping.h"
#include "nodes/mega_environment_scripts.h"
#include "pipeline/analysis_options.h"
#include "tests/nodes/hostile_name_builders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct PlainScript
{
    NameBuilder builder;
    std::string shape;
};

std::string ShapeOf(const NameBuilder& builder, const std::string& script)
{
    return builder.isR ? RScriptShape(script) : EngineScriptShape(script);
}

const std::vector<PlainScript>& PlainScripts()
{
    static const std::vector<PlainScript> plain = []
    {
        InitAnalysisOptions();
        std::vector<PlainScript> scripts;
        for (const NameBuilder& builder : HostileNameBuilders())
            scripts.push_back({builder, ShapeOf(builder, builder.build("A"))});
        return scripts;
    }();
    return plain;
}

[[noreturn]] void Fail(const char* builder, const std::string& name, const char* what)
{
    std::fprintf(stderr, "%s: %s for the name '%s'\n", builder, what, VisibleText(name).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the builder: every builder makes whole scripts, and one input that
    // went through all of them ran a few dozen times a second. The leading letter keeps the name
    // from reading as a number, which some statements write bare on purpose, and from being
    // empty, which builders refuse.
    if (size == 0)
        return 0;
    const std::vector<PlainScript>& scripts = PlainScripts();
    const PlainScript& plain = scripts[data[0] % scripts.size()];
    const std::string name = "n" + std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool control = HoldsControlCharacter(name);
    const bool nul = name.find('\0') != std::string::npos;
    std::string script;
    try
    {
        script = plain.builder.build(name);
    }
    catch (const CQXException&)
    {
        // R strings cannot hold a NUL byte; engine strings no control character at all.
        if (nul || (control && !plain.builder.isR))
            return 0;
        Fail(plain.builder.label, name, "refused");
    }
    // A builder may use only a part of the name (the folders of a path); whatever it uses, no
    // control character but the line ends of the script reaches an engine script.
    if (!plain.builder.isR)
    {
        std::string withoutLineEnds = script;
        std::erase(withoutLineEnds, '\n');
        if (HoldsControlCharacter(withoutLineEnds))
            Fail(plain.builder.label, name, "a control character reached an engine script");
    }
    // A name that is an R identifier as it stands (letters, digits, dots and underscores, no
    // reserved word) is written bare where R code expects a name (RCodeName): it differs from
    // the plain name outside the literals, yet it is one name and holds nothing that could end
    // a string or a backquoted name.
    const bool bare_r_name = plain.builder.isR && RCodeName(name) == name;
    if (ShapeOf(plain.builder, script) != plain.shape && !bare_r_name)
        Fail(plain.builder.label, name, "the script changed outside its string literals");
    return 0;
}

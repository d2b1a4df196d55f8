// The statements that copy, rename, delete and write files outside the engine's data: FCOPY,
// FRENAME, FDELETE, and the marker and Flapjack exports (QEXPORT, QFLAPJACK, %FJQTLEXPORT). A
// file such a statement reads must be there; what it writes is a small text file that says which
// statement wrote it, since the stand-in computes no contents.

#include "standins/quarnserver/script_runner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quarnserver
{
namespace
{

namespace fs = std::filesystem;

// Looks at the first letter of the value as written, so y and YES both count, but a quoted 'yes'
// does not because it begins with the quote.
bool IsYes(const std::string& value)
{
    return UpperCase(value).starts_with("Y");
}

// Appending adds one line to what is there; otherwise the old contents are lost. The file is
// closed before the test so that a failed flush is reported too.
bool WriteStandInFile(const std::string& path, const std::string& writer, bool append)
{
    std::ofstream file(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    file << "Written by the stand-in engine server for " << writer << "\n";
    file.close();
    return !file.fail();
}

// The positional first parameter, or the named one.
std::optional<std::string> FirstOrNamed(const ParsedStatement& statement, std::string_view name)
{
    // The named form wins over a positional one. Only the first parameter can be positional: if it
    // carries another name, a later unnamed one is not considered.
    if (std::optional<std::string> named = ItemValue(statement.parameters, name))
        return named;
    if (!statement.parameters.empty() && statement.parameters.front().name.empty())
        return statement.parameters.front().value;
    return std::nullopt;
}

} // namespace

// Turns a comma-separated list into resolved paths. Each value is tried as a quoted string, then
// as a text list holding exactly one line, then as a single text. A value that gives no name or no
// path is left out, so the result can be shorter than the list, or empty, and positions need not
// match.
std::vector<std::string> ScriptRunner::FilePaths(const std::string& values) const
{
    std::vector<std::string> paths;
    for (const std::string& value : SplitValues(values))
    {
        std::optional<std::string> name = EngineStringValue(value);
        if (!name)
            if (const auto text = m_textLists.find(UpperCase(value));
                text != m_textLists.end() && text->second.size() == 1)
                name = text->second.front();
        if (!name)
            if (const auto text = m_texts.find(value); text != m_texts.end())
                name = text->second;
        if (name && !name->empty() && !ResolvePath(*name).empty())
            paths.push_back(ResolvePath(*name));
    }
    return paths;
}

// Returns the reason the statement cannot run, or an empty string when nothing speaks against it.
// It changes no files. Statements without a case here, such as FDELETE and QEXPORT, pass.
std::string ScriptRunner::CheckFileStatement(const ParsedStatement& statement, const std::string& upper) const
{
    // In a branch carried out because its condition could not be evaluated, the file may be
    // missing because the engine would not have come here (a guard on computed values).
    if (!std::all_of(m_branches.begin(), m_branches.end(),
                     [](const Branch& branch) { return branch.evaluated; }))
        return std::string();
    // Reports the first file that does not exist. A parameter that was not given is treated as
    // empty text, and names FilePaths cannot work out are not reported.
    const auto missing = [&](const std::optional<std::string>& values) -> std::string
    {
        for (const std::string& path : FilePaths(values.value_or("")))
            if (!fs::exists(path))
                return "the file '" + path + "' that " + statement.name + " reads does not exist";
        return std::string();
    };
    if (upper == "FCOPY")
    {
        if (std::string reason = missing(ItemValue(statement.parameters, "OLD")); !reason.empty())
            return reason;
        // An existing target is refused unless OVERWRITE says yes. This is the place where that
        // option is looked at; the copy in RunFileStatement replaces the target without asking.
        for (const std::string& path : FilePaths(ItemValue(statement.parameters, "NEW").value_or("")))
            if (fs::exists(path) && !IsYes(ItemValue(statement.parameters, "OVERWRITE").value_or("")))
                return "the file '" + path + "' exists and FCOPY is not asked to overwrite it";
        return std::string();
    }
    if (upper == "FRENAME")
        return missing(FirstOrNamed(statement, "OLD"));
    // The inputs are read only when a project is made. Without FJFILENAME, the file in
    // FJTRAITFILENAME is the one to be written, so requiring it to exist would be wrong.
    if (upper == "QFLAPJACK" && ItemValue(statement.parameters, "FJFILENAME"))
        for (const char* input : {"GENFILENAME", "MAPFILENAME", "FJTRAITFILENAME", "FJQTLFILENAME"})
            if (std::string reason = missing(ItemValue(statement.parameters, input)); !reason.empty())
                return reason;
    return std::string();
}

// Returns whether the statement is one of those handled here, not whether it succeeded: a failed
// copy, rename or write is put in the listing and still gives true. False leaves the statement to
// the caller.
bool ScriptRunner::RunFileStatement(const ParsedStatement& statement, const std::string& upper,
                                    ScriptSink& sink)
{
    std::error_code error;
    // Takes the first path of a list and ignores further ones; an empty result means there is no
    // file to act on.
    const auto firstPath = [&](const std::optional<std::string>& values)
    {
        const std::vector<std::string> paths = FilePaths(values.value_or(""));
        return paths.empty() ? std::string() : paths.front();
    };
    const auto written = [&](const std::string& path, const std::string& writer, bool append)
    {
        if (!path.empty() && !WriteStandInFile(path, writer, append))
            sink.Listing("Cannot write the file " + path);
    };
    if (upper == "FCOPY")
    {
        const std::string from = firstPath(ItemValue(statement.parameters, "OLD"));
        const std::string to = firstPath(ItemValue(statement.parameters, "NEW"));
        // The error_code overload makes a failed copy return false instead of throwing, so the
        // script gets a listing line.
        if (!from.empty() && !to.empty() && fs::exists(from) &&
            !fs::copy_file(from, to, fs::copy_options::overwrite_existing, error))
            sink.Listing("Cannot copy " + from + " to " + to);
        return true;
    }
    if (upper == "FRENAME")
    {
        const std::string from = firstPath(FirstOrNamed(statement, "OLD"));
        const std::string to = firstPath(ItemValue(statement.parameters, "NEW"));
        if (!from.empty() && !to.empty() && fs::exists(from))
            fs::rename(from, to, error);
        // The code is set only by the rename, so a rename skipped for want of a name or a source
        // file lists nothing.
        if (error)
            sink.Listing("Cannot rename " + from + " to " + to);
        return true;
    }
    if (upper == "FDELETE")
    {
        // Each file in the list is removed separately. A file that is not there is no error for
        // remove, and a failure does not stop the remaining ones.
        for (const std::string& path : FilePaths(FirstOrNamed(statement, "NAME").value_or("")))
            fs::remove(path, error);
        return true;
    }
    if (upper == "QEXPORT")
    {
        // The two outputs are independent: either name may be left out, and then that file is not
        // written. They are looked up among the options, not the parameters.
        written(firstPath(ItemValue(statement.options, "OUTFILENAME")), "QEXPORT (genotypes)", false);
        written(firstPath(ItemValue(statement.options, "MAPFILENAME")), "QEXPORT (map)", false);
        return true;
    }
    if (upper == "QFLAPJACK")
    {
        // With a project name it makes the project of the files it reads, else the trait file.
        if (ItemValue(statement.parameters, "FJFILENAME"))
            written(firstPath(ItemValue(statement.parameters, "FJFILENAME")), "QFLAPJACK (project)", false);
        else
            written(firstPath(ItemValue(statement.parameters, "FJTRAITFILENAME")), "QFLAPJACK (traits)",
                    false);
        return true;
    }
    if (upper == "%FJQTLEXPORT")
    {
        // METHOD is compared as a bare word in any case; any other value, or none, replaces the
        // file.
        const bool append = UpperCase(ItemValue(statement.options, "METHOD").value_or("")) == "APPEND";
        written(firstPath(ItemValue(statement.parameters, "FJQTLFILENAME")), "%FJQTLEXPORT", append);
        return true;
    }
    return false;
}

} // namespace quarnserver

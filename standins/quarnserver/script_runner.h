#pragma once

// The few statements the stand-in engine server carries out: the status and echo requests that
// the program appends to its scripts, the literal texts built into _result_ and sent, the calls
// of the program's message procedure 'QXPMESSAGE', the graph device around a graph's statements,
// and exports to files that the test's scenario provides. Every other statement is only listed
// in the output; the statements of a procedure definition are listed and not carried out.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quarnserver
{

class ScriptSink
{
public:
    virtual ~ScriptSink() = default;
    // A statement as it was read, for the output.
    virtual void Listing(const std::string& statement) = 0;
    // "%SEND _result_": the text of _result_ goes back to the program as a status line.
    virtual void StatusLine(const std::string& text) = 0;
    // "CLOSE CHANNEL=_sdevice; FILETYPE=graph" after "SETDEVICE '<path>'".
    virtual void GraphClosed(const std::string& path) = 0;
    // "%CD '<folder>'": the engine's working folder changed (data message 5901).
    virtual void WorkingFolderChanged(const std::string& folder) = 0;
    // "%KEYWORD '<name>'" and "%UNKEYWORD '<name>'": the engine adds or removes a keyword of
    // category 0 (data messages 9007 and 9008).
    virtual void KeywordChanged(const std::string& name, bool added) = 0;
    // "EXPORT [... OUTFILE='<path>' ...]": the engine writes the file.
    virtual void FileExported(const std::string& path) = 0;
    // "%FAULT <code>" (a statement of the stand-in only, for tests of engine faults): the engine
    // reports a fault with that code (data message 9015).
    virtual void FaultReported(std::int32_t /*code*/) {}
};

// The script with every continuation (a backslash at the end of a line) joined to the next line.
std::string JoinContinuationLines(std::string_view script);

// The text of the first engine string of the statement, its doubled quotes read as one; empty when
// the statement holds no complete string.
std::string FirstEngineString(std::string_view statement);

// The text structures that literal TXCONSTRUCT statements built, by name.
using TextStructures = std::map<std::string, std::string>;

// The text of a parameter list made only of engine strings (separated by commas, blanks or the
// "+" with which long strings are continued), each with its doubled quotes read as one, and, when
// `texts` is given, of the names of texts built before, joined; nothing when the list holds
// anything else or no string.
std::optional<std::string> LiteralText(std::string_view parameters, const TextStructures* texts = nullptr);

// The value of the option in the statement's option list ("[...]" after the name), without the
// blanks around it; empty when the statement has no such option.
std::string OptionValue(std::string_view statement, std::string_view option);

// Carries out a script's statements in order.
class ScriptRunner
{
public:
    void Run(std::string_view script, ScriptSink& sink);

private:
    void RunStatement(std::string_view statement, ScriptSink& sink);

    std::string m_result; // the text structure _result_
    TextStructures m_texts; // the other text structures built from strings
    std::string m_graphPath;
    std::string m_definingProcedure; // the procedure whose definition is being read
    std::set<std::string> m_procedures; // the procedures defined so far
};

} // namespace quarnserver

#pragma once

// The few statements the stand-in engine server carries out: the status and echo requests that
// the program appends to its scripts, and the graph device around a graph's statements. Every
// other statement is only listed in the output.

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
};

// The script with every continuation (a backslash at the end of a line) joined to the next line.
std::string JoinContinuationLines(std::string_view script);

// The text of the first engine string of the statement, its doubled quotes read as one; empty when
// the statement holds no complete string.
std::string FirstEngineString(std::string_view statement);

// Carries out a script's statements in order.
class ScriptRunner
{
public:
    void Run(std::string_view script, ScriptSink& sink);

private:
    void RunStatement(std::string_view statement, ScriptSink& sink);

    std::string m_result; // the text structure _result_
    std::string m_graphPath;
};

} // namespace quarnserver

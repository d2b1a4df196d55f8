#pragma once

// The statements the stand-in engine server reads and carries out. It checks each statement as the
// engine would read it (language_checks.h, vocabulary.h): brackets, strings, comments, blocks,
// directive and procedure names, option and parameter names, files that must be named, data
// structures that must exist, columns and levels of the imported data. A statement it cannot
// accept is a fault: the rest of the script is not carried out, nor anything sent after it up to
// the run's pipeline-complete request, which goes unanswered. It carries out the status and echo
// requests that the program appends to its scripts, the literal texts built into _result_ and
// sent, the program's message procedure 'QXPMESSAGE', the missing-trait answer of the import,
// the graph device around a graph's statements, report pages of output channels, exports,
// imports and the backing store. Every statement is listed in the output; the statements of a
// procedure definition are checked, listed and not carried out.

#include "standins/quarnserver/language_checks.h"
#include "standins/quarnserver/result_files.h"
#include "standins/quarnserver/session_data.h"
#include "standins/quarnserver/vocabulary.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
    // "EXPORT [... OUTFILE='<path>' ...]": the engine writes the file; `columns` are the names
    // of its columns as far as the stand-in knows them. True when a file was written (the
    // scenario's, or the runner's own when the sink returns false).
    virtual bool FileExported(const std::string& path) = 0;
    // A statement the engine cannot accept: fault `code` with its reason.
    virtual void Fault(int code, const std::string& reason, const std::string& statement) = 0;
};

// The fault codes of the stand-in, one per kind of reason.
enum FaultCode
{
    kSyntaxFault = 1,
    kUnknownNameFault = 2,
    kUnknownItemFault = 3,
    kBlockFault = 4,
    kNoFileFault = 5,
    kUndefinedStructureFault = 6,
    kDataFault = 7,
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

// Checks and carries out a script's statements in order.
class ScriptRunner
{
public:
    void Run(std::string_view script, ScriptSink& sink);

private:
    // The reason the statement cannot be accepted, with its fault code; empty when it can.
    std::string Check(const ParsedStatement& statement, int& code);
    std::string CheckBlock(const std::string& upperName);
    std::string CheckData(const ParsedStatement& statement, const std::string& upperName, int& code);
    // An option set to a value the directive or procedure does not allow, where the allowed
    // values are known.
    std::string CheckOptionValues(const ParsedStatement& statement, const std::string& upperName) const;
    // The structures a statement uses as data that no statement defined before: the data items
    // of the analysis and graph directives, the expressions of CALCULATE. Checked only where
    // every enclosing branch is known to be taken.
    std::string CheckDataDefined(const ParsedStatement& statement, const std::string& upperName) const;
    void NoteDefinitions(const ParsedStatement& statement, const std::string& upperName);
    bool IsDefined(const std::string& value) const;
    void RunStatement(std::string_view statement, const ParsedStatement& parsed, ScriptSink& sink);
    void Import(const ParsedStatement& statement);
    std::optional<std::vector<std::string>> NamesOfList(const std::string& value) const;
    void Export(const ParsedStatement& statement, ScriptSink& sink);
    std::string MissingTraitAnswer() const;
    std::optional<std::string> StringAndLineNumber(std::string_view parameters) const;
    std::string ResolvePath(const std::string& path) const;
    // The files a list of values names (strings, texts of one string), as paths; values that
    // name no file are left out.
    std::vector<std::string> FilePaths(const std::string& values) const;
    // FCOPY, FRENAME and the Flapjack export: the reason a file the statement reads is missing.
    std::string CheckFileStatement(const ParsedStatement& statement, const std::string& upperName) const;
    // Carries out FCOPY, FRENAME, FDELETE, QEXPORT, QFLAPJACK and %FJQTLEXPORT; false for any
    // other statement.
    bool RunFileStatement(const ParsedStatement& statement, const std::string& upperName, ScriptSink& sink);

    std::string m_result;   // the text structure _result_
    TextStructures m_texts; // the other text structures built from strings
    std::map<std::string, std::vector<std::string>>
        m_textLists; // TEXT structures of strings, by upper-case name
    std::string m_graphPath;
    std::string m_definingProcedure;                        // the procedure whose definition is being read
    std::set<std::string> m_procedures;                     // the procedures defined so far, upper case
    std::map<std::string, DirectiveItems> m_procedureItems; // their declared options and parameters
    // The values their OPTION statements allow, by procedure and option (upper case).
    std::map<std::string, std::map<std::string, std::vector<std::string>>> m_procedureValues;
    std::deque<std::string> m_declaredNames; // the names OPTION and PARAMETER declared, kept in place
    std::vector<std::string> m_blocks;       // the open IF, FOR and PROCEDURE blocks of the script
    bool m_skipping = false;                 // after a fault, up to the run's pipeline-complete request
    bool m_dropNextSend = false;
    std::set<std::string> m_defined; // structures defined at the top level, upper case
    SessionData m_data;              // the columns imported and retrieved, kept for the whole session
    // GETATTRIBUTE's SAVE structures of held factors: the factor, by upper-case name of the save.
    std::map<std::string, std::string> m_attributes;
    // The values SCALAR set where every enclosing branch was known, by upper-case name.
    std::map<std::string, long> m_scalars;
    std::vector<std::string> m_imported;           // the columns the last import selected, without suffixes
    std::map<std::string, std::string> m_channels; // backing-store and output channels: the file
    std::map<std::string, std::vector<std::string>> m_pageCaptions; // the captions written to each page
    std::string m_outputChannel; // the output channel that OUTPUT made current
    std::string m_workingFolder;

    // The conditions of IF and ELSIF the stand-in can evaluate: the flags ENQUIRE set, NVALUES
    // and NOBS of imported or retrieved columns (of the rows a SUBSET kept) compared with a
    // number, the scalars SCALAR set, alone or compared with a number, and such conditions joined
    // by .AND.. A block whose condition it cannot evaluate has all its branches carried out.
    std::optional<bool> Evaluate(std::string_view condition) const;
    std::optional<bool> EvaluateOne(std::string text) const;
    // The held factor and the level of a SUBSET condition on a level of a factor.
    std::optional<std::pair<std::string, std::string>> SubsetLevel(const ParsedStatement& statement) const;
    // "TXCONSTRUCT [TEXT=t] STRUCTURE=<save>['labels']" (or ['levels']) of a GETATTRIBUTE save
    // of a held factor: its labels (or level numbers), one a value.
    std::optional<std::vector<std::string>> AttributeValues(std::string_view structure) const;
    // Whether the statement is carried out, after following IF, ELSIF, ELSE and ENDIF.
    bool FollowBranches(const ParsedStatement& statement, const std::string& text);
    struct Branch
    {
        bool taking = true;    // the current branch is carried out
        bool decided = false;  // a branch of the block has been taken (for evaluated blocks)
        bool evaluated = true; // every condition so far could be evaluated
        bool outerTaking = true;
    };
    std::vector<Branch> m_branches;
    std::map<std::string, bool> m_flags; // EXIST= results of ENQUIRE, upper case
    // CATALOGUE's SAVESTRUCTURE of a store the stand-in wrote: the stored identifiers, by
    // upper-case name; and the line numbers TXFIND found in them, by upper-case scalar name.
    std::map<std::string, std::vector<std::string>> m_catalogues;
    std::map<std::string, long> m_lineNumbers;
};

} // namespace quarnserver

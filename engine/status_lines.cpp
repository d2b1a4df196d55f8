#include "engine/status_lines.h"

#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/path_helpers.h"
#include "engine/engine_requests.h"
#include "engine/engine_run.h"
#include "engine/engine_shell.h"
#include "pipeline/current_project.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace
{

constexpr std::int32_t kPipelineComplete = 300;
constexpr int kMessageError = 2; // the message box kind of an error

// What follows a status line's code: its arguments start after the first "=".
struct Arguments
{
    std::string_view text; // everything after the code
    std::size_t equals = std::string_view::npos;

    bool HasEquals() const { return equals != std::string_view::npos; }
    // The character `offset` places after the "="; 0 when the line is shorter.
    char After(std::size_t offset) const
    {
        return HasEquals() && equals + offset < text.size() ? text[equals + offset] : '\0';
    }
    std::string_view From(std::size_t offset) const
    {
        return HasEquals() && equals + offset <= text.size() ? text.substr(equals + offset)
                                                             : std::string_view();
    }
};

std::optional<std::string> QuotedField(std::string_view text, std::size_t& position)
{
    const std::size_t open = text.find('\'', position);
    if (open != std::string_view::npos)
    {
        // A doubled quote inside the field is one quote of the text, as in every engine string.
        std::string field;
        for (std::size_t i = open + 1; i < text.size(); ++i)
        {
            if (text[i] != '\'')
                field += text[i];
            else if (i + 1 < text.size() && text[i + 1] == '\'')
                field += text[i++];
            else
            {
                position = i;
                return field;
            }
        }
    }
    position = 0;
    return std::nullopt;
}

// A decimal number as atoi reads it (leading blanks, a sign, digits), saturated to 32 bits; empty
// when no digit follows.
std::optional<std::int32_t> DecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t(1) << 32);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::vector<std::string> BlankSeparatedWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        if (end > start)
            words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string JoinWithCommas(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : ",") + word;
    return joined;
}

CProject* OpenProjectOfKind(std::int32_t kind)
{
    CProject* project = GetCurrentProject();
    return project != nullptr && project->GetKind() == kind ? project : nullptr;
}

void OnMarkerDataLoaded(const Arguments& arguments)
{
    if (arguments.After(1) == '\0')
        return;
    CEngineShell& shell = GetEngineShell();
    CProject* project = OpenProjectOfKind(CProject::eSEQTL);
    // The engine faulted on the import: what it holds is no marker data to store or run on.
    const bool failed = shell.MarkerImportFailed();
    if (project != nullptr && project->GetSEQTLPipeline() != nullptr)
    {
        project->GetSEQTLPipeline()->SetMarkerDataLoaded(!failed && arguments.After(1) == '0');
        if (!failed)
            shell.StoreMarkerStructures(project->GetDataStoreFile(), *project);
    }
    // The import has run, even for a project closed meanwhile: the notice goes.
    shell.CloseLoadingNotice();
}

void OnPipelineComplete(const Arguments& arguments)
{
    // A run during which the engine reported a fault has not completed; its end says so.
    if (!arguments.HasEquals() || !MayReportPipelineComplete())
        return;
    CEngineShell& shell = GetEngineShell();
    shell.ShowMessage("Pipeline complete.", 0);
    shell.SetStatusText("Ready");
    shell.ShowDocumentTab("Report");
    shell.StorePipelineStage(kPipelineComplete);
    shell.SaveResultsForUpload();
}

void OnPipelineStage(const Arguments& arguments)
{
    // A run that lacks a node's results has set the stage to run again.
    if (HasEngineRunMissingResults())
        return;
    if (const std::optional<std::int32_t> stage = DecimalNumber(arguments.From(1)))
        GetEngineShell().SetPipelineStage(*stage);
}

void OnReportReady(const Arguments& arguments)
{
    // The page of a run that did not complete (a fault, a node's results missing) is not shown as
    // if the run had succeeded.
    if (arguments.HasEquals() && MayReportPipelineComplete())
        GetEngineShell().ShowReportPage(GetReportPath());
}

// Two forms name the graph: "@qxg ='<file>'" from the program's own echo requests and
// "@qxg id='<file>' ref=1" from the plots of a QTL scan. The engine puts the file name between the
// quotes as it is, so a quote inside the name is a single one: the name ends at the last quote.
void OnGraphWritten(const Arguments& arguments)
{
    if (arguments.After(1) != '\'')
        return;
    const std::string_view rest = arguments.From(2);
    const std::size_t close = rest.rfind('\'');
    CProject* project = GetCurrentProject();
    if (close == std::string_view::npos || project == nullptr)
        return;
    const std::string path(rest.substr(0, close));
    if (!FileExists(path))
        return;
    project->AddGraph(path);
    GetEngineShell().ShowGraphsPage();
}

void OnMissingTraits(const Arguments& arguments)
{
    const std::string_view rest = arguments.After(1) == '\0' ? std::string_view() : arguments.From(2);
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos)
        return;
    // The count before the blank is not needed: the names say it all.
    const std::vector<std::string> names = BlankSeparatedWords(rest.substr(blank + 1));
    if (names.empty())
        return;
    CEngineShell& shell = GetEngineShell();
    shell.RemoveMissingTraits(names);
    if (shell.IsStartedFromTvx())
        return;
    shell.ShowMessage("The following data structures containing missing values for all observations:\n" +
                          JoinWithCommas(names) + "\n\nThe data structures will be removed from the project.",
                      1);
}

void OnStatusBarText(const Arguments& arguments)
{
    if (arguments.After(2) != '\'')
        return;
    const std::string_view rest = arguments.From(3);
    const std::size_t lastQuote = rest.rfind('\'');
    GetEngineShell().SetStatusText(
        std::string(lastQuote == std::string_view::npos ? rest : rest.substr(0, lastQuote)));
}

void OnMarkerDataChecked(const Arguments& arguments)
{
    CProject* project = OpenProjectOfKind(CProject::eSEQTL);
    if (project == nullptr || project->GetSEQTLPipeline() == nullptr)
        return;
    if (const std::optional<std::int32_t> position = DecimalNumber(arguments.From(1)))
        project->GetSEQTLPipeline()->SetMarkerDataLoaded(*position > 0);
}

void OnEnvironmentNames(const Arguments& arguments)
{
    CProject* project = GetCurrentProject();
    if (!arguments.HasEquals() || project == nullptr)
        return;
    try
    {
        if (GetEngineShell().LoadEnvironmentNames(*project))
            GetEngineShell().RefreshEnvironmentBranch();
    }
    catch (const CHLCException& refused)
    {
        // A level that cannot be a name: the list stays as it was.
        GetEngineShell().ShowMessage(refused.what(), kMessageError);
    }
}

// The environment label and the folder of the quality-assurance files.
bool QualityFields(const Arguments& arguments, std::string& label, std::string& folder)
{
    const std::string_view text = arguments.From(1);
    std::size_t position = 0;
    const std::optional<std::string> first = QuotedField(text, position);
    if (!first)
        return false;
    ++position;
    const std::optional<std::string> second = QuotedField(text, position);
    if (!second)
        return false;
    label = *first;
    folder = *second;
    return true;
}

void OnQualityReport(const Arguments& arguments, bool mergeOutliers, bool mergeResiduals)
{
    CProject* project = OpenProjectOfKind(CProject::eSEA);
    std::string label;
    std::string folder;
    if (project == nullptr || project->GetSEAPipeline() == nullptr ||
        !QualityFields(arguments, label, folder))
        return;
    GetEngineShell().UpdateQAReport(*project, folder, label, mergeOutliers, mergeResiduals);
    project->GetSEAPipeline()->SetQAReportPath(CombinePath(folder, "QAReport.html"));
}

void OnQualityReportWrite(const Arguments& arguments)
{
    CProject* project = OpenProjectOfKind(CProject::eSEA);
    std::string label;
    std::string folder;
    if (project == nullptr || !QualityFields(arguments, label, folder))
        return;
    GetEngineShell().WriteQAReport(*project, folder);
}

// "@qxlo ='<label>'": an environment whose results the combination did not find.
void OnEnvironmentLeftOut(const Arguments& arguments)
{
    std::size_t position = 0;
    const std::optional<std::string> label = QuotedField(arguments.From(1), position);
    if (OpenProjectOfKind(CProject::eSEA) == nullptr || !label || label->empty())
        return;
    GetEngineShell().ReportEnvironmentLeftOut(*label);
}

struct StatusCode
{
    std::string_view code;
    void (*handle)(const Arguments&);
};

const StatusCode kStatusCodes[] = {
    {"qld ", OnMarkerDataLoaded},
    {"qic ", [](const Arguments&) {}},
    {"qxe ", OnPipelineComplete},
    {"qxx ", [](const Arguments&) { OnEngineRunEnd(); }},
    {"qxnr ",
     [](const Arguments& arguments)
     {
         if (const std::optional<std::int32_t> check = DecimalNumber(arguments.From(1)))
             OnNodeResultsReached(*check);
     }},
    {"qxp ", OnPipelineStage},
    {"qxr ", OnReportReady},
    {"qxg ", OnGraphWritten},
    {"qxst ", OnMissingTraits},
    {"qxsb ", OnStatusBarText},
    {"qxgd ", OnMarkerDataChecked},
    {"qxel ", OnEnvironmentNames},
    {"qxqa ", [](const Arguments& arguments) { OnQualityReport(arguments, true, false); }},
    {"qxqr ", [](const Arguments& arguments) { OnQualityReport(arguments, false, true); }},
    {"qxqb ", [](const Arguments& arguments) { OnQualityReport(arguments, true, true); }},
    {"qxqc ", OnQualityReportWrite},
    {"qxlo ", OnEnvironmentLeftOut},
};

} // namespace

void OnEngineStatusLine(std::string_view line)
{
    if (line.empty())
        return;
    const std::string_view body = line.substr(1);
    for (const StatusCode& status : kStatusCodes)
    {
        if (!body.starts_with(status.code))
            continue;
        Arguments arguments;
        arguments.text = body.substr(status.code.size());
        arguments.equals = arguments.text.find('=');
        status.handle(arguments);
        return;
    }
}

std::string ExtractQuotedField(std::string_view text, std::size_t& position)
{
    return QuotedField(text, position).value_or(std::string());
}

/*
 * Builds the engine script of the combined HTML page from text pieces. Each report path first
 * becomes a link script that is expanded on its own; the page builder then sets these finished
 * links between a constant head and tail and expands the whole again. The head opens the page's
 * channel and sends output to it, so whatever stands before the tail is written into the page.
 */
#include "nodes/report_page_scripts.h"

#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/script_values.h"

#include <string_view>

namespace
{

// ~h{<} and ~h{>} put literal angle brackets into the HTML output; a doubled quote inside the
// quoted text stands for one.
constexpr std::string_view kEnvironmentLink =
    R"(TXCONSTRUCT [TEXT=_tfilelink] STRUCTURE='~h{<}a href=""../../<SubFilename>"" ~h{>}<SubFilename>~h{<}/a~h{>}'
PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='<Environment>: ',_tfilelink
)";

constexpr std::string_view kSummaryPageHead = R"(SCALAR IDENTIFIER=_chan; VALUE=*
OPEN NAME='<Htmlfile>'; CHANNEL=_chan; FILETYPE=output; WIDTH=400; STYLE=html; HTMLHEAD='%QRNDIR%/support/Mirelta.css'
OUTPUT _chan
CAPTION TEXT='Summary report from sequential single trait QTL analysis'; STYLE=major
#if <HasProjectName>
CAPTION TEXT='Project: <ProjectName>'; STYLE=minor
#endif
CAPTION TEXT='Date: <TimeStamp>'; STYLE=plaintext
CAPTION TEXT='Individual trial reports'; STYLE=minor
)";

// Output goes back to channel 1 before _chan is closed, so the page is no longer the current
// output when its channel goes.
constexpr std::string_view kSummaryPageTail = "OUTPUT 1\n"
                                              "CLOSE CHANNEL=_chan; FILETYPE=output\n";

// A text for an engine string that the engine writes into an HTML page.
std::string PageText(std::string_view text)
{
    // The order matters: the HTML escaping works on UTF-8 text, and the quotes are doubled last,
    // on exactly the text that the engine string will hold.
    return EngineStringText(EscapeHtml(AnsiToUtf8(text)));
}

} // namespace

std::string BuildEnvironmentLinkScript(const std::string& reportPath)
{
    RequireInputs({Value("report page", reportPath)});
    std::string label;
    std::string target;
    const std::size_t last = reportPath.rfind('/');
    // The tests for 0 guard the subtraction: 0 - 1 would wrap to npos, and rfind would search from
    // the end again and find a slash already passed.
    const std::size_t second =
        last == 0 || last == std::string::npos ? std::string::npos : reportPath.rfind('/', last - 1);
    const std::size_t third =
        second == 0 || second == std::string::npos ? std::string::npos : reportPath.rfind('/', second - 1);
    // For "base/E1/T1/page.html" the slashes are found at 10, 7 and 4, so the target is
    // "E1/T1/page.html" and the label, 7 - 4 - 1 = 2 characters long, is "E1". A third slash at
    // position 0 counts too.
    if (third != std::string::npos)
    {
        target = reportPath.substr(third + 1);
        label = reportPath.substr(third + 1, second - third - 1);
    }
    std::string defines;
    defines += MakeDefine("Environment", PageText(label));
    defines += MakeDefine("SubFilename", PageText(target));
    return ProcessNodeTemplate("BuildEnvironmentLinkScript", defines, kEnvironmentLink);
}

std::string BuildSummaryPageScript(const std::string& pagePath, const std::vector<std::string>& reportPaths,
                                   const std::string& timeStamp, const std::string& projectName)
{
    std::string links;
    for (const std::string& path : reportPaths)
        links += BuildEnvironmentLinkScript(path);
    std::string defines;
    // This is a file name for OPEN and no page text, so its quotes are doubled but it is neither
    // converted to UTF-8 nor HTML-escaped.
    defines += MakeDefine("Htmlfile", EngineStringText(pagePath));
    defines += MakeDefine("ProjectName", PageText(projectName));
    defines += MakeDefine("TimeStamp", PageText(timeStamp));
    // Decided here: a quote in the name would end the text of a template condition.
    defines += MakeDefineChoice("HasProjectName", !projectName.empty(), "1", "");
    return ProcessNodeTemplate("BuildSummaryPageScript", defines,
                               std::string(kSummaryPageHead) + links + std::string(kSummaryPageTail));
}

#include "nodes/field_trial_summary_page_script.h"

#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/report_page_scripts.h"
#include "nodes/script_values.h"

#include <algorithm>
#include <string_view>

namespace
{

// ~h{<} and ~h{>} put literal angle brackets into the page; a doubled double quote inside the
// engine string stands for one. The workbook lies beside the page, so it is linked by its name.
constexpr std::string_view kPageHead = R"(ENQUIRE CHANNEL=-1; NAME='<File>'; EXIST=Found
IF Found
  IMPORT [PRINT=*] FILE='<File>'; ISAVE=hdata
ENDIF
SCALAR IDENTIFIER=_chan; VALUE=*
OPEN NAME='<Htmlfile>'; CHANNEL=_chan; FILETYPE=output; WIDTH=400; STYLE=html; HTMLHEAD='%QRNDIR%/support/Mirelta.css'
OUTPUT _chan
CAPTION TEXT='Summary report from sequential field trial analysis'; STYLE=major
#if <HasProjectName>
CAPTION TEXT='Project: <ProjectName>'; STYLE=minor
#endif
CAPTION TEXT='Date: <TimeStamp>'; STYLE=plaintext
ENQUIRE CHANNEL=-1; NAME='<XlsxFile>'; EXIST=Found
IF Found
  TXCONSTRUCT [TEXT=_tfilelink] STRUCTURE='~h{<}a href=""Results_trait_means.xlsx"" ~h{>}Results_trait_means.xlsx~h{<}/a~h{>}'
  PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='Combined file of predicted means: ',_tfilelink
ENDIF
CAPTION TEXT='Individual trial reports'; STYLE=minor
)";

constexpr std::string_view kPageTail = R"(CAPTION TEXT='Heritability values'; STYLE=minor
IF NVALUES(hdata).NE.C('*')
  TXCONSTRUCT [TEXT=_tHdataNames] hdata
  TXFIND _tHdataNames; SUBTEXT='Heritability'; LINE=_l
  IF _l.GT.0
    CALCULATE _nitem=NVALUES(hdata)
    PRINT STRUCTURE=hdata[1,2,#_l]
  ELSE
    CAPTION TEXT='No values'; STYLE=plaintext
  ENDIF
ELSE
  CAPTION TEXT='No values'; STYLE=plaintext
ENDIF
OUTPUT 1
CLOSE CHANNEL=_chan; FILETYPE=output
)";

// A text for an engine string that the engine writes into the HTML page.
std::string PageText(std::string_view text)
{
    return EngineStringText(EscapeHtml(AnsiToUtf8(text)));
}

// "Results_trait_means.xlsx" in the folder of the page.
std::string WorkbookBesidePage(const std::string& pagePath)
{
    std::string path = pagePath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return ToForwardSlashes(ReplaceFileName(path, "Results_trait_means.xlsx"));
}

} // namespace

std::string BuildFieldTrialReportPageScript(const std::string& summaryFile, const std::string& pagePath,
                                            const std::vector<std::string>& environmentPages,
                                            const std::string& timeStamp, const std::string& projectName)
{
    std::string links;
    for (const std::string& page : environmentPages)
        links += BuildEnvironmentLinkScript(page);
    std::string defines;
    defines += MakeDefine("File", EngineStringText(summaryFile));
    defines += MakeDefine("Htmlfile", EngineStringText(pagePath));
    defines += MakeDefine("ProjectName", PageText(projectName));
    defines += MakeDefine("TimeStamp", PageText(timeStamp));
    defines += MakeDefine("XlsxFile", EngineStringText(WorkbookBesidePage(pagePath)));
    // Decided here: a quote in the name would end the text of a template condition.
    defines += MakeDefineChoice("HasProjectName", !projectName.empty(), "1", "");
    return ProcessNodeTemplate("BuildFieldTrialReportPageScript", defines,
                               std::string(kPageHead) + links + std::string(kPageTail));
}

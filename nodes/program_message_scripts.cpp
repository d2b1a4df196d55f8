/*
 * Builds the engine text for two jobs: sending a coded line to the program, and turning a list of
 * outliers into a data file. Each job with a procedure has two parts, a definition and a call, and
 * the engine must have received the definition before the call runs. Messages without the
 * procedure are built directly into _result_ and sent by the next statement. Values placed between
 * quotes pass through EngineStringText first, while factor and trait names go in bare as
 * identifiers.
 */
#include "nodes/program_message_scripts.h"

#include "engine/template_defines.h"
#include "nodes/script_values.h"

#include <string_view>

namespace
{

// INPRINT=* stops the statements from being echoed. FIELDWIDTH=1 and SKIP=0 keep padding out of
// the printed line, so that it begins with the "@": code DONE and id 7 give "@DONE id=7".
constexpr std::string_view kQxPMessage = R"(PROCEDURE [RESTORE=case; WORDLENGTH=long] 'QXPMESSAGE'
PARAMETER NAME='CODE','ID'; MODE=p; SET=yes; TYPE=!t(text)
SET [INPRINT=*]
TXCONSTRUCT [TEXT=tx] '@',CODE,' id=',ID
PRINT [CHANNEL=_result_; IPRINT=*; SQUASH=yes] '@',CODE,' id=',ID; FIELDWIDTH=1; DECIMALS=0; SKIP=0
%SEND _result_
ENDPROCEDURE
)";

constexpr std::string_view kQxPMessageCall = "QXPMESSAGE CODE='<Code>'; ID='<Id>'\n";

// A doubled single quote stands for one quote inside the engine string.
constexpr std::string_view kSendCodeMessage =
    "TXCONSTRUCT [TEXT=_result_] STRUCTURE='@<Code> = ''<String>'''\n"
    "%SEND _result_\n";

// Each unit is keyed by its environment and plot number joined by "|", so that a trait is set
// missing only for the (environment, plot number) pairs the file lists for it, and only the
// units of listed pairs are written.
constexpr std::string_view kQxOutlierFile = R"(PROCEDURE [RESTORE=case; WORDLENGTH=long] 'QXOUTLIERFILE'
PARAMETER 'ENVIRONMENTS','PLOTNUMBER','TRAITS','OUTLIERFILENAME','TVXFILENAME'; SET=4(yes),no; TYPE=!T('FACTOR','TEXT','VARIATE'),'FACTOR','POINTER',2('TEXT')
ENQUIRE CHANNEL=-1; NAME=OUTLIERFILENAME; EXIST=_bfound
IF .NOT._bfound
  EXIT [CONTROL=procedure]
ENDIF
IMPORT [PRINT=*; SCOPE=local; COLUMNS=!t(3('!'))] OUTLIERFILENAME; ISAVE=_pfile
GETATTRIBUTE [ATTRIBUTES=labels] STRUCTURE=_pfile[3]; SAVE=_filetraits
TXCONSTRUCT [TEXT=_tfileenv] _pfile[1]
TXCONSTRUCT [TEXT=_tfileplot] _pfile[2]
TXCONSTRUCT [TEXT=_tfiletrait] _pfile[3]
TXCONSTRUCT [TEXT=_tfilekey] _tfileenv,'|',_tfileplot
CALCULATE _ntraits=NVALUES(TRAITS)
PDUPLICATE [PREFIX='_c'] TRAITS; NEWPOINTER=_ptraits
TXCONSTRUCT [TEXT=_tplot] PLOTNUMBER
GETATTRIBUTE [ATTRIBUTE=type] ENVIRONMENTS; SAVE=_envtype
IF _envtype['type'].EQS.'text'
  TEXT _tenv; VALUES=ENVIRONMENTS
ELSE
  TXCONSTRUCT [TEXT=_tenv] ENVIRONMENTS
ENDIF
TXCONSTRUCT [TEXT=_tunitkey] _tenv,'|',_tplot
TEXT [NVALUES=_ntraits] _ttraitnames
FOR [NTIMES=_ntraits; INDEX=i]
  TXCONSTRUCT [TEXT=_ttraitnames$[i]] !p(#TRAITS[i])
ENDFOR
FOR [NTIMES=NVALUES(_filetraits['labels']); INDEX=t]
  TEXT _tlabel; VALUES=_filetraits['labels']$[t]
  CALCULATE _ntrait=POSITION(_tlabel; _ttraitnames)
  IF _ntrait.GT.0
    SUBSET [CONDITION=_tfiletrait.EQS._tlabel] _tfilekey; NEWVECTOR=_ttraitkeys
    IF NVALUES(_ttraitkeys).GT.0
      CALCULATE _ptraits[#_ntrait]=MVINSERT(_ptraits[#_ntrait]; _tunitkey.IN._ttraitkeys)
    ENDIF
  ENDIF
ENDFOR
CALCULATE _keep=_tunitkey.IN._tfilekey
SUBSET [CONDITION=_keep] _tenv,_tplot,_ptraits[]; NEWVECTOR=_tkeptenv,_tkeptplot,_pkept[1..._ntraits]
TXCONSTRUCT [TEXT=_tcolumns] !p(ENVIRONMENTS,PLOTNUMBER)
TEXT _tcolumns; VALUES=!T(#_tcolumns,#_ttraitnames)
IF UNSET(TVXFILENAME)
  DUMMY IDENTIFIER=TVXFILENAME; VALUE=OUTLIERFILENAME
ENDIF
EXPORT [PRINT=*; OUTFILE=TVXFILENAME; METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=pack,noquotes; MISSING=''] DATA=_tkeptenv,_tkeptplot,_pkept[]; COLUMNS=#_tcolumns
ENDPROCEDURE
)";

// TVXFILENAME is left unset, which makes the procedure fall back on OUTLIERFILENAME and overwrite
// the file it has just read.
constexpr std::string_view kOutlierFileCall =
    "QXOUTLIERFILE ENVIRONMENTS=<Environments>; PLOTNUMBER=<PlotNo>; "
    "TRAITS=!p(<TraitList>); OUTLIERFILENAME='<Filename>'\n";

} // namespace

std::string QxPMessageProcedure()
{
    return ProcessNodeTemplate("QxPMessageProcedure", std::string(), kQxPMessage);
}

std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id)
{
    std::string defines;
    defines += MakeDefine("Code", EngineStringText(code));
    defines += MakeDefine("Id", EngineStringText(id));
    return ProcessNodeTemplate("BuildQxPMessageCallScript", defines, kQxPMessageCall);
}

// With code STATUS and text it's, the engine string is '@STATUS = ''it''s''', which the engine
// reads back as @STATUS = 'it's'.
std::string BuildSendCodeMessageScript(const std::string& code, const std::string& text)
{
    RequireInputs({Value("message code", code), Value("message text", text)});
    // The text stands inside a quote that is itself inside the engine string: one doubling makes
    // it read back as the text, and the handler then finds its closing quote at the end.
    std::string defines;
    defines += MakeDefine("Code", EngineStringText(code));
    defines += MakeDefine("String", EngineStringText(text));
    return ProcessNodeTemplate("BuildSendCodeMessageScript", defines, kSendCodeMessage);
}

// Units and file rows are compared as texts such as E1|12; the bar keeps E1 with plot 12 apart
// from E11 with plot 2. A trait name in the file that is not among TRAITS gets position 0 and sets
// nothing missing, yet its pairs still count in _keep, so those units are written. MVINSERT works
// on the copies made by PDUPLICATE, which leaves the caller's variates unchanged.
std::string QxOutlierFileProcedure()
{
    return ProcessNodeTemplate("QxOutlierFileProcedure", std::string(), kQxOutlierFile);
}

// After the run the file no longer lists outliers: it holds environment, plot number and a column
// per trait. A further call therefore needs a newly written list.
std::string BuildOutlierFileScript(const std::string& outlierFilePath, const std::string& environmentFactor,
                                   const std::string& plotNumberFactor, const std::string& traitList)
{
    RequireInputs({Value("outlier file", outlierFilePath), Setting("Environment factor", environmentFactor),
                   Value("plot-number column", plotNumberFactor)});
    std::string defines;
    defines += MakeDefine("Filename", EngineStringText(outlierFilePath));
    defines += MakeDefine("Environments", environmentFactor);
    defines += MakeDefine("PlotNo", plotNumberFactor);
    // The list lands inside !p(...), so yield,height becomes !p(yield,height) and its names must
    // be identifiers the engine knows. It is the one argument not tested here.
    defines += MakeDefine("TraitList", traitList);
    return ProcessNodeTemplate("BuildOutlierFileScript", defines, kOutlierFileCall);
}

#pragma once

// The script templates of the QTL report, the export of QTL results for Flapjack and the export
// for QTL analysis. The Flapjack export is cut where the builder inserts its QFLAPJACK
// statements.

#include <string_view>

inline constexpr std::string_view kQtlReportTemplate = R"(SCALAR IDENTIFIER=_chan; VALUE=*
OPEN NAME='<WorkFolder>/<OutFilePrefix>.htm'; CHANNEL=_chan; FILETYPE=output; WIDTH=400; STYLE=html; HTMLHEAD='%QRNDIR%/support/Mirelta.css'
OUTPUT _chan
#if <Sequential>
TXCONSTRUCT [TEXT=_tbacklink] STRUCTURE='~h{<SPAN class=""QrnHeadMajor"">Report from QTL linkage analysis</SPAN><div style=""margin-top:4px; font-size:10pt;"" align=""right""><a href=""../../Combined/<TimeStamp>/Report.htm"">&#x25c0; Back to combined report</a></div>}'
PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE=_tbacklink
#else
CAPTION TEXT='Report from QTL linkage analysis'; STYLE=major
#endif
#if <HasProjectName>
CAPTION TEXT='Project: <ProjectName>','Environment: <EnvName>'; STYLE=minor
#else
CAPTION TEXT='Environment: <EnvName>'; STYLE=minor
#endif
CAPTION TEXT='Date: <TimeStamp>'; STYLE=plaintext
POINTER [VALUES=<QSave>] pQSave
CALCULATE nqsave=NVALUES(pQSave)
FOR [NTIMES=nqsave; INDEX=i]
  _QWRITEQSAVE [CHANNEL=_chan; OUTFILEPREFIX='<OutFilePrefix>'; WORKDIRECTORY='<WorkFolder>/'; CHROMOSOMES=m_linkage; POSITIONS=m_positions; INDEX=i] QSAVE=pQSave[i]
ENDFOR
OUTPUT 1
CLOSE CHANNEL=_chan; FILETYPE=output
)";

inline constexpr std::string_view kQFlapjackTemplate =
    R"(QFLAPJACK [FJPATH=<FlapjackPath>; DECIMALSYMBOL=<Decimals>] FJFILENAME='<FlapjackProject>'; GENFILENAME=_genofile; MAPFILENAME=_mapfile; QSAVE=<Qsave>; FJTRAITFILENAME=<TraitFile>; FJQTLFILENAME=<QTLFile>
)";

// Flapjack export: the statement without a saved model goes after the opening, the one with the
// saved model after the first ELSE; with a QTL file, the statement with it and the one without
// it; otherwise the plain statement.
inline constexpr std::string_view kExportQtlResultsOpening = R"(DELETE [REDEFINE=yes] _genofile,_mapfile
TEXT [NVALUES=1] IDENTIFIER=_genofile; VALUES=!t('<Tempgeno>')
TEXT [NVALUES=1] IDENTIFIER=_mapfile; VALUES=!t('<Tempmap>')
QEXPORT [OUTFILENAME=_genofile; MAPFILENAME=_mapfile; POPULATIONTYPE=<PopulationType>; NGENERATIONS=<Ngenerations>] MKSCORES=m_scores; CHROMOSOMES=m_linkage; POSITIONS=m_positions; MKNAMES=m_names; IDMGENOTYPES=m_id; PARENTS=m_parent; IDPARENTS=m_parentid
#if <UseQsave>
IF <Qsave>[1]['neff'].lt.1
)";
inline constexpr std::string_view kExportQtlResultsSavedModel = "ELSE\n";
inline constexpr std::string_view kExportQtlResultsQtlFileOpening = R"(ENDIF
#else
#if <HasQTLFile>
ENQUIRE CHANNEL=-1; NAME='<QTLfile>'; EXIST=flapQTLFound
IF flapQTLFound
)";
inline constexpr std::string_view kExportQtlResultsWithoutQtlFile = "ELSE\n";
inline constexpr std::string_view kExportQtlResultsPlainOpening = R"(ENDIF
#else
)";
// When the shell cannot open the project, Flapjack is started on it directly; a path that
// could break out of the command's quotes is refused with a message instead. The viewer's
// presence goes into its own structure, so that a missing viewer still raises the fault.
inline constexpr std::string_view kExportQtlResultsClosing = R"(#endif
#endif
FDELETE NAME=_genofile,_mapfile
#if <OpenInFlapjack>
DELETE [REDEFINE=yes] _status,_emessage
SHELLEXECUTE FILE='<Filename>'; STATUS=_status; MESSAGE=_emessage
IF _status.eq.1
#if <RefuseCommand>
  TXCONSTRUCT [TEXT=_emessage] STRUCTURE='<RefusalMessage>'
#else
  ENQUIRE CHANNEL=-1; NAME='<ExePath>flapjack'; EXIST=_bFlapjackFound
  IF _bFlapjackFound
    TXCONSTRUCT [TEXT=_command] STRUCTURE='"<ExePath>flapjack" "<Filename>"'
    SUSPEND [SYSTEM=_command; CONTINUE=yes]
    CALCULATE _status=0
  ENDIF
#endif
ENDIF
FAULT [EXPLANATION=!t('Unable to launch Flapjack:',#_emessage)] _status.eq.1
#endif
)";

inline constexpr std::string_view kExportForQtlTemplate = R"(IF bTraitVal[<index>].AND._exit[<index>].eq.0
#if <LxT>
  QXLTPREDICT [LABEL='<EnvName>'; SAVE=_remlsavefixed[<index>]] GENOTYPES=<genotypes>; LINES=<Lines>; TESTERS=<Tester>; PREDICTIONS=_Means; SE=_SE; UNITERROR=_UnitErrors; ENVIRONMENT=_Environment; OGENOTYPES=_Genotypes
#else
  %QFORMMEANS [LABEL='<EnvName>'; METHOD=create; SAVE=_remlsavefixed[<index>]] TESTLINES=<genotypes>; MEANS=_Means; SE=_SE; UNITERROR=_UnitErrors; ENVIRONMENT=_Environment; GENOTYPES=_Genotypes
#endif
  DELETE [REDEFINE=yes] _genoutput
  VARIATE IDENTIFIER=_genoutput
  TXCONSTRUCT [TEXT=_ttgen] STRUCTURE=_Genotypes
  READ [PRINT=*; CHANNEL=_ttgen] STRUCTURE=_genoutput
  IF NVALUES(_genoutput).EQ.C('*')
    DELETE [REDEFINE=yes] _genoutput
    TXCONSTRUCT [TEXT=_genoutput] STRUCTURE=_Genotypes; FREPRESENTATION=labels
  ENDIF
  GET [ENVIRONMENT=env]
  SET [DIAGNOSTIC=faults,warnings]
#if <index> == 1
  EXPORT [PRINT=*; OUTFILE='<filename>'; METHOD=overwrite; CSVOPTIONS=noquotes]\
#else
  EXPORT [PRINT=*; OUTFILE='<filename>'; METHOD=merge; CSVOPTIONS=noquotes; WITH=!t('Environment','Genotypes'); UPDATE=yes]\
#endif
      DATA=_Environment,_genoutput,_Means,_UnitErrors; COLUMNS='Environment!','Genotypes$','<trait>_Means','<trait>_UnitErrors'
  SET [DIAGNOSTIC=#env['diagnostic']]
ENDIF
)";

inline constexpr std::string_view kExportForQtlRTemplate = R"(#language R
# node: export results to file for QTL analysis
library(ZIRAD)
dname="<WorkingFolder>"
setwd(dname)
# Write the file
ST.export.results.qtl(fname ='ST_model_results<index>.RData', bname='<filename>')
)";

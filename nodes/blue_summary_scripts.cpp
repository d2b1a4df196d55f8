/*
 * Puts summary statistics of estimates and predictions into a result workbook by means of engine
 * procedures kept here as script text. The two definitions have to reach the engine before
 * statements that call them. The workbook builder then nests the pieces: a guard opens an IF, the
 * copy statement and the summary call go inside, and the tail closes it. The engine structures
 * BlueSummary, _blup_stats, bTraitVal and _exit are read by these statements but not created by
 * them, so earlier statements of the same run have to leave them behind.
 */
#include "nodes/blue_summary_scripts.h"

#include "core/string_helpers.h"
#include "engine/template_defines.h"
#include "nodes/file_command_scripts.h"
#include "nodes/script_builder.h"

#include <string_view>

namespace
{

// Res holds the thirteen statistics in the order of the pointer's labels. The replicate counts
// come from the genotype table, the SEDs from the SED matrix, the LSDs and the tests from the
// genotype term (the line-by-tester term when both factors are given); the coefficient of
// variation from the residual mean square and the fitted values. Diagnostics are quietened
// while the save structure is read, and restored.
constexpr std::string_view kQxBlueSummaryStatistics = R"(PROCEDURE [WORDLENGTH=long] 'QXBLUESUMMARYSTATISTICS'
OPTION NAME='LSDLEVEL'; MODE=p; SET=yes; TYPE='scalar'; DEFAULT=5
PARAMETER NAME='GENOTYPES','SAVE','BLUESUMMARYSTATISTICS','SED','HERITABILITY','LINE','TESTER'; SET=yes,yes,yes,yes,3(no); TYPE='FACTOR','VSAVE','POINTER','SYMMETRICMATRIX','SCALAR',2('FACTOR')
SCALAR bAppend; VALUE=1
IF NVALUES(BLUESUMMARYSTATISTICS).EQ.0
  CALCULATE bAppend=0
  TEXT _tbslabels; VALUES=!t('Mean reps','Min reps','Max reps','Mean SED','Min SED','Max SED','Mean LSD','Min LSD','Max LSD','CV','Heritability','p-value','Wald p-value')
  VARIATE [NVALUES=1] _vbsvalues[1...13]
  POINTER [NVALUES=_tbslabels; VALUES=_vbsvalues[]] BLUESUMMARYSTATISTICS
ENDIF
VARIATE [NVALUES=13] Res
TABULATE [CLASSIFICATION=GENOTYPES; PRINT=*] COUNTS=_reps
CALCULATE Res$[1]=MEAN(_reps)
CALCULATE Res$[2]=MIN(_reps)
CALCULATE Res$[3]=MAX(_reps)
GET [ENVIRONMENT=_env]
SET [DIAGNOSTIC=faults]
IF SET(LINE).AND.SET(TESTER)
  VKEEP [SAVE=SAVE; RESIDUALS=_resids; FITTEDVALUES=_fvals; DF=_rdf] LINE.TESTER; WALD=_wald; FSTAT=_fval; NDF=_ndf; DDF=_ddf
  VLSD [PRINT=*; SAVE=SAVE; LSDLEVEL=LSDLEVEL; DFMETHOD=tryfddf] LINE.TESTER; LSD=_lsd
ELSE
  VKEEP [SAVE=SAVE; RESIDUALS=_resids; FITTEDVALUES=_fvals; DF=_rdf] GENOTYPES; WALD=_wald; FSTAT=_fval; NDF=_ndf; DDF=_ddf
  VLSD [PRINT=*; SAVE=SAVE; LSDLEVEL=LSDLEVEL; DFMETHOD=tryfddf] GENOTYPES; LSD=_lsd
ENDIF
SET [ENVIRONMENT=_env]
CALCULATE _rss=SUM(_resids*_resids)
CALCULATE Res$[4]=MEAN(SED)
CALCULATE Res$[5]=MIN(SED)
CALCULATE Res$[6]=MAX(SED)
CALCULATE Res$[7]=MEAN(_lsd)
CALCULATE Res$[8]=MIN(_lsd)
CALCULATE Res$[9]=MAX(_lsd)
CALCULATE Res$[10]=100*SQRT(_rss/_rdf)/MEAN(_fvals)
IF UNSET(HERITABILITY)
  SCALAR _herit; VALUE=*
ELSE
  CALCULATE _herit=HERITABILITY
ENDIF
CALCULATE Res$[11]=_herit
IF NMV(_ddf).GT.0
  CALCULATE Res$[12]=CUCHI(_wald; _ndf)
ELSE
  CALCULATE Res$[12]=CUF(_fval; _ndf; _ddf)
ENDIF
CALCULATE Res$[13]=CUCHI(_wald; _ndf)
FOR [NTIMES=13; INDEX=i]
  CALCULATE _res=Res$[i]
  IF bAppend.EQ.1
    APPEND [NEWVECTOR=BLUESUMMARYSTATISTICS[i]] BLUESUMMARYSTATISTICS[i],_res
  ELSE
    CALCULATE BLUESUMMARYSTATISTICS[i]$[1]=_res
  ENDIF
ENDFOR
ENDPROCEDURE
)";

// The 'BLUPs' sheet gets a blank row and the rows Min, Mean and Max under the predictions; the
// 'BLUEs' sheet is the key columns and the '_Means_BLUEs' columns of the CSV file, each trait's
// column followed by a blank and its statistics, the first key column by a blank and the labels.
constexpr std::string_view kQxMxlsxFile = R"(PROCEDURE [WORDLENGTH=long] 'QXMXLSXFILE'
OPTION NAME='HASENTRYNO'; MODE=t; TYPE='text'; VALUE=!T('YES','NO'); DEFAULT='NO'
PARAMETER NAME='XLSXFILENAME','CSVBLUEFILENAME','BLUPSUMMARYSTATISTICS','BLUESUMMARYSTATISTICS'; SET=yes,yes,no,no; TYPE=2('TEXT'),2('POINTER')
ENQUIRE CHANNEL=-1; NAME=XLSXFILENAME; EXIST=_bxlsx
EXIT [CONTROLSTRUCTURE=procedure] .NOT._bxlsx
ENQUIRE CHANNEL=-1; NAME=CSVBLUEFILENAME; EXIST=_bcsv
EXIT [CONTROLSTRUCTURE=procedure] .NOT._bcsv
CALCULATE _bentry=HASENTRYNO.EQS.'YES'
IF SET(BLUPSUMMARYSTATISTICS)
  CALCULATE _nblup=NVALUES(BLUPSUMMARYSTATISTICS)
  VARIATE [NVALUES=4] _vblup[1..._nblup]
  FOR [NTIMES=_nblup; INDEX=i]
    EQUATE [NEWFORMAT=!(-1,3(1))] OLDSTRUCTURES=BLUPSUMMARYSTATISTICS[i]; NEWSTRUCTURES=_vblup[i]
  ENDFOR
  CALCULATE _n=1+_bentry
  TEXT _tblupkey; VALUES=!t('','Min','Mean','Max')
  TEXT [NVALUES=4] _tblupempty[1..._n]; VALUES=''
  EXPORT [PRINT=*; OUTFILE=XLSXFILENAME; SHEET='BLUPs'; METHOD=append; PLAINNAMES=yes; MISSING=''] DATA=_tblupkey,_tblupempty[],_vblup[]
ENDIF
CALCULATE nICol=2+_bentry
IMPORT [PRINT=*; IMETHOD=none; ROWSELECTION=!(1); KEEPEMPTY=columns; SCOPE=local] CSVBLUEFILENAME; ISAVE=_phead
TXCONSTRUCT [TEXT=_tlabels; METHOD=append] _phead[]
IF _bentry
  TEXT _tkeytypes; VALUES=!t(3('$'))
ELSE
  TEXT _tkeytypes; VALUES=!t(2('$'))
ENDIF
IMPORT [PRINT=*; KEEPEMPTY=columns; SCOPE=local; COLUMNS=_tkeytypes] CSVBLUEFILENAME; ISAVE=_pdata
CALCULATE pos=WHERE(GETPOSITION(_tlabels; '_Means_BLUEs'; 1))
CALCULATE _nmeans=NVALUES(pos)
IF SET(BLUESUMMARYSTATISTICS)
  CALCULATE nvals=NVALUES(BLUESUMMARYSTATISTICS)
  GETATTRIBUTE [ATTRIBUTES=labels] STRUCTURE=BLUESUMMARYSTATISTICS; SAVE=_bslab
  IF UNSET(_bslab[1])
    VARIATE [VALUES=1...nvals] _vstatnumbers
    TXCONSTRUCT [TEXT=_tstatlabels] _vstatnumbers
  ELSE
    TEXT _tstatlabels; VALUES=_bslab[1]
  ENDIF
  CALCULATE _ntraits=NVALUES(BLUESUMMARYSTATISTICS[1])
  MATRIX [ROWS=nvals; COLUMNS=_ntraits; VALUES=#BLUESUMMARYSTATISTICS] _mstats
  MATRIX [ROWS=_ntraits; COLUMNS=nvals] _mtraits
  CALCULATE _mtraits=TRANSPOSE(_mstats)
  VARIATE [NVALUES=nvals] _vtrait[1..._ntraits]
  EQUATE OLDSTRUCTURES=_mtraits; NEWSTRUCTURES=_vtrait[]
  TEXT _tblank; VALUES=''
  TEXT [NVALUES=nvals] _tblanks; VALUES=''
  SCALAR _vmissing; VALUE=*
  APPEND [NEWVECTOR=_pdata[1]] _pdata[1],_tblank,_tstatlabels
  IF _bentry
    APPEND [NEWVECTOR=_pdata[2]] _pdata[2],_tblank,_tblanks
  ENDIF
  APPEND [NEWVECTOR=_pdata[#nICol]] _pdata[#nICol],_tblank,_tblanks
  FOR [NTIMES=_nmeans; INDEX=i]
    CALCULATE _c=pos$[i]
    APPEND [NEWVECTOR=_pdata[#_c]] _pdata[#_c],_vmissing,_vtrait[i]
  ENDFOR
ENDIF
VARIATE [VALUES=1...nICol,#pos] _vcols
TEXT _tcolumns; VALUES=_tlabels$[#_vcols]
EXPORT [PRINT=*; OUTFILE=XLSXFILENAME; SHEET='BLUEs'; METHOD=add; PLAINNAMES=yes; MISSING=''] DATA=_pdata[#_vcols]; COLUMNS=_tcolumns
ENDPROCEDURE
)";

// The same index list picks both the labels and the variates, so a label stays with its statistic;
// change the two lists together. Positions 10 and 13 are left out, which are 'CV' and 'Wald
// p-value' in the label order of QXBLUESUMMARYSTATISTICS. HasEntryNumbers stands directly before
// XLSXFILENAME, so its value has to bring its own trailing space.
constexpr std::string_view kBlueSummaryXlsx =
    R"(GETATTRIBUTE [ATTRIBUTES=labels] STRUCTURE=BlueSummary; SAVE=_BSlab
POINTER [NVALUES=_BSlab[1]$[!(1,2,3,4,5,6,7,8,9,11,12)]; VALUES=BlueSummary[1,2,3,4,5,6,7,8,9,11,12]] IDENTIFIER=_BlueSummary
QXMXLSXFILE <HasEntryNumbers>XLSXFILENAME=<XlsxFilename>; CSVBLUEFILENAME=<BluesFilename>; BLUPSUMMARYSTATISTICS=_blup_stats; BLUESUMMARYSTATISTICS=_BlueSummary
)";

// traitexit is 1 for a trait that has values and exit code 0. With bTraitVal 1,1,0 and _exit 0,2,0
// it becomes 1,0,0, the sum is 1 and the block runs; with _exit 3,2,0 it is 0,0,0 and the block is
// skipped. The IF stays open here, so this text is incomplete without kWorkbookGuardTail.
constexpr std::string_view kWorkbookGuardHead = R"(DELETE [REDEFINE=yes] _nexitt
CALCULATE _nexitt=NVALUES(bTraitVal)
VARIATE [NVALUES=_nexitt] traitexit
CALCULATE traitexit$[1...#_nexitt]=bTraitVal[1...#_nexitt].AND.(_exit[1...#_nexitt].EQ.0)
IF SUM(traitexit).NE.0
)";

constexpr std::string_view kWorkbookGuardTail = "ENDIF\n";

} // namespace

// The first call in the engine with an empty pointer creates the thirteen variates with one value;
// later calls append, so after three traits they hold three values, in the order of the calls. The
// coefficient of variation is 100*SQRT(_rss/_rdf)/MEAN(_fvals): a residual sum of squares of 80 on
// 20 degrees of freedom and a mean of 10 give 20. The p-value uses the F statistic, or the Wald
// statistic when denominator degrees of freedom are missing.
std::string QxBlueSummaryStatisticsProcedure()
{
    return ProcessNodeTemplate("QxBlueSummaryStatisticsProcedure", std::string(), kQxBlueSummaryStatistics);
}

// Statistics are matched to traits by place: the i-th '_Means_BLUEs' column of the CSV file
// receives the i-th value of the statistics, so the pointer must have been filled in the order of
// those columns. For eleven statistics of two traits, the 11 by 2 matrix is transposed to 2 by 11
// and cut into two variates of eleven values. Key columns get blanks of the same length, which
// keeps the columns of the sheet equally long.
std::string QxMxlsxFileProcedure()
{
    return ProcessNodeTemplate("QxMxlsxFileProcedure", std::string(), kQxMxlsxFile);
}

std::string BuildBlueSummaryXlsxScript(const std::string& workbook, const std::string& bluesCsv,
                                       bool hasEntry)
{
    RequireInputs({Value("results workbook", workbook), Value("BLUE table file", bluesCsv)});
    std::string defines;
    // Both paths go in as they come, because the template has no quotes around them and relies on
    // those the caller has already added.
    defines += MakeDefine("XlsxFilename", workbook);
    defines += MakeDefine("BluesFilename", bluesCsv);
    // The two outcomes are "QXMXLSXFILE [HASENTRYNO=yes] XLSXFILENAME=..." and "QXMXLSXFILE
    // XLSXFILENAME=...". Without the option the procedure falls back to its default NO and treats
    // two columns as keys instead of three.
    defines += MakeDefineChoice("HasEntryNumbers", hasEntry, "[HASENTRYNO=yes] ", "");
    return ProcessNodeTemplate("BuildBlueSummaryXlsxScript", defines, kBlueSummaryXlsx);
}

std::string BuildBlueSummaryWorkbookScript(const std::string& workbook, const std::string& copy,
                                           const std::string& bluesCsv, bool hasEntry)
{
    // Checking the three paths here, before the inner builders run, makes an empty one raise
    // "Invalid file names" and not the "Invalid data" of BuildBlueSummaryXlsxScript.
    RequireInputs({Value("results workbook", workbook), Value("copy of the results workbook", copy),
                   Value("BLUE table file", bluesCsv)},
                  kInvalidFileNames);
    std::string text(kWorkbookGuardHead);
    // The copy keeps the workbook as it was before the summary sheets are added.
    text += InsertedScript(BuildCopyFileScript(workbook, copy), "  ");
    text += InsertedScript(BuildBlueSummaryXlsxScript(workbook, bluesCsv, hasEntry), "  ");
    // Both the copy and the summaries are inside the guard, so a run without a usable trait leaves
    // no copy either.
    text += kWorkbookGuardTail;
    // The summary statements had their placeholders filled by their own builder, so this pass over
    // the joined text needs no defines.
    return ProcessNodeTemplate("BuildBlueSummaryWorkbookScript", std::string(), text);
}

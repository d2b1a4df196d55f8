/*
 * Supplies three engine procedures as script text that write genotype-by-environment means to a
 * spreadsheet. GXEMEANTABLES does the tabulating, ranking and exporting. AGXEMEANTABLES takes AMMI
 * fitted values from a file and hands them to it, so a script using the second must define the
 * first as well. GXEIMPORTSUMMARYSTATISTICS reads a file into a pointer indexed by environment and
 * then trait, the shape that GXEMEANTABLES accepts for its extra rows. The texts are fixed: no
 * defines are passed, and their values arrive as procedure options and parameters.
 */
#include "nodes/gxe_mean_tables_procedures.h"

#include "nodes/script_builder.h"

#include <string_view>

namespace
{

// Every trait gets its own genotype and environment factor in _pgen and _penv (the one factor
// repeated when a single one was given), so that the per-trait steps need not tell the two cases
// apart. The means of trait i in environment k are the variate _pcm[(i-1)*nEnv+k], one value per
// genotype in level order; a genotype's mean over environments is the mean of its non-missing
// means. A rank is the number of non-missing means minus the ascending rank plus one, whatever
// DIRECTION says, so rank 1 is the largest mean and a missing mean has a missing rank. The sheet
// 'Averaged' holds the genotype-by-traits table of those means over environments, one column per
// trait named by the trait.
constexpr std::string_view kGxEMeanTables = R"(PROCEDURE [WORDLENGTH=long] 'GXEMEANTABLES'
OPTION NAME='DIRECTION','SMETHOD'; MODE=t; VALUES=!T('ASCENDING','DESCENDING'),!T('OVERWRITE','ADD'); DEFAULT=!T('DESCENDING'),!T('ADD')
PARAMETER NAME='DATA','GENOTYPES','ENVIRONMENTS','SUMMARYSTATISTICS','OUTFILENAME'; SET=3(yes),no,yes; DECLARED=yes,yes,yes,no,no; TYPE=!T('VARIATE','POINTER'),2(!T('FACTOR','POINTER')),'POINTER','TEXT'
GETATTRIBUTE [ATTRIBUTES=type] DATA,ENVIRONMENTS,GENOTYPES; SAVE=_adata,_aenv,_agen
IF _adata['type'].EQS.'pointer'
  CALCULATE _ntraits=NVALUES(DATA)
  POINTER [NVALUES=_ntraits] _pdata; VALUES=DATA[]
ELSE
  CALCULATE _ntraits=1
  POINTER [NVALUES=1] _pdata; VALUES=DATA
ENDIF
IF _agen['type'].EQS.'pointer'
  CALCULATE _ngenf=NVALUES(GENOTYPES)
  GETATTRIBUTE [ATTRIBUTES=labels] GENOTYPES[1]; SAVE=_agenlab
  IF NVALUES(_agenlab['labels']).NE.C('*')
    FACLEVSTANDARDIZE [METHOD=labels] GENOTYPES[]; NEWFACTOR=_pgen[1..._ngenf]
  ELSE
    FACLEVSTANDARDIZE [METHOD=levels] GENOTYPES[]; NEWFACTOR=_pgen[1..._ngenf]
  ENDIF
ELSE
  POINTER [NVALUES=_ntraits] _pgen; VALUES=#_ntraits(GENOTYPES)
ENDIF
IF _aenv['type'].EQS.'pointer'
  CALCULATE _nenvf=NVALUES(ENVIRONMENTS)
  DUPLICATE [ATTRIBUTES=all] OLDSTRUCTURE=ENVIRONMENTS[]; NEWSTRUCTURE=_penvcopy[1..._nenvf]
  GETATTRIBUTE [ATTRIBUTES=labels] _penvcopy[1]; SAVE=_aenvlab
  IF NVALUES(_aenvlab['labels']).NE.C('*')
    FACLEVSTANDARDIZE [METHOD=labels] _penvcopy[]; NEWFACTOR=_penv[1..._nenvf]
  ELSE
    FACLEVSTANDARDIZE [METHOD=levels] _penvcopy[]; NEWFACTOR=_penv[1..._nenvf]
  ENDIF
  GETATTRIBUTE [ATTRIBUTES=nlevels,levels,labels] _penv[1]; SAVE=_aenvfirst
ELSE
  POINTER [NVALUES=_ntraits] _penv; VALUES=#_ntraits(ENVIRONMENTS)
  GETATTRIBUTE [ATTRIBUTES=nlevels,levels,labels] ENVIRONMENTS; SAVE=_aenvfirst
ENDIF
CALCULATE nEnv=_aenvfirst['nlevels']
IF NVALUES(_aenvfirst['labels']).NE.C('*')
  TEXT tEnvlab; VALUES=_aenvfirst['labels']
ELSE
  TXCONSTRUCT [TEXT=tEnvlab] _aenvfirst['levels']
ENDIF
GETATTRIBUTE [ATTRIBUTES=levels,labels] _pgen[1]; SAVE=_agenfirst
IF NVALUES(_agenfirst['labels']).NE.C('*')
  TEXT _tgenlab; VALUES=_agenfirst['labels']
ELSE
  TXCONSTRUCT [TEXT=_tgenlab] _agenfirst['levels']
ENDIF
CALCULATE _ngen=NVALUES(_tgenlab)
TEXT [NVALUES=_ntraits] _ttraits
FOR [NTIMES=_ntraits; INDEX=i]
  TXCONSTRUCT [TEXT=_ttraits$[i]] !p(#_pdata[i])
ENDFOR
TXPOSITION TEXT=_ttraits; SUBTEXT='_sub'; POSITION=_psub
IF SUM(_psub.EQ.1).GT.0
  TXCONSTRUCT [TEXT=_ttraits; LTRUNCATE=4] _ttraits
ENDIF
FOR [NTIMES=_ntraits; INDEX=i]
  TABULATE [PRINT=*; CLASSIFICATION=_pgen[i],_penv[i]] _pdata[i]; MEANS=_tmeans[i]
ENDFOR
TXPOSITION TEXT=OUTFILENAME; SUBTEXT='.'; POSITION=_pdot
IF _pdot.EQ.0
  TXCONSTRUCT [TEXT=_toutfile] OUTFILENAME,'.xlsx'
ELSE
  TEXT _toutfile; VALUES=OUTFILENAME
ENDIF
GET [DIAGNOSTIC=_tdiagnostic]
SET [DIAGNOSTIC=faults,warnings]
TEXT _tcolnames; VALUES='Genotypes'
FOR [NTIMES=nEnv; INDEX=k]
  TEXT _tenvk; VALUES=tEnvlab$[k]
  TEXT _tcolnames; VALUES=!T(#_tcolnames,#_tenvk,'Rank')
ENDFOR
TEXT _tcolnames; VALUES=!T(#_tcolnames,'Mean','Rank')
CALCULATE _ncols=2*nEnv
SCALAR _bstats; VALUE=0
IF SET(SUMMARYSTATISTICS)
  IF NVALUES(SUMMARYSTATISTICS).GT.0
    GETATTRIBUTE [ATTRIBUTES=unitlabels] SUMMARYSTATISTICS[1][1]; SAVE=_astats
    IF NVALUES(_astats['unitlabels']).EQ.C('*')
      FAULT [DIAGNOSTIC=warning] 'Unable to append summary statistics.'
    ELSE
      CALCULATE _bstats=1
      TEXT _tstatnames; VALUES=_astats['unitlabels']
      CALCULATE nstats=NVALUES(_tstatnames)
      GETATTRIBUTE [ATTRIBUTES=labels] SUMMARYSTATISTICS; SAVE=_astatenv
      TEXT _tstatenv; VALUES=_astatenv['labels']
    ENDIF
  ENDIF
ENDIF
IF _bstats.EQ.1
  CALCULATE _nextra=nstats+1
  TEXT _tgencol; VALUES=!T(#_tgenlab,'',#_tstatnames)
ELSE
  CALCULATE _nextra=2
  TEXT _tgencol; VALUES=!T(#_tgenlab,'','Mean')
ENDIF
FOR [NTIMES=_ntraits; INDEX=i]
  VTABLE TABLE=_tmeans[i]; VARIATE=_vmeans; CLASSIFICATION=_pclass
  VARIATE [VALUES=#_ngen(0)] _vsum,_vcount
  FOR [NTIMES=nEnv; INDEX=k]
    CALCULATE _j=(i-1)*nEnv+k
    CALCULATE _lev=_aenvfirst['levels']$[k]
    SUBSET [CONDITION=_pclass[2].EQ._lev] _vmeans; NEWVECTOR=_pcm[#_j]
    CALCULATE _vsum=_vsum+MVREPLACE(_pcm[#_j]; 0)
    CALCULATE _vcount=_vcount+(_pcm[#_j].NE.C('*'))
  ENDFOR
  CALCULATE _vgm[i]=_vsum/_vcount
ENDFOR
IF _ntraits.GT.1
  EXPORT [PRINT=*; OUTFILE=_toutfile; SHEETNAME='Averaged'; METHOD=#SMETHOD; PLAINNAMES=yes; MISSING=''] DATA=_tgenlab,_vgm[]; COLUMNS=!T('Genotypes',#_ttraits)
ELSE
  EXPORT [PRINT=*; OUTFILE=_toutfile; SHEETNAME='Averaged'; METHOD=#SMETHOD; PLAINNAMES=yes; MISSING=''] DATA=_tgenlab,_vgm[1]; COLUMNS='Genotypes','Means'
ENDIF
FOR [NTIMES=_ntraits; INDEX=i]
  TEXT _tsheet; VALUES=_ttraits$[i]
  FOR [NTIMES=nEnv; INDEX=k]
    CALCULATE _j=(i-1)*nEnv+k
    CALCULATE _c1=2*k-1
    CALCULATE _c2=2*k
    CALCULATE _vrank=NOBSERVATIONS(_pcm[#_j])-RANK(_pcm[#_j])+1
    IF _bstats.EQ.1
      VARIATE [VALUES=#nstats(*)] _vstats
      TEXT _tenvk; VALUES=tEnvlab$[k]
      CALCULATE _e=POSITION(_tenvk; _tstatenv)
      IF _e.GT.0
        GETATTRIBUTE [ATTRIBUTES=labels] SUMMARYSTATISTICS[#_e]; SAVE=_astattraits
        CALCULATE _t=POSITION(_tsheet; _astattraits['labels'])
        IF _t.GT.0
          VARIATE _vstats; VALUES=SUMMARYSTATISTICS[#_e][#_t]
        ENDIF
      ENDIF
      VARIATE _pout[#_c1]; VALUES=!(#_pcm[#_j],*,#_vstats)
    ELSE
      CALCULATE _cmean=MEAN(_pcm[#_j])
      VARIATE _pout[#_c1]; VALUES=!(#_pcm[#_j],*,#_cmean)
    ENDIF
    VARIATE _pout[#_c2]; VALUES=!(#_vrank,#_nextra(*))
  ENDFOR
  CALCULATE _vrankm=NOBSERVATIONS(_vgm[i])-RANK(_vgm[i])+1
  VARIATE _vmcol; VALUES=!(#_vgm[i],#_nextra(*))
  VARIATE _vrcol; VALUES=!(#_vrankm,#_nextra(*))
  EXPORT [PRINT=*; OUTFILE=_toutfile; SHEETNAME=_tsheet; METHOD=add; PLAINNAMES=yes; MISSING=''] DATA=_tgencol,_pout[1..._ncols],_vmcol,_vrcol; COLUMNS=#_tcolnames
ENDFOR
SET [DIAGNOSTIC=#_tdiagnostic]
ENDPROCEDURE
)";

// The header row is read as text first, so that a file without fitted values is refused before
// anything is imported. Columns 1 and 2 (environments, genotypes) are read as factors.
constexpr std::string_view kAGxEMeanTables = R"(PROCEDURE [WORDLENGTH=long] 'AGXEMEANTABLES'
OPTION NAME='DIRECTION','SMETHOD'; MODE=t; VALUES=!T('ASCENDING','DESCENDING'),!T('OVERWRITE','ADD'); DEFAULT=!T('DESCENDING'),!T('ADD')
PARAMETER NAME='FVFILENAME','OUTFILENAME'; SET=yes; DECLARED=no; TYPE='TEXT'
CALLS GXEMEANTABLES,SUBSET,IMPORT
ENQUIRE CHANNEL=-1; NAME=FVFILENAME; EXIST=_bfound
IF .NOT._bfound
  FAULT [DIAGNOSTIC=fault; EXIT=yes] 'Unable to find AMMI fitted values file.'
ENDIF
TXREAD [PRINT=*; NLINES=1] FILE=FVFILENAME; TEXT=_tline
TXSPLIT [SEPARATORS=','] _tline; NEWTEXT=_theader
TXPOSITION TEXT=_theader; SUBTEXT='Afv_'; POSITION=_pafv
IF SUM(_pafv.EQ.1).EQ.0
  FAULT [DIAGNOSTIC=fault; EXIT=yes] 'Cannot find ammi fitted values in file.'
ENDIF
CALCULATE _vafvcols=WHERE(_pafv.EQ.1)
SUBSET [CONDITION=_pafv.EQ.1] _theader; NEWVECTOR=_tafv
TXCONSTRUCT [TEXT=_tafv; LTRUNCATE=4] _tafv
TXCONSTRUCT [TEXT=_tenvname] _theader$[1],'!'
TXCONSTRUCT [TEXT=_tgenname] _theader$[2],'!'
TEXT _tnames; VALUES=!T(#_tenvname,#_tgenname,#_tafv)
VARIATE _vcolumns; VALUES=!(1,2,#_vafvcols)
IMPORT [PRINT=*; SCOPE=local; COLUMNS=_vcolumns; NAMES=_tnames] FVFILENAME; ISAVE=_pfv
CALCULATE _nfv=NVALUES(_pfv)
POINTER [VALUES=_pfv[3..._nfv]] _pfitted
GXEMEANTABLES [DIRECTION=#DIRECTION; SMETHOD=#SMETHOD] DATA=_pfitted; ENV=_pfv[1]; GEN=_pfv[2]; OUT=OUTFILENAME
ENDPROCEDURE
)";

// The rows are sorted by environment and trait, and each row's statistics are put into the
// variate of its environment and trait, found through the factors' level positions.
constexpr std::string_view kGxEImportSummaryStatistics =
    R"(PROCEDURE [WORDLENGTH=long] 'GXEIMPORTSUMMARYSTATISTICS'
PARAMETER 'FILENAME','SUMMARYSTATISTICS'; SET=yes; TYPE='TEXT','POINTER'
IMPORT [PRINT=*; KEEPEMPTY=columns; SCOPE=local] FILENAME; ISAVE=_pfile
SORT [INDEX=_pfile[1],_pfile[2]] _pfile[]
GROUPS [REDEFINE=yes] _pfile[1],_pfile[2]; FACTOR=GEnvironments,GTraits
GETATTRIBUTE [ATTRIBUTES=nlevels,levels,labels] GEnvironments,GTraits; SAVE=_aenv,_atrait
IF NVALUES(_aenv['labels']).NE.C('*')
  TEXT _tenv; VALUES=_aenv['labels']
ELSE
  TXCONSTRUCT [TEXT=_tenv] _aenv['levels']
ENDIF
CALCULATE _nenv=_aenv['nlevels']
CALCULATE _ntrait=_atrait['nlevels']
CALCULATE _nstats=NVALUES(_pfile)-2
TEXT [NVALUES=_nstats] _tstatnames
FOR [NTIMES=_nstats; INDEX=s]
  CALCULATE _c=s+2
  TXCONSTRUCT [TEXT=_tstatnames$[s]] !p(#_pfile[#_c])
ENDFOR
IF UNSET(SUMMARYSTATISTICS)
  DUMMY IDENTIFIER=SUMMARYSTATISTICS; VALUE=_summarystatistics
ENDIF
POINTER [NVALUES=_tenv] SUMMARYSTATISTICS
FOR [NTIMES=_nenv; INDEX=e]
  POINTER [NVALUES=_atrait['labels']] SUMMARYSTATISTICS[e]
  FOR [NTIMES=_ntrait; INDEX=t]
    VARIATE [NVALUES=_tstatnames; VALUES=#_nstats(*)] SUMMARYSTATISTICS[e][t]
  ENDFOR
ENDFOR
CALCULATE _venv=NEWLEVELS(GEnvironments; !(1..._nenv))
CALCULATE _vtrait=NEWLEVELS(GTraits; !(1..._ntrait))
FOR [NTIMES=NVALUES(_venv); INDEX=r]
  CALCULATE _e=_venv$[r]
  CALCULATE _t=_vtrait$[r]
  FOR [NTIMES=_nstats; INDEX=s]
    CALCULATE _c=s+2
    CALCULATE SUMMARYSTATISTICS[#_e][#_t]$[s]=_pfile[#_c]$[r]
  ENDFOR
ENDFOR
ENDPROCEDURE
)";

} // namespace

// The 'Averaged' sheet is exported first with the caller's SMETHOD, and the trait sheets are then
// added. With OVERWRITE this order matters, as a later overwrite would lose the sheets already
// written. With three environments, the means of trait 2 in environment 1 are held in _pcm[4],
// since (2-1)*3+1 is 4. On a trait's sheet environment 2 takes output columns 3 and 4, its means
// and its ranks. If the largest of five means has ascending rank 5, its written rank is 5-5+1, or
// 1.
std::string GxEMeanTablesProcedure()
{
    // Exported columns must have equal length, so _nextra counts the rows below the genotypes: a
    // blank one plus the mean, or plus each statistic. Three statistics give 4. Means of 4,
    // missing and 6 sum to 10 over a count of 2, giving 5. If any trait name starts with _sub,
    // four characters are cut from every name, and this must precede the statistics lookup, which
    // goes by trait name. A statistic without a matching environment and trait stays missing. The
    // diagnostic setting is changed for the export and restored at the end.
    return ProcessNodeTemplate("GxEMeanTablesProcedure", std::string(), kGxEMeanTables);
}

// Fitted columns are recognised by a header starting with Afv_. For the header
// Env,Geno,Afv_Yield,Other,Afv_Height, columns 1, 2, 3 and 5 are imported, and the last two are
// named Yield and Height. The imported pointer then has four members, of which the third and
// fourth are passed on as data. The environment must therefore be the file's first column and the
// genotype its second.
std::string AGxEMeanTablesProcedure()
{
    // A missing file or a header without fitted values raises a fault that leaves the procedure,
    // so no spreadsheet is written. DIRECTION and SMETHOD are passed through unchanged. No summary
    // statistics are handed over, so each trait sheet ends with a row of means.
    return ProcessNodeTemplate("AGxEMeanTablesProcedure", std::string(), kAGxEMeanTables);
}

// The file's first two columns are the environment and trait, and the rest are statistics: five
// columns give three, with statistic s in column s+2. Every environment and trait pair first gets
// a variate of missing values, so a pair without a row stays missing. If a pair has several rows,
// the last one after sorting is kept.
std::string GxEImportSummaryStatisticsProcedure()
{
    // The pointers are labelled by environment and trait, and the variates' units by statistic.
    // GXEMEANTABLES finds its values and row names through these labels, so they must match its
    // own environment and trait names. Environment levels 10 and 20 become positions 1 and 2,
    // which lets each row be stored whatever the original levels are.
    return ProcessNodeTemplate("GxEImportSummaryStatisticsProcedure", std::string(),
                               kGxEImportSummaryStatistics);
}

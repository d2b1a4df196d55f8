#pragma once

// The script templates that bring the engine's copy of the trial data into the shape the node
// scripts expect, and the check for imported traits without any value.

#include <string_view>

inline constexpr std::string_view kAllMissingTraitsCheckTemplate = R"(#if <UseISave>
TXCONSTRUCT [TEXT=_ttraitnames] STRUCTURE=isave
#else
TEXT IDENTIFIER=_ttraitnames; VALUES=!T(<QuotedNames>)
#endif
CALCULATE _nv=NVALUES(_ttraitnames)
VARIATE [NVALUES=_nv] IDENTIFIER=_whereis
#if <UseISave>
CALCULATE _whereis$[1..._nv]=NMV(isave[]).EQ.NVALUES(<FirstName>)
#else
CALCULATE _whereis$[1..._nv]=NMV(<ColumnNames>).EQ.NVALUES(<FirstName>)
#endif
IF SUM(_whereis).GT.0
  SUBSET [CONDITION=_whereis] OLDVECTOR=_ttraitnames
  CALCULATE _nv=NVALUES(_ttraitnames)
  TXCONSTRUCT [TEXT=_result_; SEPARATOR=' '] STRUCTURE='@qxst id=',_nv,_ttraitnames$[1..._nv]
  %SEND _result_
ENDIF
)";

// Gives the genotype factor labels from its levels when it has none, then makes each genotype's
// level its entry number.
inline constexpr std::string_view kGenotypeLabelsTemplate =
    R"(GETATTRIBUTE [ATTRIBUTES=levels,labels] STRUCTURE=<Genotypes>; SAVE=_labs
IF NVALUES(_labs['labels']).EQ.C('*')
  TXCONSTRUCT [TEXT=_txlabs] STRUCTURE=_labs['levels']
  FACTOR [LABELS=_txlabs; MODIFY=yes] IDENTIFIER=<Genotypes>
ENDIF
CALCULATE _genoorder=NEWLEVELS(<Genotypes>)
VARIATE [NVALUES=NLEVELS(<Genotypes>)] IDENTIFIER=_entrylevels
FOR [NTIMES=MAX(_genoorder); INDEX=i]
  RESTRICT VECTOR=<Entry>; CONDITION=_genoorder.eq.i
  DELETE [REDEFINE=yes] _unique
  CALCULATE _unique=UNIQUE(<Entry>)
  CALCULATE _entrylevels$[i]=_unique$[1]
  RESTRICT VECTOR=<Entry>
ENDFOR
FACTOR [LEVELS=_entrylevels; MODIFY=yes] IDENTIFIER=<Genotypes>
)";

// Makes the factor PlotNumber: the units numbered from 1 within each environment, in the order of
// the data, or all units numbered from 1 without an environment factor.
inline constexpr std::string_view kEnvironmentCountsTemplate = R"(DELETE [REDEFINE=yes] PlotNumber,vNcounts
#if <HasEnvironments>
DELETE [REDEFINE=yes] fEnvType,_tNcounts
GETATTRIBUTE [ATTRIBUTE=stype] <Environments>; SAVE=_atenvtype
IF _atenvtype['stype'].eqs.'factor'
  DUPLICATE <Environments>; NEWSTRUCTURE=fEnvType
ELSE
  GROUPS VECTOR=<Environments>; FACTOR=fEnvType
ENDIF
TABULATE [PRINT=*; CLASSIFICATION=fEnvType; COUNTS=_tNcounts]
VTABLE TABLE=_tNcounts; VARIATE=vNcounts
FOR [NTIMES=NVALUES(vNcounts); INDEX=i]
  CALCULATE _nplots=vNcounts$[i]
  CALCULATE _plotseq=!(1...#_nplots)
  IF i.EQ.1
    APPEND [NEWVECTOR=PlotNumber] OLDVECTOR=_plotseq
  ELSE
    APPEND [NEWVECTOR=PlotNumber] OLDVECTOR=PlotNumber,_plotseq
  ENDIF
ENDFOR
GROUPS [REDEFINE=yes] PlotNumber
#else
CALCULATE vNcounts=NVALUES(<Genotypes>)
FACTOR [LEVELS=!(1...#vNcounts)] IDENTIFIER=PlotNumber; VALUES=!(1...#vNcounts)
#endif
)";

// The genotype factor becomes the combinations of line and tester, labels joined by x.
inline constexpr std::string_view kLineTesterFactorTemplate =
    "FACCOMBINATIONS [SEPARATOR='x'] !p(<Line>,<Tester>); FACTOR=<Genotype>\n";

// Writes the environment names (labels when there are labels, else levels) one a line without a
// header, then tells the program on the status line, which reads the file and deletes it.
inline constexpr std::string_view kEnvironmentNamesTemplate =
    R"(GETATTRIBUTE [ATTRIBUTE=stype] <Environments>; SAVE=_atenv
IF _atenv['stype'].eqs.'factor'
  DUMMY IDENTIFIER=_f_environments; VALUE=<Environments>
ELSE
  GROUPS VECTOR=<Environments>; FACTOR=_f_environments
ENDIF
GETATTRIBUTE [ATTRIBUTES=labels,levels] STRUCTURE=_f_environments; SAVE=env_names
IF NVAL(env_names['labels']).ne.C('*')
  TXCONSTRUCT [TEXT=tenvnames] STRUCTURE=env_names['labels']
ELSE
  TXCONSTRUCT [TEXT=tenvnames] STRUCTURE=env_names['levels']
ENDIF
EXPORT [PRINT=*; OUTFILE=<Filename>; METHOD=overwrite; PLAINNAMES=yes; NONAMES=yes; CSVOPTIONS=pack,noquotes] DATA=tenvnames
TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxel id=1'
%SEND _result_
)";

// Completes the data to every genotype in every environment when combinations are missing. The
// mega-environment factor is carried along and, for the added units, takes the mega-environment
// its environment belongs to. The environment of an added unit is looked up in the environment
// factor itself.
inline constexpr std::string_view kMegaEnvironmentTemplate =
    R"(IF NLEVELS(<Genotypes>)*NLEVELS(<Environments>).NE.NVALUES(<Genotypes>)
  FREGULAR [ROWS=<Genotypes>; COLUMNS=<Environments>; NEWROWS=<Genotypes>; NEWCOLUMNS=<Environments>] OLDVECTOR=<Trait>,<MegaName>
#if <HasMegaName>
  TABULATE [PRINT=*; CLASSIFICATION=<MegaName>,<Environments>; COUNTS=_expandtable]
  VTABLE TABLE=_expandtable; VARIATE=_vexpandlist; CLASSIFICATION=_pclassexpand
  SUBSET [CONDITION=_vexpandlist.gt.0] OLDVECTOR=_vexpandlist,_pclassexpand[]
  CALCULATE wheremv=WHERE(<MegaName>.EQ.C('*'))
  FOR [NTIMES=NVALUES(wheremv); INDEX=i]
    CALCULATE poswhere=WHERE(_pclassexpand[2].IN.<Environments>$[#wheremv$[i]])
    CALCULATE <MegaName>$[#wheremv$[i]]=_pclassexpand[1]$[poswhere]
  ENDFOR
  DELETE [REDEFINE=yes] wheremv,_expandtable
#endif
ENDIF
)";

// Estimates the missing values of a trait for the AMMI and stability analyses: the trait is
// unstacked into one column per environment, the environments without any value are left out,
// and when a kept environment lacks some values they are estimated and the columns stacked back
// into unit order. _node<Trait> then stands for the estimated data, otherwise for the subset.
inline constexpr std::string_view kMissingValueEstimationTemplate = R"(SCALAR IDENTIFIER=_estimated; VALUE=0
IF NMV(_sub<Trait>).GT.0
  CALCULATE _ngeno=NLEVELS(<Genotypes>)
  CALCULATE _nenv=NLEVELS(<Environments>)
  CALCULATE _nunits=NVALUES(_sub<Trait>)
  CALCULATE _unitindex=!(1...#_nunits)
  DELETE [REDEFINE=yes] _yp,_ip,_new<Trait>,_newindex
  UNSTACK [DATASET=<Environments>; IDSTACKED=<Genotypes>] V=_sub<Trait>,_unitindex; UNSTACKEDVECTORS=_yp,_ip
  VARIATE [NVALUES=_nenv] IDENTIFIER=_nmvenv
  FOR [NTIMES=_nenv; INDEX=i]
    CALCULATE _nmvenv$[i]=NMV(_yp[i])
  ENDFOR
  CALCULATE envsuffix=!(1...#_nenv)
  SUBSET [CONDITION=_nmvenv.LT._ngeno] OLDVECTOR=envsuffix,_nmvenv
  IF SUM(_nmvenv.GT.0).GT.0
    MULTMISSING DATA=!P(_yp[#envsuffix])
    STACK V=_new<Trait>,_newindex; V1=_yp[#envsuffix],_ip[#envsuffix]
    SORT [INDEX=_newindex] _new<Trait>
    DUMMY IDENTIFIER=_node<Trait>; VALUE=_new<Trait>
    CAPTION 'The data contain missing observations. The missing values will be estimated.'; STYLE=minor
    CALCULATE _estimated=1
  ENDIF
ENDIF
IF _estimated.EQ.0
  DUMMY IDENTIFIER=_node<Trait>; VALUE=_sub<Trait>
ENDIF
)";

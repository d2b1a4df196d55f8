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
inline constexpr std::string_view kGenotypeLabelsTemplate = R"(GETATTRIBUTE [ATTRIBUTES=levels,labels] STRUCTURE=<Genotypes>; SAVE=_labs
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
#if "<Environments>" != ""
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

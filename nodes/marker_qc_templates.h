/*
 * Engine script texts for checking and plotting marker data, kept as raw strings whose <Name>
 * places and #if lines are settled from the builders' defines before the engine runs them. They
 * read structures such as m_scores and m_linkage, which must exist beforehand. In the diagnostics
 * text, QMKDIAGNOSTICS comes first because the table and the subsetting work on what it saves.
 */
#pragma once

// The script templates of the quality control of marker data: the diagnostics with the
// segregation table and the subsetting of genotypes and markers, the genetic map plot and the
// marker scores plot.

#include <string_view>

// Rows are numbered in sindex before the sort by probability, so that the last sort can restore
// their order. For printing, a probability of 0.02 stays, 0.0004 becomes -1 and shows as <0.001,
// and a missing one becomes -2 and shows blank. A FreqLevel of 5 means a limit of 0.05. When
// subsetting, _index keeps the positions of the retained markers; m_names must be cut down before
// the POINTER statement, which rebuilds m_scores from those positions and takes its labels from
// m_names.
inline constexpr std::string_view kMarkerDiagnosticsTemplate = R"(#if <Subset>
DELETE [REDEFINE=yes] _subgenotype,_submarker
#endif
QMKDIAGNOSTICS [PRINT=<PrintOpts>; PLOT=*; GEN%MISSING=<GenMissing>; MK%MISSING=<MKMissing>; MK%EXTREME=<MKExtreme>;\
  POPULATIONTYPE=<PopType>; NGENERATIONS=<Generations>; PDIRECTION=<DirOpt>] MKSCORES=m_scores; CHROMOSOMES=m_linkage;\
  POSITIONS=m_positions; MKNAMES=m_names; IDMGENOTYPES=m_id; PARENTS=<Parents>; IDPARENTS=<IDParents>; SUMMARY=<Summary>;\
  GENCHECK=<GenCheck>; MKCHECK=<MKCheck>
#if <Frequencies> && <PopType> != cp
CAPTION TEXT='Frequencies and segregation tests for markers'; STYLE=major
IF SUM(_segregation['prob'].LE.(<FreqLevel>/100)).LE.0
  PRINT [IPRINT=*; SQUASH=yes] STRUCTURE='No segregation probabilities less than threshold (<FreqLevel>%).'
ELSE
  CALCULATE snv=NVALUES(_segregation[1])
  DELETE [REDEFINE=yes] sindex
  VARIATE IDENTIFIER=sindex; VALUES=!(1...snv)
  SORT [INDEX=_segregation['prob']; DIRECTION=<DirOpt>] OLDVECTOR=_segregation[],sindex
  RESTRICT VECTOR=_segregation[]; CONDITION=_segregation['prob'].LE.(<FreqLevel>/100)
  CALCULATE _segregation['prob']=MVREPLACE(_segregation['prob']*(_segregation['prob'].GE.0.001) - (_segregation['prob'].LT.0.001); -2)
#if <PopType> == dh1
  TEXT IDENTIFIER=tHeading; VALUES=!T('Marker','Chromosome','1/1','2/2','-/-', 'Prob.')
  PRINT [MISSING=''; VSPECIAL=!(-1,-2); TSPECIAL=!t('<0.001','')] STRUCTURE=_segregation[2,3,5,6,7,9]; FIELDWIDTH=2(*),3(7),9; DECIMALS=5(0),3; HEADING=#tHeading
#elseif <PopType> == bc1
  TEXT IDENTIFIER=tHeading; VALUES=!T('Marker','Chromosome','1/1','1/2','-/-', 'Prob.')
  PRINT [MISSING=''; VSPECIAL=!(-1,-2); TSPECIAL=!t('<0.001','')] STRUCTURE=_segregation[2,3,5,6,7,9]; FIELDWIDTH=2(*),3(7),9; DECIMALS=5(0),3; HEADING=#tHeading
#elseif <PopType> == f2 || <PopType> == ril
  TEXT IDENTIFIER=tHeading; VALUES=!T('Marker','Chromosome','1/1','1/2','2/2','1/-','2/-','-/-', 'Prob.')
  PRINT [MISSING=''; VSPECIAL=!(-1,-2); TSPECIAL=!t('<0.001','')] STRUCTURE=_segregation[2,3,5,6,7,8,9,10,12]; FIELDWIDTH=2(*),6(7),9; DECIMALS=8(0),3; HEADING=#tHeading
#endif
  RESTRICT VECTOR=_segregation[]
  SORT [INDEX=sindex; DIRECTION=ascending] OLDVECTOR=_segregation[],sindex
ENDIF
#endif
#if <Subset>
SUBSET [CONDITION=_subgenotype; SETLEVELS=yes] OLDVECTOR=<Trait>,<Genotypes>,m_id
SUBSET [CONDITION=_subgenotype] OLDVECTOR=m_scores[]
DELETE [REDEFINE=yes] _nscores,_index
CALCULATE _nscores=NVALUES(m_scores)
VARIATE IDENTIFIER=_index; VALUES=!(1...#_nscores)
SUBSET [CONDITION=_submarker] OLDVECTOR=_index
SUBSET [CONDITION=_submarker; SETLEVELS=yes] OLDVECTOR=m_linkage,m_positions,m_names
#if <PopType> != amp
SUBSET [CONDITION=_submarker] OLDVECTOR=m_parent[]
#endif
POINTER [NVALUES=m_names; VALUES=m_scores[#_index]; FIXNVALUES=yes] IDENTIFIER=m_scores
#endif
)";

// The closing line break belongs to the text, as it ends the engine statement.
inline constexpr std::string_view kGeneticMapPlotTemplate =
    R"(DQMAP [ORIENTATION=<Orientation>; DCHROMOSOMES=<Dchromosomes>; TITLE='Genetic Map'] CHROMOSOMES=m_linkage; POSITIONS=m_positions; MKNAMES=m_names
)";

// LOWERGENOTYPE and UPPERGENOTYPE are named even when the builder made no define for them, which
// is the case for bounds that are not positive.
inline constexpr std::string_view kMarkerScoresPlotTemplate =
    R"(DQMKSCORES [PLOT=<PlotOption>; LOWERGENOTYPE=<Lower>; UPPERGENOTYPE=<Upper>; DCHROMOSOMES=<Dchromosomes>; POPULATIONTYPE=<Population>] MKSCORES=m_scores; CHROMOSOMES=m_linkage; PARENTS=<ParentsParam>; IDPARENTS=<ParentsIDParam>
)";

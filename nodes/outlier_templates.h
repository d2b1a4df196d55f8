/*
 * Holds engine script texts whose names in angle brackets are replaced before a script is run. The
 * two searches mark units, gather the trait, unit numbers, genotypes and present design columns in
 * a pointer, and export the marked rows to a CSV file, appending when ENQUIRE finds one. The other
 * two start from chosen unit numbers: one prints those units and then sets their trait values
 * missing, the other records them by environment, plot number and trait. Headings and data are
 * separate lists paired by position, so a column added to one needs its partner at the same place
 * in the other.
 */
#pragma once

// The templates of the outlier and missing-value scripts. The design columns come as defines
// that carry their own leading (data) or trailing (headings of the missing-value list) comma, so
// an absent factor leaves nothing behind.

#include <string_view>

// The formulas read the lower quartile from os$[2] and the upper from os$[3]: quartiles 10 and 14
// give 1.5*(10-14)+10=4 and 1.5*(14-10)+14=20, and only values strictly outside 4 to 20 are
// marked. Similar is the negated mark, 0 for an outlier and 1 for its genotype's other values. It
// must stay last in _pdata, because the script takes member _ndata as _outliers and exports the
// _ndata-1 members before it as data.
inline constexpr std::string_view kOutlierDetectionTemplate = R"(DELETE [REDEFINE=yes] outlierpos
DESCRIBE [PRINT=*; SELECTION=q1,q3,median] <trait>; SUMMARIES=os
CALCULATE l15,l325=1.5,3.25*(os$[2] - os$[3]) + os$[2]
CALCULATE u15,u325=1.5,3.25*(os$[3] - os$[2]) + os$[3]
CALCULATE outlierpos=<trait>.LT.l15 .OR. <trait>.GT.u15
IF SUM(outlierpos).GT.0
  SUBSET [CONDITION=outlierpos.EQ.1] <Genotypes>; NEWVECTOR=_outliergenotypes
  CALCULATE similarunits=(<Genotypes>.IN._outliergenotypes).AND.(.NOT.MISSING(<trait>))
  CALCULATE _genotypelevels=<Genotypes>
  TXCONSTRUCT [TEXT=_entryName] _genotypelevels
  TEXT _subcolNames; VALUES=!T('TraitValue','UnitNumber','Genotypes'<EntryName><PlotNoName><ReplicatesName><SubBlocksName><RowName><ColName><RowPosName><ColPosName>)
  CALCULATE _notoutlier=.NOT.outlierpos
  POINTER [VALUES=<trait>,_unitnumber,<Genotypes><Entry><PlotNo><Replicates><SubBlocks><Row><Col><RowPos><ColPos>,_notoutlier] _pdata
  CALCULATE _ndata=NVALUES(_pdata)
  SUBSET [CONDITION=similarunits] _pdata[]; NEWVECTOR=_psubdata[1...#_ndata]
  CALCULATE _outliers=_psubdata[#_ndata]
  CALCULATE _nsubunits=NVALUES(_outliers)
  TEXT _subtraitname; VALUES=!T(#_nsubunits('<trait>'))
  CALCULATE _ncolumns=_ndata-1
  ENQUIRE CHANNEL=-1; NAME='<file>'; EXIST=_bFound
  IF _bFound
    EXPORT [PRINT=*; OUTFILE='<file>'; METHOD=append; PLAINNAMES=yes; CSVOPTIONS=noquotes; COLMATCH=name] DATA=_subtraitname,_psubdata[1..._ncolumns],_outliers; COLUMNS='TraitName',#_subcolNames,'Similar'
  ELSE
    EXPORT [PRINT=*; OUTFILE='<file>'; METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=noquotes] DATA=_subtraitname,_psubdata[1..._ncolumns],_outliers; COLUMNS='TraitName',#_subcolNames,'Similar'
  ENDIF
ENDIF
)";

// The outer test keeps the script from reading a saved fit that does not exist for this index. The
// units found by VCHECK are matched by position, so _vunits runs from 1 to the length of the
// trait. Similar is 0 where oresidual[3] is 'large' and 1 elsewhere.
inline constexpr std::string_view kResidualOutlierTemplate = R"(IF bTraitVal[<Index>].AND._exit[<Index>].eq.0
  DELETE [REDEFINE=yes] outlierpos,oresidual,_nresunit
  VCHECK [PRINT=*; COMMONFACTORS=<Genotypes>; SIMILAR=oresidual; SAVE=_remlsavefixed[<Index>]]
  IF NVALUES(oresidual[1]).GT.0
    CALCULATE _nresunit=NVALUES(<Trait>)
    VARIATE [VALUES=1..._nresunit] _vunits
    CALCULATE outlierpos=_vunits.IN.oresidual[1]
    CALCULATE _genotypelevels=<Genotypes>
    TXCONSTRUCT [TEXT=_entryName] _genotypelevels
    TEXT _subcolNames; VALUES=!T('TraitValue','UnitNumber','Genotypes'<EntryName><PlotNoName><ReplicatesName><SubBlocksName><RowName><ColName><RowPosName><ColPosName>)
    POINTER [VALUES=<Trait>,_unitnumber,<Genotypes><Entry><PlotNo><Replicates><SubBlocks><Row><Col><RowPos><ColPos>] _pdata
    CALCULATE _ndata=NVALUES(_pdata)
    SUBSET [CONDITION=outlierpos.eq.1] _pdata[]; NEWVECTOR=_psubdata[1...#_ndata]
    CALCULATE _residual=oresidual[4]
    CALCULATE _similar=oresidual[3].NI.'large'
    CALCULATE _nsubunits=NVALUES(_residual)
    TEXT _subtraitname; VALUES=!T(#_nsubunits('<Trait>'))
    ENQUIRE CHANNEL=-1; NAME='<file>'; EXIST=_bFound
    IF _bFound
      EXPORT [PRINT=*; OUTFILE='<file>'; METHOD=append; PLAINNAMES=yes; CSVOPTIONS=noquotes; COLMATCH=name] DATA=_subtraitname,_psubdata[],_residual,_similar; COLUMNS='TraitName',#_subcolNames,'Residual','Similar'
    ELSE
      EXPORT [PRINT=*; OUTFILE='<file>'; METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=noquotes] DATA=_subtraitname,_psubdata[],_residual,_similar; COLUMNS='TraitName',#_subcolNames,'Residual','Similar'
    ENDIF
  ENDIF
ENDIF
)";

// The units are copied and printed before MVINSERT, so the Value column still shows the values
// about to be removed. The number of headings sets the number of new vectors: entry, genotype,
// plot number and value make 4.
inline constexpr std::string_view kMissingValueListTemplate =
    R"(DELETE [REDEFINE=yes; REMOVE=yes] pMvList[<Index>]
TEXT tMvListHeadings; VALUES=!T(<EntryName>'Genotype',<PlotNoName><ReplicatesName><SubBlocksName><RowName><ColName>'Value')
CALCULATE nMvListHeadings=NVALUES(tMvListHeadings)
SUBSET [CONDITION=_unitnumber.IN.!(<unitnumbers>); SETLEVELS=yes] <Entry>,<Genotypes>,<PlotNo>,<Replicates>,<SubBlocks>,<Row>,<Col>,<trait>; NEWVECTOR=pMvList[<Index>][1...#nMvListHeadings]
CAPTION 'The following observations have been set to missing for the analysis'; STYLE=plain
PRINT pMvList[<Index>][]; HEADING=#tMvListHeadings
CALCULATE <trait>=MVINSERT(<trait>; _unitnumber.IN.!(<unitnumbers>))
)";

// The SUM test leaves the file untouched when none of the numbers occurs in the data. Appended
// rows carry no headings and match by position, so the order environment, plot number, trait must
// stay; 'QXOUTLIERFILE' also reads the three columns by position.
inline constexpr std::string_view kOutlierUnitsExportTemplate =
    R"(IF SUM(_unitnumber.IN.!(<Unitnumbers>)).GT.0
  ENQUIRE CHANNEL=-1; NAME='<Filename>'; EXIST=_bFound
  SUBSET [CONDITION=_unitnumber.IN.!(<Unitnumbers>)] <PlotNo>; NEWVECTOR=_newplotno
  CALCULATE nsubs=NVALUES(_newplotno)
  TEXT _txsenvnames; VALUES=!T(#nsubs('<EnvironmentName>'))
  TEXT _txstrait; VALUES=!T(#nsubs('<Trait>'))
  IF _bFound
    EXPORT [PRINT=*; OUTFILE='<Filename>'; METHOD=append; PLAINNAMES=yes; CSVOPTIONS=noquotes; COLMATCH=position] DATA=_txsenvnames,_newplotno,_txstrait
  ELSE
    EXPORT [PRINT=*; OUTFILE='<Filename>'; METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=noquotes] DATA=_txsenvnames,_newplotno,_txstrait; COLUMNS='<Environments>','<PlotNo>','Trait'
  ENDIF
ENDIF
)";

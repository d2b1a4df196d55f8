/*
 * Supplies the per-trait texts for exporting field trial results: names in angle brackets are
 * placeholders, and the #if lines belong to the template language, since the C++ preprocessor does
 * not look inside raw strings. The engine script takes predictions from REML save structures that
 * must exist already, shapes them into columns and adds them to files shared by the traits, so the
 * traits have to run in index order. It also leaves PredMeans, SEs, SEDs, their BLUP counterparts
 * and _lsds in the engine, and the report page reads these later. The R script passes the work to
 * one library call.
 */
#pragma once

// The script templates of the export of field trial results: the engine script that writes one
// trait's means and summaries, and the R script.

#include <string_view>

// Runs for a trait whose bTraitVal is set and whose _exit is 0. Files are overwritten while no
// earlier trait is flagged, otherwise merged or appended: index 3 sums bTraitVal[1...2]. Genotypes
// go out as numbers if READ yields values, else as labels. Excluded traits become missing columns,
// so count and headings must agree: ,'A','B' needs 2(_varmiss). Summary columns pair by position,
// with SBS item 11 as Variance and 10 as SD. Both branches store _lsds as mean, maximum, minimum,
// the order of the report's row labels, hence BlueSummary 7, 9, 8. _remlsaverandom has no trait
// index, so it must still hold this trait's model.
inline constexpr std::string_view kExportFieldTrialTemplate = R"(IF bTraitVal[<index>].AND._exit[<index>].eq.0
#if <LxT>
  QXLTPREDICT [PRINT=*; PREDICTIONS=PredMeansBLUPs[<index>]; SE=SEBLUPs[<index>]; SAVE=_remlsaverandom] LINES=<Lines>; TESTERS=<Testers>
  QXLTPREDICT [PRINT=*; PREDICTIONS=PredMeans[<index>]; SE=SEs[<index>]; SED=SEDs[<index>]; SAVE=_remlsavefixed[<index>]] LINES=<Lines>; TESTERS=<Testers>
#if <HasTVX>
  QXLTPREDICT [PRINT=*; LABEL='<EnvName>'; PREDICTIONS=_Means_f; SE=_SE_f; UNITERROR=_UnitErrors_f; ENVIRONMENT=_Environment_f; OGENOTYPES=_Genotypes_f; SAVE=_remlsavefixed[<index>]] LINES=<Lines>; TESTERS=<Testers>
#else
  QXLTPREDICT [PRINT=*; LABEL='<EnvName>'; PREDICTIONS=_Means_f; ENVIRONMENT=_Environment_f; OGENOTYPES=_Genotypes_f; SAVE=_remlsavefixed[<index>]] LINES=<Lines>; TESTERS=<Testers>
#endif
  QXLTPREDICT [PRINT=*; LABEL='<EnvName>'; PREDICTIONS=_BLUPMeans; SE=_BLUPSE; ENVIRONMENT=_Environment_r; OGENOTYPES=_Genotypes_r; SAVE=_remlsaverandom] LINES=<Lines>; TESTERS=<Testers>
#else
  VPREDICT [PRINT=*; PREDICTIONS=PredMeansBLUPs[<index>]; SE=SEBLUPs[<index>]; SAVE=_remlsaverandom] CLASSIFY=<Genotypes>
  VPREDICT [PRINT=*; PREDICTIONS=PredMeans[<index>]; SE=SEs[<index>]; SED=SEDs[<index>]; SAVE=_remlsavefixed[<index>]] CLASSIFY=<Genotypes>
  %QFORMMEANS [LABEL='<EnvName>'; METHOD=create; TESTLINES=<Genotypes>; SAVE=_remlsavefixed[<index>]] MEANS=_Means_f; SE=_SE_f; UNITERROR=_UnitErrors_f; ENVIRONMENT=_Environment_f; GENOTYPES=_Genotypes_f
  %QFORMMEANS [LABEL='<EnvName>'; METHOD=create; TESTLINES=<Genotypes>; SAVE=_remlsaverandom] MEANS=_BLUPMeans; SE=_BLUPSE; ENVIRONMENT=_Environment_r; GENOTYPES=_Genotypes_r
#endif
  DELETE [REDEFINE=yes] _genoutput
  VARIATE IDENTIFIER=_genoutput
  TXCONSTRUCT [TEXT=_ttgen] STRUCTURE=_Genotypes_r
  READ [PRINT=*; CHANNEL=_ttgen] STRUCTURE=_genoutput
  IF NVALUES(_genoutput).EQ.C('*')
    DELETE [REDEFINE=yes] _genoutput
    TXCONSTRUCT [TEXT=_genoutput] STRUCTURE=_Genotypes_r; FREPRESENTATION=labels
  ENDIF
#if <index> == 1
  IF 1
#else
  IF VSUM(!p(bTraitVal[1...<IndexMinus1>])).EQ.0
#endif
    TEXT IDENTIFIER=_tx_method,_tx_up,_tx_method_app; VALUES=!t('overwrite'),!t('no'),!t('overwrite')
  ELSE
    TEXT IDENTIFIER=_tx_method,_tx_up,_tx_method_app; VALUES=!t('merge'),!t('yes'),!t('append')
  ENDIF
  GET [ENVIRONMENT=env]
  SET [DIAGNOSTIC=faults,warnings]
#if <HasEntryNumber> == 1
  EXPORT [PRINT=*; OUTFILE='<OutFilename>'; METHOD=#_tx_method; CSVOPTIONS=noquotes; WITH=!t('Environment','<EntryName>','Genotypes'); UPDATE=#_tx_up] DATA=_Environment_r,_entrylevels,_genoutput,_Means_f,_BLUPMeans,_BLUPSE; COLUMNS='Environment!','<EntryName>','Genotypes$','<Trait>_Means_BLUEs','<Trait>_Means_BLUPs','<Trait>_SE_BLUPs'
  EXPORT [PRINT=*; OUTFILE='<XlsxOutFilename>'; METHOD=#_tx_method; PLAINNAMES=yes; SHEETNAME='BLUPs'; WITH=!t('Environment','<EntryName>','Genotypes'); UPDATE=#_tx_up] DATA=_Environment_r,_entrylevels,_genoutput,_BLUPMeans; COLUMNS='Environment','<EntryName>','Genotypes','<Trait>'
#else
  EXPORT [PRINT=*; OUTFILE='<OutFilename>'; METHOD=#_tx_method; CSVOPTIONS=noquotes; WITH=!t('Environment','Genotypes'); UPDATE=#_tx_up] DATA=_Environment_r,_genoutput,_Means_f,_BLUPMeans,_BLUPSE; COLUMNS='Environment!','Genotypes$','<Trait>_Means_BLUEs','<Trait>_Means_BLUPs','<Trait>_SE_BLUPs'
  EXPORT [PRINT=*; OUTFILE='<XlsxOutFilename>'; METHOD=#_tx_method; PLAINNAMES=yes; SHEETNAME='BLUPs'; WITH=!t('Environment','Genotypes'); UPDATE=#_tx_up] DATA=_Environment_r,_genoutput,_BLUPMeans; COLUMNS='Environment','Genotypes','<Trait>'
#endif
  CALCULATE _nvrawss=NVAL(_sumtext)
  VARIATE [NVALUES=1] IDENTIFIER=_varraw[1..._nvrawss]
  CALCULATE _varraw[]=#_savesummary[<index>]
  EXPORT [PRINT=*; OUTFILE='<SummaryRawFilename>'; METHOD=#_tx_method_app; PLAINNAMES=yes; CSVOPTIONS=noquotes; OUTOPTIONS='/mv='] DATA=!T('<EnvName>'),!T('<Trait>'),_varraw[]; COLUMNS='Environment','Trait',#_sumtext
  VARIATE [NVALUES=3] IDENTIFIER=_blup_stats[<index>]
  CALCULATE _blup_stats[<index>]$[1]=MIN(_BLUPMeans)
  CALCULATE _blup_stats[<index>]$[2]=MEAN(_BLUPMeans)
  CALCULATE _blup_stats[<index>]$[3]=MAX(_BLUPMeans)
  EXPORT [PRINT=*; OUTFILE='<SummaryGeneticFilename>'; METHOD=#_tx_method_app; PLAINNAMES=yes; CSVOPTIONS=noquotes; OUTOPTIONS='/mv='] DATA=!T('<EnvName>'),!T('<Trait>'),!(#_blup_stats[<index>]$[1]),!(#_blup_stats[<index>]$[2]),!(#_blup_stats[<index>]$[3]),!(#<Heritability>[<index>]); COLUMNS='Environment','Trait','Min_BLUPs','Mean_BLUPs','Max_BLUPs','Heritability'
#if <HasTVX>
  CALCULATE _nvexport = NVALUES(_Means_f)
#if <HasExcludedTraits>
  VARIATE [NVALUES=_nvexport] IDENTIFIER=_varmiss; VALUES=!(#_nvexport(*))
#endif
#if <IsTrialInstanceNumber>
  VARIATE [NVALUES=_nvexport] IDENTIFIER=_tvxtrial; VALUES=!(#_nvexport(<Trial>))
#else
  TEXT IDENTIFIER=_tvxtrial; VALUES=!T(#_nvexport('<Trial>'))
#endif
#if <index> == 1
  IF 1
#else
  IF VSUM(!p(bTraitVal[1...<IndexMinus1>])).EQ.0
#endif
#if <CountExcludedTraits> > 0
    EXPORT [PRINT=*; OUTFILE='<TVXOutputFilename>'; METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=noquotes; OUTOPTIONS='/mv='] DATA=_tvxtrial,_entrylevels,_Genotypes_f,_Means_f,_UnitErrors_f,<CountExcludedTraits>(_varmiss); COLUMNS='<TVXEnvironments>','<EntryName>',<GenotypesName>,'<Trait>_Means','<Trait>_UnitErrors'<ExcludeTraits>
#else
    EXPORT [PRINT=*; OUTFILE='<TVXOutputFilename>'; METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=noquotes; OUTOPTIONS='/mv='] DATA=_tvxtrial,_entrylevels,_Genotypes_f,_Means_f,_UnitErrors_f; COLUMNS='<TVXEnvironments>','<EntryName>',<GenotypesName>,'<Trait>_Means','<Trait>_UnitErrors'
#endif
  ELSE
    EXPORT [PRINT=*; OUTFILE='<TVXOutputFilename>'; METHOD=merge; PLAINNAMES=yes; CSVOPTIONS=noquotes; WITH=!t('<TVXEnvironments>','<EntryName>'); UPDATE=yes; OUTOPTIONS='/mv='] DATA=_tvxtrial,_entrylevels,_Means_f,_UnitErrors_f; COLUMNS='<TVXEnvironments>','<EntryName>','<Trait>_Means','<Trait>_UnitErrors'
  ENDIF
#endif
#if <HasTVXSummary>
#if <IsTrialInstanceNumber>
  SCALAR IDENTIFIER=_tvxtrial2; VALUE=<Trial>
#else
  TEXT IDENTIFIER=_tvxtrial2; VALUES=!T('<Trial>')
#endif
  DELETE [REDEFINE=yes] _fstat
#if <LxT>
  VKEEP [SAVE=_remlsavefixed[<index>]] TERMS=<Lines>.<Testers>; WALD=_wald; FSTATISTIC=_fstat; NDF=_ndf; DDF=_ddf
#else
  VKEEP [SAVE=_remlsavefixed[<index>]] TERMS=<Genotypes>; WALD=_wald; FSTATISTIC=_fstat; NDF=_ndf; DDF=_ddf
#endif
  QXBLUESUMMARYSTATISTICS [LSDLEVEL=<LSDLevel>] GENOTYPES=<Genotypes>; SAVE=_remlsavefixed[<index>]; BLUESUMMARYSTATISTICS=BlueSummary; SED=SEDs[<index>]; HERITABILITY=<Heritability>[<index>]; LINE=<Lines>; TESTER=<Testers>
  CALCULATE j=NVALUES(BlueSummary[1])
  EXPORT [PRINT=*; OUTFILE='<TVXSummaryFilename>'; METHOD=<ExportMethod>; PLAINNAMES=yes; CSVOPTIONS=noquotes; MISSING=''] DATA=_tvxtrial2,!T('<Trait>'),!(<SBS>[<index>]$[1]),!(<SBS>[<index>]$[2]),!(<SBS>[<index>]$[3]),!(<SBS>[<index>]$[11]),!(<SBS>[<index>]$[10]),!(<SBS>[<index>]$[5]),!(<SBS>[<index>]$[6]),!(<SBS>[<index>]$[7]),!(<SBS>[<index>]$[4]),!(<SBS>[<index>]$[8]),!(<SBS>[<index>]$[9]),\
    !(#BlueSummary[1]$[j]),!(#BlueSummary[2]$[j]),!(#BlueSummary[3]$[j]),!(#BlueSummary[4]$[j]),!(#BlueSummary[5]$[j]),!(#BlueSummary[6]$[j]),!(#BlueSummary[7]$[j]),!(#BlueSummary[8]$[j]),!(#BlueSummary[9]$[j]),!(#BlueSummary[10]$[j]),\
    !(#<Heritability>[<index>]),_wald,_ndf,!(#BlueSummary[13]$[j]); COLUMNS='<TVXEnvironments>','Trait','NumValues','NumMissing','Mean','Variance','SD','Min','Max','Range','Median','LowerQuartile','UpperQuartile','MeanRep','MinRep','MaxRep','MeanSED','MinSED','MaxSED','MeanLSD','MinLSD','MaxLSD','CV','Heritability','WaldStatistic','WaldDF','Pvalue'
  VARIATE [NVALUES=3] IDENTIFIER=_lsds[<index>]; VALUES=!(#BlueSummary[7]$[j],#BlueSummary[9]$[j],#BlueSummary[8]$[j])
#else
  QXBLUESUMMARYSTATISTICS [LSDLEVEL=<LSDLevel>] GENOTYPES=<Genotypes>; SAVE=_remlsavefixed[<index>]; BLUESUMMARYSTATISTICS=BlueSummary; SED=SEDs[<index>]; HERITABILITY=<Heritability>[<index>]; LINE=<Lines>; TESTER=<Testers>
  VARIATE [NVALUES=3] IDENTIFIER=_lsds[<index>]
#if <LxT>
  VLSD [PRINT=*; LSDLEVEL=<LSDLevel>; DFMETHOD=tryfddf; SAVE=_remlsavefixed[<index>]] TERMS=<Lines>.<Testers>; LSD=templsd
#else
  VLSD [PRINT=*; LSDLEVEL=<LSDLevel>; DFMETHOD=tryfddf; SAVE=_remlsavefixed[<index>]] TERMS=<Genotypes>; LSD=templsd
#endif
  CALCULATE _lsds[<index>]$[1]=MEAN(templsd)
  CALCULATE _lsds[<index>]$[2]=MAX(templsd)
  CALCULATE _lsds[<index>]$[3]=MIN(templsd)
#endif
  SET [DIAGNOSTIC=#env['diagnostic']]
ENDIF
)";

inline constexpr std::string_view kExportFieldTrialRTemplate = R"(#language R
# node: export results from field trial
library(ZIRAD)
dname="<WorkingFolder>"
setwd(dname)
# Write the file
ST.export.results(fname='ST_model_results<index>.RData', predname='<PredFilename>', summaryname='summary.csv', save.summary.trt=T)
)";

/*
 * Provides the texts of the field trial report. The page is one engine program cut into pieces:
 * the opening finds the traits with data and opens the output channel, a caption follows, the
 * traits part writes the tables across traits and starts the loop over vtindex, the predictions
 * block runs inside it, and the closing part ends the loop and closes the channel. No piece from
 * the traits part on stands alone, since they share vtindex, i, _chan and the open IF. If all
 * analyses failed, EXIT leaves that IF, so the channel is still closed. The R template is separate
 * and makes one library call.
 */
#pragma once

// The script templates of the field trial report node: the report page, cut where the builder
// puts the caption that depends on the project name and the per-trait predictions block; the
// predictions block itself; and the R script.

#include <string_view>

// Works out which traits can be reported. SUBSET reduces vtindex to the traits flagged in
// bTraitVal, and sumexit counts those whose _exit is 0. With three traits flagged 1, 0, 1, vtindex
// becomes 1, 3 and nNonMissTraits 2; if trait 3 failed, sumexit is 1, and the traits part then
// moves 3 to vtdisplay and keeps 1. Without data the ELSE sets sumexit to 0. vtdisplay is deleted
// first because the page later tests whether it has values to decide on the list of failed traits.
// The text must not contain a closing parenthesis followed directly by a double quote, which would
// end the raw string.
inline constexpr std::string_view kReportOpeningTemplate =
    R"(DELETE [REDEFINE=yes] _correl,_txtraitname,_mblup,_minblup,_maxblup,vtdisplay
VARIATE [NVALUES=<NumActiveTraits>] IDENTIFIER=vttrait,vtindex; VALUES=!(#bTraitVal[1...<NumActiveTraits>]),!(1...<NumActiveTraits>)
IF SUM(vttrait).NE.0
  SUBSET [CONDITION=vttrait] OLDVECTOR=vtindex
  CALCULATE nNonMissTraits=NVALUES(vtindex)
  CALCULATE sumexit=SUM(!(#_exit[#vtindex]).eq.0)
ELSE
  SCALAR sumexit; VALUE=0
ENDIF
SCALAR IDENTIFIER=_chan; VALUE=*
OPEN NAME='<WorkFolder>/FieldTrial_report.htm'; CHANNEL=_chan; FILETYPE=output; WIDTH=400; STYLE=html; HTMLHEAD='%QRNDIR%/support/Mirelta.css'
OUTPUT _chan
#if <Sequential>
TXCONSTRUCT [TEXT=_tbacklink] STRUCTURE='~h{<SPAN class=""QrnHeadMajor"">Report from field trial analysis</SPAN><div style=""margin-top:4px; font-size:10pt;"" align=""right""><a href=""../../Combined/<TimeStamp>/FieldTrial_report.htm"">&#x25c0; Back to combined report</a></div>}'
PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE=_tbacklink
#else
CAPTION TEXT='Report from field trial analysis'; STYLE=major
#endif
)";

// Used when there is a project name. Unlike the raw strings around it, this is an ordinary
// literal, so it needs the written \n at its end; without it the first caption of the traits part
// would run on in the same line. The placeholders are filled only after the pieces have been
// joined, so the names must match the report builder's defines.
inline constexpr std::string_view kReportProjectCaption =
    "CAPTION TEXT='Project: <ProjectName>','Environment: <EnvName>'; STYLE=minor\n";
// Used when the project name is empty, as the other caption would then print "Project: " with
// nothing behind it. The builder defines ProjectName in both cases, but this text does not refer
// to it. Any change to the environment line has to be made in both captions, and the closing \n is
// needed here too.
inline constexpr std::string_view kReportEnvironmentCaption =
    "CAPTION TEXT='Environment: <EnvName>'; STYLE=minor\n";

// Up to the loop over the traits; the predictions block follows the heritability.
inline constexpr std::string_view kReportTraitsTemplate =
    R"(CAPTION TEXT='Field design: <design>'; STYLE=plaintext
CAPTION TEXT='Date: <TimeStamp>'; STYLE=plaintext
IF SUM(vttrait).NE.0
  IF sumexit.EQ.0
    CAPTION TEXT='Mixed model analysis failed for all traits within this environment.'; STYLE=minor
  ENDIF
  EXIT [CONTROL=if] sumexit.EQ.0
  IF sumexit.LT.nNonMissTraits
    SUBSET [CONDITION=!(#_exit[#vtindex]).ne.0] vtindex; NEWVECTOR=vtdisplay
    SUBSET [CONDITION=!(#_exit[#vtindex]).eq.0] vtindex
    CALCULATE nNonMissTraits=NVALUES(vtindex)
  ENDIF
  TXCONSTRUCT [TEXT=_tfilelink] STRUCTURE='~h{<}a href=""<XLSXFile>"" ~h{>}<XLSXFile>~h{<}/a~h{>}'
  PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='File containing predicted means: ',_tfilelink
  TXCONSTRUCT [TEXT=_txtraitname] STRUCTURE=!T(<TraitList>)
  IF NVALUES(vtdisplay).NE.C('*')
    PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='The analysis failed for the following trait(s):',_txtraitname$[#vtdisplay]
  ENDIF
  DELETE [REDEFINE=yes] _PredMeansBLUPs,_class,i
  FOR i=#vtindex
    VTABLE TABLE=PredMeansBLUPs[i]; VARIATE=_PredMeansBLUPs[i]; CLASSIFICATION=_class[i]
  ENDFOR
#if <TraitPos> > 0 || <NumActiveTraits> > 1
  IF <TraitPosMin>.IN.vtindex
    SCALAR tsortindex; VALUE=<TraitPosMin>
  ELSE
    CALCULATE tsortindex=vtindex$[1]
  ENDIF
#endif
#if <TraitPos> > 0
#define SortIndex _PredMeansBLUPs[#tsortindex]
#else
#define SortIndex _PredMeansBLUPs[#vtindex$[1]]
#endif
#if !<SortAscending>
#define SortDirection descending
#endif
  SORT [INDEX=<SortIndex>; DIRECTION=<SortDirection>] OLDVECTOR=_class[#vtindex$[1]][1],_PredMeansBLUPs[#vtindex]; NEWVECTOR=_genSorted,_sortblups[#vtindex]
#if <NBest> > 0
  CALCULATE _nvblup=NVALUES(_genSorted)
  VARIATE IDENTIFIER=_sortindex; VALUES=!(1..._nvblup)
  SUBSET [CONDITION=_sortindex.LE.<NBest>] OLDVECTOR=_genSorted,_sortblups[#vtindex]
#endif
  CAPTION TEXT='Predicted means (genotypes modelled as random effects)'; STYLE=major
#if <NBest> > 0 && <NumActiveTraits> > 1
  IF _nvblup.GT.<NBest>
    TXCONSTRUCT [TEXT=_tsortcaption] '<NBest> genotypes with <SortPhrase> ',#_txtraitname$[#tsortindex],' values'
  ELSE
    TXCONSTRUCT [TEXT=_tsortcaption] 'Genotypes with <SortPhrase> ',#_txtraitname$[#tsortindex],' values'
  ENDIF
  CAPTION TEXT=_tsortcaption; STYLE=minor
#elseif <NBest> > 0
  IF _nvblup.GT.<NBest>
    TXCONSTRUCT [TEXT=_tsortcaption] '<NBest> genotypes with <SortPhrase> ',#_txtraitname$[1],' values'
    CAPTION TEXT=_tsortcaption; STYLE=minor
  ENDIF
#elseif <NumActiveTraits> > 1
  TXCONSTRUCT [TEXT=_tsortcaption] 'Genotypes with <SortPhrase> ',#_txtraitname$[#tsortindex],' values'
  CAPTION TEXT=_tsortcaption; STYLE=minor
#endif
#if <HasEntryNumbers>
  TXCONSTRUCT [TEXT=_genEntry] _genSorted; FREPRESENTATION=levels
  PRINT STRUCTURE=_genEntry,_genSorted,_sortblups[#vtindex]; HEADING='Entry No.','Genotypes',#_txtraitname$[!(#vtindex)]
#else
  PRINT STRUCTURE=_genSorted,_sortblups[#vtindex]; HEADING='Genotypes',#_txtraitname$[!(#vtindex)]
#endif
  VARIATE [NVALUES=<NumActiveTraits>] IDENTIFIER=_mblup,_minblup,_maxblup
  CALCULATE _mblup$[#vtindex]=MEAN(PredMeansBLUPs[#vtindex])
  CALCULATE _minblup$[#vtindex]=MIN(PredMeansBLUPs[#vtindex])
  CALCULATE _maxblup$[#vtindex]=MAX(PredMeansBLUPs[#vtindex])
#if <NumActiveTraits> > 1
  IF NVALUES(vtindex).GT.1.AND.sumexit.GT.1
    CAPTION TEXT='Summary of predicted means and heritability for traits'; STYLE=major
    DELETE [REDEFINE=yes] _txherit
    TXCONSTRUCT [TEXT=_txherit; METHOD=append] STRUCTURE=_heritability[#vtindex]
    PRINT STRUCTURE=_txtraitname$[!(#vtindex)],_minblup$[!(#vtindex)],_mblup$[!(#vtindex)],_maxblup$[!(#vtindex)],_txherit; HEADING='Trait','Minimum','Mean','Maximum','Heritability'
    DELETE [REDEFINE=yes] _tot,_newfac,_grp,_pcpsave
    APPEND [NEWVECTOR=_newvec] OLDVECTOR=_PredMeansBLUPs[#vtindex]
    APPEND [NEWVECTOR=_newfac; GROUPS=_grp] OLDVECTOR=_class[#vtindex][1]
    TABULATE [PRINT=*; CLASSIFICATION=_newfac,_grp] DATA=_newvec; TOTALS=_tot
    DELETE [REDEFINE=yes; REMOVE=yes] _PredMeansBLUPs,_newvec
    VTABLE TABLE=_tot; VARIATE=_newvec; CLASSIFICATION=_newfacs
    UNSTACK [DATASET=_newfacs[2]; IDSTACKED=_newfacs[1]; IDUNSTACKED=_unstack_gen] STACKEDVECTOR=#nNonMissTraits(_newvec); UNSTACKEDVECTOR=_PredMeansBLUPs[#vtindex]
    FCORRELATION [PRINT=*; CORRELATIONS=_correl] DATA=_PredMeansBLUPs[#vtindex]
    TEXT IDENTIFIER=_txcorrlabels; VALUES=#_txtraitname$[!(#vtindex)]
    SYMMETRICMATRIX [MODIFY=yes; ROWS=_txcorrlabels] _correl
    CAPTION TEXT='Estimated genetic correlations'; STYLE=major
    PRINT [IPRINT=*; RLPRINT=labels,integers; CLPRINT=integers; SQUASH=yes; MISSING='-'] STRUCTURE=_correl; FIELDWIDTH=9; DECIMALS=4
#if <NumActiveTraits> > 2
    IF NVALUES(vtindex).GT.2.AND.sumexit.GT.2
      PCP [PRINT=*; METHOD=correlation] DATA=!p(_PredMeansBLUPs[#vtindex]); SAVE=_pcpsave
      SETDEVICE FILENAME='<WorkFolder>/Traits_blups_biplot.png'; NUMBER=_sdevice; ACTION=synchronous
      DBIPLOT [PLOT=*; METHOD=predictive; LMVARIABLES=labels; LVARIABLES=_txtraitname$[!(#vtindex)]; SAVE=_pcpsave]
      CLOSE CHANNEL=_sdevice; FILETYPE=graphics
      PLINK [CHANNEL=_chan; EXCLUDEPATH=yes] FILENAME='Traits_blups_biplot.png'
    ENDIF
#endif
    CAPTION TEXT='Analysis of individual traits'; STYLE=major
  ENDIF
#endif
  FOR i=#vtindex
    TXCONSTRUCT [TEXT=trait_title] STRUCTURE='Trait: ',_txtraitname$[i]
    CAPTION TEXT=trait_title; STYLE=minor
#if <HasCovariates>
    CAPTION TEXT=_covariate_title[i]; STYLE=minor
#endif
    IF _usespatial.EQ.1
      TXCONSTRUCT [TEXT=_smodel] STRUCTURE='Spatial model: ',_best[i]['description']
      PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE=_smodel
    ENDIF
    IF NVALUES(pMvList[i]).GT.0
      CAPTION 'The following observations have been set to missing for the analysis'; STYLE=plain
      PRINT pMvList[i][]; HEADING=#tMvListHeadings
    ENDIF
    IF NVALUES(_savesummary[i]).GT.0
      CAPTION TEXT='Summary statistics for raw data'; STYLE=major
      PRINT [IPRINT=*; RLPRINT=*] STRUCTURE=_sumtext,_savesummary[i]; JUSTIFICATION=left
    ENDIF
#if <LineByTester>
    CAPTION TEXT='Estimated generalized heritability'; STYLE=minor
    PRINT STRUCTURE=!T('<Lines>','<Lines>.<Tester>'),_tmpH2[i]; HEADING='Term','Heritability'; JUSTIFICATION=left
    DELETE [REDEFINE=yes] _lxtpvals
    CALCULATE _lxtpvals=CUCHI(_lxtdev[i];1)
    CALCULATE _lxtpvals=MVINSERT(_lxtpvals; _lxtpvals.lt.0.001)
    CAPTION 'Tests for combinability effects'; STYLE=minor
    PRINT [MISSING='<0.001'] _lxtdev[i],!(1,1),_lxtpvals; HEADING='Deviance','d.f.','Chi pr.'; DEC=*,0,3
#else
    CAPTION TEXT='Estimated heritability'; STYLE=minor
    TXCONSTRUCT [TEXT=_h2] STRUCTURE='Heritability: ',_heritability[i]
    PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE=_h2
#endif
)";

// After the predictions block: standard errors of differences, least significant differences,
// Wald tests and the residual plot of the trait, then the end of the page.
inline constexpr std::string_view kReportClosingTemplate = R"(#if <BLUEs> && <SedBLUEs>
    DELETE [REDEFINE=yes] _vsed,_tsed
    VARIATE [NVALUES=3] IDENTIFIER=_vsed
    CALCULATE _vsed$[1]=MEAN(SEDs[i])
    CALCULATE _vsed$[2]=MAX(SEDs[i])
    CALCULATE _vsed$[3]=MIN(SEDs[i])
    TEXT IDENTIFIER=_tsed; VALUES=!T('Average:','Maximum:','Minimum:')
    CAPTION TEXT='Standard errors of differences (genotypes modelled as fixed effect)'; STYLE=minor
    PRINT [IPRINT=*] STRUCTURE=_tsed,_vsed; JUSTIFICATION=left
#endif
#if <BLUEs> && <LSDBLUEs>
    DELETE [REDEFINE=yes] _tsed
    TXCONSTRUCT [TEXT=_lsdtitle] 'Approximate least significant differences (<LSDLevel>% level)'
    CAPTION TEXT=_lsdtitle; STYLE=minor
    TEXT IDENTIFIER=_tsed; VALUES=!T('Average:','Maximum:','Minimum:')
    PRINT [IPRINT=*] STRUCTURE=_tsed,_lsds[i]; JUSTIFICATION=left
#endif
#if <HasCovariates>
    TXCONSTRUCT [TEXT=temptxt] _covariate_title[i]; SKIP=12
    IF temptxt.EQS.'< none >'
      VFWALDDISPLAY [SAVE=_remlsavefixed[i]]
    ELSE
      TXBREAK [SEPARATOR=','] temptxt; WORDS=tempwords
      DELETE [REDEFINE=yes] pformula,formcov
      POINTER [VALUES=#tempwords] pformula
      FORMULA formcov; VALUE=!f(pformula[])
      VFWALDDISPLAY [SAVE=_remlsavefixed[i]] #formcov
    ENDIF
#else
    VFWALDDISPLAY [SAVE=_remlsavefixed[i]]
#endif
    TXCONSTRUCT [TEXT=_timage] STRUCTURE='ResidualPlot',i,'.png'
    PLINK [CHANNEL=_chan; EXCLUDEPATH=yes] FILENAME=_timage
  ENDFOR
ELSE
  CAPTION TEXT='Traits do not contain any data for this environment.'; STYLE=minor
ENDIF
OUTPUT 1
CLOSE CHANNEL=_chan; FILETYPE=output
)";

// Runs once per trait and rebuilds _class and the column variates, so the tables across traits,
// which use the same names, must come before the loop. Only the first VTABLE saves _class: the
// BLUEs one, or the BLUPs one when BLUEs are off. SORT and SUBSET take all columns in one list to
// keep rows aligned. Missing keys are dropped before counting: with Nbest 10 and 40 genotypes, 5
// of them missing, 35 remain and the first 10 are kept. If every key is missing that step is
// skipped, as it would leave no rows.
inline constexpr std::string_view kPredictionsTemplate =
    R"(DELETE [REDEFINE=yes] <BLUEsName>,<SeBLUEsName>,<BLUPsName>,<SeBLUPsName>,_class
#if <DisplayTable>
CAPTION TEXT='Predicted means<Caption>'; STYLE=minor
#if <PrintBLUEs>
VTABLE TABLE=<PredBLUEsName>[i]; VARIATE=<BLUEsName>; CLASSIFICATION=_class
#if <PrintSeBLUEs>
VTABLE TABLE=<PredSeBLUEsName>[i]; VARIATE=<SeBLUEsName>
#endif
#endif
#if <PrintBLUPs>
#if <PrintBLUEs>
VTABLE TABLE=<PredBLUPsName>[i]; VARIATE=<BLUPsName>
#else
VTABLE TABLE=<PredBLUPsName>[i]; VARIATE=<BLUPsName>; CLASSIFICATION=_class
#endif
#if <PrintSeBLUPs>
VTABLE TABLE=<PredSeBLUPsName>[i]; VARIATE=<SeBLUPsName>
#endif
#endif
#if <Sort>
SORT [INDEX=<SortId>; DIRECTION=<SortOrder>] OLDVECTOR=<BLUEsName>,<SeBLUEsName>,<BLUPsName>,<SeBLUPsName>,_class[1]
#endif
#if <Nbest> > 0
IF NVALUES(<SortId>) > <Nbest>
  IF (NVALUES(<SortId>).NE.NMV(<SortId>)).AND.(NMV(<SortId>)>0)
    SUBSET [CONDITION=<SortId>.NE.C('*')] OLDVECTOR=<BLUEsName>,<SeBLUEsName>,<BLUPsName>,<SeBLUPsName>,_class[1]
  ENDIF
  CALCULATE _nvsubset=NVALUES(<SortId>)
  VARIATE [NVALUES=_nvsubset] IDENTIFIER=_pmsubset; VALUES=!(1..._nvsubset)
  SUBSET [CONDITION=_pmsubset <= <Nbest>] OLDVECTOR=<BLUEsName>,<SeBLUEsName>,<BLUPsName>,<SeBLUPsName>,_class[1]
  CAPTION TEXT='<Nbest> genotypes with <SortPhrase> <SortIdName> values'; STYLE=minor
ENDIF
#endif
#if <HasEntryNo> == 1
TXCONSTRUCT [TEXT=_pmentry] _class[1]; FREPRESENTATION=levels
PRINT STRUCTURE=_pmentry,_class[1],<BLUEsName>,<SeBLUEsName>,<BLUPsName>,<SeBLUPsName>; JUSTIFICATION=left; HEADING='Entry No.','Genotypes',<BLUETitle>,<SeBLUETitle>,<BLUPTitle>,<SeBLUPTitle>
#else
PRINT STRUCTURE=_class[1],<BLUEsName>,<SeBLUEsName>,<BLUPsName>,<SeBLUPsName>; JUSTIFICATION=left; HEADING='Genotypes',<BLUETitle>,<SeBLUETitle>,<BLUPTitle>,<SeBLUPTitle>
#endif
#endif
)";

// The two calls pass the same options and differ only at the end: several active traits use
// reportmode=2, a single one names the HTML file and uses reportmode=0. An option added or renamed
// must therefore be changed in both. File names carry no path and depend on setwd; Index 2 gives
// ST_model_results2.RData, the name the export's R script reads as well, and ResidualPlot2.png.
// SortOrder has its quotes here, but SortTrait does not, so that NULL can be passed as a value.
// The significance level comes as a percentage, and 5 reaches the library as 0.05.
inline constexpr std::string_view kReportRTemplate = R"(#language R
# node: form html report file
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
# Generate report
#if <NumActiveTraits> > 1
ST.generate.report(fname = 'ST_model_results<Index>.RData', options=list(pred.BLUEs=<PredBLUEs>, predSE.BLUEs=<PredSEBLUEs>, SED=<SED>, LSD = <LSD>, LSD.signif = <LSDsignif>/100, pred.BLUPs=<PredBLUPs>, predSE.BLUPs=<PredSEBLUPs>, sortMeans=<SortMeans>, sortOrder="<SortOrder>", N.genotypes.display=<NbestGeno>), BLUPs.options = list(sortTreat=<SortTrait>), p1name='ResidualPlot<Index>.png', reportmode=2, sequential=<Sequential>)
#else
ST.generate.report(fname = 'ST_model_results<Index>.RData', options=list(pred.BLUEs=<PredBLUEs>, predSE.BLUEs=<PredSEBLUEs>, SED=<SED>, LSD = <LSD>, LSD.signif = <LSDsignif>/100, pred.BLUPs=<PredBLUPs>, predSE.BLUPs=<PredSEBLUPs>, sortMeans=<SortMeans>, sortOrder="<SortOrder>", N.genotypes.display=<NbestGeno>), BLUPs.options = list(sortTreat=<SortTrait>), p1name='ResidualPlot<Index>.png', hname='FieldTrial_Report.html', reportmode=0, sequential=<Sequential>)
#endif
)";

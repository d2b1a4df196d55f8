#pragma once

// The script templates of the QTL detection node: the genetic predictors, the genome scan with
// its candidate selection, the profile plot, and the whole scan script of one trait. The scan
// script is cut where the builder inserts the pieces it has built.

#include <string_view>

inline constexpr std::string_view kIBDProbabilitiesTemplate =
    R"(QIBDPROBABILITIES [PRINT=*; STEPSIZE=<StepsizeOpt>; POPULATIONTYPE=<PopulationOpt>; NGENERATIONS=<NgenerationsOpt>; MAPPINGFUNCTION=<MappingOpt>] MKSCORES=m_scores; CHROMOSOMES=m_linkage; POSITIONS=m_positions; MKNAMES=m_names; IDMGENOTYPES=m_id; PARENTS=<ParentsParam>; IDPARENTS=<ParentsIDParam>; ADDITIVEPREDICTORS=gp_additive; ADD2PREDICTORS=<Additive2Param>; DOMINANCEPREDICTORS=<DominanceParam>; SCHROMOSOMES=gp_linkage; SPOSITIONS=gp_positions; IDLOCI=gp_vnames; MKLOCI=gp_mkloci
)";

inline constexpr std::string_view kQtlScanStatementTemplate =
    R"(QSQTLSCAN [PRINT=<PrintOpts>; PLOT=*; POPULATIONTYPE=<PopulationOpt>; ALPHALEVEL=<AlphaLevel>; COFACTORS=<Cofactors>; COFWINDOW=<CofactorWindow>; THRMETHOD=<ThresholdOpt>; THRESHOLD=<ThresholdValue>; DISTANCE=<BonfDistance>; WORKSPACE=100] TRAIT=<Trait>; GENOTYPES=<Genotypes>; ADDITIVEPREDICTORS=gp_additive; ADD2PREDICTORS=<Add2Predictors>; DOMINANCEPREDICTORS=<DominancePredictors>; CHROMOSOMES=gp_linkage; POSITIONS=gp_positions; IDLOCI=gp_vnames; IDMGENOTYPES=m_id; QSTATISTICS=qtl_minlogp_; QEFFECTS=_qeffects; QSE=_qses
QCANDIDATES [THRESHOLD=<ThresholdValue>; QTLWINDOW=<QTLWindow>] STATISTICS=qtl_minlogp_; CHROMOSOMES=gp_linkage; POSITIONS=gp_positions; IDLOCI=gp_vnames; QTLCANDIDATES=qtl_candidates
)";

inline constexpr std::string_view kQtlScanPlotTemplate =
    R"(SETDEVICE FILENAME=_dfilename; NUMBER=_sdevice; ACTION=synchronous
DQSQTLSCAN [POPULATIONTYPE=<PopulationOpt>; THRESHOLD=<ThresholdValue>; TITLE=_plottitle; YTITLE='-log10(p)'; WINDOW=1] STATISTICS=qtl_minlogp_; CHROMOSOMES=gp_linkage; POSITIONS=gp_positions; QEFFECTS=_qeffects; QSE=_qses; IDPARENTS=m_parentid
CLOSE CHANNEL=_sdevice; FILETYPE=graphics
DELETE [REDEFINE=yes] _result_
TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxg id=''',_dfilename,''' ref=1'
%SEND _result_
DELETE [REDEFINE=yes] _result_
)";

// The scan script: the predictors go after the first line; the simple scan after the SIM
// opening; its plot after the next line; the cofactor scan (indented) after the CIM opening;
// its plot (indented) after the CIM graph file line; the rest closes the loop and selects.
inline constexpr std::string_view kQtlScanOpening = "#if <GeneratePredictors>\n";
inline constexpr std::string_view kQtlScanSimpleOpening = R"(#endif
CAPTION TEXT='Simple interval mapping (SIM)'; STYLE=major
DELETE [REDEFINE=yes] qtl_minlogp_,qtl_candidates,_threshold
TXCONSTRUCT [TEXT=_plottitle] STRUCTURE='Profile plot for <Trait> - SIM'
TXCONSTRUCT [TEXT=_dfilename] STRUCTURE='<GraphFilename><GraphIndex>.png'
)";
inline constexpr std::string_view kQtlScanSimplePlotOpening = "#if <QTLGraph>\n";
// The graph files of the rounds are named by the builder, with the same three-digit numbers as
// the first one, so that they follow it and never overwrite the graphs of an earlier scan.
inline constexpr std::string_view kQtlScanCompositeOpening = R"(#endif
#if <QTLRounds> > 0
DUPLICATE OLDSTRUCTURE=qtl_candidates; NEWSTRUCTURE=_cofactors
#if <QTLGraph>
DELETE [REDEFINE=yes] _cimgraphs
TEXT [NVALUES=<QTLRounds>] IDENTIFIER=_cimgraphs; VALUES=<CIMGraphFiles>
#endif
FOR [NTIMES=<QTLRounds>; INDEX=i]
  EXIT [CONTROLSTRUCTURE=for] NVALUES(qtl_candidates).eq.0.OR.NVALUES(qtl_candidates).eq.C('*')
  EXIT [CONTROLSTRUCTURE=for] C('*').IN.qtl_candidates
  TXCONSTRUCT [TEXT=_plottitle] STRUCTURE='Profile plot for <Trait> - CIM Run',i
  TXCONSTRUCT [TEXT=title] STRUCTURE='Composite interval mapping (CIM) - Round ',i; DECIMALS=0
  CAPTION TEXT=title; STYLE=major
  DELETE [REDEFINE=yes] qtl_minlogp_,qtl_candidates,_threshold
)";
inline constexpr std::string_view kQtlScanCompositePlotOpening = R"(#if <QTLGraph>
  TXCONSTRUCT [TEXT=_dfilename] STRUCTURE=_cimgraphs$[i]
)";
inline constexpr std::string_view kQtlScanClosing = R"(#endif
  DUPLICATE OLDSTRUCTURE=qtl_candidates; NEWSTRUCTURE=_cofactors
  EXIT [CONTROLSTRUCTURE=for] NVALUES(qtl_candidates).eq.0.OR.NVALUES(qtl_candidates).eq.C('*')
ENDFOR
#endif
DELETE [REDEFINE=yes] _qtl_selected_pos,_qtl_seldominance_pos
IF NVALUES(qtl_candidates).GT.0.AND.qtl_candidates$[1].NE.C('*')
  QSBACKSELECT [PRINT=*; POPULATIONTYPE=<PopType>; ALPHALEVEL=0.05; WORKSPACE=<QTLWorkSpace>] TRAIT=<Trait>; GENOTYPES=<Genotypes>; ADDITIVEPREDICTORS=gp_additive; CHROMOSOMES=gp_linkage; POSITIONS=gp_positions; IDLOCI=gp_vnames; IDMGENOTYPES=m_id; QTLCANDIDATES=qtl_candidates; QTLSELECTED=_qtl_selected_pos; ADD2PREDICTORS=<Add2Predictors>; DOMINANCEPREDICTORS=<DominancePredictors>; DOMSELECTED=<DomSelected>
ELSIF NVALUES(qtl_candidates).EQ.1
  DUPLICATE OLDSTRUCTURE=qtl_candidates; NEWSTRUCTURE=_qtl_selected_pos
ENDIF
IF NVALUES(_qtl_selected_pos).NE.C('*')
  DELETE [REDEFINE=yes] qtlfitted
  QSESTIMATE [PRINT=summary,model,waldtests,components; POPULATIONTYPE=<PopType>; NGENERATIONS=<NGenerations>; WORKSPACE=<QTLWorkSpace>] TRAIT=<Trait>; GENOTYPES=<Genotypes>; ADDITIVEPREDICTORS=gp_additive; CHROMOSOMES=gp_linkage; POSITIONS=gp_positions; IDLOCI=gp_vnames; MKLOCI=gp_mkloci; IDMGENOTYPES=m_id; IDPARENTS=m_parentid; QTLSELECTED=_qtl_selected_pos; QSAVE=_qtl_save[<Index>]; ADD2PREDICTORS=<Add2Predictors>; DOMINANCEPREDICTORS=<DominancePredictors>; DOMSELECTED=<DomSelected>; FITTEDVALUES=qtlfitted
  ENQUIRE CHANNEL=-1; NAME='<QTLfile>'; EXIST=_bFound
  CALCULATE _numValuesG=NVALUES(<Genotypes>)
  IF _bFound
    EXPORT [PRINT=*; OUTFILE='<QTLfile>'; METHOD=merge; PLAINNAMES=yes; CSVOPTIONS=noquotes; WITH=!t('Environments','Genotypes'); UPDATE=yes] DATA=!T(#_numValuesG('<EnvName>')),<Genotypes>,<Trait>,qtlfitted; COLUMNS='Environments','Genotypes$','<Trait>','Qfv_<Trait>'
  ELSE
    EXPORT [PRINT=*; OUTFILE='<QTLfile>'; METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=noquotes] DATA=!T(#_numValuesG('<EnvName>')),<Genotypes>,<Trait>,qtlfitted; COLUMNS='Environments','Genotypes$','<Trait>','Qfv_<Trait>'
  ENDIF
ELSE
  POINTER [NVALUES=!t('neff','trait','procedure')] IDENTIFIER=_qtl_save[<Index>]
  SCALAR IDENTIFIER=_qtl_save[<Index>][1]; VALUE=0
  TEXT [NVALUES=1] IDENTIFIER=_qtl_save[<Index>][2]; VALUES=!t('<Trait>')
  TEXT [NVALUES=1] IDENTIFIER=_qtl_save[<Index>][3]; VALUES=!t('QSESTIMATE')
ENDIF
)";

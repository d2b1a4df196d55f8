/*
 * Holds the script texts that the field trial builders fill in and join. Names in angle brackets
 * are replaced and "#if" lines are resolved while the script is built, whereas IF, ELSE and ENDIF
 * stay in the text and are decided when the engine runs. The pieces communicate through engine
 * structures: the random model templates set _best, _exit and _remlsaverandom, the save-components
 * and refit templates turn these into _remlsavefixed, and the plots read that. Some constants are
 * fragments that open a block which another fragment closes, so they are only valid in the order
 * the builder uses.
 */
#pragma once

// The script templates of the field trial analysis node: the random-genotype model statements
// of block and row-column designs, the pieces of the trait analysis and the R script. The
// trait analysis templates are cut where the builder inserts the pieces it has built.

#include <string_view>

// _mmexit is deleted first so that a value from an earlier trait cannot pass for the result of
// this fit; _exit becomes 1 when _mmexit is still missing afterwards. The diagnostic setting, and
// for randomized blocks the captions too, is silenced around the fit and restored from QuarnelEnv,
// so GET must stay before SET. Plus and Slash are placeholders of their own so that the operators
// can disappear together with the tester.
inline constexpr std::string_view kBlockDesignModelTemplate = R"(DELETE [REDEFINE=yes] _mmexit
#if <HasRowPositions>
GROUPS <Rows>; FACTOR=_rowpos[<Index>]
FACTOR [MODIFY=yes; IPRINT=extra] IDENTIFIER=_rowpos[<Index>]; EXTRA='Rows'
#endif
#if <HasColumnPositions>
GROUPS <Columns>; FACTOR=_colpos[<Index>]
FACTOR [MODIFY=yes; IPRINT=extra] IDENTIFIER=_colpos[<Index>]; EXTRA='Columns'
#endif
"Fit phenotypic model with genotype factor as random effect"
VAOPTIONS [MAXCYCLE=<MaxCycle>; WORKSPACE=100]
GET [ENVIRONMENT=QuarnelEnv]
#if <IsRCBD>
CAPTION 'REML analysis of randomized block design'; STYLE=meta
SET [DIAGNOSTIC=*; CAPTIONS=minor,major]
#else
SET [DIAGNOSTIC=*]
#endif
#if <HasRowPositions>
VABLOCKDESIGN [PTRY=*; FIXED=<Fixedmodel><Plus><Tester>; RANDOM=<Genotypes><Slash><Tester>; REPLICATES=<Reps>; BLOCKS=<Blocks>; ROWS=_rowpos[<Index>]; COLUMNS=_colpos[<Index>]; MVINCLUDE=<MVInclude>; VCONSTRAINTS=positive; RSTRATEGY=full; TRYSPATIAL=<TrySpatial>; TRYTRENDS=<TryTrend>] Y=<Trait>; BESTMODEL=_best[<Index>]; EXIT=_mmexit; SAVE=_remlsaverandom
#else
VABLOCKDESIGN [PTRY=*; FIXED=<Fixedmodel><Plus><Tester>; RANDOM=<Genotypes><Slash><Tester>; REPLICATES=<Reps>; BLOCKS=<Blocks>; MVINCLUDE=<MVInclude>; VCONSTRAINTS=positive; RSTRATEGY=full; TRYSPATIAL=<TrySpatial>; TRYTRENDS=<TryTrend>] Y=<Trait>; BESTMODEL=_best[<Index>]; EXIT=_mmexit; SAVE=_remlsaverandom
#endif
#if <IsRCBD>
SET [DIAGNOSTIC=#QuarnelEnv['diagnostic']; CAPTIONS=#QuarnelEnv['captions']]
#else
SET [DIAGNOSTIC=#QuarnelEnv['diagnostic']]
#endif
CALCULATE _exit[<Index>]=_mmexit.EQ.C('*')
)";

// Counts the observations per genotype first. With counts 3, 0 and 2 one genotype has none, so
// tmvinclude becomes a single empty text; with no zero count it holds 'explanatory' and
// 'yvariate'. The refit reads tmvinclude again, so it must keep its value until then. After a fit
// that returned an exit value, _exit is set once more, to 1 if the random terms of the best model
// lack the Lines factor, since the refit and the heritability depend on that term.
inline constexpr std::string_view kRowColumnModelTemplate =
    R"(TABULATE [PRINT=*; CLASSIFICATION=<Genotypes>] DATA=<Trait>; NOBSERVATIONS=tnobs
IF SUM(tnobs.eq.0)>0
  TEXT [NVALUES=1] IDENTIFIER=tmvinclude; VALUES=!T('')
ELSE
  TEXT [NVALUES=2] IDENTIFIER=tmvinclude; VALUES=!T('explanatory','yvariate')
ENDIF
VAOPTIONS [MAXCYCLE=<MaxCycle>; WORKSPACE=100]
DELETE [REDEFINE=yes] _mmexit
GET [ENVIRONMENT=QuarnelEnv]
SET [DIAGNOSTIC=*]
#if <ResRowColHasCoordinates>
VAROWCOLUMNDESIGN [PTRY=*; FIXED=<Fixedmodel><Plus><Tester>; RANDOM=<Lines><Slash><Tester>; REPLICATES=<Reps>; ROWS=<Rows>; COLUMNS=<Columns>; ROWC=<RowPos>; COLC=<ColPos>; MVINCLUDE=#tmvinclude; VCONSTRAINTS=positive; RSTRATEGY=<Strategy>; TRYSPATIAL=<TrySpatial>; TRYTRENDS=<TryTrend>] Y=<Trait>; BESTMODEL=_best[<Index>]; EXIT=_mmexit; SAVE=_remlsaverandom
#else
VAROWCOLUMNDESIGN [PTRY=*; FIXED=<Fixedmodel><Plus><Tester>; RANDOM=<Lines><Slash><Tester>; REPLICATES=<Reps>; ROWS=<Rows>; COLUMNS=<Columns>; MVINCLUDE=#tmvinclude; VCONSTRAINTS=positive; RSTRATEGY=<Strategy>; TRYSPATIAL=<TrySpatial>; TRYTRENDS=<TryTrend>] Y=<Trait>; BESTMODEL=_best[<Index>]; EXIT=_mmexit; SAVE=_remlsaverandom
#endif
SET [DIAGNOSTIC=#QuarnelEnv['diagnostic']]
CALCULATE _exit[<Index>]=_mmexit.EQ.C('*')
IF _mmexit.NE.C('*')
  SETRELATE LEFT=_best[<Index>]['random']; RIGHT=!f(<Lines>); CONTAINS=_contains
  CALCULATE _exit[<Index>]=_contains.NE.1
ENDIF
)";

// Trait analysis, block designs: the model statements go between the opening line and the fit
// check; the display script inside the second IF; the save-components script and the refit
// after the "#else".
inline constexpr std::string_view kBlockAnalysisOpening = "#if !<GenoFixed>\n";
// A fit that ended normally can still have missing values on the diagonal of its variance matrix.
// Such a fit gets _exit 1 here, before the display, criteria, refit and plots test it, so all of
// them are skipped for this trait.
inline constexpr std::string_view kBlockAnalysisFitCheck = R"(IF _exit[<Index>].eq.0
  VKEEP [VCOVARIANCE=_testvcov; SAVE=_remlsaverandom]
  IF NMV(DIAG(_testvcov))
    CAPTION 'Model failed to fit successfully'; STYLE=plaintext
    CALCULATE _exit[<Index>]=1
  ENDIF
ENDIF
)";
// Opens an IF without closing it; the matching ENDIF is the first line of the spatial flag piece
// that follows the display script.
inline constexpr std::string_view kAnalysisDisplayOpening = "IF _exit[<Index>].eq.0\n";
// Closes the display block, ends the random half and opens the IF of the fixed half. _usespatial
// takes TrySpatialIBD, which is 1 only if both field positions are known.
inline constexpr std::string_view kBlockAnalysisSpatialFlag = R"(ENDIF
SCALAR IDENTIFIER=_usespatial; VALUE=<TrySpatialIBD>
#else
IF _exit[<Index>].eq.0
)";
// Differs from the block version only in taking TrySpatial, which follows the setting alone and
// does not depend on field positions.
inline constexpr std::string_view kRowColumnAnalysisSpatialFlag = R"(ENDIF
SCALAR IDENTIFIER=_usespatial; VALUE=<TrySpatial>
#else
IF _exit[<Index>].eq.0
)";
// Reads _remlsavefixed, so it has to follow the refit. Its ENDIF and "#endif" close what the
// spatial flag piece and kBlockAnalysisOpening opened.
inline constexpr std::string_view kAnalysisWaldTests =
    R"(  VFWALDDISPLAY [SAVE=_remlsavefixed[<Index>]] <CovarList>
ENDIF
#endif
)";

// Trait analysis, every design: the heritability script goes before the last two lines.
inline constexpr std::string_view kCriteriaOpening = R"(#if !<GenoFixed>
IF _exit[<Index>].eq.0
#if <aic> || <sic>
  VAIC [PRINT=<aic>,<sic>; INCLUDE=*]
#else
  VAIC [PRINT=*; INCLUDE=*]
#endif
#if <LinexTester>
  VALINEBYTESTER [LINES=<Lines>; TESTER=<Testers>] <Trait>; MODEL=_best[<Index>]; DEVIANCE=_lxtdev[<Index>]; SAVE=_remlsaverandom
#endif
)";
// Closes the IF and the outer "#if" of kCriteriaOpening, so the heritability placed before it is
// computed only for a random model with _exit 0.
inline constexpr std::string_view kCriteriaClosing = R"(ENDIF
#endif
)";

// Skips both analyses at run time when bTraitVal is false for the trait; the plot templates test
// the same flag.
inline constexpr std::string_view kTraitScriptOpening = "IF bTraitVal[<index>]\n";
inline constexpr std::string_view kTraitScriptClosing = "ENDIF\n";

// Refits the best model without its genotype terms in the random part, holding the other
// components at their ratios to the residual variance. With three components 6, 4 and 2, _s2 = 2,
// no tester and no 'plots' term, _gam is 3, 2, 1; dropping the first leaves initial values 2, 1
// and then _s2, with two fixrelative constraints and one positive. This relies on the genotype
// terms coming first. Each "#if" half has its own ELSE for the same IF, so they must be edited
// together.
inline constexpr std::string_view kFixedGenotypeModelTemplate = R"(CALCULATE _gam[1...#_nt]=_vc[1...#_nt]/_s2
CALCULATE _nt1=_nt - 1
FCLASSIFICATION [CLASSIFICATION=_newfac; OUTFORMULA=_newmod] TERMS=#_best[<Index>]['random']-<Lines><TesterInteraction>
TXCONSTRUCT [TEXT=_pnames] STRUCTURE=_newfac
IF _nt.gt.1
  IF 'plots'.IN._pnames
#if <HasTester>
    CALCULATE _gam2[1..._nt1]=_gam[3..._nt1],_s2,_gam[_nt]
    CALCULATE _nt1=_nt1 - 2
  ELSE
    CALCULATE _gam2[1..._nt1]=_gam[3..._nt],_s2
    CALCULATE _nt1=_nt1 - 1
#else
    CALCULATE _gam2[1..._nt]=_gam[2..._nt1],_s2,_gam[_nt]
    CALCULATE _nt1=_nt1 - 1
  ELSE
    CALCULATE _gam2[1..._nt]=_gam[2..._nt],_s2
#endif
  ENDIF
  VFMODEL [MODELSTRUCTURE=_best[<Index>]; FIXED=<FixedModel>; CHANGEITEMS=fixed,random,initial,constraints] RANDOM=#_newmod; INITIAL=_gam2[]; CONSTRAINTS=#_nt1(fixrelative),positive
ELSE
  VFMODEL [MODELSTRUCTURE=_best[<Index>]; FIXED=<FixedModel>; CHANGEITEMS=fixed,random,initial,constraints] RANDOM=#_newmod; INITIAL=_s2; CONSTRAINTS=positive
ENDIF
VMODEL MODELSTRUCTURE=_best[<Index>]
REML [PRINT=*; MVINCLUDE=<MVInclude>; MAXCYCLE=<MaxCycle>] Y=<Trait>; SAVE=_remlsavefixed[<Index>]
)";

// The number of random terms can differ between traits, so the old structures are deleted, the
// terms counted into _nt, and only then _vc created with that size for VKEEP to fill.
inline constexpr std::string_view kSaveComponentsTemplate = R"(DELETE [REDEFINE=yes] _mod,_vc,_nt,_s2,_cov
VKEEP [MODELS=_mod; SAVE=_remlsaverandom]
FCLASSIFICATION [NTERMS=_nt] TERMS=#_mod['Random']
POINTER [NVALUES=_nt] IDENTIFIER=_vc
SCALAR IDENTIFIER=_vc[1..._nt]
VKEEP [SIGMA2=_s2; SAVE=_remlsaverandom] TERMS=#_mod['Random']; COMPONENTS=_vc[1..._nt]
)";

// With a tester the result has one value for each of the two terms, so it goes into _tmpH2 first
// and the second, line-by-tester value is copied out. Without one there is a single term and the
// result is stored directly.
inline constexpr std::string_view kHeritabilityTemplate = R"(#if '<Tester>' != ''
VHERITABILITY  [PRINT=<PrintHeritability>; SAVE=_remlsaverandom] TERMS=<Lines>/<Tester>; HERITABILITY=_tmpH2[<Index>]
CALCULATE <H2>[<Index>]=_tmpH2[<Index>]$[2]
#else
VHERITABILITY [PRINT=<PrintHeritability>; SAVE=_remlsaverandom] TERMS=<Genotypes>; HERITABILITY=<H2>[<Index>]
#endif
)";

inline constexpr std::string_view kDisplayTemplate = "VDISPLAY [PRINT=<PrintOptions>]\n";

// The colour of pen 2 is changed for this plot and reset afterwards, so that later graphs do not
// inherit it.
inline constexpr std::string_view kDiagnosticPlotTemplate = R"(IF bTraitVal[<Index>].AND._exit[<Index>].eq.0
  PEN NUMBER=2; COLOUR='cornflowerblue'
  VPLOT [TITLE='Diagnostic plots for <Trait> (genotypes as fixed term)'; SAVE=_remlsavefixed[<Index>]] PEN=2
  PEN [RESET=yes] NUMBER=2
ENDIF
)";

inline constexpr std::string_view kFieldLayoutPlotTemplate = R"(IF bTraitVal[<Index>].AND._exit[<Index>].eq.0
  PEN [RESET=yes] NUMBER=4; COLOUR='cornflowerblue'
  AFIELDRESIDUALS [PRINT=shade; YORIENTATION=reverse; PENSHADE=4] Y=<Yparam>; X=<Xparam>; SAVE=_remlsavefixed[<Index>]; TITLE='Residuals in field layout for <Trait> (genotypes as fixed term)'
  PEN [RESET=yes] NUMBER=4
ENDIF
)";

// Both branches make the same call except that only the 'pellix' engine receives maxiter and
// tryspatial. The trait index is part of the result and plot file names, so traits run in the same
// folder do not overwrite each other.
inline constexpr std::string_view kFieldTrialAnalysisRTemplate = R"(#language R
# node: mixed model analysis of field trial
library(ZIRAD)
dname = "<WorkingFolder>"
init = ST.init(dname)
setwd(dname)
# Performs mixed modelling
if (init$engine=='pellix'){
  ST.run.model(datname="<DataStoreName>", trait="<Trait>", covariate=c(<ActiveCov>), env="<EnvName>", design="<Design>", engine=init$engine, fname='ST_model_results<Index>.RData', p1name='ResidualPlot<Index>.png', maxiter=<MaxIter>, tryspatial=<TrySpatial>, linextester=<LinexTester>)
}else{
  ST.run.model(datname="<DataStoreName>", trait="<Trait>", covariate=c(<ActiveCov>), env="<EnvName>", design="<Design>", engine=init$engine, fname='ST_model_results<Index>.RData', p1name='ResidualPlot<Index>.png', linextester=<LinexTester>)
}
)";

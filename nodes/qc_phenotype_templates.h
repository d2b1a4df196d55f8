/*
 * Holds script text with <Name> placeholders that reports on one trait, as engine commands or as R
 * code. Lines starting with #if, #else and #endif choose text while a script is being built,
 * whereas the engine's own IF, ELSE and ENDIF are decided when it runs. The engine scripts share
 * structures by name: the summary leaves _e, _envcorr and _tenvironlab[<Index>] behind, and the
 * environment correlation and scatter plots read them, so the summary has to run first. The R
 * scripts instead load or name a data store and write their graphs to files in the working folder.
 */
#pragma once

// The script templates of the quality control of phenotypes node: the summary statistics, the
// graphs of one trait, and the two R scripts.

#include <string_view>

// With environments, bHasMega decides at run time whether the groups are mega-environments,
// labelled by their levels when they have no labels, or plain environments. FCORRELATION reads _e,
// which the UnstackData lines fill, and PrintCorrelation reads the _envcorr it makes, so each flag
// needs the one before. With three statistics and the mean in column 2, the rows are sorted on
// _vsummary[2], highest first, and the labels move with them. Without environments, the IF opened
// after #else is closed under UsingEnvironments==0, so these two conditions must stay opposites.
// The text must not contain a closing parenthesis directly followed by a double quote, which would
// end the literal.
inline constexpr std::string_view kPhenotypeSummaryTemplate = R"(#if <UsingEnvironments>
DELETE [REDEFINE=yes] _dumTrait[<Index>],_dumGeno[<Index>],_dumLabEnv,_tenvironlab[<Index>],_eindex
IF bHasMega
  FBETWEENGROUPVECTORS [CLASSIFICATION=<SubGeno>[<Index>],<SubMegaEnv>[<Index>]] VECTOR=<SubTrait>,<SubGeno>[<Index>],<SubMegaEnv>[<Index>]; NEWVECTOR=_dumTrait[<Index>],_dumGeno[<Index>],_dumEnv[<Index>]
  GETATTRIBUTE [ATTRIBUTES=labels,levels] STRUCTURE=_dumEnv[<Index>]; SAVE=pAttEnv
  IF NVALUES(pAttEnv['labels']).NE.C('*')
    TXCONSTRUCT [TEXT=_tenvironlab[<Index>]] pAttEnv['labels']
  ELSE
    TXCONSTRUCT [TEXT=_tenvironlab[<Index>]] pAttEnv['levels']
  ENDIF
  CALCULATE _nle=NVALUES(_tenvironlab[<Index>])
  VARIATE [NVALUES=_nle] IDENTIFIER=_eindex; VALUES=!(1..._nle)
#if <UnstackData>
  POINTER [NVALUES=_tenvironlab[<Index>]; MODIFY=yes] IDENTIFIER=_e
  UNSTACK [DATASET=_dumEnv[<Index>]; IDSTACKED=_dumGeno[<Index>]] STACKEDVECTOR=#_nle(_dumTrait[<Index>]); DATASETINDEX=#_eindex; UNSTACKEDVECTOR=_e[#_tenvironlab[<Index>]]
#endif
ELSE
  DUPLICATE OLDSTRUCTURE=<SubTrait>,<SubGeno>[<Index>],<SubEnv>[<Index>],_envlabels[<Index>],_envdatasetindex; NEWSTRUCTURE=_dumTrait[<Index>],_dumGeno[<Index>],_dumEnv[<Index>],_tenvironlab[<Index>],_eindex
#if <UnstackData>
  CALCULATE _nle=NVALUES(_tenvironlab[<Index>])
  POINTER [NVALUES=_tenvironlab[<Index>]; MODIFY=yes] IDENTIFIER=_e
  UNSTACK [DATASET=<Envs>; IDSTACKED=<Genotypes>] STACKEDVECTOR=#_nle(<Trait>); DATASETINDEX=#_envdatasetindex; UNSTACKEDVECTOR=_e[#_tenvironlab[<Index>]]
#endif
ENDIF
#if <HasCorrelation>
FCORRELATION [PRINT=*; CORRELATIONS=_envcorr] DATA=_e[]
#endif
DELETE [REDEFINE=yes; REMOVE=yes] _savesummary[<Index>]
DESCRIBE [PRINT=<PrintOption>; SELECTION=<SummarySelectionLabels>; GROUPS=_dumEnv[<Index>]] DATA=_dumTrait[<Index>]; SUMMARIES=_savesummary[<Index>]
#if <NumStatistics> > 0
CAPTION TEXT='Summary statistics for <Trait>'; STYLE=major
SORT [INDEX=_eindex; DIRECTION=ascending] OLDVECTOR=_tenvironlab[<Index>]; NEWVECTOR=_tsenvironlab[<Index>]
VARIATE [NVALUES=_tsenvironlab[<Index>]] IDENTIFIER=_vsummary[1...<NumStatistics>]
MATRIX [ROWS=NVALUES(_tenvironlab[<Index>]); COLUMNS=<NumStatistics>] IDENTIFIER=_matrix; VALUES=!(#_savesummary[<Index>][])
CALCULATE _vsummary[1...<NumStatistics>]=_matrix$[*;1...<NumStatistics>]
#if <SortPosition> > 0
SORT [INDEX=_vsummary[<SortPosition>]; DIRECTION=descending] OLDVECTOR=_vsummary[],_tsenvironlab[<Index>]; NEWVECTOR=_vsummary[],_newEnvLabels
VARIATE [NVALUES=_newEnvLabels; MODIFY=yes] IDENTIFIER=_vsummary[1...<NumStatistics>]
#endif
PRINT [RLPRINT=labels] STRUCTURE=_vsummary[]; \
HEADING=<SummaryLabels>
VARIATE [NVALUES=!T(<SummaryLabels>); MODIFY=yes] \
IDENTIFIER=_savesummary[<Index>][]
#endif
#if <PrintCorrelation>
SYMMETRICMATRIX [ROWS=_tenvironlab[<Index>]; MODIFY=yes] IDENTIFIER=_envcorr
IF bHasMega
  CAPTION TEXT='Correlation between mega-environment means'; STYLE=major
ELSE
  CAPTION TEXT='Correlation between environment means'; STYLE=major
ENDIF
PRINT [IPRINT=*; SQUASH=yes; MISSING='-'] STRUCTURE=_envcorr
#endif
#else
IF bTraitVal[<Index>]
  DELETE [REDEFINE=yes; REMOVE=yes] _savesummary[<Index>],_saveTVXsummary[<Index>]
  DESCRIBE [PRINT=<PrintOption>; SELECTION=<SummarySelectionLabels>] DATA=<Trait>; SUMMARIES=_savesummary[<Index>]
#if <NumStatistics> > 0
  TEXT IDENTIFIER=_sumtext; VALUES=!T(<SummaryLabels>)
#else
  TEXT IDENTIFIER=_sumtext
#endif
  DESCRIBE [PRINT=*; SELECTION=nval,nmv,mean,median,min,max,range,q1,q3,var,sd] DATA=<Trait>; SUMMARIES=_saveTVXsummary[<Index>]
#endif
#if <UsingEnvironments>==0
ENDIF
#endif
)";

// The dummy _dummy_env stands for whichever grouping factor bHasMega selects, so a single BOXPLOT
// statement serves both cases. Pens 2 and 3 are reset at the end, otherwise their colours and
// symbol would carry over into later graphs.
inline constexpr std::string_view kPhenotypeBoxplotTemplate = R"(IF bTraitVal[<Index>]
  PEN NUMBER=2,3; COLOUR='red','cornflowerblue'; SYMBOL=2
#if <WithEnvironments>
  IF bHasMega
    DUMMY IDENTIFIER=_dummy_env; VALUE=<SubMegaenv>[<Index>]
    TXCONSTRUCT [TEXT=_bxTitle] 'Mega-environments'
  ELSE
    DUMMY IDENTIFIER=_dummy_env; VALUE=<Subenv>[<Index>]
    TXCONSTRUCT [TEXT=_bxTitle] 'Environments'
  ENDIF
  BOXPLOT [TITLE='Boxplot for <Trait>'; BOXTITLE=#_bxTitle; WINDOW=1; METHOD=schematic; SCREEN=clear; BAR%=100] DATA=_sub<Trait>; GROUPS=_dummy_env; UNITLABELS=*
#else
  BOXPLOT [TITLE='Boxplot for <Trait>'; WINDOW=1; METHOD=schematic; SCREEN=clear; BAR%=100] DATA=<Trait>; UNITLABELS=*
#endif
  PEN [RESET=yes] NUMBER=2,3
ENDIF
)";

// Environments give one trellis panel per group, with the title built at run time because it
// depends on bHasMega. A single environment gives one plain histogram, drawn when
// bTraitVal[<Index>] is true. Both branches reset pen 2 after use.
inline constexpr std::string_view kPhenotypeHistogramTemplate = R"(#if <WithEnvironments>
PEN NUMBER=2; COLOUR='cornflowerblue'
IF bHasMega
  DUMMY IDENTIFIER=_dummy_env; VALUE=<SubMegaenv>[<Index>]
  TXCONSTRUCT [TEXT=_htTitle] 'Histograms of <Trait> within mega-environments'
ELSE
  DUMMY IDENTIFIER=_dummy_env; VALUE=<Subenv>[<Index>]
  TXCONSTRUCT [TEXT=_htTitle] 'Histograms of <Trait> within environemnts'
ENDIF
TRELLIS [GROUPS=_dummy_env; TITLE=_htTitle; TMETHOD=labels; USEPENS=yes; KEYHEIGHT=0] Y=_sub<Trait>; METHOD=histogram
PEN [RESET=yes] NUMBER=2
#else
IF bTraitVal[<Index>]
  PEN NUMBER=2; COLOUR='cornflowerblue'
  DHISTOGRAM [TITLE='Histogram for <Trait>'; WINDOW=1; KEYWINDOW=0] DATA=<Trait>
  PEN [RESET=yes] NUMBER=2
ENDIF
#endif
)";

// PRINT=* suppresses the printed output, leaving just the graph, and a trait whose bTraitVal flag
// is false draws nothing.
inline constexpr std::string_view kPhenotypeNormalPlotTemplate = R"(IF bTraitVal[<Index>]
  DPROBABILITY [PRINT=*; WINDOW=1] DATA=<Trait>
ENDIF
)";

// Draws the _envcorr matrix that the summary script computed, so it needs a summary built with
// HasCorrelation for the same trait. The title goes through a text structure because the choice
// between the two wordings is made at run time.
inline constexpr std::string_view kEnvironmentCorrelationPlotTemplate = R"(IF bHasMega
  TEXT IDENTIFIER=_tenvcorrplottitle; VALUES=!T('Correlation between mega-environments means for <Trait>')
ELSE
  TEXT IDENTIFIER=_tenvcorrplottitle; VALUES=!T('Correlation between environment means for <Trait>')
ENDIF
DCORRELATION PVARIATES=_envcorr; TITLE=#_tenvcorrplottitle
)";

// Two environments give one graph of _e[2] against _e[1], with the axes titled by the first two
// labels; three or more give a matrix of pairwise plots. The first branch reads both elements of
// _e, so two environments are the minimum.
inline constexpr std::string_view kEnvironmentScatterPlotTemplate = R"(#if <NumActiveEnvs> < 3
XAXIS [RESET=yes] WINDOW=3; TITLE=#_tenvironlab[<Index>]$[1]
YAXIS [RESET=yes] WINDOW=3; TITLE=#_tenvironlab[<Index>]$[2]
DGRAPH [TITLE='Scatter plot of environments for <Trait>'; WINDOW=3; KEYWINDOW=0] Y=_e[2]; X=_e[1]
#else
DMSCATTER Y=_e; TITLE='Scatter plot matrix for <Trait>'; YTITLES=_tenvironlab[<Index>]
#endif
)";

// The file given to load() must hold a variable named object, whose megadata or data part is used.
// The summary call stays open across the #if blocks: each optional line starts with its own comma,
// so leaving one out never leaves a stray comma, and <Labels> must not end in one. For trait Yield
// and index 2 with just the boxplot, the call ends with Boxplot=T,
// BoxplotFile='Yield_boxplot2.png' and the closing parenthesis.
inline constexpr std::string_view kGxEPhenotypeSummaryRTemplate = R"(#language R
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
load("<DataStoreName>")
# Calculate the summary statistics
#if <HasMegaName>
GE.summary.trait(data=object$megadata, trait="<Trait>", env="<MegaEnvName>", genotype="<Genotypes>", <Labels>
#else
GE.summary.trait(data=object$data, trait="<Trait>", env="<EnvName>", genotype="<Genotypes>", <Labels>
#endif
#if <BoxplotTest>
, Boxplot=T, BoxplotFile='<Trait>_boxplot<Index>.png'
#endif
#if <HistogramTest>
, Histogram=T, HistogramFile='<Trait>_histogram<Index>.png'
#endif
#if <CorPlotTest>
, Corplot = T, CorplotFile='<Trait>_heatmap<Index>.png'
#endif
#if <ScatterPlotTest>
, Scatterplot= T, ScatterplotFile='<Trait>_scatterplot<Index>.png'
#endif
#if <CorMatTest>
, CorMat = T, CorMattxt='<Trait>_corrmat<Index>.txt'
#endif
)
)";

// A trait without values gets its own HTML report and ends R with status 3, which lets the calling
// process tell this case from a normal end; nothing below it then runs. Missing values are set
// before the summary and outlier steps so that both see the changed data. Unit numbers 3,7 give
// miss two elements and traits two copies of the trait name, keeping the two vectors paired. The
// summary call uses leading commas for its options, as in the script across environments.
inline constexpr std::string_view kPhenotypeSummaryRTemplate = R"(#language R
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
# Check that trait contains values
trt.miss<-ST.check.alltrtmissing(datname="<DataStoreName>", traitnames="<Trait>", envname="<EnvName>")
if ("<Trait>" %in% trt.miss){
  ST.HTML.report.missingTrait(trait="<Trait>", env="<EnvName>")
  quit(save="default", status=3)
}
#if <SetMissing>
miss <- c(<UnitNumbers>)
traits <- rep("<Trait>",times=length(miss))
ST.set.missing.trait.values(datname="<DataStoreName>", missing.unitnumbers=miss, missing.traitnames=traits)
#else
ST.set.missing.trait.values(datname="<DataStoreName>")
#endif
# node: quality control of phenotypes
# Calculate the summary statistics
ST.summary.trait(datname="<DataStoreName>", traitnames="<Trait>", envname="<EnvName>", <Labels>
#if <BoxplotTest>
, Boxplot=T, BoxplotFile='<Trait>_boxplot<Index>.png'
#endif
#if <HistogramTest>
, Histogram=T, HistogramFile='<Trait>_histogram<Index>.png'
#endif
#if <NormalPlotTest>
, QQplot=T, QQplotFile='<Trait>_normalplot<Index>.png'
#endif
)
ST.outlier(datname="<DataStoreName>", trait="<Trait>", envname="<EnvName>")
)";

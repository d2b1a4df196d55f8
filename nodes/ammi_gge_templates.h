/*
 * Holds the script text that the AMMI and GGE builders fill in. Lines starting with "#if" are
 * settled while the template is processed, whereas IF and ENDIF remain in the script and are
 * tested by the engine as it runs. The engine templates work on structures already in the session;
 * the R ones load the data store, and of these only the AMMI script writes its result back.
 */
#pragma once

// The script templates of the AMMI and GGE biplot nodes. The AMMI engine template is cut where
// the builder puts the scaling define, which only the AMMI2 branch may see.

#include <string_view>

// Limits the requested number of scores to _nle-1 and then raises it to at least 1; _nle must be
// set by the statements before. With 5 scores asked for and _nle at 4, _nroots is 3; with _nle at
// 2 it is 1.
inline constexpr std::string_view kAmmiTemplateOpening = R"(CALCULATE _root=_nle-1
CALCULATE _root=MIN(!(<NRoots>,#_root))
CALCULATE _nroots=MAX(!(1,#_root))
#if <SaveFitted>
DELETE [REDEFINE=yes] _ammifitted
#endif
#if <Ammi2Plot>
)";

// Starts inside the branch left open above. The AMMI2 plot needs two axes, so it is skipped unless
// _nroots exceeds 1, and the graph name is sent only after the device is closed. The export blanks
// the cells that were missing in <SubTrait>, so estimated values do not reach the file; it does
// this on a duplicate to keep <NodeTrait> intact. An existing file is merged by environment and
// genotype, which lets further traits add their columns.
inline constexpr std::string_view kAmmiTemplateClosing = R"(IF _nroots.GT.1
  SCALAR IDENTIFIER=_sdevice
  SETDEVICE FILENAME='<GraphFilename>'; NUMBER=_sdevice; ACTION=synchronous
  AMMI [PRINT=<PrintOpts>; NROOTS=_nroots; DIMENSIONS=<DimOpts>; PLOT=<PlotOpts>; SCALING=<scaling>] DATA=<NodeTrait>; GENOTYPES=<SubGeno>; ENVIRONMENTS=<SubEnv>; FITTEDVALUES=<FittedValues>; TITLEPREFIX=<Title>
  CLOSE CHANNEL=_sdevice; FILETYPE=graphics
  TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxg =''<GraphFilename>'''
  %SEND _result_
ENDIF
#else
AMMI [PRINT=<PrintOpts>; NROOTS=_nroots; DIMENSIONS=<DimOpts>; PLOT=<PlotOpts>; SCALING=<scaling>] DATA=<NodeTrait>; GENOTYPES=<SubGeno>; ENVIRONMENTS=<SubEnv>; FITTEDVALUES=<FittedValues>; TITLEPREFIX=<Title>
#endif
#if <SaveFitted>
ENQUIRE CHANNEL=-1; NAME='<FittedValuesFile>'; EXIST=_bFound
CALCULATE _numValuesG=NVALUES(<SubGeno>)
TXCONSTRUCT [TEXT=_t_subGeno] <SubGeno>
DUPLICATE <NodeTrait>; _nodeTempMeans_
CALCULATE _nodeTempMeans_,_ammifitted=MVINSERT(_nodeTempMeans_,_ammifitted; <SubTrait>.IN.C('*'))
IF _bFound
  EXPORT [PRINT=*; OUTFILE='<FittedValuesFile>'; METHOD=merge; PLAINNAMES=yes; CSVOPTIONS=noquotes; WITH=!t('Environments','Genotypes'); UPDATE=yes; MISSING=''] DATA=<SubEnv>,_t_subGeno,_nodeTempMeans_,_ammifitted; COLUMNS='Environments','Genotypes$','<Trait>','Afv_<Trait>'
ELSE
  EXPORT [PRINT=*; OUTFILE='<FittedValuesFile>'; METHOD=overwrite; PLAINNAMES=yes; CSVOPTIONS=noquotes; MISSING=''] DATA=<SubEnv>,_t_subGeno,_nodeTempMeans_,_ammifitted; COLUMNS='Environments','Genotypes$','<Trait>','Afv_<Trait>'
ENDIF
#endif
)";

// In the forced form the engine tests bHasMega, so that scalar must exist. The mean of the group
// levels within an environment is its group number, as long as all its cells share one group: 2,
// 2, 2 gives 2. The table then becomes a variate with one value per environment. Both are deleted
// afterwards because another trait may have a different number of environments.
inline constexpr std::string_view kGgeBiplotTemplate = R"(#if !<ForceMegaEnv>
GGEBIPLOT [SCPLOT=<hull>,<sector>,<megaenvironment>,<vector>; SCALING=<scaling>; NORMALIZE=<normalize>]\
    DATA=_sub<trait>; GENOTYPES=_subGeno[<index>]; ENVIRONMENTS=_subEnv[<index>];\
    TITLE='GGE biplot for <trait> (<scaling> scaling)';
#else
IF bHasMega
  TABULATE [PRINT=*; CLASSIFICATION=_subEnv[<index>]] DATA=NEWLEVELS(_subMegaEnv[<index>]); MEANS=_megatable
  VTABLE TABLE=_megatable; VARIATE=_megagroups
  GGEBIPLOT [SCPLOT=<hull>,<sector>,<megaenvironment>; SCALING=environment; NORMALIZE=no]\
      DATA=_sub<trait>; GENOTYPES=_subGeno[<index>]; ENVIRONMENTS=_subEnv[<index>];\
      TITLE='GGE biplot for <trait> (environment scaling)'; MEGAGROUPS=_megagroups
  DELETE [REDEFINE=yes] _megagroups,_megatable
ELSE
  GGEBIPLOT [SCPLOT=<hull>,<sector>,<megaenvironment>; SCALING=environment; NORMALIZE=no]\
      DATA=_sub<trait>; GENOTYPES=_subGeno[<index>]; ENVIRONMENTS=_subEnv[<index>];\
      TITLE='GGE biplot for <trait> (environment scaling)'
ENDIF
#endif
)";

// Each optional output ends in a comma, so character(0) closes the vector without adding an
// element, even when none is chosen. The result is filed under the trait in object$AMMI before the
// store is replaced, which keeps the results of other traits.
inline constexpr std::string_view kAmmiRTemplate = R"(#language R
# node: AMMI analysis
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
load("<DataStoreName>")
scalingVec <- list("genotype"=0.0, "environment"=1.0, "symmetric"=0.5)
scaling <- scalingVec$<scaling>
object$AMMI[["<Trait>"]]<- GE.AMMI(object$data, trait="<Trait>", genotype="<SubGeno>", env="<SubEnv>",
  outtxt = paste0("GE_ammi_","<Trait>",".txt"),
  outputOptions = c(
#if <Aovtable>
  "aovTable",
#endif
#if <Estimates>
  "estimates",
#endif
#if <Stability>
  "AMMIstability",
#endif
  character(0)), AMMI2plot = <Ammi2Plot>, pngname.AMMI2 = paste0("<Trait>","_ammi2_biplot<index>.png"), scale.AMMI2 = scaling,
  AMMI1plot = <Ammi1Plot>, pngname.AMMI1 = paste0("<Trait>", "_ammi1_biplot<index>.png"), scale.AMMI1 = 1,
  nPC = <NRoots>, center = T, scale = F)
unlink("<DataStoreName>")
save(object, file="<DataStoreName>")
)";

// The line with "scale = <normalize>, " ends in a blank.
inline constexpr std::string_view kGgeBiplotRTemplate = R"(#language R
# node: GGE biplot
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
load("<DataStoreName>")
scalingVec <- list("genotype"=0.0, "environment"=1.0, "symmetric"=0.5)
scaling <- scalingVec$<scaling>
GE.GGE(object$data, trait="<Trait>", genotype="<Genotype>", env="<Env>",
  nPC = 2, center = T, scale = <normalize>, 
  pngname = paste0("<Trait>","_GGEbiplot<index>.png"), scale.biplot = scaling)
)";

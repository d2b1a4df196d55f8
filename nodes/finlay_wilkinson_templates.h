/*
 * Holds the texts that the Finlay-Wilkinson and stability builders fill in. Names in angle
 * brackets are replaced by the builder's defines, and lines starting with #if, #else and #endif
 * keep or drop text while the script is built. The engine's own IF statements stay in the script
 * and are decided when it runs. A marker renamed here must be renamed in the builder too.
 */
#pragma once

// The script templates of the Finlay-Wilkinson node and the stability coefficients node.

#include <string_view>

// The dummy _dummy_env stands for whichever environment factor applies, so the analysis is written
// only once. The index is added here, so the environment names must arrive without one.
inline constexpr std::string_view kFinlayWilkinsonTemplate = R"(IF bHasMega
  DUMMY IDENTIFIER=_dummy_env; VALUE=<SubMegaEnv>[<index>]
ELSE
  DUMMY IDENTIFIER=_dummy_env; VALUE=<SubEnvironment>[<index>]
ENDIF
MODEL Y=<SubTrait>
RFINLAYWILKINSON [PRINT=<PrintOpts>; PLOT=<PlotOpts>; DIRECTION=<direction>; NBEST=<NBest>; MAXCYCLE=30] GENOTYPES=<SubGeno>; ENVIRONMENTS=_dummy_env; TITLE='<Title>'
)";

// The trellis plot is drawn only for subsets of at most 64 genotypes; the indented trellis
// script goes between the two pieces.
inline constexpr std::string_view kTrellisGuardOpening = "IF NLEVELS(<SubGeno>).LE.64\n";
inline constexpr std::string_view kTrellisGuardClosing = "ENDIF\n";

// The mega-environment test stays in the script, so both branches carry the full command and must
// be changed together. The graph form prints nothing and saves no table; the other form saves the
// table and then labels it with the trait.
inline constexpr std::string_view kStabilityTemplate = R"(IF bHasMega
#if <graph>
  GESTABILITY [PRINT=*; METHOD=<method>; BESTMETHOD=<best>; PLOT=stability] Y=_node<trait>; GENOTYPES=<SubGeno>; ENVIRONMENTS=<SubMegaEnv>; TITLE='Stability coefficients for <trait>'
#else
  GESTABILITY [PRINT=sortedstability; METHOD=<method>; BESTMETHOD=<best>; NBEST=<NBest>; DIRECTION=<direction>] Y=_node<trait>; GENOTYPES=<SubGeno>; ENVIRONMENTS=<SubMegaEnv>; STABILITY=<stability>
  TABLE [MODIFY=yes] IDENTIFIER=<stability>; EXTRA='<trait>'
#endif
ELSE
#if <graph>
  GESTABILITY [PRINT=*; METHOD=<method>; BESTMETHOD=<best>; PLOT=stability] Y=_node<trait>; GENOTYPES=<SubGeno>; ENVIRONMENTS=<SubEnv>; TITLE='Stability coefficients for <trait>'
#else
  GESTABILITY [PRINT=sortedstability; METHOD=<method>; BESTMETHOD=<best>; NBEST=<NBest>; DIRECTION=<direction>] Y=_node<trait>; GENOTYPES=<SubGeno>; ENVIRONMENTS=<SubEnv>; STABILITY=<stability>
  TABLE [MODIFY=yes] IDENTIFIER=<stability>; EXTRA='<trait>'
#endif
ENDIF
)";

// Each chosen output word brings its own comma, and the closing character(0) adds nothing to the
// vector but keeps the list valid, even when no word is chosen. The object is loaded, extended by
// this trait and saved again, so results of earlier scripts on the same file are kept.
inline constexpr std::string_view kFinlayWilkinsonRTemplate = R"(#language R
# node: FW analysis
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
load("<DataStoreName>")
object$FW[["<trait>"]] <- GE.FW(Y=object$data, trait="<trait>", genotype="<Genotypes>", env="<envs>",
  outtxt = paste0("GE_FW_","<trait>",".txt"),
#if <bNBest>
  Nbest = <NBest>,
#endif
  outputOptions = c(
#if <model>
  "model",
#endif
#if <summary>
  "summary",
#endif
#if <estimates>
  "estimates",
#endif
#if <sensitivities>
  "sensitivities",
#endif
  character(0)), sortBYsens="<direction>",
#if <scatterplot>
  scatterplot = T, scatterplotFile = paste0("<trait>","_sensitivities<index>.png"),
#endif
#if <lineplot>
  lineplot = T, lineplotFile = paste0("<trait>","_fittedLines<index>.png"),
#endif
#if <trellislines>
  trellisplot = T, trellisplotFile = paste0("<trait>","_fwtrellis<index>.png"),
#endif
  maxcycle = 15, tol = 0.001)
unlink("<DataStoreName>")
save(object, file="<DataStoreName>")
)";

// The method names are picked by three logical values in the order superiority, static, wricke.
// Like the script above, it rewrites the whole data store file, so two such scripts must not run
// on one file at the same time.
inline constexpr std::string_view kStabilityRTemplate = R"(#language R
# node: calculate stability
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
load("<DataStoreName>")
object$stability[["<trait>"]] <- GE.stability(Y=object$data, trait="<trait>", genotype="<Genotypes>", env="<envs>",
  method = c("superiority", "static", "wricke")[c(<SuperiorityTest>, <StaticTest>, <WrickeTest>)],
  superiority.bestmethod = "<best>",
#if <graph>
  plot = T, pngname = paste0("<trait>","_stability_means<index>.png"),
#endif
#if <NBestTest>
  Nbest=<NBest>,
#endif
  sorted="<direction>")
unlink("<DataStoreName>")
save(object, file="<DataStoreName>")
)";

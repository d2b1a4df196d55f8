/*
 * Holds script text with placeholders in angle brackets and two layers of conditions: #if lines,
 * settled by the defines, and IF blocks, which the engine settles while it runs. The report pieces
 * form one sequence: head, box plot opening and closing, pages, section openings, trait sections.
 * Several leave an #if open that a later piece ends, so they balance only together and in that
 * order. They share the channel _chan and the text _txtraitname. The R template does its work
 * trait by trait, saving each mega-environment table back into the data store, and makes the
 * report only when <lastTrait> holds.
 */
#pragma once

// The script templates of the GxE report node. The engine report is assembled from the pieces
// below with the statements of the run side and the generated box plot pages between them.
// The project caption is guarded by a flag rather than by comparing the quoted name, since a
// double quote in the name would end the quoted text of the condition and fail the report.

#include <string_view>

// _chan starts as a missing value and carries the channel number from OPEN to the later pieces.
// OUTPUT then sends what follows into the htm file until the trait sections switch back. The links
// name the workbooks without a path because these are written to the same <WorkFolder> as the
// report. The last statement sets _txtraitname, which the trait sections index by trait, so it
// must stay outside the IF blocks.
inline constexpr std::string_view kGxEReportHead = R"(IF bHasMega
  DUMMY IDENTIFIER=_dummy_env; VALUE=_subMegaEnv
ELSE
  DUMMY IDENTIFIER=_dummy_env; VALUE=_subEnv
ENDIF
SCALAR IDENTIFIER=_chan; VALUE=*
OPEN NAME='<WorkFolder>/GxE_report.htm'; CHANNEL=_chan; FILETYPE=output; WIDTH=400; STYLE=html; HTMLHEAD='%QRNDIR%/support/Mirelta.css'
OUTPUT _chan
CAPTION TEXT='Report from GxE analysis'; STYLE=major
#if <HasProjectName>
CAPTION TEXT='Project: <ProjectName>'; STYLE=minor
#endif
CAPTION TEXT='Date: <TimeStamp>'; STYLE=plaintext
TXCONSTRUCT [TEXT=_tfilelink] STRUCTURE='~h{<}a href=""GxE_Means.xlsx"" ~h{>}GxE_Means.xlsx~h{<}/a~h{>}'
PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='File containing means: ',_tfilelink
GXEMEANTABLES [DIRECTION=descending] DATA=<TraitParams>; GENOTYPES=<geno>; ENVIRONMENTS=<env>; SUMMARYSTATISTICS=BlueSummary; OUTFILENAME='<WorkFolder>/GxE_Means.xlsx'
TXCONSTRUCT [TEXT=_tfilelink] STRUCTURE='~h{<}a href=""GxE_AMMI.xlsx"" ~h{>}GxE_AMMI.xlsx~h{<}/a~h{>}'
PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='File containing AMMI estimates: ',_tfilelink
AGXEMEANTABLES [DIRECTION=descending] FVFILENAME='<WorkFolder>/AmmiFittedValues.csv'; OUTFILENAME='<WorkFolder>/GxE_AMMI.xlsx'
IF bHasMega
  TXCONSTRUCT [TEXT=_tfilelink] STRUCTURE='~h{<}a href=""GxE_BLUPs.xlsx"" ~h{>}GxE_BLUPs.xlsx~h{<}/a~h{>}'
  PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='File containing predicted means (BLUPs) for mega environments: ',_tfilelink
  CAPTION 'Environment groupings'; STYLE=major
  PRINT [IPRINT=*; STYLE=plaintext] megvartitle
  DECIMALS megclass[1]; DECIMALS=megdec
  PRINT megclass[1],meglabsort; HEAD='Group','Environment'; DECIMALS=megdec,*
  GXETABLE [NBEST=20; DIRECTION=descending] DATA=<TraitParams>; GENOTYPES=<geno>; ENVIRONMENTS=<env>; MEGAENVIRONMENTS=<mega>; OUTFILENAME='<WorkFolder>/GxE_BLUPs.xlsx'
ELSIF bMatchedGroups
  CAPTION 'Environment groupings'; STYLE=major
  TXCONSTRUCT [TEXT=matchedEnvCaption] 'The mega environment (',_mname_tmp,') was excluded from the analysis as it does not group together any of the environments.'
  CAPTION TEXT=matchedEnvCaption; STYLE=plaintext
ENDIF
TXCONSTRUCT [TEXT=_txtraitname] STRUCTURE=<parameter>
)";

// Leaves two #if levels open for kGxEReportBoxplotClosing and the pieces after it. With one trait
// and <BoxPlot> set, the picture is only linked; otherwise a device is opened on the same file
// name, and the plot statements placed after this piece draw into it.
inline constexpr std::string_view kGxEReportBoxplotOpening = R"(CAPTION TEXT='Boxplot for traits'; STYLE=major
#if <NumActiveTraits> < 2
#if <BoxPlot>
TXCONSTRUCT [TEXT=_timage] STRUCTURE='<trait>_boxplot001.png'
PLINK [CHANNEL=_chan; EXCLUDEPATH=yes] FILENAME=_timage
#else
SETDEVICE FILENAME='<WorkFolder>/<trait>_boxplot001.png'; NUMBER=_sdevice; ACTION=synchronous
)";

// CLOSE comes before PLINK so that the picture is complete when the report refers to it. The
// #endif ends the <BoxPlot> level, while the #else starts the case of two or more traits and stays
// open for the pages. FFRAME lays out 2 x 2 = 4 windows, numbered 5 to 8.
inline constexpr std::string_view kGxEReportBoxplotClosing = R"(CLOSE CHANNEL=_sdevice; FILETYPE=graphics
PLINK [CHANNEL=_chan; EXCLUDEPATH=yes] FILENAME='<trait>_boxplot001.png'
#endif
#else
FFRAME [PRINT=*; ARRANGEMENT=square; ROWS=2; COLUMNS=2; STARTWINDOW=5]
)";

// The plot statements of one page go between this piece and kGxEReportPageClosing. Both must get
// the same <GraphFile>, or the report links a picture other than the one just drawn.
inline constexpr std::string_view kGxEReportPageOpening =
    "SETDEVICE FILENAME='<WorkFolder>/<GraphFile>'; NUMBER=_sdevice; ACTION=synchronous\n";
// Each page has to be closed before the next is opened, since the pages share the one device
// scalar _sdevice.
inline constexpr std::string_view kGxEReportPageClosing = R"(CLOSE CHANNEL=_sdevice; FILETYPE=graphics
PLINK [CHANNEL=_chan; EXCLUDEPATH=yes] FILENAME='<GraphFile>'
)";

// This #endif ends the <NumActiveTraits> condition left open by the box plot pieces. Each of these
// four openings ends the condition before it and leaves its own open, so the depth stays at one
// until kGxEReportTraitSections closes the last. The statements of a section go directly after its
// opening.
inline constexpr std::string_view kGxEReportBestModelOpening = "#endif\n#if <VarianceCovariance>\n";
inline constexpr std::string_view kGxEReportSuperiorityOpening = "#endif\n#if <Stability_SCSuperiority>\n";
inline constexpr std::string_view kGxEReportStaticOpening = "#endif\n#if <Stability_SCStatic>\n";
inline constexpr std::string_view kGxEReportWrickeOpening = "#endif\n#if <Stability_SCWricke>\n";

// READ turns a name into a structure: for the trait yield, _tname holds '_subyield', and #_ptname
// then stands for the structure _subyield. The Finlay part must stay ahead of the AMMI part, which
// points _ptname at _nodeyield when the data have missing values. <Finlay_SortedSensitivities>
// needs <Finlay> or <AMMI> as well, since _ptname is set only under those. The covariance matrix
// is left out for the models IDENTITY and CS. OUTPUT 1 and CLOSE stand after the last #endif, so
// the report file is closed whichever sections were chosen.
inline constexpr std::string_view kGxEReportTraitSections = R"(#endif
#if <AMMI> || <Finlay> || <VarianceCovariance> || <GGEBiplot>
FOR [NTIMES=<NumActiveTraits>; INDEX=i]
  TXCONSTRUCT [TEXT=trait_title] STRUCTURE='Trait: ',_txtraitname$[i]
  CAPTION TEXT=trait_title; STYLE=major
#if <AMMI> || <Finlay>
  TXCONSTRUCT [TEXT=_tname] STRUCTURE='_sub',_txtraitname$[i]
  POINTER [NVALUES=1] IDENTIFIER=_ptname
  READ [CHANNEL=_tname] STRUCTURE=_ptname
#endif
#if <Finlay_SortedSensitivities>
  IF bHasMega
    DUMMY IDENTIFIER=_dummy_env; VALUE=_subMegaEnv[i]
  ELSE
    DUMMY IDENTIFIER=_dummy_env; VALUE=_subEnv[i]
  ENDIF
  MODEL Y=#_ptname
  RFINLAYWILKINSON [PRINT=sortedsensitivities; PLOT=*; NBEST=<NBest>; DIRECTION=<Finlay_Direction>; MAXCYCLE=30] GENOTYPES=_subGeno[i]; ENVIRONMENTS=_dummy_env
#endif
#if <Finlay_SensitivitiesPlot>
  TXCONSTRUCT [TEXT=_timage] STRUCTURE=_txtraitname$[i],'_fwsensitivities001.png'
  PLINK [CHANNEL=_chan; EXCLUDEPATH=yes] FILENAME=_timage
#endif
#if <AMMI>
  IF NMV(#_ptname).GT.0
    TXCONSTRUCT [TEXT=_timputedname] STRUCTURE='_node',_txtraitname$[i]
    READ [CHANNEL=_timputedname] STRUCTURE=_ptname
  ENDIF
  AMMI [PRINT=aovtable; NROOTS=<AMMI_NRoots>; PLOT=*] DATA=#_ptname; GENOTYPES=_subGeno[i]; ENVIRONMENTS=_subEnv[i]
#endif
#if <GGEBiplot_SCVector>
  TXCONSTRUCT [TEXT=_timage] STRUCTURE=_txtraitname$[i],'_vectorggebiplot001.png'
  PLINK [CHANNEL=_chan; EXCLUDEPATH=yes] FILENAME=_timage
#endif
#if <GGEBiplot_MegaPlot>
  TXCONSTRUCT [TEXT=_timage] STRUCTURE=_txtraitname$[i],'_megaggebiplot001.png'
  PLINK [CHANNEL=_chan; EXCLUDEPATH=yes] FILENAME=_timage
#endif
#if <VarianceCovariance>
  TXCONSTRUCT [TEXT=_vselGeno] STRUCTURE='Genotypes'
  TXCONSTRUCT [TEXT=_vselEnv] STRUCTURE='Environments'
  CAPTION TEXT='Modelling genetic variance and covariance'; STYLE=major
  DELETE [REDEFINE=yes] _cov
  VDISPLAY [PRINT=components] _remlmodel[i]
  IF _selmodel[i].nes.'IDENTITY'.AND._selmodel[i].nes.'CS'
    CAPTION TEXT='Estimated covariance model'; STYLE=major
    PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE='Residual term: ',_vselGeno,'.',_vselEnv; JUSTIFICATION=left
    TXCONSTRUCT [TEXT=txfac] STRUCTURE='Factor: ',_vselGeno
    PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE=!T(#txfac,'Model: Identity'); JUSTIFICATION=left
    TXCONSTRUCT [TEXT=txfac] STRUCTURE='Factor: ',_vselEnv
    TXCONSTRUCT [TEXT=_txModel] STRUCTURE='Model: ',_tmod2$[i]
    PRINT [IPRINT=*; SQUASH=yes; STYLE=plaintext] STRUCTURE=!T(#txfac,#_txModel); JUSTIFICATION=left
    CAPTION TEXT='Covariance matrix:'; STYLE=plaintext
    PRINT [IPRINT=*; SQUASH=yes] STRUCTURE=_gencov[i]
  ENDIF
  IF bHasMega
    CAPTION TEXT='Correlation between mega-environments according to model:'; STYLE=plaintext
  ELSE
    CAPTION TEXT='Correlation between environments according to model:'; STYLE=plaintext
  ENDIF
  PRINT [IPRINT=*; SQUASH=yes] STRUCTURE=_gencorr[i]
#endif
ENDFOR
#endif
OUTPUT 1
CLOSE CHANNEL=_chan; FILETYPE=output
)";

// With <Clear> the plot starts a fresh screen and its title carries <PrefixTitle>; without it
// SCREEN=keep adds the plot to what is already drawn, so the first plot of a page is the one that
// needs the flag. A raw string keeps the backslashes, which carry the BOXPLOT statement over the
// #if lines to UNITLABELS. The last PEN resets pens 2 and 3 so that their colours do not reach
// later graphs.
inline constexpr std::string_view kTraitBoxplotTemplate =
    R"(PEN NUMBER=2,3; COLOUR='red','cornflowerblue'; SYMBOL=2
#if <Clear>
BOXPLOT [TITLE='<PrefixTitle><AddTitle>'; WINDOW=<Window>; METHOD=schematic; BAR%=100] DATA=<Trait>; \
#else
BOXPLOT [TITLE='<AddTitle>'; WINDOW=<Window>; METHOD=schematic; SCREEN=keep; BAR%=100] DATA=<Trait>; \
#endif
#if <HasGroups>
GROUPS=<Groups>; \
#endif
UNITLABELS=*
PEN [RESET=yes] NUMBER=2,3
)";

// The continuation lines of the GE.generate.report call begin with 19 blanks.
inline constexpr std::string_view kGxEReportRTemplate = R"(#language R
# node: GxE report
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
load("<DataStoreName>")
if (!is.null(attr(object, "HasMega"))){
  if (require(pellix, quietly=T)){
    GxEtable <- GE.GxETable(trait="<trait>", genotype="<Genotypes>", env="<Envs>", year=NULL, megaenv="MegaEnvironments_", data=object$data, maxiter=200)
  }else{
    GxEtable <- GE.GxETable(trait="<trait>", genotype="<Genotypes>", env="<Envs>", year=NULL, megaenv="MegaEnvironments_", data=object$data)
  }
  object$GxEtable[["<trait>"]] <- GxEtable$predicted.value
  unlink("<DataStoreName>")
  save(object, file="<DataStoreName>")
}
#if <lastTrait>
GE.GxESummary(object$data, env="<Envs>", genotype="<Genotypes>", trait=<Parameter>, outfile="GxE_Means.xlsx", JAVA_HOME=<JavaFolder>)
AMMIest <- read.csv(file="AmmiFittedValues.csv", header=T, check.names=F, na.strings="")
unlink("AmmiFittedValues.csv")
GE.GxESummary(AMMIest, env="Environments", genotype="Genotypes", trait=<Parameter>, outfile="GxE_AMMI.xlsx", JAVA_HOME=<JavaFolder>)
GE.generate.report(trait=<Parameter>, reportFile="GxE_report.html", GxErdaFile="<DataStoreName>",
                   meanFile="GxE_Means.xlsx", BLUPsFile="GxE_BLUPs.xlsx",
                   summaryTraitFile=NULL, boxplotFile=NULL,
                   FWscatterplotFile=NULL, GGEbiplotFile=NULL,
                   projectname="<ProjectName>", sortOrder="<SortOrder>",
                   ammi=<AMMI>, gge=<GGEBiplot>, fw=<Finlay>, varcov=<VarianceCovariance>,
#if <bNbest>
                   NoGenoToDisplay=<NBest>,
#endif
                   sortBy=<Parameter>[<iPos>], JAVA_HOME=<JavaFolder>)
#endif
)";

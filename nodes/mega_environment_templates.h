/*
 * Script texts that group environments and cut a trait's data to the environments in use, with
 * <Name> places and #if lines settled by the builders' defines before a script runs. The engine
 * and R texts for mega-environments both either generate groups from a trait or copy a chosen
 * column, then list which environment belongs to which group. The engine keeps the outcome in
 * _MegaEnvironments and the bHasMega flag; R keeps it in the MegaEnvironments_ column of
 * object$data and writes object back to the data store.
 */
#pragma once

// The script templates of the mega-environment node (engine and R) and of the data subset node.

#include <string_view>

// Both flags are set ahead of the first #if, so they exist even without a mega-environment.
// Environment names that are numbers need a test at run time: a factor with labels is matched by
// texts, one without by numbers. The restriction to the listed environments is lifted right after
// FMEGAENVIRONMENTS, or the later statements would see just those units.
inline constexpr std::string_view kSetMegaEnvironmentTemplate =
    R"(SCALAR IDENTIFIER=bHasMega; VALUE=<HasMegaName>
SCALAR IDENTIFIER=bMatchedGroups; VALUE=0
#if <HasMegaName> == 1
DELETE [REDEFINE=yes] megavarcount,_MegaEnvironments
#if <Generate>
#if <EnvNamesNumbers> == 1
GETATTRIBUTE [ATTRIBUTE=labels] <Environments>; SAVE=_megaattrib
IF NVALUES(_megaattrib['labels']).NE.C('*')
  TEXT IDENTIFIER=_SubEnvList; VALUES=!T(<EnvList>)
ELSE
  VARIATE IDENTIFIER=_SubEnvList; VALUES=!(<EnvNumberList>)
ENDIF
#else
TEXT IDENTIFIER=_SubEnvList; VALUES=!T(<EnvList>)
#endif
RESTRICT VECTOR=<Trait>,<Genotypes>,<Environments>; CONDITION=<Environments>.IN._SubEnvList
FMEGAENVIRONMENTS DATA=<Trait>; GENOTYPES=<Genotypes>; ENVIRONMENTS=<Environments>; MEGAENVIRONMENTS=_MegaEnvironments
RESTRICT VECTOR=<Trait>,<Genotypes>,<Environments>
TEXT IDENTIFIER=megvartitle; VALUES=!T('Mega-environment groups formed by AMMI-2 winning genotypes')
TEXT IDENTIFIER=_mname_tmp; VALUES=!T('generated')
#else
DUPLICATE OLDSTRUCTURE=<MegaName>; NEWSTRUCTURE=_MegaEnvironments
TXCONSTRUCT [TEXT=_mname_tmp] !p(<MegaName>)
TXCONSTRUCT [TEXT=megvartitle] 'Variable name: ',_mname_tmp
#endif
TABULATE [PRINT=*; CLASSIFICATION=_MegaEnvironments,<Genotypes>; COUNT=mgcount] 
IF VAR(mgcount).EQ.0
  CALCULATE bHasMega=0
  CALCULATE bMatchedGroups=1
  CAPTION TEXT='Environment groupings'; STYLE=major
  TXCONSTRUCT [TEXT=matchedEnvCaption] 'The mega environment (', _mname_tmp, ') cannot be used as it does not group together any of the environments. ',   'The analysis for each trait will ignore the mega environments.'
  CAPTION TEXT=matchedEnvCaption; STYLE=plaintext
ELSE
  TABULATE [PRINT=*; CLASS=_MegaEnvironments,<Environments>; COUNT=megavarcount]
  VTABLE TABLE=megavarcount; VARIATE=vmegavarcount; CLASSIFICATION=megclass
  SUBSET [CONDITION=vmegavarcount.ne.0] megclass[]
  TXCONSTRUCT [TEXT=meglabsort] megclass[2]
  SORT [INDEX=megclass[1],meglabsort] megclass[1],meglabsort
ENDIF
DELETE [REDEFINE=yes] mgcount
#endif
)";

inline constexpr std::string_view kSetMegaEnvironmentRTemplate = R"(#language R
# node: Set Mega Env
#if <HasMegaName> == 1
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
load("<DataStoreName>")
#if <Generate>
object$data <- GE.megaenvironment(Y=object$data, trait=<Parameter>, genotype="<Genotypes>", env="<Environments>", megaenv="MegaEnvironments_")
attr(object$data, "groupingMsg") <- "Mega-environment groups formed by AMMI-2 winning genotypes
"
#else
object$data[["MegaEnvironments_"]] <- object$data[["<MegaName>"]]
attr(object$data, "groupingMsg") <- "Variable name: <MegaName>
"
#endif
groupingTab <- as.matrix(table(object$data[["<Environments>"]], object$data$MegaEnvironments_))
tmpGrpTab <- apply(groupingTab, 1, function (x) colnames(groupingTab)[which(x>0)])
attr(object$data, "groupingTab") <- data.frame(Group=tmpGrpTab, Environment=names(tmpGrpTab), row.names = NULL)
groupouttxt <- "GE_grouping.txt"
capture.output( cat("Environment groupings
"), file=groupouttxt)
capture.output( cat(attr(object$data, "groupingMsg")), file=groupouttxt, append = TRUE)
capture.output( print(attr(object$data, "groupingTab"), print.gap=3, na.print = "*"), file=groupouttxt, append = TRUE)
object$megadata <- aggregate(<Trait> ~ MegaEnvironments_ + <GenotypesTerm> , data = object$data, mean, na.action = na.omit)
unlink("<DataStoreName>")
save(object, file="<DataStoreName>")
#endif
)";

// _envdatasetindex holds level numbers, read from the names when the factor has no labels and
// looked up among the labels otherwise. An environment is dropped when its count of missing values
// equals the number of genotype levels: with 40 levels, 40 missing drop it and 39 do not. The loop
// lifts its restriction in each round so that the next starts from all units. Dropping shortens
// <EnvLabels> itself, while _nle keeps the earlier count; the later comparison with NLEVELS
// therefore sees the reduced list, and 10 levels against 8 names lead to SUBSET, equal numbers to
// a plain copy.
inline constexpr std::string_view kSubsetDataTemplate =
    R"(DELETE [REDEFINE=yes; NSUBSTITUTE=0] <SubTrait>,<GenCorr>,<GenCov>,<stability>,<WStatic>,<wricke>,<SubGeno>,<SubEnv>,<SubMegaEnv>
DELETE [REDEFINE=yes] _envcorr
DELETE [REDEFINE=yes] <EnvLabels>,_envdatasetindex
TEXT IDENTIFIER=<EnvLabels>; VALUES=!T(<EnvList>)
GETATTRIBUTE [ATTRIBUTES=levels,labels] STRUCTURE=<Envs>; SAVE=_telab
IF NVALUES(_telab['labels']).eq.C('*')
  VARIATE IDENTIFIER=_envdatasetindex
  READ [PRINT=*; CHANNEL=<EnvLabels>] STRUCTURE=_envdatasetindex
  CALCULATE _nle=NVALUES(<EnvLabels>)
ELSE
  CALCULATE _nle=NVALUES(<EnvLabels>)
  GETLOCATIONS DATA=#_nle(_telab['labels']); FIND=#<EnvLabels>; LOCATIONS=l[1...#_nle]
  VARIATE IDENTIFIER=_envdatasetindex; VALUES=!(#l[1...#_nle])
ENDIF
VARIATE [NVALUES=_nle] IDENTIFIER=_remove; VALUES=!(#_nle(0))
IF NMV(<trait>).GT.0
  CALCULATE _nlg=NLEVELS(<Genotypes>)
  FOR [NTIMES=_nle; INDEX=i]
    RESTRICT VECTOR=<trait>,<Envs>; CONDITION=<Envs>.IN._envdatasetindex$[i]
    CALCULATE _remove$[i]=NMV(<trait>).EQ._nlg
    RESTRICT VECTOR=<trait>,<Envs>
  ENDFOR
  IF SUM(_remove).GT.0
    SUBSET [CONDITION=_remove.EQ.1] OLDVECTOR=<EnvLabels>; NEWVECTOR=_envremoved
    TXCONSTRUCT [TEXT=_txmes; SEPARATOR=','] STRUCTURE=#_envremoved
    CAPTION TEXT=!T('The following environments contain all missing values and have been excluded: ',#_txmes); STYLE=minor
  ENDIF
  SUBSET [CONDITION=_remove.EQ.0] OLDVECTOR=<EnvLabels>,_envdatasetindex
ENDIF
IF NLEVELS(<Envs>).NE.NVALUES(<EnvLabels>)
  SUBSET [CONDITION=<Envs>.IN._envdatasetindex; SETLEVELS=yes] OLDVECTOR=<trait>,<Genotypes>,<Envs>,<MegaEnvs>; NEWVECTOR=<SubTrait>,<SubGeno>,<SubEnv>,<SubMegaEnv2>
ELSE
  DUPLICATE OLDSTRUCTURE=<trait>,<Genotypes>,<Envs>,<MegaEnvs>; NEWSTRUCTURE=<SubTrait>,<SubGeno>,<SubEnv>,<SubMegaEnv2>
ENDIF
VARIATE [MODIFY=yes; IPRINT=extra] <SubTrait>; EXTRA='<TraitText>'
FACTOR [MODIFY=yes; IPRINT=extra] <SubGeno>,<SubEnv>; EXTRA='<GenotypesText>','<EnvsText>'
#if <HasMegaEnvs>
FACTOR [MODIFY=yes; IPRINT=extra] <SubMegaEnv2>; EXTRA='<MegaEnvsText>'
#endif
)";

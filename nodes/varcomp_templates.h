/*
 * Holds script text with placeholders that the builder fills. The engine pieces form one script
 * only when joined as opening, fa-only line, no-fa line and closing, with a selection behind each
 * of the first three. The R template stands alone: it loads the stored object, adds the trait's
 * model and saves the object under the same file name. Removing and saving the file happen inside
 * the test for the pellix package, so without that package the stored file stays as it was.
 */
#pragma once

// The script templates of the variance-covariance modelling node. The engine template is cut
// where the builder puts the model selections of the three model sets.

#include <string_view>

// Clears what an earlier run left, then fills _dumTrait, _dumGeno and _dumEnv from the
// mega-environment groups or as copies of the subset. <Megalab> gets the column labels, which for
// mega-environments are the levels when there are no labels. If trait values are missing, the
// three vectors are cut to the present values and made regular again. _nenv is counted after that,
// so the branch follows the table that is really modelled. bHasMega and the subset structures must
// exist beforehand.
inline constexpr std::string_view kVarCovarTemplateOpening =
    R"(DELETE [REDEFINE=yes; REMOVE=yes] <SelModel>,<StrModel>
DELETE [REDEFINE=yes; NSUBSTITUTE=0] _dumTrait[<index>],_dumGeno[<index>],_dumEnv[<index>],_covmod,<Megalab>
IF bHasMega
  FBETWEENGROUPVECTORS [CLASSIFICATION=<SubGeno>,<SubMegaEnv>] VECTOR=<SubTrait>,<SubGeno>,<SubMegaEnv>; NEWVECTOR=_dumTrait[<index>],_dumGeno[<index>],_dumEnv[<index>]
  GETATTRIBUTE [ATTRIBUTES=labels,levels] STRUCTURE=_dumEnv[<index>]; SAVE=pAttEnv
  IF NVALUES(pAttEnv['labels']).NE.C('*')
    TXCONSTRUCT [TEXT=_tMegalab[<index>]] STRUCTURE=pAttEnv['labels']
  ELSE
    TXCONSTRUCT [TEXT=_tMegalab[<index>]] STRUCTURE=pAttEnv['levels']
  ENDIF
ELSE
  DUPLICATE OLDSTRUCTURE=<SubTrait>,<SubGeno>,<SubEnv>,<DumEnv>; NEWSTRUCTURE=_dumTrait[<index>],_dumGeno[<index>],_dumEnv[<index>],<Megalab>
ENDIF
IF NMV(_dumTrait[<index>]).GT.0
  SUBSET [CONDITION=_dumTrait[<index>].NE.C('*'); SETLEVEL=yes] _dumTrait[<index>],_dumGeno[<index>],_dumEnv[<index>]
  FREGULAR [ROWS=_dumGeno[<index>]; COLUMNS=_dumEnv[<index>]; NEWROWS=_dumGeno[<index>]; NEWCOLUMNS=_dumEnv[<index>]] OLDVECTOR=_dumTrait[<index>]
ENDIF
CALCULATE _nenv=NLEVELS(_dumEnv[<index>])
CAPTION TEXT='Modelling genetic variances and covariances'; STYLE=major
IF _nenv.GT.4
)";

// Reached only when _nenv is not above 4, so this test means 3 or 4; with 5 the first branch has
// already been taken.
inline constexpr std::string_view kVarCovarFaOnly = "ELSIF _nenv.GT.2\n";
// Left for 2 environments or fewer.
inline constexpr std::string_view kVarCovarNoFa = "ELSE\n";

// The ENDIF closes the chain on _nenv. <SelModel> and <StrModel> must have been set by the
// selection that ran. For IDENTITY and CS no <GenCov> is made here, so a reader of it has to look
// at the selected model first. <GenCorr> stands outside that condition and is made for whichever
// model was chosen, from the variety means kept in _vmean.
inline constexpr std::string_view kVarCovarTemplateClosing = R"(ENDIF
IF <SelModel>.nes.'IDENTITY'.AND.<SelModel>.nes.'CS'
  VKEEP [SAVE=<StrModel>] TERMS=_dumGeno[<index>]._dumEnv[<index>]; COVARIANCEMODEL=_covmod
  IF <SelModel>.eqs.'DIAGONAL'.OR.<SelModel>.eqs.'HCS'
    DIAGONALMATRIX [ROWS=<Megalab>] IDENTIFIER=<GenCov>
  ELSE
    SYMMETRICMATRIX [ROWS=<Megalab>] IDENTIFIER=<GenCov>
  ENDIF
  CALCULATE <GenCov>=_covmod[3]
ENDIF
SYMMETRICMATRIX [ROWS=<Megalab>] IDENTIFIER=<GenCorr>
VKEEP [SAVE=<StrModel>] TERMS=_dumEnv[<index>]; VARMEANS=_vmean
CALCULATE <GenCorr>=CORRELATION(_vmean)
)";

// The continuation lines of the two GE.VarComp calls begin with 49 blanks.
inline constexpr std::string_view kVarCovarRTemplate = R"(#language R
# node: Variance Covariance Modelling
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
load("<DataStoreName>")
if (require(pellix, quietly=T)){
#if <HasMegaName>
  object$VCOV.model[["<Trait>"]] <- GE.VarComp(object$megadata, trait="<Trait>", genotype="<Genotypes>", env="<Env>",
                                                 engine = "pellix", maxiter = 200, criterion = "<Criterion>")
  attr(object, "HasMega") <- "HasMega"
#else
  object$VCOV.model[["<Trait>"]] <- GE.VarComp(object$data, trait="<Trait>", genotype="<Genotypes>", env="<Env>",
                                                 engine = "pellix", maxiter = 200, criterion = "<Criterion>")
  attr(object, "HasMega") <- NULL
#endif
  unlink("<DataStoreName>")
  save(object, file="<DataStoreName>")
}
)";

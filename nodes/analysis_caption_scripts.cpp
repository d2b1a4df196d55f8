/*
 * Builds the heading block printed ahead of a trait's analysis and supplies the engine procedure
 * that prints fixed-term tests and covariate effects. The caption builder reduces the environment
 * and covariates to defines that decide which heading lines survive. The procedure text needs no
 * defines; it has to be run in the session before a script calls it.
 */
#include "nodes/analysis_caption_scripts.h"

#include "core/covariates.h"
#include "core/environments.h"
#include "engine/template_defines.h"
#include "nodes/script_values.h"

#include <string_view>

namespace
{

// The engine counts the observations at run time, so bTraitVal[<index>] reflects the data and not
// the settings; both scalars carry the index to keep traits apart. The groupings block reads
// bHasMega and the meg structures, which must exist by then. Without IsGxE the block is dropped
// altogether, so other runs need not define them.
constexpr std::string_view kAnalysisCaption =
    R"(PRINT [IPRINT=*; SQUASH=yes] '________________________________________'; JUSTIFICATION=left
CAPTION TEXT='Analysis for pipeline'; STYLE=major
#if <HasEnvName>
CAPTION TEXT='Environment: <EnvName>'; STYLE=minor
#endif
TXCONSTRUCT [TEXT=_trait_title] 'Trait: ',!p(<trait>)
CAPTION TEXT=_trait_title; STYLE=minor
#if <NumCovariates> > 0
TEXT IDENTIFIER=_covariate_title[<index>]; VALUES='Covariates: <Covariates>'
CAPTION TEXT=_covariate_title[<index>]; STYLE=minor
#endif
IF NOBS(<trait>).EQ.0
  CAPTION TEXT='Trait does not contain any values.'; STYLE=plaintext
  SCALAR bTraitVal[<index>]; VALUE=0
ELSE
  SCALAR bTraitVal[<index>]; VALUE=1
ENDIF
SCALAR _exit[<index>]; VALUE=0
#if <IsGxE>
IF bHasMega.AND.(NOBS(<trait>).GT.0)
  CAPTION 'Environment groupings'; STYLE=major
  PRINT [IPRINT=*; SQUASH=yes] megvartitle; JUSTIFICATION=left
  VARIATE [MODIFY=yes; DECIMALS=megdec] megclass[1]
  PRINT [RLPRINT=*; IPRINT=*] megclass[1],meglabsort; HEADING='Group','Environment'
ENDIF
#endif
)";

// The tests start after the constant term when the fixed model has one. Terms whose Wald
// statistic stays missing, even when asked again with WMETHOD=add, are left out of the table.
constexpr std::string_view kVFWaldDisplay = R"(PROCEDURE [RESTORE=case; WORDLENGTH=long] 'VFWALDDISPLAY'
OPTION NAME='PRINT','SAVE'; MODE=t,p; SET=no; LIST=yes,no; TYPE='text','vsave'; DECLARED=yes; PRESENT=yes; VALUES=!t('WALDTESTS','EFFECTS'),*; DEFAULT=!t('WALDTESTS','EFFECTS'),*
PARAMETER NAME='TERMS'; MODE=f; TYPE='formula'; DECLARED=yes; PRESENT=yes
IF UNSET(SAVE)
  GET [SPECIAL=sp]
  IF UNSET(sp['vsave'])
    FAULT [DIAGNOSTIC=fault; EXIT=yes] 'No REML save structure available.'
  ENDIF
  DUMMY IDENTIFIER=SAVE; VALUE=sp['vsave']
ENDIF
IF 'WALDTESTS'.IN.PRINT
  VKEEP [SAVE=SAVE] MODELTYPE=_modeltype; FIXED=_fixedmodel
  IF NMV(_modeltype).GT.0
    EXIT [CONTROL=procedure]
  ENDIF
  FCLASSIFICATION [OUTFORMULA=_fterms] _fixedmodel
  POINTER [MODIFY=yes] IDENTIFIER=pterms; VALUES=!p(#_fterms)
  CALCULATE _nterms=NVALUES(pterms)
  TXCONSTRUCT [TEXT=_tfirst] pterms[1]
  CALCULATE _start=1+(POSITION('''Constant'''; _tfirst).GT.0)
  CALCULATE _ntests=_nterms-_start+1
  IF _ntests.GT.0
    VARIATE [NVALUES=_ntests] wald,f,ndf,ddf
    TEXT [NVALUES=_ntests] _tterm
    SET [DIAGNOSTIC=fault]
    FOR [NTIMES=_ntests; INDEX=i]
      CALCULATE pn=i+_start-1
      TXCONSTRUCT [TEXT=_tterm$[i]] pterms[pn]
      VKEEP [SAVE=SAVE] #pterms[pn]; WALD=wald$[i]; FSTAT=f$[i]; NDF=ndf$[i]; DDF=ddf$[i]
      IF NMV(wald$[i]).GT.0
        VKEEP [SAVE=SAVE; WMETHOD=add] #pterms[pn]; WALD=wald$[i]; FSTAT=f$[i]; NDF=ndf$[i]; DDF=ddf$[i]
      ENDIF
    ENDFOR
    SET [DIAGNOSTIC=warnings]
    SUBSET [CONDITION=wald.NE.C('*'); NULL=_none] _tterm,wald,f,ndf,ddf
  ELSE
    SCALAR _none; VALUE=1
  ENDIF
  CAPTION 'Wald/F tests when genotypes modelled as fixed effects'; STYLE=minor
  IF .NOT._none
    IF NVALUES(f).EQ.NMV(f)
      CALCULATE w_pr=CUCHI(wald; ndf)
      CALCULATE w_pr=w_pr+(w_pr.LT.0.001)*(-1-w_pr)
      PRINT [RLPRINT=*; VSPECIAL=-1; TSPECIAL='<0.001'] _tterm,wald,ndf,w_pr; HEADING='Term','Wald statistic','d.f.','Chi pr.'; DECIMALS=*,*,0,3; JUSTIFICATION=left,3(right)
    ELSE
      CALCULATE f_pr=CUCHI(wald; ndf)
      CALCULATE f_pr=f_pr+(f_pr.LT.0.001)*(-1-f_pr)
      PRINT [RLPRINT=*; VSPECIAL=-1; TSPECIAL='<0.001'] _tterm,wald,ndf,f,ddf,f_pr; HEADING='Term','Wald statistic','n.d.f.','F statistic','d.d.f.','F pr.'; DECIMALS=*,*,0,*,*,3; JUSTIFICATION=left,5(right)
    ENDIF
  ENDIF
ENDIF
IF ('EFFECTS'.IN.PRINT).AND.SET(TERMS)
  IF NVALUES(TERMS).EQ.0
    EXIT [CONTROL=procedure]
  ENDIF
  FCLASSIFICATION [OUTFORMULA=_cterms] TERMS
  POINTER [MODIFY=yes] IDENTIFIER=pcterms; VALUES=!p(#_cterms)
  CALCULATE _ncterms=NVALUES(pcterms)
  VARIATE [NVALUES=_ncterms] _coef,_secoef
  TEXT [NVALUES=_ncterms] _tcovariate
  FOR [NTIMES=_ncterms; INDEX=i]
    TXCONSTRUCT [TEXT=_tcovariate$[i]] pcterms[i]
    VKEEP [SAVE=SAVE] #pcterms[i]; EFFECTS=_effects; VAREFFECTS=_vareffects
    CALCULATE _coef$[i]=_effects$[1]
    CALCULATE _secoef$[i]=SQRT(_vareffects$[1])
  ENDFOR
  CAPTION 'Covariate regressions'; STYLE=minor
  PRINT [RLPRINT=*] _tcovariate,_coef,_secoef; HEADING='Covariate','Cofficient','s.e.'; JUSTIFICATION=left,2(right)
ENDIF
ENDPROCEDURE
)";

} // namespace

std::string BuildAnalysisCaptionScript(const std::string& trait, std::int32_t index,
                                       const CEnvironment& environment, const CCovariates& covariates,
                                       bool isGxE)
{
    // Checked before anything is built, as an empty name would leave calls such as NOBS() without
    // an argument.
    RequireInputs({Value("trait name", trait)});
    // The count includes the trait itself when it is an active covariate, while the text below
    // leaves it out. With the trait as the only active one, the count is 1 and the text is empty,
    // hence the fallback.
    const std::int32_t active = covariates.CountActive();
    std::string covariateText;
    if (active > 0)
    {
        covariateText = covariates.FormatActiveExcept(trait);
        if (covariateText.empty())
            covariateText = "< none >";
    }
    const std::string& label = environment.GetLabel();
    std::string defines;
    // The trait goes in without string escaping because the template uses it as an identifier, in
    // !p(<trait>) and NOBS(<trait>). The environment label and the covariate list stand inside
    // quotes and are escaped.
    defines += MakeDefine("trait", trait);
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("EnvName", EngineStringText(label));
    // The template tests this flag for being present, so "no" is an empty text; NumCovariates is
    // instead compared with 0 and must be a number.
    defines += MakeDefineChoice("HasEnvName", !label.empty(), "1", "");
    defines += MakeDefine("Covariates", EngineStringText(covariateText));
    defines += MakeDefineInt("NumCovariates", active);
    defines += MakeDefineChoice("IsGxE", isGxE, "1", "");
    return ProcessNodeTemplate("BuildAnalysisCaptionScript", defines, kAnalysisCaption);
}

// In the procedure, _start is 2 when the first term is the constant and 1 otherwise: four terms
// with a constant give three tests, and pn runs from 2 to 4. A probability below 0.001 is turned
// into -1, which PRINT shows as '<0.001': 0.0004 becomes 0.0004+1*(-1-0.0004) = -1, while 0.03 is
// unchanged. If every F statistic is missing, the table shows the Wald statistics alone. A missing
// model type leaves the whole procedure, so the covariate effects are not printed either.
std::string VFWaldDisplayProcedure()
{
    return ProcessNodeTemplate("VFWaldDisplayProcedure", std::string(), kVFWaldDisplay);
}

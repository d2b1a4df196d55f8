#include "nodes/line_tester_prediction_procedure.h"

#include <string_view>

namespace
{

// The weights of the per-environment file are the inverse variances of the predictions: the
// diagonal of the inverse of their variance-covariance matrix, formed from its latent roots and
// vectors as the row sums of the squared vectors each divided by its root. A missing prediction
// keeps its place in every output, with a missing weight.
constexpr std::string_view kQxLtPredict = R"(PROCEDURE [RESTORE=case; WORDLENGTH=long] 'QXLTPREDICT'
OPTION NAME='LABEL','SAVE'; MODE=t,p; SET=no; LIST=no; TYPE='text','vsave'; DECLARED=yes; PRESENT=yes; VALUES=*; DEFAULT=*
PARAMETER NAME='GENOTYPES','LINES','TESTERS','PREDICTIONS','SE','SED','UNITERROR','ENVIRONMENT','OGENOTYPES'; MODE=p; SET=3(yes),6(no); TYPE=3(!t(factor)),2(!t(scalar,table,variate)),!t(symmetricmatrix),!t(variate),2(!t(factor))
IF UNSET(SAVE)
  GET [SPECIAL=sp]
  IF UNSET(sp['vsave'])
    FAULT [DIAGNOSTIC=fault; EXIT=yes] 'No REML save structure available.'
  ENDIF
  DUMMY IDENTIFIER=SAVE; VALUE=sp['vsave']
ENDIF
CALLS VTABLE
IF UNSET(SED)
  DUMMY IDENTIFIER=SED; VALUE=seds
ENDIF
GETATTRIBUTE [ATTRIBUTES=nlevels,levels,labels,reference] STRUCTURE=GENOTYPES; SAVE=_genoatt
IF SET(LABEL)
  VPREDICT [PRINT=*; PREDICTIONS=_predtable; SE=_setable; VCOVARIANCE=_vcov; SAVE=SAVE] CLASSIFY=LINES,TESTERS
ELSE
  VPREDICT [PRINT=*; PREDICTIONS=_predtable; SE=_setable; SED=SED; SAVE=SAVE] CLASSIFY=LINES,TESTERS
ENDIF
VTABLE TABLE=_predtable; VARIATE=_vpred
VTABLE TABLE=_setable; VARIATE=_vse
IF SET(LABEL)
  CALCULATE _npred=NVALUES(_vpred)
  CALCULATE _present=WHERE(_vpred.NE.C('*'))
  CALCULATE _npresent=NVALUES(_present)
  SYMMETRICMATRIX [ROWS=_npresent] _vcovpresent
  FOR [NTIMES=_npresent; INDEX=i]
    FOR [NTIMES=i; INDEX=j]
      CALCULATE _vcovpresent$[i;j]=_vcov$[#_present$[i];#_present$[j]]
    ENDFOR
  ENDFOR
  FLRV [ROOTS=_roots; VECTORS=_vectors] _vcovpresent
  CALCULATE _invdiag=(_vectors*_vectors)*+(1/_roots)
  VARIATE [NVALUES=_npred] IDENTIFIER=_weights
  FOR [NTIMES=_npresent; INDEX=i]
    CALCULATE _weights$[#_present$[i]]=1/_invdiag$[i]
  ENDFOR
  TEXT IDENTIFIER=_envlabel; VALUES=#LABEL
  FACTOR [LABELS=_envlabel; VALUES=#_npred(1)] IDENTIFIER=_fenv
ENDIF
IF UNSET(OGENOTYPES)
  DUMMY IDENTIFIER=OGENOTYPES; VALUE=LxTGenotypes
ENDIF
FACTOR [NLEVELS=_genoatt['nlevels']; LEVELS=_genoatt['levels']; LABELS=_genoatt['labels']; REFERENCELEVEL=_genoatt['reference']] IDENTIFIER=OGENOTYPES; VALUES=_genoatt['levels']
IF SET(PREDICTIONS)
  IF SET(LABEL)
    VARIATE IDENTIFIER=PREDICTIONS; VALUES=_vpred
  ELSE
    TABLE [CLASSIFICATION=OGENOTYPES] IDENTIFIER=PREDICTIONS; VALUES=_vpred
  ENDIF
ENDIF
IF SET(SE)
  IF SET(LABEL)
    VARIATE IDENTIFIER=SE; VALUES=_vse
  ELSE
    TABLE [CLASSIFICATION=OGENOTYPES] IDENTIFIER=SE; VALUES=_vse
  ENDIF
ENDIF
IF SET(LABEL)
  IF SET(UNITERROR)
    VARIATE IDENTIFIER=UNITERROR; VALUES=_weights
  ENDIF
  IF SET(ENVIRONMENT)
    DUPLICATE _fenv; NEWSTRUCTURE=ENVIRONMENT
  ENDIF
ENDIF
ENDPROCEDURE
)";

} // namespace

std::string QxLtPredictProcedure()
{
    return std::string(kQxLtPredict);
}

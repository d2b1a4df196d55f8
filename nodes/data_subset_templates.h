#pragma once

// The script templates that cut the engine's data down to what one analysis uses.

#include <string_view>

// Numeric environment names stand for a level or, when the factor has labels, for a label.
inline constexpr std::string_view kSubsetTemplate = R"(#if <EnvIsNumber>
SCALAR IDENTIFIER=bHasLabels; VALUE=1
GETATTRIBUTE [ATTRIBUTE=stype] <Environments>; SAVE=_envtype
IF _envtype['stype'].eqs.'variate'
  CALCULATE bHasLabels=0
ELSE
  GETATTRIBUTE [ATTRIBUTE=labels] <Environments>; SAVE=_envlabels
  IF NVALUES(_envlabels['labels']).EQ.C('*')
    CALCULATE bHasLabels=0
  ENDIF
ENDIF
IF bHasLabels.EQ.1
  SUBSET [CONDITION=(<Environments>.IN.'<EnvironmentLabel>'); SETLEVELS=yes] OLDVECTOR=<StructureList>
ELSE
  SUBSET [CONDITION=(<Environments>.IN.<EnvironmentLabel>); SETLEVELS=yes] OLDVECTOR=<StructureList>
ENDIF
#elseif <HasTrial>
SUBSET [CONDITION=(<Environments>.IN.'<EnvironmentLabel>').AND.(<Trials>.IN.<TrialLabel>); SETLEVELS=yes] OLDVECTOR=<StructureList>
#else
SUBSET [CONDITION=(<Environments>.IN.'<EnvironmentLabel>'); SETLEVELS=yes] OLDVECTOR=<StructureList>
#endif
)";

inline constexpr std::string_view kMegaEnvironmentSubsetTemplate =
    R"(IF NMV(<Genotypes>).GT.0.OR.NMV(<Environments>).GT.0
  SUBSET [CONDITION=<Genotypes>.NE.C('*').AND.<Environments>.NE.C('*'); SETLEVELS=yes] OLDVECTOR=<Genotypes>,<Environments>,<Trait>,<MegaName>
ENDIF
)";

#pragma once

// The script templates that bring the engine's copy of the trial data into the shape the node
// scripts expect, and the check for imported traits without any value.

#include <string_view>

inline constexpr std::string_view kAllMissingTraitsCheckTemplate = R"(#if <UseISave>
TXCONSTRUCT [TEXT=_ttraitnames] STRUCTURE=isave
#else
TEXT IDENTIFIER=_ttraitnames; VALUES=!T(<QuotedNames>)
#endif
CALCULATE _nv=NVALUES(_ttraitnames)
VARIATE [NVALUES=_nv] IDENTIFIER=_whereis
#if <UseISave>
CALCULATE _whereis$[1..._nv]=NMV(isave[]).EQ.NVALUES(<FirstName>)
#else
CALCULATE _whereis$[1..._nv]=NMV(<ColumnNames>).EQ.NVALUES(<FirstName>)
#endif
IF SUM(_whereis).GT.0
  SUBSET [CONDITION=_whereis] OLDVECTOR=_ttraitnames
  CALCULATE _nv=NVALUES(_ttraitnames)
  TXCONSTRUCT [TEXT=_result_; SEPARATOR=' '] STRUCTURE='@qxst id=',_nv,_ttraitnames$[1..._nv]
  %SEND _result_
ENDIF
)";

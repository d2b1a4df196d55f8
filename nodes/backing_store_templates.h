#pragma once

// The script templates around the real analyses: the engine's working folder and the store and
// retrieval of named structures in a backing-store file (the project's data store).

#include <string_view>

inline constexpr std::string_view kJobPreamble = "JOB\nPEN -1,-5,-12; SIZE=2(1.2),1.5\n";

inline constexpr std::string_view kSetWorkingDirectoryTemplate = "SET [WORKINGDIRECTORY='<WorkingFolder>']\n";

inline constexpr std::string_view kStoreTemplate = R"(SCALAR IDENTIFIER=_ch_
OPEN NAME='<Filename>'; CHANNEL=_ch_; FILETYPE=backingstore
STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=<StructureNames>
#if <HasTestName>
IF NVALUES(<TestName>).NE.C('*')
  STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=<TestName>
ENDIF
#endif
CLOSE CHANNEL=_ch_; FILETYPE=backingstore
)";

inline constexpr std::string_view kRetrieveTemplate = R"(SCALAR IDENTIFIER=_ch_
OPEN NAME='<Filename>'; CHANNEL=_ch_; FILETYPE=backingstore
RETRIEVE [CHANNEL=_ch_; \
#if <EmptyNames>
LIST=all; \
#endif
FILETYPE=backingstore] IDENTIFIER=<Names>
#if !<EmptyNames> && <HasTestName>
CATALOGUE [PRINT=*; CHANNEL=_ch_] SUBFILE=SUBFILE; SAVESTRUCTURE=_txlist
TXFIND TEXT=_txlist; SUBTEXT='<TestName>'; LINE=line
IF line.GT.0
RETRIEVE [CHANNEL=_ch_; FILETYPE=backingstore] IDENTIFIER=<TestName>
ENDIF
#endif
CLOSE CHANNEL=_ch_; FILETYPE=backingstore
)";

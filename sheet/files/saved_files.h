#pragma once

// How the spreadsheet's writers save a file the user keeps. Every writer goes through the save
// steps of platform/safe_save.h (CheckFileWritable, MakeSaveTempName, ReportFileError,
// FinishSafeSave), the one save scheme of the program: a scratch file beside the target, renamed
// over it only when complete, links followed, read-only files refused, the old file's owner and
// mode kept. Their error boxes reach the user through Sheet_Error_Box. Here are the two pieces
// that only the spreadsheet needs: the whole save of a writer that writes through a Book_Sink, and
// the gzip-compressed commit of the book and sheet files.

#include "platform/safe_save.h"

#include <functional>
#include <string>

class Book_Sink;

// The save steps' error boxes shown as the spreadsheet's error messages (Show_Sheet_Message).
const platform::SaveErrorBox& Sheet_Error_Box();

// gzip-compresses the finished scratch file into a second scratch file beside the target and
// ends the save with CommitTempSave (reportNotSaved and box as given): 1 when the target holds the
// new file. The first scratch file is gone afterwards; a failed compression is a failed write.
int Commit_Compressed_Scratch_File(const std::string& scratch, const std::string& target, bool reportNotSaved,
                                   const platform::SaveErrorBox& box);

// The whole save, quiet: `write` fills a new scratch file beside the target through a buffered
// sink (false when it failed), which is then committed, compressed first when asked. 1 when the
// target now holds the new file; 0 with the target as it was, no scratch file left and errno
// holding the reason of the first step that failed (0 when the writer failed without one), for
// the writer's own message.
int Save_Through_Scratch_File(const std::string& target, bool compress,
                              const std::function<bool(Book_Sink&)>& write);

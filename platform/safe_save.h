#pragma once

// How every writer of the program replaces a file the user keeps (project and session files, the
// settings store, book, sheet, Excel, R and text files, zip packages, reports).
//
// The bytes go to a scratch file beside the file replaced (OpenScratchFile, platform/temp_files.h),
// which is flushed to the disk and renamed over that file only when it is complete. So a failed
// save leaves the old file byte-identical, and a save that dies (killed, a crash, the power) leaves
// the old file or the new one whole; the scratch file it left is removed by the next save of the
// same target. Every save
// - follows a symbolic link (or a chain of them): the file it leads to is replaced, the link stays;
// - refuses, before anything is written, a file that this user may not write, naming the reason
//   (no write permission, a read-only file system, a folder in the way);
// - gives the new file the owner, group and permission bits of the file it replaces.
//
// Writers whose bytes are in memory call SaveFileReplacing. Writers that stream into the file go
// through the steps, which show their error boxes through the caller's `SaveErrorBox`:
//
//     if (!CheckFileWritable(target, box))
//         return 0;
//     std::string temporary;
//     if (!MakeSaveTempName(temporary, target))
//         return 0; // errno says why; the target is never written in place
//     const bool written = Write(temporary);
//     const int error = errno;
//     return FinishSafeSave(temporary, target, written, ReportFileError(error, box) == 1, box);

#include "platform/temp_files.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform
{

// Shows the error box of a save step, through the shell of the writer's layer. An empty function
// shows nothing (a quiet save: the caller reports the failure in its own words).
using SaveErrorBox = std::function<void(const std::string& text)>;

// The file a save of `path` must replace: `path` itself, or, when it is a symbolic link, the
// file the link leads to (through every link of a chain; a relative link is taken from the
// link's folder). A chain that loops gives `path` itself.
std::string ResolveSaveTarget(const std::string& path);

// 1 when a save may replace `path`: it does not exist, or it is a regular file (through links)
// with a write permission bit that this user may write. Otherwise 0, and `reason` (when given)
// says why for a message: "the file has no write permission", "the file system is mounted
// read-only", "this user may not write the file", "it is a folder", "it is not a regular file"
// or the system's text; it is emptied on 1. errno is kept.
int SaveTargetWritable(const std::string& path, std::string* reason = nullptr);

// 1 when saving `path` may go ahead: no name, a file that does not exist, or a file that
// SaveTargetWritable accepts and that no other program holds a lock on. Otherwise 0 after the
// error "Document not saved.\nFile is read-only.\n<path>: <SaveTargetWritable's reason>." or
// "File not saved.\nFile is currently open within another application.". errno is 0 afterwards.
int CheckFileWritable(const std::string& path, const SaveErrorBox& box);

// Creates the scratch file of a save of `target`: a new empty file beside the file the save
// replaces (OpenScratchFile). 1 and its path in `temporary`, errno 0; 0 and an empty name when
// none can be made, with errno saying why. The target is then not written at all: written in
// place, a failed write would leave it half old, half new.
int MakeSaveTempName(std::string& temporary, const std::string& target);

// Shows the text of a failed file operation's errno and returns 0: 2 "No such file or
// directory.", 17 "File already exists.", 18 "Cross-linked file on device.", 24 "Too many
// open files.", 28 "The disk is full."; any other number shows nothing and returns 1.
int ReportFileError(int errnoValue, const SaveErrorBox& box);

// Ends a save begun by MakeSaveTempName; nothing (0) unless both names are given. Returns 1 when
// the target now holds the new file; on 0 the target is as it was. errno is 0 afterwards, but
// after a quiet save (no box) that failed it says why (0 for a write that failed without a
// reason), for the caller's own message.
// - After a successful write the temporary file gets the replaced file's owner, group and mode,
//   is flushed to the disk and renamed over the target (through a link, over the file it leads
//   to); a busy target is retried every 100 ms, 100 tries in all, and the folder is flushed
//   afterwards. When the rename is refused, the error "Cannot rename temporary file %.100s to
//   %.100s\nDocument is saved in the temporary file only." keeps the new data where the user is
//   told they are; a quiet save (no box) removes the temporary file instead.
// - After a failed write, or when the temporary file cannot be flushed or given its mode, the
//   temporary file is removed and, with reportNotSaved, "Document not saved.\n<target>: <the
//   reason errno gives>." is shown.
int FinishSafeSave(const std::string& temporary, const std::string& target, bool succeeded,
                   bool reportNotSaved, const SaveErrorBox& box);
// FinishSafeSave without the check of the names.
int CommitTempSave(const std::string& temporary, const std::string& target, bool succeeded,
                   bool reportNotSaved, const SaveErrorBox& box);

// The whole save of `bytes` over `targetPath`, for writers whose file is in memory: the target
// is refused as CheckFileWritable refuses it (without the lock test and without a box), then the
// bytes go through a scratch file as the steps above write it. On any failure the target is left
// byte-identical, the scratch file is removed and the result says what failed, naming the
// user's path (never the scratch file), for the caller to report.
FileResult SaveFileReplacing(const std::string& targetPath, std::string_view bytes);

} // namespace platform

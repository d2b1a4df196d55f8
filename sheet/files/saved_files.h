#pragma once

// How the spreadsheet's file writers replace a file the user keeps: the bytes go to a scratch
// file beside the target, made exclusively, which is flushed to the disk and renamed over the
// target only when it is complete. The target is never written directly, so a failed save
// leaves it byte-identical. (app/safe_save.h holds the same scheme with message boxes, which the
// spreadsheet's libraries cannot reach; nothing of the shell saves through it yet, and the
// project file saves through platform/temp_files.h SaveFileReplacing.)

#include <cstdio>
#include <functional>
#include <string>

class Book_Sink;

// A new empty scratch file ".<target name>.<pid>-<counter>-<random>.tmp" beside the file a save
// of `target` replaces (through a symbolic link, the file it leads to), made with O_EXCL and
// mode 0600 after the scratch files that dead saves of the target left were removed
// (platform/temp_files.h); its path, or an empty text when none can be made (errno says why).
std::string Make_Save_Scratch_File(const std::string& target);

// 1 when the target may be replaced: it does not exist, or it is a file the user may write
// (platform::SaveTargetWritable).
int Save_Target_Writable(const std::string& target);

// The error of a save that Save_Target_Writable refused: "Document not saved.\nFile is
// read-only." and a line naming the target and the reason (the file's permission, a read-only
// file system, a folder in the way).
void Show_Target_Not_Writable(const std::string& target);

// The error of a save that failed: "Document not saved." and a line naming the target and,
// when `error` (an errno) is not 0, the system's reason.
void Show_Document_Not_Saved(const std::string& target, int error);

// Flushes the finished scratch file to the disk, gives it the owner, group and permission bits
// of the file it replaces where the user may (those of a new file when there is none) and
// renames it over the target, or over the file a symbolic link target leads to. 1 done; 0 when
// any step failed, with errno saying why, the scratch file removed and the target as it was.
// The folder is flushed after the rename. A large file replaced gives its disk space back
// after the call returns, on a thread of its own, not within the rename.
int Commit_Scratch_File(const std::string& scratch, const std::string& target);

// gzip-compresses the finished scratch file into a second scratch file beside the target and
// commits that; both scratch files are gone afterwards. 1 when the target holds the new file.
int Commit_Compressed_Scratch_File(const std::string& scratch, const std::string& target);

// The whole save: `write` fills a new scratch file beside the target through a buffered sink
// (false when it failed), which is then committed, compressed first when asked. 1 when the target
// now holds the new file; 0 with the target as it was, no scratch file left and errno holding
// the reason of the first step that failed (0 when the writer failed without one).
int Save_Through_Scratch_File(const std::string& target, bool compress,
                              const std::function<bool(Book_Sink&)>& write);

#pragma once

// Files that must never clash with another one: temporary files in the private temporary folder,
// and the scratch file beside a target that a safe save writes before it replaces the target.
//
// Both kinds of name carry the process id of their maker ("<pid>-<counter>-<random>"), so that
// a file left behind by a process that died can be told from one a live process is writing:
// each save sweeps the stale scratch files of its target, and the program sweeps its temporary
// folder at start.

#include <string>
#include <string_view>

namespace platform
{

// The outcome of a file operation. An empty errorText means success; on failure errorNumber holds
// the errno of the system call that failed (0 when the failure came from no system call) and
// errorText says what failed, on which path and why, for the caller to show.
struct FileResult
{
    int errorNumber = 0;
    std::string errorText;

    bool Succeeded() const { return errorText.empty(); }
};

// Creates a new empty file "<prefix><pid>-<counter>-<random><extension>" with mode 0600 in
// PrivateTempFolder(), exclusively (O_EXCL), and sets `path` to it. The counter grows with every
// name this process makes, so no name is handed out twice in one run, and the random part keeps
// runs of a reused process id apart. The prefix and the extension may not hold '/' or NUL, and
// the prefix may not end in a digit (the process id must be readable from the name).
// On failure `path` is left empty.
FileResult CreateTempFile(std::string_view prefix, std::string_view extension, std::string& path);

// Removes the files of PrivateTempFolder() named by CreateTempFile whose process has ended.
// Returns how many were removed.
int SweepStaleTempFiles();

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

// Creates the scratch file of a save of `target` (a path that ResolveSaveTarget gave): a new
// file ".<target name>.<pid>-<counter>-<random>.tmp" beside it, mode 0600, made with O_EXCL, after
// the stale scratch files of the target were swept. Returns its open descriptor and sets
// `scratchPath`, or returns -1 with `result` naming the target and the reason.
int OpenScratchFile(const std::string& target, std::string& scratchPath, FileResult& result);

// Removes the scratch files of `target` (named as OpenScratchFile names them) whose process has
// ended. Those of live processes, this one included, stay. Returns how many were removed.
int SweepStaleScratchFiles(const std::string& target);

// Gives a finished scratch file what the file it will replace has: its owner and group where
// this user may set them (silently kept otherwise), then its permission bits. A new target's
// scratch file gets 0666 less the umask. Returns 0 or the errno of the failed chmod.
int CarryOverOwnerAndMode(const std::string& scratchPath, const std::string& target);

// Replaces the file `targetPath` by `bytes` so that it is never seen half written: the bytes go to
// the scratch file beside the target (OpenScratchFile; through a symbolic link, beside the file it
// leads to, which is the file replaced), are flushed to the disk (fsync) and the file is renamed
// over the target. An existing target's owner, group and permission bits carry over
// (CarryOverOwnerAndMode). On any failure the target is left byte-identical, the scratch file is
// removed and the result says what failed, naming the target.
FileResult SaveFileReplacing(const std::string& targetPath, std::string_view bytes);

} // namespace platform

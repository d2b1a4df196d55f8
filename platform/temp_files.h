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

// Creates the scratch file of a save of `target` (a path that ResolveSaveTarget of
// platform/safe_save.h gave): a new file ".<target name>.<pid>-<counter>-<random>.tmp" beside it,
// mode 0600, made with O_EXCL, after the scratch files that ended saves of the target left were
// removed (those of live processes, this one included, stay). Returns its open descriptor and
// sets `scratchPath`, or returns -1 with `result` naming the target and the reason.
int OpenScratchFile(const std::string& target, std::string& scratchPath, FileResult& result);

} // namespace platform

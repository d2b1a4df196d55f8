#pragma once

// Files that must never clash with another one: temporary files in the private temporary folder,
// and the scratch file beside a target that a safe save writes before it replaces the target.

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
// runs of a reused process id apart. The prefix and the extension may not hold '/' or NUL.
// On failure `path` is left empty.
FileResult CreateTempFile(std::string_view prefix, std::string_view extension, std::string& path);

// Replaces the file `targetPath` by `bytes` so that it is never seen half written: the bytes go to a
// new file beside the target (created exclusively), are flushed to the disk (fsync) and the file is
// renamed over the target. An existing target's permission bits carry over to the new file; a new
// target gets 0666 less the umask. On any failure the target is left byte-identical, the scratch
// file is removed and the result says what failed.
FileResult SaveFileReplacing(const std::string& targetPath, std::string_view bytes);

} // namespace platform

#pragma once

// The one road of every script to an engine. Under the Quarnel engine a script is echoed into the
// Input window, its long lines are broken, and it is collected in the pending buffer that the next
// flush sends to the engine server (or sent at once by DispatchScriptNow, overtaking what is still
// pending). Under R the script goes to the R job queue.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Node-type code of the program's own requests, which names no node.
inline constexpr std::int32_t kNoNodeType = 12;
// The line length from which the dispatcher breaks lines.
inline constexpr std::size_t kWrapMinimumLength = 100;

// Under Quarnel: the script's lines broken (WrapLongLines, minimum 100), echoed into the Input
// window with the busy cursor unless `quiet`, and appended to the pending buffer. Under R: handed
// unchanged to the R job queue (RunRScript) with the current project and the node-type code,
// whose failures pass on to the caller. Otherwise always true.
bool DispatchScript(std::string_view script, bool quiet, std::int32_t nodeType);
// As DispatchScript, but under Quarnel the unbroken script is echoed and the broken one is posted
// to the server at once, without touching the pending buffer.
bool DispatchScriptNow(std::string_view script, bool quiet, std::int32_t nodeType);
// Posts the pending buffer to the server when it holds anything, and empties it.
void FlushPendingScript();
// The text waiting in the pending buffer.
const std::string& GetPendingScript();
// Cuts the pending buffer back to its first `length` bytes (nothing when it is not longer), so
// that a run which ends early takes back what it queued since it began.
void TruncatePendingScript(std::size_t length);

// The text with continuations (a backslash and a newline) inserted so that lines of the engine
// language stay short: a text of fewer than `minimumLength` characters comes back unchanged.
// Otherwise a line breaks after ";", "," or "]" beyond column 80, and after any character beyond
// column 132; characters of code 29 enclose text that is not broken at ";", "," or "]" and in which
// a newline does not start a new line count. A result that ends with a newline gets one more.
// Characters are counted as UTF-8 characters, and no break splits one.
std::string WrapLongLines(std::string_view text, std::size_t minimumLength);

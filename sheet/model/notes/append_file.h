#pragma once

// Appending one file to another, as the session package is put together from its parts.

#include <cstdint>

// Appends the source file to the target (made when absent) in blocks of 4096 bytes and, with
// remove_source, removes the source. The number of bytes appended; -1 for a null or empty path,
// a file that cannot be opened, or a failed write (after the message "File write error while
// packing session file.\nOut of disk space in TEMP directory?"). errno is left as it was.
int64_t Append_File(const char* target, const char* source, int remove_source);

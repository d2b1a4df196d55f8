#pragma once

// What kind of data file a file is, from its name, its first 200 bytes and its size, before the
// data-selection dialogs or the open dispatcher act on it. The answer is a File_Type_Code
// (sheet/files/file_type_codes.h). Files are read by their full path; the current folder is
// never changed.

#include <cstdint>

// The code of the file `name` in `folder` (null or empty: the name alone, as a path). 92 for a
// null or empty name and for a file that cannot be read. An empty file, and a file of no known
// kind that does not look like text, are opened as text (41) after a warning box.
int32_t DetectFileKind(const char* folder, const char* name);

// 92 for a null or empty path; otherwise DetectFileKind of its folder and name (SplitFilePath).
int32_t DetectFileKindByPath(const char* path);

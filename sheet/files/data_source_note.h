#pragma once

// The note every reader adds to a sheet it has filled: where the data came from and when, as two
// description lines ("Data imported from CSV Text file: /data/trial.csv" and " on: 7-Mar-2026
// 9:05:03").

#include <cstdint>

struct Sheet;

// Appends the note for data read from `path` (may be null) of the File_Type_Code `kind`;
// `added` is nonzero when the data went into a sheet that existed before. A kind without a name
// adds nothing; a single-sheet file imported into a sheet that already has description lines
// (read from the file) adds nothing either. A path imported from a kind whose files do not name
// their sheets names the page after the file.
void Set_Data_Source_Note(Sheet* sheet, const char* path, int16_t added, int32_t kind);

// 1 when the path names a temporary single-sheet file sent by the engine server: a file name
// that begins with the engine's temporary prefix "Q<major><minor>S" in a path ending in ".TMP".
int Is_Server_Sheet_File(const char* path);

#pragma once

// The choice of an Excel file when a read starts without a path. The chooser itself is the
// shell's file dialog, which the program installs at start-up; tests install their own.

// The shell's chooser: an existing file in (or starting from) `folder`; false when cancelled.
// `chosen` receives the full path (at most size - 1 bytes); `new_name` asks for another file
// than the one last read.
using Excel_File_Chooser = bool (*)(const char* folder, int new_name, char* chosen, int size);
void Set_Excel_File_Chooser(Excel_File_Chooser chooser);

// Lets the user choose an Excel 2-97 or xlsx file, starting in the folder of `path` (256 bytes,
// in and out) or the application's working folder. A file of another kind is refused with "The
// file, %.80s, you chose is not an Excel file." and the choice is made again. 1 with the full
// path in `path` and its folder made current; 0 when nothing was chosen, for a null path, or
// without an installed chooser.
int Choose_Excel_File(char* path, int new_name);

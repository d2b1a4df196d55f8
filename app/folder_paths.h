#pragma once

// Folder and file path operations of the dialogs and commands. Paths use '/'; '\' is read as a
// separator too. No result is ever cut short.

#include <string>

// folder + '/' (unless it ends in a separator) + name; false and an empty result for an empty
// folder.
bool MakeFilePath(const std::string& folder, const std::string& name, std::string& path);

// The folder with a trailing separator; true when it names an existing folder. First, when the
// current folder no longer exists, moves to the working folder of the application state, or
// to "/" when that is gone too.
bool MakeFolderPath(const std::string& folder, std::string& result);

// Splits a path into its folder (with a trailing separator) and file name. A bare name (no
// separator) keeps `folder` when that names a folder, else gets the current folder. False and an
// empty name when the folder is not an existing folder.
bool SplitFilePath(const std::string& path, std::string& folder, std::string& name);

// Whether the current folder can be moved to the folder; the current folder stays as it was.
bool FolderExists(const std::string& folder);

bool GetCurrentFolder(std::string& folder);
// The current folder, or empty when it cannot be read.
std::string SaveCurrentFolder();
// Moves back to a folder saved before; nothing for an empty one.
void RestoreCurrentFolder(const std::string& folder);

// Copies at most `maxLength` characters of the text, skipping leading blanks and control
// characters, turning other control characters into blanks and dropping one trailing blank.
// Returns the length of the copy.
size_t TrimCopyText(std::string& out, const std::string& text, size_t maxLength);

// Opens a file or a web address with the desktop's program for it; true when one was started.
bool ShellOpen(const std::string& fileOrUrl);

#pragma once

// Whole-file text input and output and small file-system tests. Paths follow the rules of
// core/path_helpers.h: '\' in a path is read as the separator '/'. None of these functions
// throws; they report failure by false.

#include <string>
#include <string_view>

// True when the path names a file that can be opened for reading (a folder is no file).
bool FileExists(std::string_view path);

// True when the path exists and is a folder; the empty path means the current folder.
bool DirectoryExists(std::string_view path);

// Creates the folder and, first, every missing folder above it. True when the folder exists
// afterwards (also when it existed already); false when a folder could not be created.
bool CreateFolders(std::string_view path);

// Another name for CreateFolders, used by the shell code.
inline bool CreateFolderTree(std::string_view path)
{
    return CreateFolders(path);
}

// Reads the whole file into `text`, with every CR LF pair turned into LF (LF alone is kept).
// On failure returns false and leaves `text` as it was.
bool ReadTextFile(std::string& text, std::string_view path);

// Writes the text with every LF written as CR LF (a CR already in the text is kept, so that
// ReadTextFile gives the same text back). The file is replaced as a whole, as every file the
// user keeps is (platform::SaveFileReplacing): through a symbolic link the file it leads to, never
// a read-only file, keeping the old file's owner and mode, and a failed write leaves an existing
// file as it was. True when the file was written.
bool WriteTextFile(std::string_view text, std::string_view path);

// Deletes the file; true on success.
bool RemoveFile(std::string_view path);

// Writes the message to standard output, adds a line feed unless it ends with one, and
// flushes.
void PrintLine(std::string_view message);

#pragma once

// The program's temporary folder and the names of temporary files in it. The folder is the
// user's private temporary folder, which the engine server and R share with the program; the
// engine's files carry the prefix of MakeTempPrefix (platform/server_temp_names.h), "Q" and the
// engine server's version.

#include <cstdint>
#include <string>

// The user's private temporary folder with a trailing '/'; empty when it cannot be made.
std::string GetProgramTempFolder();
// Points TMP at the folder, for the programs the program starts.
void PublishProgramTempFolder(const std::string& folder);

// A name "<folder><prefix><counter in lower-case hex>.<extension>" in the program's temporary
// folder that no file had: the name is created as an empty file exclusively, so no other process
// or later call gets it while the file exists. The counter is the process's one counter of
// platform::CreateUniqueTempFile, shared with the engine's script files, so names of one prefix
// never repeat within a run of the program. Returns the counter of the name made, -1 (and an
// empty name) when all 65536 names are taken or the folder cannot be written.
long MakeUniqueTempName(std::string& name, const std::string& prefix, const std::string& extension);

// Deletes the files of the temporary folder whose names begin with the prefix and end with
// "." and the extension; with the extension "*" every file that begins with the prefix.
// errno is kept.
void DeleteTempFiles(const std::string& prefix, const std::string& extension);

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

// Hands out names "<folder><prefix><counter in lower-case hex>.<extension>" that no file had:
// each name is created as an empty file exclusively, so no other process or later call gets it
// while the file exists. The counter is 16 bits wide, moves on before each try and wraps from
// 0xFFFF to 0; names of existing files are skipped.
class UniqueTempNamer
{
public:
    explicit UniqueTempNamer(std::uint16_t lastCounter = 0) : m_counter(lastCounter) {}
    // Returns the counter of the name made, -1 (and an empty name) when all 65536 names are taken
    // or the folder cannot be written.
    long Make(std::string& name, const std::string& folder, const std::string& prefix,
              const std::string& extension);

private:
    std::uint16_t m_counter;
};

// UniqueTempNamer of the process in the program's temporary folder.
long MakeUniqueTempName(std::string& name, const std::string& prefix, const std::string& extension);

// Deletes the files of the temporary folder whose names begin with the prefix and end with
// "." and the extension; with the extension "*" every file that begins with the prefix.
// errno is kept.
void DeleteTempFiles(const std::string& prefix, const std::string& extension);

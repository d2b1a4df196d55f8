#pragma once

// The program's temporary folder and the names of temporary files in it. The engine server
// shares the folder: the start-up points the TMP environment variable at it, and the engine's
// files and the program's carry one prefix, "Q" and the engine server's version.

#include <cstdint>
#include <string>

// The temporary folder with a trailing '/': the one the start-up made, before that the private
// temporary folder of the user. Empty when there is none.
std::string GetProgramTempFolder();
// Makes `folder` the program's temporary folder and points TMP at it.
void SetProgramTempFolder(const std::string& folder);

// "<letter><major><minor><suffix>", with the engine server's version: MakeTempPrefix('Q', "S")
// gives "Q17S" for version 1.7.
std::string MakeTempPrefix(char letter, const std::string& suffix);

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

// Sets `name` to "<temporary folder><prefix><number in hex>.TMP"; true when that file exists.
bool MakeTempFileName(long number, std::string& name, const std::string& prefix);

// Deletes the files of the temporary folder whose names begin with the prefix and end with
// "." and the extension; with the extension "*" every file that begins with the prefix.
// errno is kept.
void DeleteTempFiles(const std::string& prefix, const std::string& extension);

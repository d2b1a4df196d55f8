#pragma once

// What the compressed-file and open-dispatcher tests share: running an outside program on a
// file and reading its output, gzip bytes made by zlib in memory, and the names in the private
// temporary folder (where the readers' uncompressed copies go and must not stay).

#include <string>
#include <vector>

// Runs the command (fixed text of the test and paths it made) and gives its standard output;
// `status` receives the exit status.
std::string Run_Program(const std::string& command, int* status);

// The file names in the private temporary folder, sorted.
std::vector<std::string> Private_Temp_Names();

// `bytes` as a gzip stream.
std::string Gzip_Bytes(const std::string& bytes);

#pragma once

// What the compressed-file and open-dispatcher tests share: running an outside program on a
// file and reading its output, gzip bytes made by zlib in memory, and the names in the private
// temporary folder (where the readers' uncompressed copies go and must not stay).

#include <string>
#include <vector>

// Runs the command (fixed text of the test and paths it made) and gives its standard output;
// `status` receives the exit status.
std::string Run_Program(const std::string& command, int* status);

// Whether an uncompressed copy of `path` (its file name in the private temporary folder, also
// with the 'C' a file already there gets) is left there. Other programs and tests use that folder
// at the same time, so only the names the copy can have are looked at.
bool Copy_Left_Behind(const std::string& path);

// `bytes` as a gzip stream.
std::string Gzip_Bytes(const std::string& bytes);

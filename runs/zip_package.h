#pragma once

// Zip packages of result files, written through minizip.

#include <string>
#include <string_view>
#include <vector>

// The entry name a file gets in a package: its file name (after the last '/' or '\'). With
// cutNames, a name holding "_" is cut to the text before its first "_", followed by "." and the
// extension (the text after the last "."), so "TVXOutput_1234_1a.csv" is stored as
// "TVXOutput.csv"; a cut name without an extension is just the text before the "_". A name
// without "_" is kept.
std::string ZipEntryName(std::string_view path, bool cutNames);

// Writes a new archive at zipPath with one deflated entry per file, in list order, named by
// ZipEntryName, without dates, attributes, extra fields or comments. The archive is built in a
// scratch file beside zipPath and renamed over it only when every entry is in, so a failure
// leaves no partial archive and an older file at zipPath as it was. The files themselves are
// only read. Throws CQXException: "Cannot create zip file." when the archive cannot be made,
// "Cannot close zip file." when it cannot be finished or put in place, "Cannot write all files
// to zip file." when a file cannot be read or packed.
void WriteZipPackage(std::string_view zipPath, const std::vector<std::string>& files, bool cutNames);

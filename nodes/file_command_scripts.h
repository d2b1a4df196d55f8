#pragma once

// The engine's file commands, which the result collection and other builders reuse. The paths
// arrive already enclosed in single quotes and with forward slashes, as MakeScriptPath makes
// them with a quote; the templates write them as they come.

#include <string>

// "FDELETE NAME=<path>": the engine deletes the file. Throws CQXException "Invalid data" for an
// empty path.
std::string BuildDeleteFileScript(const std::string& quotedPath);

// "FCOPY OLD=<source>; NEW=<target>; OVERWRITE=yes": the engine copies the file over an existing
// target. Throws CQXException "Invalid data" when either path is empty.
std::string BuildCopyFileScript(const std::string& quotedSource, const std::string& quotedTarget);

// "FRENAME <old>; NEW=<new>": the engine gives the file its new name. Throws CQXException
// "Invalid data" when either path is empty.
std::string BuildRenameFileScript(const std::string& quotedPath, const std::string& quotedNewPath);

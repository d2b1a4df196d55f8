#pragma once

// The engine server's version, which the program's single-instance lock, its window's endpoint
// name and its temporary-file prefix all carry, so that one program and one engine server of a
// version belong together.

#include <string>

// Reads "QUARNSERVER.version" beside the program once and keeps the result; a missing or
// unreadable file gives 0.0. Either output may be null.
void GetEngineServerVersion(long* major, long* minor);

// Where the engine server is looked for: beside the program unless set (tests set the folder of
// the built programs). Takes effect before the first GetEngineServerVersion only.
void SetEngineServerPath(const std::string& path);

// "<base> <major>.<minor>", the versioned name of a window class ("Quarnel Client 1.7").
std::string MakeVersionedName(const std::string& base);

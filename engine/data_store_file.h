#pragma once

// The engine's working data store of the open project: a file in the project's output folder
// (or a TVX session's output directory) that the scripts of one run load and store their data
// in, named by the current engine's kind.

#include <string>

class CProject;

// "Datastore.qsv" under the engine language, "Datastore.rData" under R.
std::string DataStoreFileName();

// Points the project's data store file at DataStoreFileName() in the session's output
// directory when the project came from a TVX session, else in its output folder, in forward
// slashes, and deletes an existing file of that path, which belongs to an earlier session.
// Nothing for a null project. A project with no folder gets the bare name, and no file is
// deleted for it: a file of that name in the program's current folder is not the project's.
void SetDataStoreFile(CProject* project);

#pragma once

// The copy of a project's data store beside its project file: when a project is saved, the data
// the engine works on (CProject::GetDataStoreFile) is kept under the project file's name, as
// "<project>.qsv" under the engine language and as "<project>.Rdata" under R, so that opening the
// project file again finds its data. The copies are written like every file the user keeps: to a
// scratch file beside the target that is renamed over it, so a failed copy leaves an older copy
// as it was. A copy that fails is shown as a warning (kind 1) through the engine shell; the
// project file itself stays saved.

#include <string>

class CProject;

// Copies the project's data store file over targetPath. False, copying nothing, for an empty
// target, a null project or an empty data store name. True without copying when the data store
// file does not exist (nothing is stored yet) or when it is the target itself. A failed copy
// shows the warning with `failure` as its first line and gives false.
bool CopyDataStore(const std::string& targetPath, CProject* project);

// Under the engine language: the data store beside the project file, the project file's path in
// forward slashes with the extension "qsv". A QTL project copies its data store file there
// (CopyDataStore). A single-environment project copies its data store file when that file
// exists; otherwise the engine stores the project's structures there at once (StoreSEAData). A
// GxE project has the engine store its structures there (StoreGxEData). Nothing for an empty
// path, a null project or another kind.
void CopyDataStoreToProject(const std::string& projectFile, CProject* project);

// Under R: direction 0 copies the data store file to the project file's path in forward slashes
// with the extension "Rdata"; any other direction copies that file back over the data store file.
// Nothing for a null project, an empty path or an empty data store name, and nothing when the
// file to copy does not exist or is the target itself.
void CopyRDataStoreToProject(CProject* project, const std::string& projectFile, int direction);

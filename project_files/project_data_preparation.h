#pragma once

// Preparing an opened project's data in the engine: the data store of the session or the
// output folder, the data that a session file names, or the data store saved beside a project
// file; and the output folder of a TVX session.

class CProject;

// Nothing without a project. Points the data store at the output location (a stale file of
// that name is deleted). A project without a data file (a project file) gets its saved data
// store back (RestoreDataStore). With a data file (a session) under the engine language: the
// imports of its kind (0 phenotypic data; 1 GxE data and summary statistics; 2 QTL phenotypic
// data, the marker data, the loading notice and the script that stores the columns the QTL
// pipeline uses), then the TVX output folder; under R: the TVX output folder first, then the
// imports of kinds 0 (field-trial data) and 1 (GxE data).
void PrepareProjectData(CProject* project);

// Brings back the data store saved beside the project file (the project file's path with the
// extension "qsv" under the engine language, "Rdata" under R): kinds 0 and 2 copy it over the
// data store file, and under the engine language kind 2 then has the engine check its marker
// data; under the engine language kind 1 retrieves the GxE summary from it; under R the other
// kinds copy it too. A missing saved file copies nothing. False without a project.
bool RestoreDataStore(CProject* project);

// For a QTL project whose session names a genotype file and a map file that both exist: imports
// them as marker files in the Flapjack layout with the pipeline's population.
void ImportSessionMarkerData(CProject* project);

// Only for a project from a TVX session: creates the session's output directory (with the name
// of the first environment below it for a single-environment project that has one) and makes it
// the output folder; when it cannot be created, says so and keeps the old output folder. Then
// sets the engine's working directory to the output folder.
void PrepareTVXOutputFolder(CProject* project);

#pragma once

// The traits without any value in a single-environment project's data. The R import lists them
// in a small text file, one a line, the name in double quotes at the line's start; after that
// job has ended well, the check drops them from the project and tells the user which went.

#include <iosfwd>
#include <string>
#include <vector>

class CProject;

// The file that the R import is told to write: the project file with the extension "txt", or
// "<name>_missing.txt" when the project file already ends in ".txt", so that the import never
// writes over the project; with forward slashes. Empty before the project has a file (the
// import then writes "missingtraits.txt" in its working folder, the output folder).
std::string MissingTraitFile(const CProject& project);

// Reads the file of the project's last R import (MissingTraitFile, or without a project file
// "missingtraits.txt" in the output folder; nothing without either) and, when it names any
// traits, removes them from the current project through the shell and, unless the program was
// started from TVX, warns "The following data structures containing missing values for all
// observations:\n<names joined by ",">\n\nThe data structures will be removed from the
// project.". A line names a trait when it begins with a double quote that another closes; lines
// are read in pieces of at most 198 characters, each piece taken as a line of its own. A missing
// or unreadable file names none. The file stays where it is. Nothing for a null project.
void CheckMissingTraits(CProject* project);

// The trait names of such a file's text, read by the rules above.
std::vector<std::string> ReadMissingTraitNames(std::istream& text);

// Has the engine shell remove the named traits and warns as CheckMissingTraits does;
// nothing for no names.
void DropMissingTraits(const std::vector<std::string>& names);

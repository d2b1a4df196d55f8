#pragma once

// The statements every run, several project commands and the data dialogs send around the real
// analyses: the job preamble that resets the engine, the engine's working folder, and the store
// and retrieval of named structures in a backing-store file (the project's data store). The
// builders only return text; callers dispatch it.
//
// Paths go inside single quotes of the statements with their own single quotes doubled, so a
// folder or file name cannot end the string; other paths come out unchanged. Structure names
// are engine identifiers and are written as they come.

#include <string>
#include <vector>

// "JOB\nPEN -1,-5,-12; SIZE=2(1.2),1.5\n", not processed.
std::string MakeJobPreamble();

// SET [WORKINGDIRECTORY='<folder>'] with every backslash of the folder turned into "/". Throws
// CQXException "Invalid data" for an empty folder.
std::string BuildSetWorkingDirectoryScript(const std::string& folder);

// Opens the backing store, stores the names (joined by ","; METHOD=update) and closes it. With a
// test name, that structure is stored too, only when its number of values is not missing.
// Throws CQXException "Invalid data" for an empty file path.
std::string BuildStoreScript(const std::string& dataStoreFile, const std::vector<std::string>& names,
                             const std::string& testName);

// Opens the backing store and retrieves the names; an empty list retrieves everything (LIST=all)
// and then the test name is not searched. With names and a test name, the test structure is
// retrieved only when the file's catalogue lists it. Throws CQXException "Invalid data" for an
// empty file path.
std::string BuildRetrieveScript(const std::string& dataStoreFile, const std::vector<std::string>& names,
                                const std::string& testName);

#pragma once

// The engine procedure 'QXAPPENDFILE', which the program defines by sending its text, and the
// scripts that call it. The procedure writes a CSV source file into a target CSV file or
// workbook sheet: it overwrites the target, appends to it matching columns by name, or adds the
// data as a sheet. When a search text is given, only the key columns (two, or three with entry
// numbers) and the columns whose name holds the text are written. A source file that does not
// exist is skipped without a message, so a step whose result file is missing leaves the target
// as it was.
//
// Paths and sheet names arrive already enclosed in single quotes, with inner quotes doubled and
// forward slashes; the scripts write them as they come. An empty sheet name, search text or entry
// flag leaves its setting out of the call, so the procedure's default holds (sheet 'Sheet1').

#include <string>
#include <vector>

// The definition of 'QXAPPENDFILE' (options METHOD, FINDSTRING and HASENTRY; parameters FILENAME,
// APPENDFILENAME and SHEETNAME). Scripts of the builders below need it sent first.
std::string QxAppendFileProcedure();

// "QXAPPENDFILE [METHOD=add] ...": the source becomes the named sheet of the target workbook.
// Throws CQXException "Invalid data" when any input is empty.
std::string BuildAddSheetScript(const std::string& source, const std::string& target,
                                const std::string& sheetName);

// One call that overwrites the target (overwrite set) or appends to it, into the sheet when one is
// named, keeping only the key columns and those whose name holds the search text when one is
// given; the entry flag makes the key columns three. Throws CQXException "Invalid data" when the
// source or the target is empty.
std::string BuildAppendFileScript(const std::string& source, const std::string& target, bool overwrite,
                                  const std::string& sheetName, const std::string& findText, bool hasEntry);

// Every source of the first list into the first target, then every source of the second list into
// the second target: the first file of a list overwrites its target and the others are appended.
// A list whose target is empty is skipped. With the delete flag each source is deleted after its
// call (FDELETE through the defines File<i> and SFile<i>). Throws CQXException "Invalid data" when
// both targets are empty.
std::string BuildCombineFilesScript(const std::vector<std::string>& firstSources,
                                    const std::string& firstTarget,
                                    const std::vector<std::string>& secondSources,
                                    const std::string& secondTarget, bool deleteSources);

// Looks for each file (ENQUIRE ... EXIST=_bsource<i>) and, when one of them does not exist,
// carries out the notice script once: how the engine tells the program that a source of the
// combination is missing. Throws CQXException "Invalid data" without a file or a notice.
std::string BuildMissingSourceNoticeScript(const std::vector<std::string>& files, const std::string& notice);

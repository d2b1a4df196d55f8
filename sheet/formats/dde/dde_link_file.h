#pragma once

// DDE link files: a text file naming one DDE link. The header "[QuarNel DDE Link]" (any letter
// case, nothing after it on its line), the service, topic and item lines, up to five option
// lines ("File=", "HotLink=", "SendBack=", "SizeLimit=", "GetNames=", in any order) and, with
// GetNames of 2 or more, the column names.

#include <cstdint>

struct DDE_Link;

// Reads the file into a new link. 1 with the link and the header, service, topic and item; 0
// when the file cannot be opened, has a wrong header or lacks one of the three lines (the
// reasons reported, the file still deleted when `keep_file` is 0 and it was opened). The caller
// owns the link.
int16_t Read_DDE_Link_Lines(const char* path, int16_t keep_file, DDE_Link** link);

// Reads the file and starts its link (Start_DDE_Link). `keep_file` 1: a user's file, which
// stays and names the Sheet; 0: a temporary link file, deleted once read. 1 the link was made,
// 2 the link's text conversion only checked the data (no Sheet), 0 failure. The file's File=
// line only names the workbook for the server; it is never run.
int16_t Read_DDE_Link_File(const char* path, int16_t keep_file);

#pragma once

// The file of an xlsx package as the zip library reads it. The library finds the directory
// from the end of the file, walks it entry by entry and reads each local header and each part
// in small pieces, seeking before almost every one; through a C stream every seek dropped the
// stream's buffer, so each entry of a walk cost a seek and a read of the system and a few dozen
// stream calls. Here the reads are served from one block of the file kept in memory, and a seek
// only moves the position.

// Opens the package at `path` for reading as an unzFile (the same handle unzOpen64 gives, closed
// with unzClose); null when the file cannot be opened or the zip library finds no package in it.
void* Open_Xlsx_Package(const char* path);

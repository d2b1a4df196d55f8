#pragma once

// The rules that tell a data file's File_Type_Code from its first bytes and its name. Two
// callers apply them: the shell's file-kind detection (DetectFileKind, which reads the file as
// it lies on disk and falls back to text) and the content sniffer of the compressed-file code
// (Sniff_File_Type, which reads through gzip and falls back to 92). The sniffer leaves out the
// rules that only the detection knows: the engine's older and sized files, its backing store,
// bookmark, DDE link and ODBC update files, gzip itself, MapInfo and programs.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The number of leading bytes the rules look at.
constexpr std::size_t FILE_KIND_PREFIX_SIZE = 200;

enum File_Kind_Rules : int
{
    FILE_KIND_DETECTION = 0,
    FILE_KIND_SNIFFING = 1,
};

// The first rule that holds for the `count` bytes (at most FILE_KIND_PREFIX_SIZE are looked at;
// bytes past them count as zero) of the file `name` (only its ending is used) of `blocks`
// 512-byte blocks; -1 when none holds.
int32_t Classify_File_Prefix(const unsigned char* bytes, std::size_t count, std::string_view name,
                             long blocks, File_Kind_Rules rules);

// The two leading bytes of a gzip stream (0x1F with 0x8B, 0x1E, 0x9E or 0xA0).
bool Is_Gzip_Sign(const unsigned char* bytes, std::size_t count);

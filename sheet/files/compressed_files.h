#pragma once

// gzip-compressed forms of the spreadsheet's own files (a book or sheet file compressed as a
// whole), the name of the temporary uncompressed copy a reader works on, the content sniffer
// that tells what a possibly compressed file holds, and the zip package writer of the xlsx
// workbooks.
//
// Everything that reads through zlib reads a plain (uncompressed) file unchanged, so a caller
// never needs to know whether a file was compressed.

#include <cstddef>
#include <cstdint>
#include <functional>

// Bytes of the buffer Make_Uncompressed_Name fills: 256 characters and a NUL.
constexpr int UNCOMPRESSED_NAME_SIZE = 257;

// Compresses the file `source` into a new gzip file `target` (level 9) in pieces of 2 MiB,
// deflated side by side on the cores the process may use (at most 8), each an independent gzip
// member; the members are written in order and read back as one stream. 1 done; 0 for a null
// argument, and after an error message when the source cannot be read ("Cannot open compressed
// file", "Cannot compress file"), the target cannot be made ("Cannot open output file to receive
// compressed contents"), written ("Error compressing %.100s\nError: %.100s" with the system's or
// zlib's text) or closed ("Cannot close compressed file"); a partly written target is then
// removed. A save of a temporary file (internal_save.h) shows none of them.
int Compress_File(const char* source, const char* target);

// Writes the uncompressed contents of the gzip (or plain) file `compressed` into a new file
// `output`, which is created exclusively (mode 0600, never through a symbolic link): an existing
// file of that name is refused. 1 done; 0 for a null argument, and after an error message when
// the input cannot be opened ("Cannot open compressed file") or is damaged or cut short ("Error
// decompressing %.100s\nError: %.100s" with zlib's text), or the output cannot be made ("Cannot
// open output file to receive uncompressed contents"), written ("Cannot write decompressed
// file") or closed ("Cannot close decompressed file", "Cannot close file being decompressed");
// a partly written output is then removed.
int Decompress_File(const char* compressed, const char* output);

// The name of the temporary uncompressed copy of `path` in `buffer` (UNCOMPRESSED_NAME_SIZE
// bytes): the private temporary folder, '/', and the path's file name (after its last '/' or
// '\'), at most 256 characters. When that is the path itself (the file already lies in the
// temporary folder) a 'C' goes before the file name's extension (at its end when it has none),
// so the copy never overwrites its source. An existing file of that name is deleted. 1 done;
// 0 with an empty buffer for a null argument or when there is no temporary folder.
int Make_Uncompressed_Name(char* buffer, const char* path);

// The File_Type_Code of what the file at `path` holds, read through gzip: its first 200 bytes
// (uncompressed) and its name's ending decide by the sniffing rules of file_kind_rules.h. 92 for
// a null or empty path, a file that cannot be opened ("Cannot open compressed file"), one that
// holds no byte or cannot be closed, and contents that match no rule.
int32_t Sniff_File_Type(const char* path);

// The same rules over `count` bytes already uncompressed (tests, fuzzing); `path` gives only the
// name's ending. 92 for no bytes and for contents that match no rule.
int32_t Sniff_File_Bytes(const unsigned char* bytes, std::size_t count, const char* path);

// The path form of a zip entry name: the name itself, cut in place to 256 characters (paths use
// '/' here, as zip names do, so nothing is turned around), or "NullFile" for a null name.
const char* Zip_Name_To_Path(char* name);

// Writes a new zip package at `path` with `count` entries in turn: the name, the bytes and their
// number. The first entry, when it is named "mimetype", and the twelfth, when it is named
// "meta.xml" (any case), are stored; every other entry is deflated at `level` (zlib's 1 to 9, or
// -1 for its default, 6); all carry the time of the call. The package goes to a scratch file beside `path`
// and replaces it only when complete. Writing stops at a missing name or bytes or a negative size. 1 when
// every entry was written and the package closed; 0 for a null path, no entries, a missing first entry or a
// first size below 1, and after an error message ("Unable to open Zip file for write", "Unable to open new
// entry within Zip file", "Unable to write file within Zip file", "Unable to close file within Zip file");
// `path` is then as it was.
int Write_Zip_Package(const char* path, int count, const char* const* names,
                      const unsigned char* const* contents, const long* sizes, int level = 9);

// Puts the next chunk of a zip entry's bytes into the package; false once writing failed.
using Zip_Chunk_Sink = std::function<bool(const unsigned char* bytes, long size)>;
// Produces one entry's bytes through the sink, in as many chunks as it likes (so that a large
// entry need never be held whole); false when it fails or gives up.
using Zip_Entry_Producer = std::function<bool(const Zip_Chunk_Sink& put)>;

// Write_Zip_Package with each entry's bytes made by its producer while the entry is written.
// A failed chunk shows "Unable to write file within Zip file"; a producer that gives up on its
// own ends the package without a message of its own. 1 when every entry was written and the
// package replaced `path` (FinishSafeSave of platform/safe_save.h, which reports a failed
// commit); 0 otherwise, with `path` as it was.
int Write_Zip_Entries(const char* path, int count, const char* const* names,
                      const Zip_Entry_Producer* producers, int level = 9);

#pragma once

// Reading Excel workbooks out of a compound document (Excel 5, 95 and 97, and the worksheet
// data of other programs' compound documents), or out of a bare BIFF stream (Excel 2 to 4).
// The open chooses the stream that holds the spreadsheet data and checks its BOF record; the
// BIFF record loop then reads it byte by byte. All functions answer 0 on success and 1 on
// failure after the message that says why (through the spreadsheet shell).

#include "sheet/formats/compound/xls_storage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The BOF records the reader looks for, 8 bytes each as they stand in a file.
extern const unsigned char BOF_EXCEL2[8];
extern const unsigned char BOF_EXCEL2_VERSION0[8];
extern const unsigned char BOF_EXCEL3[8];
extern const unsigned char BOF_EXCEL4[8];
extern const unsigned char BOF_EXCEL5[8];
extern const unsigned char BOF_EXCEL97[8];

// The BIFF record code that continues a long record.
constexpr uint16_t BIFF_CONTINUE = 0x003C;

// Opens the file at `path` into `storage`. With `verbose` set, failures are reported and a
// successful open leaves the reader at the first byte (the BOF record) of the chosen stream;
// with it clear (a probe) only the few messages that always show are given and the open stops
// once the stream is chosen. What a failed open holds is released by Close_Xls_Storage.
int Open_Xls_Storage(Xls_Storage& storage, const char* path, int verbose);

// The same over the bytes of a file already in memory (the clipboard, tests, fuzzing); `path`
// names it in the messages. The bytes must stay valid until Close_Xls_Storage.
int Open_Xls_Storage_Bytes(Xls_Storage& storage, const char* path, const unsigned char* data,
                           std::size_t size, int verbose);

// Opens the compound document that a spreadsheet program puts on the clipboard in its "Biff5"
// format: its stream named "Bo..." (then excel97 is 0) or "Workbook" (excel97 1) becomes the
// stream that is read. Fails with the clipboard's own messages; every table, directory entry
// and sector is checked against the `size` bytes there are. The bytes must stay valid until
// Close_Xls_Storage.
int Open_Clipboard_Storage(Xls_Storage& storage, const unsigned char* data, std::size_t size);

// Whether the file opens (as a probe) and its chosen stream is an Excel 97 "Workbook". The
// storage is closed again and its flags bare_stream, excel2 and excel97 are as before the call.
bool Is_Excel97_Workbook(Xls_Storage& storage, const char* path);

// Copies the next `count` bytes of the stream to `destination`, or skips them when it is
// null. A count of 0 or less does nothing. On failure *error is set to 1.
int Read_Xls_Bytes(Xls_Storage& storage, void* destination, long count, int* error);

// The next `count` (at least 1) bytes of the stream where they lie one after another in memory
// (in the file, or in the buffer of a small stream), the reader moved on past them; null, the
// reader not moved and nothing reported, when they are not all there or cross from a sector to
// one that does not follow it in the file. Read_Xls_Bytes then copies them, or says why not.
// The bytes stay valid until Close_Xls_Storage.
const unsigned char* Read_Xls_Bytes_In_Place(Xls_Storage& storage, uint64_t count);

// Reads `count` characters of `width` bytes (1 or 2) that may run on into CONTINUE records.
// *consumed is what has been read of the current record of length *record_length; both move
// on to the CONTINUE records read. In string mode (storage.string_continue) every continued
// part starts with an option byte giving its width; the whole text keeps the width of its
// first part. `continuations`, when given, counts the CONTINUE records read. `destination`
// (null to skip) holds count x width bytes.
int Read_Continued_Chars(Xls_Storage& storage, void* destination, long count, int width, long* consumed,
                         long* record_length, int* error, int* continuations);

// Positions the reader at `offset` bytes from the start of the chosen stream.
int Seek_Xls_Stream(Xls_Storage& storage, uint64_t offset);

// Releases everything the storage holds (tables, buffers, the mapping of the input) and resets
// its counts. It does not close output_file.
void Close_Xls_Storage(Xls_Storage& storage);

// The sectors that start a chain: every sector whose FAT entry is in use and to which no FAT
// entry points, in ascending order.
std::vector<uint32_t> List_Chain_Heads(const Xls_Storage& storage);

// Searches the chain from `sector` for the `length` bytes of `pattern`. 0 when found: the
// chosen stream then starts at the sector where the match begins and the reader is left at the
// match. 1 otherwise.
int Find_Bof_In_Chain(Xls_Storage& storage, uint32_t sector, const unsigned char* pattern, int length);

#pragma once

// Writing an Excel workbook stream into a file: a new compound document around it (Excel 5/95
// and 97), the bare stream of Excel 2 to 4, or the enlarged workbook stream back into the
// compound document it was read from when a sheet is added. The stream is built in the
// storage's buffer with Append_Xls_Bytes first.

#include "sheet/formats/compound/xls_storage.h"

#include <cstdint>

// Appends `count` bytes (zero bytes for a null `bytes`) to the output stream. 0 after
// appending; 1 when the count is above 128 sectors (no message) or the stream would pass
// max_stream_size (after a message).
int Append_Xls_Bytes(Xls_Storage& storage, const void* bytes, long count);

// Where the parts of a new compound document go, for a workbook stream of `workbook_bytes`.
struct Compound_Layout
{
    uint32_t workbook_sectors = 0;    // K
    uint32_t mini_stream_sectors = 0; // U
    uint32_t fat_sectors = 0;         // B
    uint32_t difat_sectors = 0;       // D
    uint32_t first_difat = 0;         // sector of the first DIFAT sector
    uint32_t first_fat = 0;           // sector of FAT sector 1
    uint32_t first_property = 0;      // Excel 97: SummaryInformation, then DocumentSummaryInformation
    uint32_t first_workbook = 0;      // sector of the workbook (END_OF_CHAIN when it is in the mini-stream)
    uint32_t root_size = 0;           // bytes of the mini-stream in use
    uint32_t total_sectors = 0;       // sectors after the header
    bool small_workbook = false;      // the workbook lives in the mini-stream
};
Compound_Layout Plan_Compound_File(uint32_t workbook_bytes, int excel97);

// Writes the `position` bytes of the buffer to output_file: as a compound document with an
// Excel 97 ("Workbook") or Excel 5/95 ("Book") stream, or bare when bare_stream is set. 1 when
// every write succeeded, 0 otherwise. Leaves stream_start and small_stream describing where
// the workbook went.
int Write_Compound_File(Xls_Storage& storage);

// Writes the enlarged workbook stream in the buffer (`position` bytes, never shorter than the
// stream read) back into the document read by Open_Xls_Storage, through output_file opened for
// update on a copy of that document. Nothing is written when the new stream does not fit the
// document's tables. 1 on success, 0 on failure.
int Rewrite_Workbook_Stream(Xls_Storage& storage);

// Sets *sector to the first free FAT entry at or after it; when none is left, appends a FAT
// sector and gives the first sector after it.
void Find_Free_Sector(Xls_Storage& storage, uint32_t* sector);

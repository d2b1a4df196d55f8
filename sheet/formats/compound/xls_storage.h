#pragma once

// The state of one compound document (OLE2 structured storage) while an Excel workbook is read
// from it or written into it, and of the bare BIFF stream of Excel 2 to 4 files. The reader and
// the writer share it; one object lives for one file, from the open to Close_Xls_Storage.
//
// Reading serves the chosen stream (the workbook) as a sequence of bytes: its sector chain is
// resolved once when the file opens, so a read is a copy out of the mapped file and a seek is
// an index. Everything the file says about itself (counts, sector numbers, chains) is bounded
// by the file's size and the FAT's length before it is used.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Special sector numbers of the FAT.
constexpr uint32_t FREE_SECTOR = 0xFFFFFFFF;
constexpr uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr uint32_t FAT_SECTOR = 0xFFFFFFFD;
constexpr uint32_t DIFAT_SECTOR = 0xFFFFFFFC;

// The largest stream a new workbook may have, and the largest when a sheet is added to one.
constexpr uint32_t MAX_XLS_STREAM = 709632000;
constexpr uint32_t MAX_ADDED_XLS_STREAM = 7096320;

// One data section of a SigmaPlot notebook (.JNB).
struct SigmaPlot_Section
{
    uint32_t start = 0;
    uint32_t size = 0;
    int16_t is_workbook = 0;
    char storage_name[41] = {};
};

// Why the resolved chain of the chosen stream ends where it does; it names the failure of a
// read past its end.
enum Chain_End : int
{
    CHAIN_ENDED = 0,     // an end-of-chain (or free, FAT, DIFAT) entry: the stream ended too soon
    CHAIN_OUT_OF_BOUNDS, // an entry at or beyond the FAT's length
    CHAIN_LOOPED,        // a sector met a second time: a damaged, cyclic chain
    CHAIN_SIZE,          // the stream's size from its directory entry
};

struct Xls_Storage
{
    Xls_Storage() = default;
    Xls_Storage(const Xls_Storage&) = delete;
    Xls_Storage& operator=(const Xls_Storage&) = delete;
    ~Xls_Storage();

    uint32_t sector_size = 512;
    uint32_t mini_sector_size = 64;
    uint32_t mini_cutoff = 4096;
    // Largest stream accepted when reading, largest output buffer when writing.
    uint32_t max_stream_size = MAX_XLS_STREAM;

    // Reading: a stream of the mini-stream held whole. Writing: the whole output stream, of
    // which `position` bytes are used and `filled` is the capacity granted so far.
    std::vector<unsigned char> stream_buffer;
    uint32_t filled = 0;
    uint32_t position = 0;

    std::vector<uint32_t> fat; // fat_count entries
    uint32_t fat_count = 0;
    std::vector<uint32_t> fat_sectors; // the DIFAT as a list
    uint32_t fat_sector_count = 0;
    std::vector<uint32_t> mini_fat;
    uint32_t mini_fat_count = 0;

    uint32_t stream_start = 0;
    uint32_t stream_size = 0;
    uint32_t directory_start = 0;
    uint32_t mini_stream_start = 0;
    uint32_t mini_fat_start = 0;
    uint32_t cursor = 0; // index in `stream_sectors` of the sector being read

    int bare_stream = 0;
    int excel2 = 0;
    int excel97 = 0;
    int small_stream = 0;
    int string_continue = 0;

    FILE* output_file = nullptr; // the file being written; the writer's caller opens and closes it

    // ---- writing BIFF records ----
    // Number cells waiting to be written as one RK or MULRK record: XF index and RK value of
    // each, in consecutive columns of one row.
    std::vector<std::pair<uint16_t, uint32_t>> pending_rk;
    int32_t pending_rk_row = 0;
    int32_t pending_rk_first_column = 0;
    int32_t pending_rk_last_column = 0;
    // Per sheet written: where the stream-offset field of its BOUNDSHEET lies, and its BOF.
    std::vector<uint32_t> boundsheet_offsets;
    std::vector<uint32_t> sheet_bof_positions;
    // Excel 97: the note count of each worksheet drawing (the worksheets with notes, in order),
    // for the drawing group of the workbook globals.
    std::vector<int32_t> drawing_note_counts;
    int labels_cut = 0; // labels cut at 255 characters in this save

    // ---- reading: the file and the chosen stream ----
    const unsigned char* input = nullptr; // the whole file (mapped or the caller's bytes)
    std::size_t input_size = 0;
    void* mapping = nullptr; // set when `input` is a mapping of our own
    std::size_t mapping_size = 0;
    std::vector<unsigned char> directory;    // the directory sectors read at the open
    std::vector<uint32_t> directory_sectors; // where they lie
    std::vector<uint32_t> mini_stream_sectors;
    std::vector<uint32_t> stream_sectors; // the chosen stream's chain, in order
    uint64_t stream_length = 0;           // bytes of the chosen stream that can be read
    Chain_End chain_end = CHAIN_ENDED;
    uint64_t stream_offset = 0; // offset of the next unread byte in the stream
    std::vector<SigmaPlot_Section> sigmaplot_sections;
};

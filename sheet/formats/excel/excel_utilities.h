#pragma once

// Small routines the Excel readers and writers share: RK numbers, legal sheet names, the end
// of the factor part of a heading's note, level lists, the cell ranges typed in the import's
// cell dialog, and single cell ids in the R1C1 and A1 forms.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct Excel_Import_Selection;

// The bits set in any of `count` bytes, read eight at a time: the readers ask it of long runs
// (the kinds of a block of cells, the bytes of a shared string) to pass over them at once.
inline uint8_t Or_Of_Bytes(const unsigned char* bytes, std::size_t count)
{
    uint64_t any = 0;
    std::size_t at = 0;
    for (; at + 8 <= count; at += 8)
    {
        uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        any |= word;
    }
    for (; at < count; ++at)
        any |= bytes[at];
    any |= any >> 32;
    any |= any >> 16;
    any |= any >> 8;
    return static_cast<uint8_t>(any);
}

// The longest sheet name Excel and its peers accept; callers cut page names to it.
constexpr int MAX_EXCEL_SHEET_NAME = 31;

// The number an RK word encodes: a 30-bit integer (bit 1) or the top 30 bits of a double,
// divided by 100 when bit 0 is set.
double Decode_RK_Value(uint32_t rk);

// Makes `text` a legal Excel sheet name in place: an empty text becomes "QuarNel Data" (the
// buffer holds at least 13 bytes); characters Excel refuses are replaced, the length kept.
void Make_Excel_Sheet_Name(char* text);

// Where the factor part of a heading's note ends: the ')' that closes the level list (or,
// with `two_lists`, the second of a label list and a level list), the first line feed when
// there is no such ')', or null. The caller cuts the note at the first line feed after it.
const char* Find_Factor_Comment_End(const char* text, int two_lists);

// Whether `text`, up to its end, a '!' or a ')', holds only numbers and separators.
bool Is_Level_List(const char* text);

// Parses a cell range, a single cell or a named range of `selection` (may be null) typed by the
// user. `text` is trimmed in place to at most 80 characters. `out` receives the zero-based
// first column, first row, last column and last row; `kind` is 1 for a single cell, 2 for a
// range. 0 when understood (an empty text selects every cell), 1 when it is no cell reference
// or names a range on another worksheet.
int Parse_Range_Text(char* text, int32_t out[4], int kind, const Excel_Import_Selection* selection,
                     int verbose);

// Reads a cell id such as R3C4 (when `r1c1_allowed`) or B12; `text` is upper-cased in place.
// 1 with the 1-based row and column, 0 when it is not a valid cell id.
int Parse_DDE_Cell_Id(int r1c1_allowed, int32_t* row, int32_t* column, char* text);

// Whether `text` is a cell id or range in the R1C1 form.
bool Is_R1C1_Reference(const char* text);

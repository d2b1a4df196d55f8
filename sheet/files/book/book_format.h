#pragma once

// The book file (".qwb"): the spreadsheet's own file of one or more Books with every page,
// column, value and setting. The writer and the reader share this description of its bytes.
//
// A file is a 12-byte header (BOOK_MAGIC, an int16 byte-order mark 1, an int16 book count) and
// records of an int16 type (above 0), an int32 data length (the six header bytes not counted)
// and the data. Numbers are in the writer's byte order, little-endian here; a reader that finds
// the mark as 256 swaps every int16, int32 and double. A short text is a byte n and n
// characters (at most 255 written), a long text an int32 n and n characters; neither has an end
// byte. Offsets count from the first byte of the file and point at a record header.
//
// A book: 1, 3, the book records (4 to 10 as present), one page block per page, 2.
// A page block: 16, 18, 29, 40?, the structure records (20, 21, 22, 19), 36?, one column block
// per written column, then 23, 24, 35, 39, 25, 26..., 33, 34..., 128 130... 129, 37, and 17.
// A column block: 64, 113, 118, 112, 122, 123, the value records of its type, 116, 114, 115,
// 117, 120, 121, and 65. The row-label column is never written.

#include <cstdint>

constexpr unsigned char BOOK_MAGIC[8] = {'Q', 'W', 'B', 0x01, 'D', 'B', 'B', 0x00};
constexpr int16_t BOOK_BYTE_ORDER_MARK = 1;
constexpr int16_t BOOK_SWAPPED_BYTE_ORDER_MARK = 256;
constexpr int BOOK_HEADER_SIZE = 12;
constexpr int BOOK_RECORD_HEADER_SIZE = 6;
constexpr int SHORT_TEXT_MAXIMUM = 255;

// The characters a reader keeps of each kind of short text.
constexpr int BOOK_PAGE_NAME_LIMIT = 32;
constexpr int BOOK_NAME_LIMIT = 60; // names, labels, pointer and restriction names
constexpr int BOOK_TITLE_LIMIT = 61;
constexpr int BOOK_DESCRIPTION_LIMIT = 80;
constexpr int BOOK_TEXT_CELL_LIMIT = 90;

enum Book_Record_Type : int16_t
{
    // Book level.
    REC_BOOK_START = 1, // int32 pages, int32 file length (back-filled)
    REC_BOOK_END = 2,
    REC_PAGE_DIRECTORY = 3, // int32 offset of each page's REC_PAGE_START (back-filled)
    REC_BOOK_CREATED = 4,
    REC_BOOK_WINDOW_RECT = 5,
    REC_BOOK_CURRENT_PAGE = 6,
    REC_KEEP_DUPLICATE_NAMES = 7,
    REC_TAB_FACTOR = 8,
    REC_PAGES_LINKED = 9,
    REC_TAB_TITLE_PLAIN = 10,
    REC_BOOK_IGNORED = 11,
    REC_IMPORT_KIND = 12,
    REC_BOOK_SKIPPED = 13,
    REC_RESTRICTION_UPDATE = 48,
    REC_SCRATCH_READ = 49,
    REC_BOOK_IGNORED_TOO = 50,

    // Page level.
    REC_PAGE_START = 16,
    REC_PAGE_END = 17,
    REC_COLUMN_DIRECTORY = 18, // int32 offset of each column's REC_COLUMN_START (back-filled)
    REC_STRUCTURE = 19,
    REC_TABLE = 20,
    REC_ROW_FACTOR = 21,
    REC_MARGIN_NAME = 22,
    REC_TITLE_BLOCK = 23,
    REC_DESCRIPTION = 24,
    REC_FOCUS = 25,
    REC_POINTER = 26,
    REC_DDE_LINK = 28,
    REC_PAGE_CREATED = 29,
    REC_FROZEN = 33,
    REC_RESTRICTION = 34,
    REC_COLOURS_OFF = 35,
    REC_HIDDEN_COLUMNS = 36,
    REC_PAGE_IPRINT = 37,
    REC_GENOTYPE_SCORES = 38,
    REC_COLOUR_TEXT = 39,
    REC_TABLES_IN_COLUMNS = 40,
    REC_NOTES_START = 128,
    REC_NOTES_END = 129,
    REC_CELL_NOTE = 130,

    // Column level.
    REC_COLUMN_START = 64,
    REC_COLUMN_END = 65,
    REC_DECIMALS = 66,
    REC_NUMBERS = 81,
    REC_TEXTS = 82,
    REC_LONG_TEXTS = 83,
    REC_FACTOR_CODES = 96,
    REC_LEVEL_VALUES = 97,
    REC_LABELS = 98,
    REC_REFERENCE_LEVEL = 99,
    REC_LEVELS_CHECKED = 100,
    REC_LEVEL_COLOURS = 101,
    REC_CALCULATION = 112,
    REC_COLUMN_DESCRIPTION = 113,
    REC_BOUNDS = 114,
    REC_COLOUR_SCALE = 115,
    REC_CONDITIONAL_COLOURS = 116,
    REC_COLUMN_CREATED = 117,
    REC_CHARACTERS = 118,
    REC_LEVEL_VALUE = 119,
    REC_CELL_COLOURS = 120,
    REC_COLUMN_IPRINT = 121,
    REC_COLOUR_SOURCE = 122,
    REC_COLUMN_COLOURS = 123,
    REC_NOTE_TEXT = 124,
};

// Factor codes (REC_FACTOR_CODES) are packed by the number of codes L' a column needs: its
// levels, plus one for the margin row of a table with margins. Code 0 is missing.
//   L' 1..3: 2 bits, four codes a byte, code j in bits 2(j mod 4) and up (first code lowest);
//   4..15: 4 bits, even j in the low half; 16..255: a byte; 256..65535: an unsigned int16;
//   65536 and more: an int32.
// The widths in the order a reader tries them.
constexpr int FACTOR_CODE_WIDTHS[5] = {2, 4, 8, 16, 32};

// The code width in bits for L' codes (2 for L' of 3 or less).
int Factor_Code_Width(int64_t codes);

// 1 when a width may carry L' codes: the width is the first one that fits, or L' fits it and a
// reader checks the stored length against Factor_Codes_Length.
int Factor_Code_Width_Allowed(int width, int64_t codes);

// The data length of a REC_FACTOR_CODES record of m values at the width: 9 header bytes and the
// codes, (m - 1) / 4 + 10 and (m - 1) / 2 + 10 for the packed widths (so 10 for m = 0, one more
// than the bytes that follow), m + 9, 2m + 9 and 4m + 9 for the others.
int64_t Factor_Codes_Length(int width, int64_t values);

// The bytes of a restriction's row bits (REC_RESTRICTION) for `rows` rows: (rows - 1) / 8 + 1.
int64_t Restriction_Bit_Bytes(int64_t rows);

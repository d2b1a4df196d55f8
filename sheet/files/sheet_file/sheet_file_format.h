#pragma once

// The bytes of the single-sheet file (".qsh"), shared by its writer and its readers. All
// numbers are little-endian: int32 for every integer and flag, IEEE-754 doubles for values; a
// text is an int32 byte count and the bytes, without terminator. The first int32 is a version
// magic (none in the oldest layout, version 0, which starts with the sheet type); version 3
// announces its trailing sections, written after the column records in the order of the bits,
// by a flags word in the header.
//
// Header: [magic] sheet type, column count (the restriction column included), row count, the
// file missing value (double); version 2+: show-restricted flag; version 3+: protected flag,
// flags word, engine flag (0), variate pointer length (0).

#include <cstdint>

constexpr int32_t SHEET_FILE_MAGIC_V1 = 53315331; // bytes 03 87 2D 03
constexpr int32_t SHEET_FILE_MAGIC_V2 = 53325332; // bytes 14 AE 2D 03
constexpr int32_t SHEET_FILE_MAGIC_V3 = 54415441; // bytes 51 50 3E 03

// The magic of a version 1 to 3; 0 for another version.
int32_t Sheet_File_Magic(int version);

// The version a first word names, in either byte order (`swapped` says which); -1 for a word
// that is no magic.
int Sheet_File_Version_Of(int32_t word, bool* swapped);

// Bits of the version-3 flags word, each announcing its trailing section (or, for the bits
// marked "no section", only a setting).
enum Sheet_File_Flag : int32_t
{
    SHEET_BIT_CELL_NOTES = 1,
    SHEET_BIT_ANALYSIS = 2,
    SHEET_BIT_DESCRIPTION = 3,
    SHEET_BIT_FOCUS = 4,
    SHEET_BIT_POINTERS = 5,
    SHEET_BIT_WINDOW = 6,
    SHEET_BIT_TWO_HEADINGS = 7, // no section
    SHEET_BIT_SCRATCH = 8,      // no section: a scratch sheet without undo
    SHEET_BIT_CONDITIONAL_FORMATS = 9,
    SHEET_BIT_BOUNDS = 10,
    SHEET_BIT_DDE_LINK = 11, // no section
    SHEET_BIT_CONDITIONAL_BACKGROUND = 12,
    SHEET_BIT_SUBSET_ON_UPDATE = 13, // no section
    SHEET_BIT_CREATION_DATES = 14,
    SHEET_BIT_FROZEN = 15,
    SHEET_BIT_SAVED_RESTRICTIONS = 16,
    SHEET_BIT_RESTRICTION_UNDO = 17, // no section: restriction changes are recorded for undo
    SHEET_BIT_PAGE_NAME = 18,
    SHEET_BIT_COLUMN_FACTOR = 19,
    SHEET_BIT_REFERENCE_LEVELS = 20,
    SHEET_BIT_CELL_COLOURS = 21,
    SHEET_BIT_IPRINT = 22,
    SHEET_BIT_HIDDEN_COLUMNS = 23,
    SHEET_BIT_FACTOR_COLOURS = 24,
    SHEET_BIT_GENOTYPE_SCORES = 25, // no section: the score factors are recoded after the read
    SHEET_BIT_COLOUR_TEXT = 26,     // no section
    SHEET_BIT_SEASONS = 27,         // the seasons of a field-plan file, read past
    SHEET_BIT_COLUMN_COLOURS = 28,
    SHEET_BIT_TABLES_IN_COLUMNS = 29, // no section
};

constexpr int32_t Sheet_Flag_Mask(Sheet_File_Flag bit)
{
    return static_cast<int32_t>(uint32_t{1} << bit);
}

// The longest column name and pointer text a file holds, and a column description.
constexpr int SHEET_FILE_NAME_LIMIT = 60;
constexpr int SHEET_FILE_DESCRIPTION_LIMIT = 80;

// Column widths a file stores: at least 2, at most 91, in version 1 at most 40 and in version 2
// at most 60.
int32_t Sheet_File_Width(int32_t width, int version);

#pragma once

// File_Type_Code: the kinds of files the spreadsheet's open and save dispatchers, its readers
// and writers and the file-kind detector agree on, 0 to 92, with the kind names that
// data-source notes show.

#include <cstdint>

enum File_Type_Code : int32_t
{
    FILE_OLD_SHEET_FIRST = 0, // 0 to 4: the engine's older spreadsheet files
    FILE_OLD_SHEET_LAST = 4,
    FILE_SIZED_DATA = 5, // an engine data file whose header states its size
    FILE_DELIMITED_TEXT = 6,
    FILE_CLIPBOARD = 7,
    FILE_ENGINE_COMMANDS = 8,
    FILE_SHEET = 9,
    FILE_LOTUS = 10,
    FILE_DBASE = 11,
    FILE_EXCEL = 12,
    FILE_MINITAB = 13,
    FILE_QUATTRO = 14,
    FILE_PARADOX = 15,
    FILE_SAS = 16,
    FILE_ODBC_QUERY = 18,
    FILE_SPLUS = 19,
    FILE_SPLUS_DUMP_DATA = 20,
    FILE_INSTAT = 21,
    FILE_MSTAT = 22,
    FILE_EPIINFO = 23,
    FILE_GAUSS = 24,
    FILE_MATLAB = 26,
    FILE_SYSTAT = 27,
    FILE_SPSS = 28,
    FILE_STATA = 29,
    FILE_BOOKMARKS = 31,
    FILE_VITAL = 35,
    FILE_DDE_LINK = 36,
    FILE_ODBC_UPDATE = 37,
    FILE_CSV_TEXT = 38,
    FILE_PLOTRUN = 40,
    FILE_TEXT = 41,
    FILE_ENGINE_BACKING_STORE = 42,
    FILE_BMP = 43,
    FILE_PROGRAM = 44,
    FILE_ARC_SHAPES = 45,
    FILE_MAPINFO = 46,
    FILE_SAS_TRANSPORT = 48,
    FILE_WAV = 49,
    FILE_SAS_OTHER = 51,
    FILE_STATISTICA_CSS = 52,
    FILE_STATISTICA_OLD = 53,
    FILE_MINITAB_PORTABLE = 54,
    FILE_WEKA = 55,
    FILE_SPLUS_DUMP = 56,
    FILE_R_DATA_XDR = 57,
    FILE_R_DATA_ASCII = 58,
    FILE_SPSS_BY_EXTENSION = 59,
    FILE_SPSS_PORTABLE = 60,
    FILE_LIMDEP = 62,
    FILE_OSIRIS = 63,
    FILE_CEL_OLD = 64,
    FILE_CDF_OLD = 65,
    FILE_CHP_OLD = 66,
    FILE_CEL_TEXT = 67,
    FILE_CDF_TEXT = 68,
    FILE_CHP_TEXT = 69,
    FILE_ZIP = 70,
    FILE_GZIP = 71,
    FILE_BOOK = 72,
    FILE_XLSX = 73,
    FILE_JPG = 74,
    FILE_TIFF = 75,
    FILE_GIF = 76,
    FILE_PNG = 77,
    FILE_PHOTOSHOP = 78,
    FILE_EMF = 79,
    FILE_OTHER_GRAPHICS = 80,
    FILE_OPEN_OFFICE = 81,
    FILE_STATISTICA = 82,
    FILE_CEL_CALVIN = 83,
    FILE_CHP_CALVIN = 84,
    FILE_STATGRAPHICS = 85,
    FILE_MAPQTL_LOCUS = 87,
    FILE_MAPQTL_QUANTITATIVE = 88,
    FILE_TRIPLE_S = 89,
    FILE_QTL_DATA_SPACE_INDEX = 90,
    FILE_CSPRO = 91,
    FILE_UNKNOWN = 92, // unrecognised, empty or unreadable
};

constexpr int32_t FILE_TYPE_CODE_COUNT = 93;

// The kind name of a code ("CSV Text file"), or null for a code without one (5, 31, 92, ...)
// and for a number outside 0 to 92.
const char* File_Kind_Name(int32_t code);

// 1 for the kinds whose files carry their own sheet names, so that a sheet read from one keeps
// its page name: 9, 10, 12, 14, 17, 18, 50, 61, 71, 72, 73, 81 and 91.
int File_Kind_Names_Sheets(int32_t code);

/*
 * Answers two questions about a file type code by plain lookup: which name to show, and whether
 * the kind brings its own sheet names. The name comes from a constant table indexed by the code
 * itself, so an entry's position is its meaning and the order must follow File_Type_Code. The
 * other answer comes from a switch on the bare numbers that does not use the table, so a new or
 * renumbered code has to be considered in both places.
 */
#include "sheet/files/file_type_codes.h"

namespace
{

// One entry per code 0 to 92, in order; null where a kind has no name.
constexpr const char* KIND_NAMES[FILE_TYPE_CODE_COUNT] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,               // 0-4 older engine sheets
    nullptr,               // 5
    nullptr,               // 6 delimited text
    "Clipboard",           // 7
    "QuarNel file",        // 8
    "QuarNel Spreadsheet", // 9
    "Lotus file",
    "dBase file",
    "Excel file",
    "Minitab file", // 10-13
    "Quattro file",
    "Paradox file",
    "SAS file", // 14-16
    "ODBC query",
    "ODBC query", // 17, 18
    "SPlus file",
    "SPlus file", // 19, 20
    "InStat file",
    "MStat file",
    "EpiInfo file", // 21-23
    "Gauss file",
    "Gauss file", // 24, 25
    "Matlab file",
    "Systat file",
    "SPSS file",
    "Stata file",   // 26-29
    "Notarix file", // 30
    nullptr,
    nullptr,         // 31 bookmarks, 32
    "Word RTF file", // 33
    nullptr,         // 34
    "Vital file",
    "DDE Link", // 35, 36
    nullptr,    // 37 ODBC update
    "CSV Text file",
    "Kestrum file",
    "Plotrun file",
    "Text file",    // 38-41
    nullptr,        // 42 engine backing store
    "BMP Graphics", // 43
    nullptr,        // 44 program
    "Arc Shapefile",
    "MapInfo file", // 45, 46
    nullptr,        // 47
    "SAS Transport",
    "WAV Sound",
    "Quattro Windows",
    "SAS file", // 48-51
    "Statistica file",
    "Statistica file", // 52, 53
    "Minitab Portable",
    "Weka",
    "SPlus file", // 54-56
    "R data file",
    "R data file", // 57, 58
    "SPSS file",
    "SPSS file", // 59, 60
    "SigmaPlot file",
    "Limdep file",
    "OSIRIS file", // 61-63
    "Affymetrix CEL file",
    "Affymetrix CDF file",
    "Affymetrix CHP file", // 64-66
    "Affymetrix CEL file",
    "Affymetrix CDF file",
    "Affymetrix CHP file", // 67-69
    nullptr,               // 70 zip
    "Compressed GZP file",
    "QuarNel Book",
    "Excel file", // 71-73
    "JPG Graphics file",
    "TIFF Graphics file",
    "GIF Graphics file", // 74-76
    "PNG Graphics file",
    "Photoshop file",
    "EMF Graphics file", // 77-79
    "Graphics file",
    "Open Office file",
    "Statistica file", // 80-82
    "Affymetrix CEL file",
    "Affymetrix CHP file", // 83, 84
    "StatGraphics file",
    "Cornell Ecology file", // 85, 86
    "MapQTL Locus genotype file",
    "MapQTL Quantitative Data file", // 87, 88
    "Triple-S XML file",             // 89
    nullptr,                         // 90 QTL data-space index
    "CSPro Survey file",             // 91
    nullptr,                         // 92
};

} // namespace

// Code 12 gives "Excel file", and so does 73: a name does not identify its code. The text is a
// constant of the program, not the caller's to free.
const char* File_Kind_Name(int32_t code)
{
    // Tested before the table is read: -1, which Classify_File_Prefix returns when no rule holds,
    // would otherwise index in front of it.
    if (code < 0 || code >= FILE_TYPE_CODE_COUNT)
        return nullptr;
    return KIND_NAMES[code];
}

int File_Kind_Names_Sheets(int32_t code)
{
    switch (code)
    {
    // 17, 50 and 61 have no enumerator in File_Type_Code, so a search for its names does not lead
    // here.
    case 9:
    case 10:
    case 12:
    case 14:
    case 17:
    case 18:
    case 50:
    case 61:
    case 71:
    case 72:
    case 73:
    case 81:
    case 91:
        return 1;
    // Numbers outside 0 to 92 end here too, so no range check is needed.
    default:
        return 0;
    }
}

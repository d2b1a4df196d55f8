#pragma once

// The BIFF records the XLS writer appends to the output stream of an Xls_Storage, in the four
// output forms the storage's flags choose: Excel 2 (bare_stream and excel2), Excel 3/4
// (bare_stream), Excel 5/95 (neither) and Excel 97 (excel97). Every writer answers 1 when all
// its bytes were appended and 0 as soon as an append fails.
//
// Texts are the sheet's UTF-8. Excel 97 texts are written as 8-bit (Latin-1) strings, or as
// 16-bit strings when they hold a character above U+00FF; the other forms write Windows-1252,
// with '_' for a character it cannot hold.

#include "sheet/formats/compound/xls_storage.h"

#include <cstdint>
#include <string>

struct Book;

// The BIFF record codes written and read.
enum Biff_Code : uint16_t
{
    BIFF_BLANK = 0x0201,
    BIFF_NUMBER = 0x0203,
    BIFF_LABEL = 0x0204,
    BIFF_RK = 0x027E,
    BIFF_MULRK = 0x00BD,
    BIFF_NOTE = 0x001C,
    BIFF_INDEX = 0x020B,
    BIFF_BOUNDSHEET = 0x0085,
    BIFF_EOF = 0x000A,
};

int Write_Bof_Record(Xls_Storage& storage, int workbook);
// The fixed block of workbook settings after the globals' BOF.
int Write_Interface_Records(Xls_Storage& storage, int active_sheet);
int Write_Font_Record(Xls_Storage& storage, int font);
int Write_Format_Record(Xls_Storage& storage, int number, int format_index);
int Write_Xf_Record(Xls_Storage& storage, int xf, int format_index);
int Write_Style_Record(Xls_Storage& storage, int style);
// The workbook globals of a single worksheet `name`, with an XF for each of the `count`
// distinct decimals values.
int Write_Sheet_Globals(Xls_Storage& storage, const char* name, const int* decimals, int count);
// The same for all pages of a Book (the current page active), or for the pages whose `chosen`
// flag is set. Their BOUNDSHEETs carry offset 0; storage.boundsheet_offsets tells where each
// offset lies, for the XLS writer to fill in.
int Write_Book_Globals(Xls_Storage& storage, const Book* book, const int* decimals, int count);
int Write_Selected_Globals(Xls_Storage& storage, const Book* book, const int* decimals, int count,
                           const int16_t* chosen);
// The name a BOUNDSHEET carries for `name`: at most 31 characters (the most Excel and its peers
// accept), made legal; an empty name becomes "QuarNel Data".
std::string Excel_Worksheet_Name(const char* name);
// A BOUNDSHEET whose offset points at the sheet's BOF right after the globals.
int Write_Boundsheet_Record(Xls_Storage& storage, const char* name);
// The fixed sheet settings after the sheet's BOF and INDEX; the last record is DEFCOLWIDTH.
int Write_Page_Setup_Records(Xls_Storage& storage);
int Write_Dimensions_Record(Xls_Storage& storage, int32_t rows, int32_t columns);
int Write_Colinfo_Record(Xls_Storage& storage, int32_t column, int32_t width, int32_t xf);
int Write_Row_Record(Xls_Storage& storage, int32_t row, int32_t columns);
int Write_Blank_Record(Xls_Storage& storage, int32_t row, int32_t column);
int Write_Label_Record(Xls_Storage& storage, int32_t row, int32_t column, const char* text);
// Whether the UTF-8 text is written whole: always in Excel 97 (UTF-16), else when every
// character has a Windows-1252 byte (the others are written as '_').
bool Text_Fits_Code_Page(const Xls_Storage& storage, const char* text);
// A number cell: an RK waiting for its neighbours when the value has an RK form (compound
// forms), else a NUMBER record.
int Write_Number_Cell(Xls_Storage& storage, int32_t row, int32_t column, int32_t xf, double value);
// The waiting number cells of the row as one RK or MULRK record.
int Write_Mulrk_Record(Xls_Storage& storage, int32_t row);
int Write_Note_Record(Xls_Storage& storage, int32_t row, int32_t column, const char* text);
// Fills in the INDEX record reserved (zero bytes) at `index_position` of the stream.
int Write_Index_Record(Xls_Storage& storage, uint32_t index_position, const uint32_t* dbcells, int count,
                       uint32_t defcolwidth_position, int32_t rows);
int Write_Window_Records(Xls_Storage& storage, int fixed_columns, int not_active);
int Write_Gcw_Record(Xls_Storage& storage, int columns);

// The RK form of `value`, when it has one that decodes to exactly the same number.
bool Rk_Encoding(double value, uint32_t* rk);

#pragma once

// The pieces that every sheet writer puts into its statements: the IPRINT option, the two READ
// forms chosen by "Print Data Summary from Server", the parameter options of a structure
// (DECIMALS, EXTRA, MIN, MAX, DREP), and the numbers of a data list with the date conversion.

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/model/records/sheet_record.h"

#include <string>

// Statement text (continuation 1) and data text (continuation 0), neither final.
void Put_Statement(const std::string& text, Command_Target target);
void Put_Data(const std::string& text, Command_Target target);

// 1 for a file target: every structure is written, changed or not.
bool Is_File_Target(Command_Target target);

// ";IPRINT=extra" for 2, ";IPRINT=identifier" for 1, nothing otherwise.
std::string Iprint_Option(int32_t iprint);

// Whether the sheet's data reads print a summary ("Print Data Summary from Server").
bool Prints_Data_Summary(const Sheet* sheet);

// "\nREAD name\n" or "\nREAD [PRINT=*] name\n".
std::string Read_Form(const Sheet* sheet, const char* name);

// "READ name; FREPRESENTATION=ordinal\n" or "READ [PRINT=*] name; FREPRESENTATION=ordinal\n".
std::string Factor_Read_Form(const Sheet* sheet, const char* name);

// The column's description as "; EXTRA='...'" (quoted for the engine), or nothing.
std::string Extra_Option(const Column* column);
// "; DECIMALS=n" when the column's decimals are 0 or more.
std::string Decimals_Option(const Column* column);
// "; MIN=x" and "; MAX=x" for bounds above the sheet's missing value.
std::string Bounds_Options(const Column* column);
// For date columns "; DREP=code", or the user-defined picture for code 40; else nothing.
std::string Date_Option(const Column* column);

// The number as Format_Engine_Number writes it, without its blank.
std::string Engine_Number(double value, double missing);

// Whether the column's values are dates of the workbook base to convert to the engine's base
// (date columns of base 0 that are not times of day).
bool Converts_Dates(Column* column);

// Writes one value of a numeric column as data: converted when `convert`, with a leading '*'
// when temporarily missing.
void Put_Number(double value, double missing, bool convert, bool temp_missing, Command_Target target);

#pragma once

// Reading an xlsx package: one zip entry streamed through an XML parser, an XML text held in
// memory, one whole entry, a place in the package directory, a growing text buffer and a cell
// reference. The parses honour the parser state's error flag (xlsx_read_state.h): a handler
// that meets a structure it does not accept sets it, and the parse then fails with the
// program's message. Every parse is given the read's state: the handlers get it as their user
// data, unless the caller gives other user data for handlers of its own.

#include <cstddef>
#include <cstdint>

struct Xlsx_Read_State;

// The element and text handlers, in the XML parser's own forms: attributes come as name,
// value pairs ending with a null.
using Xml_Start_Handler = void (*)(void* user_data, const char* name, const char** attributes);
using Xml_End_Handler = void (*)(void* user_data, const char* name);
using Xml_Text_Handler = void (*)(void* user_data, const char* text, int length);

// The size of the pieces a part is streamed in, and of the read buffer (one byte more).
constexpr int XLSX_READ_PIECE = 16384;
constexpr int XLSX_READ_BUFFER = XLSX_READ_PIECE + 1;

// Parses the current entry of the open package `zip` (an unzFile) in pieces of
// XLSX_READ_PIECE bytes read into `buffer` (at least XLSX_READ_BUFFER bytes); the entry is
// opened with `password` when it is not empty. 1 when the entry was parsed to its end; 0 after
// the message on a failed open or read, malformed XML, or the error flag set by a handler.
int Parse_Zip_Entry_Xml(Xlsx_Read_State& state, void* zip, char* buffer, const char* password,
                        Xml_Start_Handler start, Xml_End_Handler end, Xml_Text_Handler text,
                        void* user = nullptr);

// The same for an XML text of `length` bytes in memory, parsed in one call.
int Parse_Xml_Buffer(Xlsx_Read_State& state, const char* xml, std::size_t length, Xml_Start_Handler start,
                     Xml_End_Handler end, Xml_Text_Handler text, void* user = nullptr);

// A worksheet part read by the worksheet scanner (xlsx_worksheet_scanner.h) into the worksheet
// handlers, as Parse_Zip_Entry_Xml reads other parts, with the same results and messages; a
// worksheet the scanner leaves to the XML parser is parsed by Parse_Zip_Entry_Xml with the
// worksheet handlers (`buffer` as there).
int Scan_Zip_Entry_Worksheet(Xlsx_Read_State& state, void* zip, char* buffer, const char* password);

// The same for a worksheet's XML of `length` bytes in memory.
int Scan_Worksheet_Xml(Xlsx_Read_State& state, const char* xml, std::size_t length);

// Reads exactly `length` bytes of the current entry into `buffer`. The caller bounds `length`
// (by the entry's size in the directory) before it allocates the buffer. 1 on success; 0 after
// the message when the entry cannot be opened or holds fewer bytes.
int Read_Zip_Entry(void* zip, char* buffer, std::size_t length, const char* password);

// Makes entry n (zero-based, in directory order) the current entry: 1, or 0 at the first zip
// error.
int Goto_Zip_Entry(void* zip, long n);

// A growing text: `*buffer` (null or from malloc) holds `*length` bytes and a terminator in
// `*capacity`. Appends `text` and terminates it: 1, or 0 for a null argument or when memory
// runs out (the buffer is then as it was). An empty text changes nothing.
int Append_Text_Buffer(char** buffer, std::size_t* capacity, std::size_t* length, const char* text);

// Reads a cell reference such as "AB12" (column 27, row 11, zero-based) into first_column and
// first_row; with last_column and last_row given, a range "A1:XFD1048576" whose second cell
// follows a ':'. 1 when read; 0 when the text does not begin with a letter, a column runs past
// three letters, a row has no digits or lies outside 1 to 1048576, or the range lacks its ':'
// or its second cell (what was read before the failure is kept).
int Parse_Cell_Range(const char* text, int32_t* first_column, int32_t* first_row,
                     int32_t* last_column = nullptr, int32_t* last_row = nullptr);

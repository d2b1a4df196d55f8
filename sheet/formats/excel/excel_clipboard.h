#pragma once

// The binary clipboard of a spreadsheet program. When it copies cells it also offers them as
// "Biff5" (a compound document whose "Book" or "Workbook" stream holds BIFF records) and
// "Biff3" (a bare BIFF3 record stream). Before a new Sheet is made from the clipboard, these
// are turned into tab-separated text in which dates and times are written in the spreadsheet's
// date formats and date and time columns carry the ":D" and ":T" markers in their names; the
// text import then reads that text like any clipboard text.
//
// The text is handed back in memory: the clipboard keeps what the user copied. Everything read
// from the clipboard data (sectors, directory entries, record lengths, cell addresses) is
// checked against the bytes there are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Sheet;

// The clipboard formats, by the names the spreadsheet program registers them under.
extern const char EXCEL_CLIPBOARD_BIFF5[];
extern const char EXCEL_CLIPBOARD_BIFF3[];

// The BIFF version of the record stream: 3 (the "Biff3" data), 5 (a "Book" stream) or 8 (a
// "Workbook" stream).
enum Excel_Clipboard_Version : int
{
    EXCEL_CLIPBOARD_VERSION3 = 3,
    EXCEL_CLIPBOARD_VERSION5 = 5,
    EXCEL_CLIPBOARD_VERSION8 = 8,
};

// Walks the compound document of "Biff5" data (`size` bytes) and copies out its workbook
// stream: true with the stream and its version (5 or 8 by the stream's name); false after the
// message that says why ("Invalid Excel Clipboard", "Workbook not found in Excel clipboard.",
// a sector outside the data...).
bool Find_Clipboard_Book_Stream(const unsigned char* data, std::size_t size,
                                std::vector<unsigned char>* stream, int* version);

// Turns the BIFF records of `records` into tab-separated text: the cells of the data bounds,
// row by row, numbers as "%.15g", dates written with Write_Date (format 10 dates; 33 for every
// value of a column whose values have times of day, so that the column reads in one format;
// 36 times of day; 1462 days added to the dates of a 1904 workbook). `title_rows` rows at the top are
// names (a negative count: no number is taken as a date). With a target Sheet its missing value
// bounds the numbers and its columns' date display decides the date columns. 0 with the text;
// nonzero when no text was made (after the message; a range too large for the conversion
// warns, and the caller imports the clipboard's own text instead).
int16_t Excel_Clipboard_To_Text(const unsigned char* records, std::size_t size, int version,
                                int16_t title_rows, const Sheet* target, std::string* text);

// Reads the clipboard's "Biff5" data, else (or when its walk fails) its "Biff3" data, through
// the spreadsheet shell, and converts it. 1 with the text; 0 when neither format is there, the
// clipboard cannot be used ("Copy Error: Cannot open clipboard for read.", "Copy Error: Could
// not close clipboard.") or the conversion made no text.
int16_t Read_Excel_Clipboard(int16_t title_rows, const Sheet* target, std::string* text);

#pragma once

// Add_Sheets_To_Xlsx: pages of a Book become new worksheets of an existing xlsx workbook, and
// everything the workbook held stays as it was. The parts that list the sheets or hold the
// shared tables (content types, workbook, its relationships, the extended properties, styles,
// shared strings) are changed by inserting text at their markers; the new worksheets and their
// comment parts are made as the writer makes them; every other entry is copied. The new package
// is written beside the file and replaces it only when complete.

#include <cstdint>
#include <string>
#include <vector>

struct Book;
struct Xlsx_Read_State;

// Adds the Book's current page, every page with `all_pages`, or with `choose_pages` (a Book of
// two pages or more) the pages flagged in `chosen` (one flag per page; null or none flagged
// means every page). Existing relationship ids, sheet ids and part numbers are never changed:
// the new ones lie above the highest there. A page named like a sheet of the workbook (or like
// a page added before it) gets "(2)", "(3)", ... after its name. Old shared strings and cell
// formats are reused where they fit. Refuses, with a warning, a path that is no file ("Excel
// file %s not found") or no xlsx package ("Cannot add sheets to %s, as it is not an Excel
// 2007-2010 file"), and with an error message a package it cannot read or change. 1 when the
// new package replaced the file and the added pages were marked saved; 0 otherwise, with the
// file as it was.
int16_t Add_Sheets_To_Xlsx(Book* book, const char* path, int16_t all_pages, int16_t choose_pages,
                           const int16_t* chosen);

// The cellXfs entry of the styles part the adder read (`styles`) whose number-format category is
// `category`, that has a font or a fill of its own, and whose font and fill have exactly these
// colours (0: none); 0 when there is none or the part was not read in colour mode.
int32_t Find_Existing_Style(const Xlsx_Read_State& styles, uint32_t font_colour, uint32_t fill_colour,
                            int category);

// The Excel sheet name of a page (the writer's legal name of it), with "(2)", "(3)", ... up to
// "(999)" after it while a name of `taken` equals it without regard to case; cut so that it
// stays within 31 characters.
std::string Make_Unique_Excel_Sheet_Name(const char* page_name, const std::vector<std::string>& taken);

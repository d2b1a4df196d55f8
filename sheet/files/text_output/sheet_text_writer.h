#pragma once

// Write_Sheet_Text: a sheet as lines of text, to a file or to a text window ("To Printer").
// Columns go in fixed-width fields (numbers right, texts left, by the columns' settings) or
// separated by tabs; fields may end with commas and texts may be single-quoted. Restricted rows
// and empty rows and columns can be left out; every line of a file ends with CR LF.

#include "sheet/files/text_output/text_output_options.h"

#include <cstdint>

struct Sheet;

// Writes the sheet to `path`, or to the text window `text_window` (TEXT_WINDOW_OUTPUT) when the
// path is "To Printer". drop_empty nonzero leaves out empty rows and columns; options null means
// a title and names and nothing else. A file is written beside the path and renamed over it
// when complete, so a failed write leaves the old file as it was. The restriction: printing
// leaves restricted (hidden) rows out; a file asks whether only the displayed rows are saved.
// Printing more than 65,500 rows is refused. 1 on success, 0 on failure (with a message).
int16_t Write_Sheet_Text(Sheet* sheet, const char* path, int16_t drop_empty,
                         const Text_Output_Options* options, int32_t text_window);

// The comma-separated text of a sheet: names, comma-ended fields and quoted texts. Unless a copy,
// the sheet takes the path and file type 38 and is marked saved. 1 on success.
int16_t Save_Sheet_As_Text(Sheet* sheet, const char* path, int16_t copy);

#pragma once

// How a sheet is laid out as lines of text: what comes before the rows, how fields are
// separated, and whether long lines wrap.

#include <cstdint>

struct Text_Output_Options
{
    int16_t title = 1;       // a title line and the sheet's description lines first
    int16_t names = 1;       // a line of column names
    int16_t commas = 0;      // every field ends with a comma (not the last of a line)
    int16_t tabs = 0;        // fields are not padded but separated by one tab
    int16_t quote_texts = 0; // texts and labels as '...' with inner quotes doubled
    // Comma-separated values as other programs read them (RFC 4180): no padding, texts in
    // double quotes where they need them (inner quotes doubled, line breaks kept), numbers with
    // every digit, dates as yyyy-mm-dd and missing cells empty. The layout options above do not
    // apply.
    int16_t csv = 0;
    int16_t end_marker = 0; // a line ":" after the rows (files only)
    int32_t line_width = 0; // lines longer than this wrap; only 40 to 399 wrap at all
};

// Where "To Printer" output goes: the text windows of the program. Only the Output window
// takes a sheet's text.
constexpr int32_t TEXT_WINDOW_NONE = -1;
constexpr int32_t TEXT_WINDOW_OUTPUT = 0;

// The path that sends the text to a text window instead of a file.
constexpr const char* TEXT_TO_PRINTER = "To Printer";

#pragma once

// The header and footer templates of printed text windows. A template is copied as it stands,
// with these placeholders (the letter in either case) replaced:
//   &&  one "&"
//   &D  the date as day/month/year, two digits each ("16/12/26")
//   &F  the active text window's name: "Output", "Audit Trail", or its folder and file name
//       joined ("Untitled" without a file name); nothing when the active window is no text window
//   &N  the number of pages
//   &P  the page number
//   &T  the time as hours:minutes:seconds and one blank
//   &W  the active window's title (at most 255 characters)
// "&" with any other character (the release placeholder &V among them), and a lone "&" at the
// end, give nothing.

#include <cstddef>
#include <string>

// The expanded template, cut to at most `size` bytes (never inside a character).
std::string ExpandPrintTemplate(const std::string& text, std::size_t size, int page, int pages);

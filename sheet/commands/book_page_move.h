#pragma once

// Moving or copying a page into another Book: the page is copied there through the sheet copy
// (which writes it to a temporary file and reads it back), keeps its page name where the target
// Book lets it, and with a move the source page is deleted afterwards.

#include <cstdint>

struct Book;
struct Sheet;

// Copies the Sheet into the target Book (or moves it there with `move`) at a position clamped
// to the target's pages; the new page becomes the target's current page and Current_Sheet, with
// the target's file path, the book file type, and the source's page name (32 characters) made
// unique: "Sheet" with one or two digits is numbered from the target's page count (1 above 79
// pages), another name gets "_" and a number from 1 after at most 29 characters. A moved page is
// marked unsaved and its source deleted without asking. Unless "Update all pages to Server" is
// on, the page the target showed so far is brought up to date in the engine first.
// A tabbed-table target shows "You cannot move a page to a tabbed-table" (warning) and gives 0.
// Moving a page onto its own Book gives 1 at once. 0 for a dead Sheet or target and for a copy
// that failed; the current Book and Sheet are then what they were.
int Move_Page_To_Book(Book* target, Sheet* sheet, int16_t move, int32_t position);

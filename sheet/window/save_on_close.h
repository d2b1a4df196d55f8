#pragma once

// Saving a page or its Book when the user answers Yes to "Do you want to save changes to:"
// before it closes: back to the file it came from, in that file's kind, or, when it has no
// file to go back to (a new page, a kind this program only reads), to a file the user chooses.

struct Sheet;

// Writes the sheet (a Book of several pages as a book file) and returns true when it is saved.
// A page of one file goes back to its folder and name in its file kind when that kind is
// written here; otherwise the save chooser asks for a single-sheet file (".QSH") or, for a
// Book of several pages, a book file (".QWB"); Cancel there saves nothing (false).
bool Save_Sheet_Before_Close(Sheet* sheet);

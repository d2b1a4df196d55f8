#pragma once

// Split_Book: moves pages of a Book into a new Book, or each into a Book of its own, by saving
// them to a temporary book file and reading that back.

#include <cstdint>

struct Book;
struct Sheet;

// Moves the `count` Sheets of `sheets` (pages of `book`) into one new Book, or with
// `separately` each into a new Book of its own; with `delete_source` the source pages are then
// closed (a Book left without pages is closed too). The temporary ".QWB" file is removed after
// each read. 1 when every page was moved; 0 for a null Book or array, a count below 1, or the
// first failed save or read (the moves made before it stay).
int16_t Split_Book(Book* book, int32_t count, Sheet** sheets, int16_t delete_source, int16_t separately);

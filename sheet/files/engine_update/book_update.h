#pragma once

// Update_Book_To_Server: a tabbed-table book (pages that are slices of one table) sent as a
// whole, to the engine or to a command file.

#include <cstdint>

struct Book;

// Pages kept as separate tables go one after another, each as its table sheet; otherwise the
// book is one TABLE over its tab factor (Write_Tabbed_Table). 1 on success.
int16_t Update_Book_To_Server(Book* book, const char* destination);

#pragma once

// Structure names used more than once within a Book: the engine keeps one structure per name,
// so two pages that send different structures under one name would overwrite each other.

#include <cstdint>
#include <string>

struct Book;
struct Column;
struct Sheet;

// One structure name of a page, as the search lists it.
struct Structure_Entry
{
    std::string name; // at most 60 characters
    Sheet* page = nullptr;
    Column* column = nullptr; // the Column it names, or null for a page's structure name and
                              // for a pointer group
    int32_t pointer = -1;     // the pointer group's index, or -1
    int32_t place = 0;        // page index * 256 + group + 1 for a group, else page index * 256
};

// Orders the entries by name (byte order), then by place: negative, 0 or positive.
int Compare_Structure_Entries(const Structure_Entry& a, const Structure_Entry& b);

// Finds the structure names that stand for different structures on the pages of a Book: the
// names of the data Columns and pointer groups of pages whose columns are structures (and of
// diagonal-matrix pages), the structure name of every other page with, for a matrix page with
// more than one fixed column, its row-label column and, for a table page, its classifying
// factors. The same column seen from two pages (factors of as many levels on a table page and a
// table or vector page; columns of as many values on a matrix page and a vector page) is no
// duplicate. Nothing for a Book that keeps its duplicates.
//
// Without rename, returns 1 when duplicates exist. With rename, every duplicate but the first of
// a run is renamed "%.56s_%li" with the first count that names nothing in the Book (a name
// ending in "_1" to "_99" counts on from that number, others from 1, up to 999); with ask the
// user is first asked "The following structure names are duplicated within this book:\n%s\nDo
// you want to make the structure names unique?", and anything but Yes keeps the duplicates for
// good (keep_duplicate_names). Returns 1, after the warning "Some columns could not be assigned
// unique names.", when some name found no free count; else 0.
int Make_Unique_Book_Names(Book* book, int ask, int rename);

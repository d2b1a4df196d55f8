#pragma once

// Helpers of the book file tests: a temporary folder, file contents, the fixture Book that the
// golden file holds, and the run of the independent decoder (decode_book.py, python3's struct).

#include "../model/sheet_test_support.h"
#include "engine_text_test_support.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_writer.h"

#include <string>
#include <vector>

// A new private folder, removed with everything in it at the end of the test.
class Temp_Folder
{
public:
    Temp_Folder();
    ~Temp_Folder();
    Temp_Folder(const Temp_Folder&) = delete;
    Temp_Folder& operator=(const Temp_Folder&) = delete;

    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Folder() const { return m_path; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::string m_path;
};

std::string Read_File(const std::string& path);
void Write_File(const std::string& path, const std::string& bytes);

// A factor column with `levels` levels, the first cells set to the level numbers given (0 for a
// missing cell), with labels or level values when given.
Column* Add_Factor(Sheet* sheet, const char* name, int32_t rows, int32_t levels,
                   const std::vector<double>& codes, const std::vector<std::string>& labels = {},
                   const std::vector<double>& level_values = {});

// The fixture Book of the golden file: two pages. The first, "Trial", a vector sheet of four
// rows with a variate, a date, factors of every code width (3, 15, 200, 300 and 70000 levels),
// a factor with no values, a text, a long text and a unit column; the second a page without a
// name holding one variate. Fixed creation dates and widths, no window.
Book* Make_Fixture_Book();

struct Decoded_Book
{
    int status = -1;    // the decoder's exit status: 0 when everything added up
    std::string output; // what it printed, its fault included
};

// Runs tests/sheet/files/decode_book.py on the file.
Decoded_Book Decode_Book(const std::string& path);

// A test of Save_Book and its neighbours: the Sheet_Test fixture with a folder for files.
class Book_File_Test : public Sheet_Test
{
protected:
    Temp_Folder folder;

    // Saves the Book to `name` in the folder; the Book as the save left it.
    std::string Save(Book* book, const std::string& name)
    {
        std::string path = folder.Path(name);
        EXPECT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 1);
        return path;
    }

    void Close_All()
    {
        while (Book* book = Get_Open_Book(1))
            Close_Book(book, 0);
        Set_Target_Book(nullptr);
        Set_Current_Sheet(nullptr);
    }

    // Reads the file into a new Book; null when the read failed.
    Book* Read(const std::string& path, const char* mode = nullptr)
    {
        Set_Target_Book(nullptr);
        if (!Read_Book(path.c_str(), mode, 0))
            return nullptr;
        Sheet* current = Get_Current_Sheet();
        return current ? current->book : nullptr;
    }

    int Open_Book_Count()
    {
        int n = 0;
        while (Get_Open_Book(n + 1))
            ++n;
        return n;
    }
};

// Runs decode_book.py to write the other-byte-order twin of a book file (kind "twin") or a
// damaged copy (a kind of its DAMAGES) to `out`. The tool's exit status: 0 when written.
int Make_Book_Variant(const std::string& kind, const std::string& in, const std::string& out);

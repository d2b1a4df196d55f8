#pragma once

// The update passes of the book and single-sheet fuzz targets: the bytes read once more into
// sheets that are open in (pretended) windows, as the engine's transfer files are, so that the
// paths of an update in place, an add and a replacement meet hostile bytes too.

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <functional>

// Answers every question with `answer` and gives sheets windows while `windows` is set.
class Fuzz_Shell : public Spreadsheet_Shell
{
public:
    int answer = ANSWER_NO;
    bool windows = false;
    int questions = 0; // asked since the count was last cleared

    void ShowMessage(const char*, int, Native_Window) override {}
    int AskQuestion(const char*, int, int, Native_Window) override
    {
        ++questions;
        return answer;
    }
    bool Create_Sheet_Window(Sheet* sheet) override
    {
        if (!windows)
            return false;
        Toolkit_Window window = &m_tokens[m_next++ % 64];
        sheet->window = window;
        sheet->grid_interface = window;
        if (sheet->book && !sheet->book->window)
            sheet->book->window = window;
        return true;
    }
    bool Is_Valid_Window(Toolkit_Window window) override { return windows && window; }
    // What the window layer does: the pages close, and the Book goes with its window.
    void Close_Book_Window(Book* book) override
    {
        if (!Is_Live_Book(book) || book->closing)
            return;
        Close_Book(book, 1);
        book->window = nullptr;
        Close_Book(book, 0);
    }

private:
    int m_tokens[64] = {};
    int m_next = 0;
};

// Closes every open Book as the program does: one with a window through its window, which frees
// the Book when it goes (Fuzz_Shell::Close_Book_Window).
inline void Close_Fuzz_Books()
{
    while (Book* book = Get_Open_Book(1))
    {
        if (book->window)
            Get_Spreadsheet_Shell().Close_Book_Window(book);
        else
            Close_Book(book, 0);
    }
    Set_Target_Book(nullptr);
    Set_Current_Sheet(nullptr);
}

// The paths of an update do not depend on the number of rows; many rows only cost time that
// the load has spent on them already. Sheets of more rows are loaded, not updated.
constexpr int32_t FUZZ_UPDATE_ROW_LIMIT = 4096;

// Loads the bytes with windows (`load` gives the sheet read or null), makes that sheet open,
// and reads the bytes into it as an update and as an add (`into` with the target and the
// update flag), answering No and then Yes. A pass that asked nothing has no answer to change:
// the Yes pass would only take the same paths again, and is left out. Everything is closed
// afterwards.
inline void Fuzz_Open_Sheet_Updates(Fuzz_Shell& shell, const std::function<Sheet*()>& load,
                                    const std::function<void(Sheet*, int16_t)>& into)
{
    // Small undo rings: a window sheet's ring of thousands of entries would be most of the work.
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int32_t undo_limit = options->undo_limit;
    options->undo_limit = 16;
    for (const int answer : {ANSWER_NO, ANSWER_YES})
    {
        shell.windows = true;
        shell.answer = answer;
        shell.questions = 0;
        Set_Windowless_Build(0);
        Sheet* target = load();
        if (Is_Live_Sheet(target) && target->row_count <= FUZZ_UPDATE_ROW_LIMIT)
        {
            target->interface_active = 1;
            Allocate_Sheet(target);
            into(target, 1);
            if (Is_Valid_Sheet(target))
                into(target, 0);
        }
        Close_Fuzz_Books();
        Set_Windowless_Build(1);
        shell.windows = false;
        if (shell.questions == 0)
            break;
    }
    shell.answer = ANSWER_NO;
    options->undo_limit = undo_limit;
}

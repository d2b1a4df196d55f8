#pragma once

// A recording shell and a fixture for the spreadsheet model tests: every test starts with the
// default options, sheets built without windows, no open sheets, and must leave the memory of
// the spreadsheet as it found it.

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_ring.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Recorded_Message
{
    std::string text;
    int kind;
};

class Recording_Shell : public Spreadsheet_Shell
{
public:
    std::vector<Recorded_Message> messages;
    std::vector<std::string> questions;
    std::vector<std::string> titles;
    std::deque<int> answers; // taken in turn; Cancel when none is left
    bool make_windows = false;
    std::function<void(Sheet*)> on_release;
    std::vector<Book*> books_with_windows;
    int grid_redraws = 0;
    std::map<Column*, uint32_t> grid_attributes; // the grid columns there are, with their words
    std::vector<Column*> text_size_columns;
    std::vector<Column*> grid_columns; // the grid columns made, in order
    bool refuse_grid_columns = false;
    std::map<Column*, int32_t> heading_icons;
    std::vector<std::pair<Sheet*, int>> heading_lines;  // Set_Heading_Lines calls: sheet, mode
    std::map<Toolkit_Window, void*> window_books;       // what Get_Window_Book_Data answers
    std::map<Toolkit_Window, Window_Rect> screen_rects; // the windows' screen rectangles
    std::vector<Column*> shown_headings;
    std::vector<Sheet*> status_updates;
    Sheet* active_sheet = nullptr;
    std::string output_text; // what went to the Output window
    int output_flushes = 0;
    std::vector<Book*> closed_book_windows; // Close_Book_Window calls
    std::vector<int32_t> deleted_tabs;      // Delete_Tab_Control calls
    int tab_layouts = 0;
    std::vector<Sheet*> selected_pages;               // Show_Page_Selected calls
    std::vector<Sheet*> left_pages;                   // Update_Page_On_Leave calls
    std::vector<std::pair<int32_t, bool>> menu_items; // Enable_Menu_Item calls: item, enabled
    std::string engine_text;                          // what was sent to the engine
    bool engine_takes = false;                        // what Send_Engine_Text answers

    void ShowMessage(const char* text, int kind, Native_Window) override { messages.push_back({text, kind}); }

    int AskQuestion(const char* text, int, int, Native_Window) override
    {
        questions.emplace_back(text);
        if (answers.empty())
            return ANSWER_CANCEL;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool Create_Sheet_Window(Sheet* sheet) override;
    bool Is_Valid_Window(Toolkit_Window window) override { return m_windows.count(window) != 0; }
    void Set_Window_Title(Toolkit_Window, const char* text) override { titles.emplace_back(text); }
    void Destroy_Window(Toolkit_Window window) override { m_windows.erase(window); }
    void Release_Sheet_Window_Objects(Sheet* sheet, bool) override
    {
        if (on_release)
            on_release(sheet);
    }

    void Redraw_Grid_List(Sheet*) override { ++grid_redraws; }
    bool Get_Grid_Column_Attributes(Column* column, uint32_t* word) override
    {
        const auto found = grid_attributes.find(column);
        if (found == grid_attributes.end())
            return false;
        *word = found->second;
        return true;
    }
    void Set_Grid_Column_Attributes(Column* column, uint32_t word) override
    {
        grid_attributes[column] = word;
    }
    void Set_Grid_Text_Limit(Column* column) override { text_size_columns.push_back(column); }
    bool Create_Grid_Column(Column* column) override
    {
        if (refuse_grid_columns)
            return false;
        grid_columns.push_back(column);
        return true;
    }
    void Show_Heading_Icon(Column* column, int32_t icon) override { heading_icons[column] = icon; }
    void Set_Heading_Lines(Sheet* sheet, int mode) override { heading_lines.emplace_back(sheet, mode); }
    void* Get_Window_Book_Data(Toolkit_Window window) override
    {
        const auto found = window_books.find(window);
        return found == window_books.end() ? nullptr : found->second;
    }
    bool Get_Window_Screen_Rect(Toolkit_Window window, Window_Rect* rect) override
    {
        const auto found = screen_rects.find(window);
        if (found == screen_rects.end())
            return false;
        *rect = found->second;
        return true;
    }
    bool Set_Window_Screen_Rect(Toolkit_Window window, const Window_Rect& rect) override
    {
        const auto found = screen_rects.find(window);
        if (found == screen_rects.end())
            return false;
        found->second = rect;
        return true;
    }
    void Show_Column_Heading(Column* column) override { shown_headings.push_back(column); }
    Sheet* Get_Active_Sheet_Window() override { return active_sheet; }
    void Update_Sheet_Status_Text(Sheet* sheet, int) override { status_updates.push_back(sheet); }
    bool Append_Output_Text(const char* text, bool final) override
    {
        output_text += text;
        output_flushes += final ? 1 : 0;
        return true;
    }

    void Close_Book_Window(Book* book) override { closed_book_windows.push_back(book); }
    void Delete_Tab_Control(Book*, int32_t tab_id) override { deleted_tabs.push_back(tab_id); }
    void Layout_Book_Tabs(Book*) override { ++tab_layouts; }
    void Show_Page_Selected(Sheet* sheet) override { selected_pages.push_back(sheet); }
    void Update_Page_On_Leave(Sheet* sheet) override { left_pages.push_back(sheet); }
    void Enable_Menu_Item(Sheet*, int32_t item, bool enabled) override
    {
        menu_items.emplace_back(item, enabled);
    }
    bool Send_Engine_Text(const char* text) override
    {
        engine_text += text;
        return engine_takes;
    }

    // The clipboard: its formats by name ("text" is the plain text), whether it opens and
    // closes, and how often it was opened.
    std::map<std::string, std::vector<unsigned char>> clipboard;
    bool clipboard_opens = true;
    bool clipboard_closes = true;
    int clipboard_openings = 0;
    bool Open_Clipboard() override
    {
        clipboard_openings += clipboard_opens ? 1 : 0;
        return clipboard_opens;
    }
    bool Close_Clipboard() override { return clipboard_closes; }
    bool Get_Clipboard_Text(std::string* text) override
    {
        const auto found = clipboard.find("text");
        if (found == clipboard.end())
            return false;
        text->assign(found->second.begin(), found->second.end());
        return true;
    }
    bool Has_Clipboard_Format(const char* name) override { return clipboard.count(name) != 0; }
    bool Get_Clipboard_Data(const char* name, std::vector<unsigned char>* data) override
    {
        const auto found = clipboard.find(name);
        if (found == clipboard.end())
            return false;
        *data = found->second;
        return true;
    }
    void Set_Clipboard_Text(const std::string& text) { clipboard["text"].assign(text.begin(), text.end()); }

    bool Saw_Message(const std::string& text) const
    {
        for (const Recorded_Message& message : messages)
            if (message.text == text)
                return true;
        return false;
    }

private:
    std::set<Toolkit_Window> m_windows;
    int m_window_tokens[64] = {};
    int m_next_token = 0;
};

// The names of the sheet's data columns, in order.
std::vector<std::string> Column_Names(const Sheet* sheet);

class Sheet_Test : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A windowless vector sheet in a Book of its own.
    Sheet* New_Sheet();
    // A column with values, numbers set from the list (missing for the rest).
    Column* Add_Column(Sheet* sheet, int32_t type, const char* name, int32_t rows,
                       const std::vector<double>& values = {});
    // A windowless Book of `pages` pages named Sheet1, Sheet2, ..., with the tab ids 11, 12, ...
    Book* New_Book(int pages);
    // A new page of `book`, shown in a (recorded) window as the spreadsheet makes one.
    Sheet* New_Window_Page(Book* book);
    // A sheet shown in a (recorded) window with undo rings, registered as open.
    Sheet* New_Window_Sheet(int32_t undo_limit = 3000, bool redo = false);

    Recording_Shell shell;

private:
    std::size_t m_baseline = 0;
};

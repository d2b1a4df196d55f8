#pragma once

// The window services of Spreadsheet_Shell as the spreadsheet windows give them: making a
// sheet's window and grid, window validity, titles and rectangles, headings, text limits,
// attribute words and icons of grid columns, releasing a closing sheet's grid, and the clipboard. The
// program's shell derives from it and adds its boxes and folders.

#include "sheet/model/registry/spreadsheet_shell.h"

class Window_Spreadsheet_Shell : public Spreadsheet_Shell
{
public:
    bool Create_Sheet_Window(Sheet* sheet) override;
    bool Is_Valid_Window(Toolkit_Window window) override;
    void Set_Window_Title(Toolkit_Window window, const char* title) override;
    void Destroy_Window(Toolkit_Window window) override;
    void* Get_Window_Book_Data(Toolkit_Window window) override;
    bool Get_Window_Screen_Rect(Toolkit_Window window, Window_Rect* rect) override;
    bool Set_Window_Screen_Rect(Toolkit_Window window, const Window_Rect& rect) override;
    bool Is_Window_Maximised(Toolkit_Window window) override;
    bool Set_Window_Maximised(Toolkit_Window window, bool maximised) override;
    bool Get_Book_Window_Rect(Book* book, Window_Rect* rect) override;
    Sheet* Get_Active_Sheet_Window() override;
    void Release_Sheet_Window_Objects(Sheet* sheet, bool keep_grid) override;
    void Show_Column_Heading(Column* column) override;
    void Set_Heading_Lines(Sheet* sheet, int mode) override;
    void Redraw_Grid_List(Sheet* sheet) override;
    void Update_Sheet_Status_Text(Sheet* sheet, int force) override;
    bool Get_Grid_Column_Attributes(Column* column, uint32_t* attributes) override;
    void Set_Grid_Column_Attributes(Column* column, uint32_t attributes) override;
    void Set_Grid_Text_Limit(Column* column) override;
    void Set_Grid_Column_Font(Column* column) override;
    void Make_View_Fonts(Sheet* sheet) override;
    bool Save_Before_Close(Sheet* sheet) override;
    void Activate_Sheet_Interface(Sheet* sheet) override;
    void Close_Book_Window(Book* book) override;
    void Release_Interface_Focus(Book* book) override;
    void Update_Page_On_Leave(Sheet* sheet) override;
    void Layout_Book_Tabs(Book* book) override;
    void Delete_Tab_Control(Book* book, int32_t tab_id) override;
    void Show_Page_Grid(Sheet* sheet, bool shown) override;
    void Show_Page_Selected(Sheet* sheet) override;
    void Show_Heading_Icon(Column* column, int32_t icon) override;
    // The application's clipboard: it opens while the application runs.
    bool Open_Clipboard() override;
    bool Get_Clipboard_Text(std::string* text) override;
    bool Has_Clipboard_Format(const char* name) override;
    bool Get_Clipboard_Data(const char* name, std::vector<unsigned char>* data) override;
    bool Put_Clipboard_Text(const std::string& text) override;
    bool Get_Cell_Edit_Text(Sheet* sheet, int32_t place, int32_t position, char* buffer, int size) override;
};

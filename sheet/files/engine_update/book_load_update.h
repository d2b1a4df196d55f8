#pragma once

// Update_Book_To_Engine: a Book brought up to date in the engine. A Book that goes as a file
// (update_size_checks.h) is loaded by the engine with SPLOAD, from its own book file when that
// holds its present data, else from a temporary book file made exclusively in the private
// temporary folder, which the command then has the engine remove. Other Books go page by page as
// command text (update_on_leave.h). The load command is composed here in a text that grows, so
// no page name is ever cut off; the close request of a Book window composes its load with the
// same pieces.

#include <cstdint>
#include <string>
#include <vector>

struct Book;
struct Sheet;

// 1 when done, also when nothing was to be sent (a Book that is not modified, without force,
// returns 1 at once); 0 for a Book without a current page. A null Book or one without a first
// page shows "Internal Spreadsheet Error: NULL Book pointer in Update Book." and gives 0. With
// force every page is marked changed (its saved state kept) and the Book modified first. A load
// command is followed by "%PostMessage 1129; 1; <book id> \"Book Update Completed\"" for a Book
// with a window. The Book's modified marks are cleared at the end, also when the temporary file
// could not be written (its pages then go as command text).
int16_t Update_Book_To_Engine(Book* book, int16_t force);

// The pieces of a load command.
// The pages of a Book by sheet type in the order scalar, vector, matrix, symmetric, diagonal,
// table; within a type in page order, with `last` (one of the pages, or null) at the end of its
// type. With only_modified only the pages whose data changed since they were last sent.
std::vector<Sheet*> Pages_In_Load_Order(Book* book, Sheet* last, bool only_modified);

// "\"Updating '<name>' to server \"\nSPLOAD [REDEFINE=yes] '<path>'\n", with
// "[PRINT=*;REDEFINE=yes]" instead unless print_summary. Names and paths in engine string form.
std::string Book_Load_Command(const std::string& name, const std::string& path, bool print_summary);

// The same load naming the pages: "...SPLOAD [REDEFINE=yes] '<path>'; SHEETNAME=!T('a','b')\n".
// Every page's unused factor levels are checked before it is named.
std::string Book_Pages_Load_Command(const std::string& name, const std::string& path,
                                    const std::vector<Sheet*>& pages);

// The command that has the engine remove a temporary file after it loaded it.
std::string Temporary_File_Removal(const std::string& path);

// Writes the pages (all of the Book when empty) to a new temporary book file (".QWB") made
// exclusively in the private temporary folder, quietly. The file's path, or empty (with nothing
// left behind) when it could not be made or written.
std::string Write_Temporary_Book(Book* book, const std::vector<Sheet*>& pages);

// Hands a composed text to the engine (the command buffer's engine target). A temporary file
// the text has the engine remove is removed here when no engine took the text.
void Send_Engine_Command_Text(const std::string& text, const std::string& temporary);

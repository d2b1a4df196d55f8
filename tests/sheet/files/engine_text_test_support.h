#pragma once

// Helpers of the engine-text tests: a command file that the tests read back, cell texts, and the
// check that a command file reads cleanly through the engine-language formatter.

#include "../model/sheet_test_support.h"
#include "sheet/files/engine_text/command_buffer.h"

#include <cstdio>
#include <string>
#include <vector>

// A temporary command file: its target for the writers and, after the final call, its text.
class Command_File
{
public:
    Command_File() : m_file(std::tmpfile()) {}
    ~Command_File()
    {
        if (m_file)
            std::fclose(m_file);
    }
    Command_File(const Command_File&) = delete;
    Command_File& operator=(const Command_File&) = delete;

    Command_Target Target() const { return Command_File_Target(m_file); }
    bool Is_Open() const { return m_file != nullptr; }
    std::string Text() const;

private:
    FILE* m_file;
};

// Gives the first cells of a text column these texts.
void Set_Texts(Column* column, const std::vector<std::string>& texts);

// The messages of formatting the statements of a command file; empty when every statement
// parsed. The data lists that follow READ statements (up to the line that ends with ':') are
// left out first: the formatter reads every line as a statement, and a line of quoted texts is
// none.
std::string Formatter_Complaints(const std::string& script);

// The command file without the data lists of its READ statements.
std::string Without_Data_Lists(const std::string& script);

// The lines of a text, without their newlines; a text ending in a newline has no empty last line.
std::vector<std::string> Split_Lines(const std::string& text);

// Gives the sheet `rows` Row_Records (the columns keep their values).
void Give_Rows(Sheet* sheet, int32_t rows);

// The bytes of a file of tests/fixtures (empty, and a test failure, when it cannot be read).
std::string Read_Fixture(const std::string& relative_path);

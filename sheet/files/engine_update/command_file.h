#pragma once

// A command file written safely: the text goes to a scratch file beside the path, which replaces
// the path only when everything was written. A failed write leaves the old file as it was.

#include "sheet/files/engine_text/command_buffer.h"

#include <cstdio>
#include <string>

class Command_File_Output
{
public:
    explicit Command_File_Output(const char* path) : m_path(path ? path : "") {}
    ~Command_File_Output() { Finish(false); }
    Command_File_Output(const Command_File_Output&) = delete;
    Command_File_Output& operator=(const Command_File_Output&) = delete;

    // Makes and opens the scratch file; false, with a message, when the path cannot be written.
    bool Open();

    Command_Target Target() const { return Command_File_Target(m_file); }

    // Closes the scratch file and, when `ok` and every write succeeded, renames it over the path;
    // otherwise removes it. true when the path now holds the new text.
    bool Finish(bool ok);

private:
    std::string m_path;
    std::string m_scratch;
    FILE* m_file = nullptr;
};

#pragma once

// The internal-save flag: set around the saves and reads of temporary files that the
// spreadsheet makes for itself (splitting a book, copying a sheet, sending a sheet to the
// engine). While it is set the file writers ask nothing, show no messages, and leave the
// sheets' file names and saved marks alone. Not re-entrant, like the writers.

#include <cstdint>

void Set_Internal_Save(int16_t on);
int16_t Is_Internal_Save();

// Sets the flag for the lifetime of the object and puts the old value back afterwards.
class Internal_Save_Scope
{
public:
    Internal_Save_Scope() : m_old(Is_Internal_Save()) { Set_Internal_Save(1); }
    ~Internal_Save_Scope() { Set_Internal_Save(m_old); }
    Internal_Save_Scope(const Internal_Save_Scope&) = delete;
    Internal_Save_Scope& operator=(const Internal_Save_Scope&) = delete;

private:
    int16_t m_old;
};

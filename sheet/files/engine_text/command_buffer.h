#pragma once

// The Command_Buffer: the one accumulator of engine-language text that the spreadsheet writes.
// Writers append statements and data piece by piece; the buffer breaks the lines, keeps them
// below 78 columns, and at a flush hands the text to its target: a command file, the Output
// window, the engine (Spreadsheet_Shell::Send_Engine_Text, which may take nothing), or nowhere.
//
// Not re-entrant: one sequence of appends ends with its final call before another begins.

#include <cstdint>
#include <cstdio>

// Where a flushed text goes. Only the value given with the call that flushes matters.
using Command_Target = int64_t;
constexpr Command_Target COMMAND_TARGET_ENGINE = 0;   // handed to the shell's engine input
constexpr Command_Target COMMAND_TARGET_OUTPUT = -1;  // the Output window, shown at the final call
constexpr Command_Target COMMAND_TARGET_NOWHERE = -2; // released (so is -3)

// The target that writes into an open command file (a stream opened for writing in text mode).
Command_Target Command_File_Target(FILE* file);

// Appends a NUL-terminated text (null or empty: nothing is appended). continuation 1 marks
// statement text, broken before a piece with a backslash continuation when the line would reach
// 78 columns; 0 marks data, broken with a plain newline (a single character or a ':' that ends
// a data list is never put on a line of its own). final 1 flushes the buffer to the target: a
// command file then receives "\nRETURN [CLOSE=yes]\n", or a bare newline while the omit-return
// flag is set. The buffer also flushes by itself before it fills; for the Output window it grows
// instead, so that a report is shown in one piece. A failed allocation drops the text of the call;
// a failed write to a command file shows "File error in writing Spreadsheet as QuarNel command
// file." and the text is released anyway.
void Append_Command_Text(const char* text, int16_t continuation, int16_t final, Command_Target target);

// While set, a command file ends with a bare newline instead of the RETURN line (several pages
// written into one file, only the last one closing it).
void Set_Omit_Return_Flag(int16_t flag);

// Data mode, set while one long text value is written: no line is broken, and a ':' after the
// value's closing newline joins its line.
void Set_Command_Data_Mode(int16_t flag);

// Whether the engine took the text of the last flush to the engine target (0 also before any).
// A writer that made a file for the engine to load and remove removes it itself when not.
int16_t Last_Engine_Text_Taken();

// Updates to the engine are never deferred: 0.
int16_t Get_Deferred_Update_Flag();

#pragma once

// The shared part of the benchmarks that read a file of numeric cells (a book, a single-sheet
// file): ten variates of `cells / 10` rows are written by a child process and read by another,
// so that each read's peak resident size is its own. Counters: ns_per_cell of the read;
// bytes_per_cell of the reader's peak RSS growth (getrusage); memory_vs_24, their ratio to the 24
// bytes of a numeric cell's node. Run a release build, not the sanitizer build; the file goes to
// the temporary folder and is removed afterwards.

#include <benchmark/benchmark.h>
#include <string>

struct Sheet;

// Saves the prepared sheet to `path`; 1 when saved.
using Save_Numeric_File = int (*)(Sheet* sheet, const std::string& path);
// Reads the file at `path`; non-zero when read.
using Read_Numeric_File = int (*)(const std::string& path);

// Runs one benchmark case: state.range(0) cells, the file named with `extension` (".qwb").
void Run_Numeric_File_Read(benchmark::State& state, const char* extension, Save_Numeric_File save,
                           Read_Numeric_File read);

#pragma once

// The spreadsheet's memory roots on the hierarchical memory: Books hang under the root block,
// and so do the scratch blocks of one operation, which that operation frees.

#include <cstddef>

// The root block of the spreadsheet, made on first use.
void* Spreadsheet_Root();

// A zero-filled block under the parent (the spreadsheet root when parent is null); null after
// the failure message when memory cannot be had.
void* Sheet_Alloc(std::size_t size, void* parent);

// The memory failure callback: shows "Application error.\nPlease save work and exit.".
void Report_Memory_Failure();

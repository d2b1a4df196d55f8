/*
 * Roots the spreadsheet's allocations in one zero-size hierarchical block, made once through a
 * static local, so that a request without a parent still gets an owner.
 */
#include "sheet/model/storage/spreadsheet_memory.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/registry/spreadsheet_shell.h"

void* Spreadsheet_Root()
{
    static void* root = platform::MemZalloc(0, nullptr);
    return root;
}

void* Sheet_Alloc(std::size_t size, void* parent)
{
    return platform::MemZalloc(size, parent ? parent : Spreadsheet_Root());
}

void Report_Memory_Failure()
{
    Show_Sheet_Message("Application error.\nPlease save work and exit.", MESSAGE_ERROR);
}

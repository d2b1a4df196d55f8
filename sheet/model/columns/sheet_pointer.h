#pragma once

// Sheet_Pointer: a named group of a sheet's columns, sent to the engine as a POINTER structure.
// The sheet keeps pointer_count entries in its pointers array, a child block of the sheet with
// one zeroed entry after the last.

#include "sheet/model/records/sheet_types.h"

// Which columns belong to a pointer.
enum Sheet_Pointer_Kind : int32_t
{
    POINTER_MEMBERS = 0,  // the explicit member list
    POINTER_VARIATES = 1, // every column of type 4
    POINTER_FACTORS = 2,
    POINTER_TEXTS = 3, // types 3, -3 and 33
    POINTER_ALL = 4,
    POINTER_DATES = 5,          // columns in date format
    POINTER_PLAIN_VARIATES = 6, // variates that are not dates
    POINTER_NOT_TEXTS = 7,
    POINTER_DELETE = 8, // Set_Sheet_Pointer: delete the pointer of that name
};

constexpr int POINTER_MEMBER_SIZE = NAME_LENGTH + 1;

struct Sheet_Pointer
{
    int32_t kind;
    int32_t member_count; // kind 0 only
    char name[64];        // at most 60 characters
    // Kind 0: member_count names of POINTER_MEMBER_SIZE bytes each, a child block of the
    // pointer array; null otherwise.
    char* members;
};

#pragma once

// The current Book and Sheet saved around a reader that makes a new current Sheet, so that a
// failed read can give the user back what was current before: a stack of at most eight pairs.

// Saves the current Book and Sheet and clears both. With eight pairs saved already the oldest
// is dropped.
void Push_Current_Sheet();

// Restores the newest saved pair as the current Book and Sheet (a Book or Sheet that has closed
// since is restored as none). With none saved, both become none.
void Pop_Current_Sheet();

// Drops the newest saved pair and keeps the present current Book and Sheet.
void Discard_Saved_Current_Sheet();

// The number of pairs saved (tests).
int Saved_Current_Sheet_Count();

struct Book;
struct Sheet;

// Whether a Book or Sheet that was current once is still open (a Sheet: in the open-sheet list
// or a page of an open Book), found by its address alone: a record that has closed is freed, so
// it is never read.
bool Is_Listed_Book(const Book* book);
bool Is_Listed_Sheet(const Sheet* sheet);

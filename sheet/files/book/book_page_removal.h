#pragma once

// Takes a page out of its Book: the page is closed and the pages after it move up, keeping
// their indices, the Book's current page and the note list in step.

struct Sheet;

// Closes the page and closes the gap it leaves in its Book's page array. A Book left without
// pages and without a window is closed with it. Nothing for a dead sheet.
void Remove_Book_Page(Sheet* sheet);

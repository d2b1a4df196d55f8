#pragma once

// The close request of a Book window: a page whose DDE request is being served keeps its window;
// otherwise the user is asked about saving and, when the engine holds data the page changed,
// whether to bring the engine up to date first. Small pages go as command text, view-only and
// large ones as a book file that the engine loads with SPLOAD (its own file when that holds the
// page's data, else a temporary book that the engine removes after loading it). A close that
// is not refused closes the window and the Book.

struct Q5S_Event_Record;
struct Sheet;

// Handles the close request of the sheet's Book window; sets the event's refuse flag when the
// window stays.
void Close_Request(Sheet* sheet, Q5S_Event_Record& event);

// The engine update that a close answered Yes runs: the sheet (or with "Update all pages to
// Server" its Book) as command text, or as a book file loaded with SPLOAD.
void Update_Engine_On_Close(Sheet* sheet);

#pragma once

// Cell notes as Excel 97 (BIFF8) keeps them. A BIFF8 note is a hidden text box of the
// worksheet's drawing: the worksheet holds one drawing (MSODRAWING records) with a shape per
// note, each shape followed by its OBJ record (a note object) and its TXO record with the text
// and the text's formatting runs in CONTINUE records; a NOTE record per note then ties the
// object to its cell. The workbook globals list every worksheet drawing in one drawing group
// (MSODRAWINGGROUP), whose shape-id clusters the worksheets' shapes use: drawing d takes the
// ids d * 1024 (its group shape) and d * 1024 + k for its k-th note.

#include "sheet/formats/compound/xls_storage.h"

#include <cstdint>
#include <string>
#include <vector>

// A note on a worksheet cell; its text is the sheet's UTF-8.
struct Xls_Cell_Note
{
    int32_t row = 0;
    int32_t column = 0;
    std::string text;
};

// The drawing group of the workbook globals (MSODRAWINGGROUP, with CONTINUE records when it
// runs past a record): one drawing per entry of `note_counts`, drawing d + 1 holding
// note_counts[d] notes (each at least 1). Nothing is written for an empty list.
int Write_Drawing_Group_Records(Xls_Storage& storage, const std::vector<int32_t>& note_counts);

// The notes of one worksheet (at most 1023), as drawing `drawing` (1 and up) of the drawing
// group: the drawing with its OBJ and TXO records, then the NOTE records, so that the notes
// are hidden until the pointer rests on their cells. Texts longer than a TXO continuation
// holds are cut. 1 when everything was appended.
int Write_Biff8_Notes(Xls_Storage& storage, int32_t drawing, const std::vector<Xls_Cell_Note>& notes);

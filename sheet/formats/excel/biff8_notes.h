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

// A worksheet's place in the drawing group: its drawing id (1 and up; 0 for none) and the
// shape-id cluster its shapes take (cluster c holds the ids c * 1024 to c * 1024 + 1023). The
// workbooks the writer makes give drawing d cluster d; a worksheet added to a workbook takes the
// next free ones.
struct Biff8_Drawing
{
    int32_t id = 0;
    int32_t cluster = 0;
};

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

// The notes of one worksheet (at most 1023), as `drawing` of the drawing group: the drawing
// with its OBJ and TXO records, then the NOTE records, so that the notes are hidden until the
// pointer rests on their cells. Texts longer than a TXO continuation holds are cut. 1 when
// everything was appended.
int Write_Biff8_Notes(Xls_Storage& storage, Biff8_Drawing drawing, const std::vector<Xls_Cell_Note>& notes);

// The drawing group of `stream`'s globals, at `record` (its MSODRAWINGGROUP, whose data must be
// whole in that record), made to list one more drawing of `notes` notes: *added receives the
// drawing's id (one above the largest listed) and cluster (the next one), and `insert` the bytes
// to insert at *insert_at (a stream position) after the counts at that record were updated in
// `stream`. false, with `stream` untouched, when the group cannot be read or grown within its
// record.
bool Add_Drawing_To_Group(std::vector<unsigned char>& stream, std::size_t record, int32_t notes,
                          Biff8_Drawing* added, std::vector<unsigned char>* insert, std::size_t* insert_at);

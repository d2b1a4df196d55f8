#pragma once

// A fixture for the row operation tests: sheets of numbered rows with variates whose cells can
// be read back as plain vectors, shown in a recorded window or built without one.

#include "rows_test_support.h"
#include "sheet/model/undo/undo_restore.h"

#include <string>
#include <vector>

class Row_Operations_Test : public Rows_Test
{
protected:
    // A sheet of `rows` rows with one variate per value list (each list `rows` long; 0 stands
    // for missing). With a window the sheet keeps undo (and redo with `redo`) and its book has a
    // window for notes.
    Sheet* Make_Sheet(int32_t rows, const std::vector<std::vector<double>>& columns, bool window = false,
                      bool redo = false);
    // The cells of a numeric column, 0 for missing.
    std::vector<double> Cells(const Column* column);
    // The row-label column's numbers and the Row_Records' positions, as one check of order.
    bool Rows_Numbered(Sheet* sheet);
    // Action and subject code of each live undo entry, oldest first (a Column shows as 0).
    std::vector<std::pair<int32_t, uintptr_t>> Undo_Entries(const Sheet* sheet);
    // Adds a note to a cell of the sheet's page.
    void Add_Note(Sheet* sheet, int32_t row, int32_t column);
    // (row, column) of every note.
    std::vector<std::pair<int32_t, int32_t>> Note_Places();
};

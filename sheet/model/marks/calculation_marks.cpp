/*
 * Keeps three parallel arrays of marks on a vector sheet, in which the column at position p has
 * its marks at index p - 1 and position 1 is the column after the row-label column. Setting a mark
 * starts the tracking and creates the arrays; inserting, moving and deleting columns then shift
 * all three alike, so marks stay with their columns. Which columns a calculation uses is found by
 * searching its text for whole names. When an array is lacking or cannot grow, all marks are
 * dropped together and tracking stops until a mark is set again.
 */
#include "sheet/model/marks/calculation_marks.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{

// Letters, digits and the underscore are not boundaries, so the name Dose is not found inside
// Dose_2.
constexpr std::string_view NAME_BOUNDARIES = "()[]*+-/,;.!#&=:'\"<>@~$^ ";

bool Is_Boundary(char c)
{
    return NAME_BOUNDARIES.find(c) != std::string_view::npos;
}

// Looks for the needle as a whole name. For Dose in "Dose2+log(Dose)" the hit at 0 fails because 2
// follows; the search goes on from 1, and the hit at 10 counts, being between brackets.
bool Mentions_As(std::string_view text, std::string_view needle)
{
    if (needle.empty())
        return false;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
    {
        const bool starts = at == 0 || Is_Boundary(text[at - 1]);
        const std::size_t end = at + needle.size();
        // An opening bracket right after the name makes it a function call: log(X) does not
        // mention a column called log.
        const bool ends = end == text.size() || (text[end] != '(' && Is_Boundary(text[end]));
        if (starts && ends)
            return true;
    }
    return false;
}

bool Tracks_Marks(const Sheet* sheet)
{
    return Is_Live_Sheet(sheet) && sheet->sheet_type == SHEET_VECTOR;
}

// Gives the address of the sheet's field, not the array, so that callers can store a regrown or
// null pointer in it.
int16_t** Mark_Arrays(Sheet* sheet, int index)
{
    switch (index)
    {
    case 0:
        return &sheet->calc_has_formula;
    case 1:
        return &sheet->calc_used;
    default:
        return &sheet->calc_third;
    }
}

// The first array decides whether marks exist at all; without one of the others they are
// unusable and go.
bool Has_Usable_Arrays(Sheet* sheet)
{
    if (!sheet->calc_has_formula)
        return false;
    if (sheet->calc_used && sheet->calc_third)
        return true;
    Clear_Calculation_Marks(sheet);
    return false;
}

// Grows the arrays to column_count + 1 elements with room for one more; new elements are 0.
bool Grow_Marks(Sheet* sheet)
{
    const int32_t wanted = sheet->column_count + 1;
    if (sheet->calc_mark_count >= wanted)
        return true;
    const std::size_t size = sizeof(int16_t) * static_cast<std::size_t>(wanted + 1);
    for (int i = 0; i < 3; ++i)
    {
        int16_t** array = Mark_Arrays(sheet, i);
        void* grown = *array ? platform::MemRealloc(*array, size) : Sheet_Alloc(size, sheet);
        // One failure drops all three arrays, since some may already have the new length and
        // others not.
        if (!grown)
        {
            Clear_Calculation_Marks(sheet);
            return false;
        }
        *array = static_cast<int16_t*>(grown);
    }
    sheet->calc_mark_count = wanted;
    return true;
}

// Each column after the row-label column that the calculation names gets its used mark.
void Mark_Named_Columns(Sheet* sheet, const char* calculation)
{
    int32_t position = 1;
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr;
         column && position < sheet->calc_mark_count; column = column->next, ++position)
        if (Mentions_Name(calculation, column->name))
            sheet->calc_used[position - 1] = 1;
}

bool Is_Named_By_Other(Sheet* sheet, const Column* named)
{
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next)
        if (column != named && column->calculation && Mentions_Name(column->calculation, named->name))
            return true;
    return false;
}

// 1 when some column's calculation names a column whose third mark is set.
int16_t Find_Cross(Sheet* sheet)
{
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next)
    {
        if (!column->calculation)
            continue;
        int32_t position = 1;
        // The position advances with the column, as the third mark is found by position alone.
        for (Column* named = sheet->first_column->next; named && position < sheet->calc_mark_count;
             named = named->next, ++position)
            if (sheet->calc_third[position - 1] && Mentions_Name(column->calculation, named->name))
                return 1;
    }
    return 0;
}

} // namespace

int Mentions_Name(const char* text, const char* name)
{
    if (!text || !name || !text[0] || !name[0])
        return 0;
    char form[NAME_BUFFER_SIZE];
    Normalise_Name(name, form);
    // A calculation may hold the name in its normalised form or as it stands, so either counts.
    return Mentions_As(text, form) || Mentions_As(text, name) ? 1 : 0;
}

void Set_Calculation_Mark(Sheet* sheet, int32_t position)
{
    if (!Tracks_Marks(sheet) || position < 1)
        return;
    // Set before the arrays exist; if they cannot be made, Grow_Marks clears the marks and this
    // flag with them.
    sheet->calc_tracking = 1;
    if (!sheet->calc_has_formula && !sheet->calc_used && !sheet->calc_third && !Grow_Marks(sheet))
        return;
    if (!Has_Usable_Arrays(sheet) || !Grow_Marks(sheet))
        return;
    const Column* column = Get_Column_Pointer(sheet, position);
    if (!column || !column->calculation)
        return;
    sheet->calc_has_formula[position - 1] = 1;
    Mark_Named_Columns(sheet, column->calculation);
}

void Clear_Calculation_Mark(Sheet* sheet, int32_t position)
{
    if (!Is_Live_Sheet(sheet) || !sheet->calc_has_formula)
        return;
    if (position >= 1 && position <= sheet->calc_mark_count)
        sheet->calc_has_formula[position - 1] = 0;
    const int16_t* marks = sheet->calc_has_formula;
    // With no formula left the used marks have no purpose either, so everything is released.
    if (std::none_of(marks, marks + sheet->calc_mark_count, [](int16_t mark) { return mark != 0; }))
        Clear_Calculation_Marks(sheet);
}

void Clear_Calculation_Marks(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    for (int i = 0; i < 3; ++i)
    {
        int16_t** array = Mark_Arrays(sheet, i);
        platform::MemFree(*array);
        *array = nullptr;
    }
    sheet->calc_mark_count = 0;
    sheet->calc_tracking = 0;
    sheet->calc_cross = 0;
}

// Expects the new column to be in the sheet already: its position must lie within column_count,
// and its calculation is read from there.
void Insert_Calculation_Mark(Sheet* sheet, int32_t position)
{
    if (!Tracks_Marks(sheet) || !sheet->calc_tracking || position < 1 || position > sheet->column_count)
        return;
    if (!Has_Usable_Arrays(sheet) || !Grow_Marks(sheet))
        return;
    const int32_t index = position - 1;
    // With 6 marks and position 3, indices 2 to 4 move to 3 to 5 and the last mark is overwritten;
    // growing first keeps that one spare.
    const std::size_t moved = sizeof(int16_t) * static_cast<std::size_t>(sheet->calc_mark_count - position);
    for (int i = 0; i < 3; ++i)
    {
        int16_t* array = *Mark_Arrays(sheet, i);
        std::memmove(array + index + 1, array + index, moved);
        array[index] = 0;
    }
    const Column* column = Get_Column_Pointer(sheet, position);
    if (!column)
        return;
    if (column->calculation)
    {
        sheet->calc_has_formula[index] = 1;
        Mark_Named_Columns(sheet, column->calculation);
    }
    // Calculations already in the sheet may name the new column, which their own earlier marking
    // could not record.
    if (Is_Named_By_Other(sheet, column))
        sheet->calc_used[index] = 1;
}

void Move_Calculation_Mark(Sheet* sheet, int32_t from, int32_t to)
{
    if (!Tracks_Marks(sheet) || !sheet->calc_tracking || from == to)
        return;
    if (from < 1 || to < 1 || from > sheet->column_count || to > sheet->column_count)
        return;
    if (!Has_Usable_Arrays(sheet) || !Grow_Marks(sheet))
        return;
    for (int i = 0; i < 3; ++i)
    {
        int16_t* array = *Mark_Arrays(sheet, i);
        // Moving from 2 to 4 turns marks a b c d into a c d b; the other branch, from 4 to 2,
        // gives a d b c.
        if (from < to)
            std::rotate(array + from - 1, array + from, array + to);
        else
            std::rotate(array + to - 1, array + from - 1, array + from);
    }
}

// Allows a position one past column_count, so the last column can be deleted after the count has
// gone down.
void Delete_Calculation_Mark(Sheet* sheet, int32_t position)
{
    if (!Tracks_Marks(sheet) || !sheet->calc_tracking || position < 1 || position > sheet->column_count + 1)
        return;
    if (!Has_Usable_Arrays(sheet) || position > sheet->calc_mark_count)
        return;
    const int32_t count = sheet->calc_mark_count;
    // With 6 marks and position 3, indices 3 to 5 move to 2 to 4 and index 5 becomes 0.
    const std::size_t moved = sizeof(int16_t) * static_cast<std::size_t>(count - position);
    for (int i = 0; i < 3; ++i)
    {
        int16_t* array = *Mark_Arrays(sheet, i);
        std::memmove(array + position - 1, array + position, moved);
        array[count - 1] = 0;
    }
    // A deletion can end a crossing but not start one, so only a set flag is worked out again,
    // after the shift has put the marks at their new positions.
    if (sheet->calc_cross)
        sheet->calc_cross = Find_Cross(sheet);
}

/*
 * Turns each named column group of a sheet into a POINTER statement, preceded by a DELETE where
 * that does not take away the group's own elements. Write_Pointers makes the name legal, then
 * picks the writer by kind: one looks up a stored list of names, the other scans the columns for a
 * class. Both end in a short form with the names inside the statement or a long form that reads
 * them as data.
 */
#include "sheet/files/engine_text/sheet_pointer_writer.h"

#include "sheet/files/engine_text/structure_marks.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/names/structure_names.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Compared with the number of names stored in the pointer, whether or not they are found as
// columns: 130 stored names of which 100 exist still take the long form.
constexpr int32_t INLINE_MEMBERS = 120;
// Compared with the number of columns that passed the class and empty tests.
constexpr int32_t INLINE_CLASS_MEMBERS = 128;

// Text goes out with continuation 1 for statements and 0 for data lists; the two must not be mixed
// up within a READ.
void Statement(const std::string& text, Command_Target target)
{
    Append_Command_Text(text.c_str(), 1, 0, target);
}

void Data(const std::string& text, Command_Target target)
{
    Append_Command_Text(text.c_str(), 0, 0, target);
}

// The number in the name's first bracket; found is false when it holds none.
long Numeric_Suffix(const char* name, bool* found)
{
    // The digit must follow the bracket at once: "y[12]" gives 12, while "y['a']" and "y[-3]" give
    // 0 with found false.
    const char* open = std::strchr(name, '[');
    *found = open && open[1] >= '0' && open[1] <= '9';
    return *found ? std::strtol(open + 1, nullptr, 10) : 0;
}

// A unit number column counts as a variate, and a date column is a variate with the date format,
// so it belongs to both POINTER_VARIATES and POINTER_DATES. A kind not listed takes every column.
bool In_Class(const Column* column, int32_t kind)
{
    const int32_t type = column->column_type;
    const bool variate = type == COLUMN_VARIATE || type == COLUMN_UNIT_NUMBER;
    switch (kind)
    {
    case POINTER_VARIATES:
        return variate;
    case POINTER_FACTORS:
        return type == COLUMN_FACTOR;
    case POINTER_TEXTS:
        return Is_Text_Column_Type(type) != 0;
    case POINTER_DATES:
        return variate && column->format == FORMAT_DATE;
    case POINTER_PLAIN_VARIATES:
        return variate && column->format != FORMAT_DATE;
    case POINTER_NOT_TEXTS:
        return Is_Text_Column_Type(type) == 0;
    default:
        return true;
    }
}

// "DELETE [REDEFINE=yes] name\n" unless the name is the prefix of suffixed columns: those
// columns are the pointer's elements, which a DELETE would take away.
std::string Opening(Sheet* sheet, const char* name)
{
    return Has_Suffix_Prefix(sheet, name) ? std::string()
                                          : "DELETE [REDEFINE=yes] " + std::string(name) + "\n";
}

// Closes the bracket that the caller opened with "!p(". The comma leads each name after the first,
// so a, b and c go out as "a", ",b", ",c" and ")".
void Write_Name_List(const std::vector<Column*>& members, Command_Target target)
{
    for (std::size_t i = 0; i < members.size(); ++i)
        Statement((i > 0 ? "," : "") + std::string(members[i]->name), target);
    Statement(")\n", target);
}

// Completes a POINTER statement that the caller has left open after its options: the name ends
// that line, then READ takes the member names as data up to the colon.
void Write_Name_Data(const char* name, const std::vector<Column*>& members, Command_Target target)
{
    Statement(std::string(name) + "\nREAD " + name + "\n", target);
    for (const Column* member : members)
        Data(std::string(member->name) + " ", target);
    Data(":\n", target);
}

void Write_Member_Pointer(Sheet* sheet, const Sheet_Pointer& pointer, int16_t ignore_empty,
                          Command_Target target)
{
    std::vector<Column*> found;
    // The stored names lie in slots of POINTER_MEMBER_SIZE characters, one after another. A name
    // with no column in the sheet is passed over, and a null array gives no members.
    for (int32_t i = 0; i < pointer.member_count && pointer.members; ++i)
    {
        Column* column =
            Find_Column_By_Name(sheet, pointer.members + static_cast<std::size_t>(i) * POINTER_MEMBER_SIZE);
        if (column && !(ignore_empty && column->empty_mark))
            found.push_back(column);
    }
    if (pointer.member_count <= INLINE_MEMBERS)
    {
        // With no member left, neither the DELETE nor the POINTER is written.
        if (found.empty())
            return;
        std::string start = Opening(sheet, pointer.name) + "POINTER ";
        bool suffixed = false;
        // The first member decides whether suffixes are listed, and then each member gives its
        // number in the same order as the names. Members y[3] and y[7] give "[SUFFIXES=!(3,7)]".
        long number = Numeric_Suffix(found[0]->name, &suffixed);
        Statement(start, target);
        if (suffixed)
        {
            Statement("[SUFFIXES=!(" + std::to_string(number), target);
            for (std::size_t i = 1; i < found.size(); ++i)
                Statement("," + std::to_string(Numeric_Suffix(found[i]->name, &suffixed)), target);
            Statement(")] ", target);
        }
        Statement(std::string(pointer.name) + "; !p(", target);
        Write_Name_List(found, target);
        return;
    }
    // In the long form one numbered member is enough for suffixes to be written; a member without
    // a number then gives 0.
    bool any_suffix = false;
    for (const Column* member : found)
    {
        bool suffixed = false;
        Numeric_Suffix(member->name, &suffixed);
        any_suffix = any_suffix || suffixed;
    }
    std::string option;
    if (any_suffix)
    {
        // The suffix numbers are read into _index_ before the POINTER statement, because its
        // option refers to their values as #_index_.
        Statement("DELETE [REDEFINE=yes] _index_\nREAD _index_\n", target);
        for (const Column* member : found)
        {
            bool suffixed = false;
            Data(std::to_string(Numeric_Suffix(member->name, &suffixed)) + " ", target);
        }
        Data(":\n", target);
        option = "[SUFFIXES=!(#_index_)] ";
    }
    else
        option = "[NVALUES=" +
                 std::to_string(found.empty() ? pointer.member_count : static_cast<int32_t>(found.size())) +
                 "] ";
    Statement(Opening(sheet, pointer.name) + "POINTER " + option, target);
    Write_Name_Data(pointer.name, found, target);
}

void Write_Class_Pointer(Sheet* sheet, const Sheet_Pointer& pointer, int16_t ignore_empty,
                         Command_Target target)
{
    std::vector<Column*> members;
    // Members follow the order of the column list; columns with a position below 1 are not data
    // columns and stay out.
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= 1 && In_Class(column, pointer.kind) && !(ignore_empty && column->empty_mark))
            members.push_back(column);
    if (members.empty())
        return;
    if (static_cast<int32_t>(members.size()) <= INLINE_CLASS_MEMBERS)
    {
        Statement(Opening(sheet, pointer.name) + "POINTER " + pointer.name + "; !p(", target);
        Write_Name_List(members, target);
        return;
    }
    Statement(Opening(sheet, pointer.name) + "POINTER [NVALUES=" + std::to_string(members.size()) + "] ",
              target);
    Write_Name_Data(pointer.name, members, target);
}

} // namespace

int Write_Pointers(Sheet* sheet, int16_t ignore_empty, Command_Target target)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (!sheet->pointers)
    {
        sheet->pointer_count = 0;
        return 0;
    }
    for (int32_t i = 0; i < sheet->pointer_count; ++i)
    {
        Sheet_Pointer& pointer = sheet->pointers[i];
        // The name is changed in the pointer itself, so the statements written next and the
        // marking of other sheets use the same spelling.
        Make_Legal_Name(pointer.name);
        if (pointer.kind == POINTER_MEMBERS)
            Write_Member_Pointer(sheet, pointer, ignore_empty, target);
        else
            Write_Class_Pointer(sheet, pointer, ignore_empty, target);
        Mark_Structure_Name_Changed(sheet, pointer.name);
    }
    return 1;
}

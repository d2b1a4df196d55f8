/*
 * Holds calculations in one list shared by all sheets until their columns come back.
 * Add_Saved_Calculation appends, Restore_Saved_Calculation hands the first match to a column and
 * prunes the list, and Free_Saved_Calculations drops what is left for a sheet. Because a match
 * also discards earlier entries of the same sheet, columns should be restored in the order in
 * which they were saved.
 */
#include "sheet/model/marks/saved_calculations.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

struct Saved_Calculation
{
    Sheet* sheet;        // null: the sheet is named by its place
    int32_t sheet_place; // place in the open-sheet list
    std::string column_name;
    std::string calculation;
    int32_t mode;
};

std::vector<Saved_Calculation>& Saved_List()
{
    static std::vector<Saved_Calculation> list;
    return list;
}

// An entry saved by place is resolved anew at each call, so it follows the open-sheet list as it
// stands then.
const Sheet* Sheet_Of(const Saved_Calculation& entry)
{
    if (entry.sheet)
        return entry.sheet;
    if (Sheet* sheet = Get_Open_Sheet(entry.sheet_place))
        return sheet;
    return Get_Current_Sheet();
}

std::string Comparison_Form(const char* name)
{
    char form[NAME_BUFFER_SIZE];
    Normalise_Name(name, form);
    return form;
}

// The old calculation is freed first, so the column ends up with none when the new text is refused
// or cannot be allocated. In mode 0 a column Y is refused "Y+1", since it would be computed from
// itself.
void Give_Calculation(Column* column, const Saved_Calculation& entry)
{
    if (column->calculation)
        platform::MemFree(column->calculation);
    column->calculation = nullptr;
    column->calculation_mode = 0;
    if (entry.mode == 0 && Mentions_Name(entry.calculation.c_str(), column->name))
        return;
    auto* copy = static_cast<char*>(Sheet_Alloc(entry.calculation.size() + 1, column));
    if (!copy)
        return;
    std::memcpy(copy, entry.calculation.c_str(), entry.calculation.size() + 1);
    column->calculation = copy;
    column->calculation_mode = entry.mode;
    if (Is_Live_Sheet(column->sheet))
        column->sheet->calc_tracking = 1;
}

} // namespace

int Add_Saved_Calculation(Sheet* sheet, int32_t sheet_place, const char* column_name, const char* calculation,
                          int32_t mode)
{
    if (!column_name || !column_name[0] || !calculation || !calculation[0])
        return 0;
    Saved_List().push_back({sheet, sheet_place, column_name, calculation, mode});
    return 1;
}

int Restore_Saved_Calculation(Column* column)
{
    if (!Is_Live_Column(column) || !column->sheet)
        return 0;
    std::vector<Saved_Calculation>& list = Saved_List();
    const std::string wanted = Comparison_Form(column->name);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (Sheet_Of(list[i]) != column->sheet || Comparison_Form(list[i].column_name.c_str()) != wanted)
            continue;
        // The entry is copied because the compaction below overwrites its slot. With entries S:a,
        // T:b, S:c, S:d and a match on S:c, the list becomes T:b, S:d.
        const Saved_Calculation found = list[i];
        // The entries of this sheet before the match are left over from columns that did not come back.
        std::size_t kept = 0;
        for (std::size_t j = 0; j < list.size(); ++j)
            if (j > i || Sheet_Of(list[j]) != column->sheet)
                list[kept++] = list[j];
        list.resize(kept);
        // The entry is used up even when Give_Calculation leaves the column without a calculation;
        // the result reports the match only.
        Give_Calculation(column, found);
        return 1;
    }
    return 0;
}

void Free_Saved_Calculations(const Sheet* sheet)
{
    if (!sheet)
        return;
    std::vector<Saved_Calculation>& list = Saved_List();
    std::erase_if(list, [sheet](const Saved_Calculation& entry) { return Sheet_Of(entry) == sheet; });
}

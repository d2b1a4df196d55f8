/*
 * Turns a data file into another file kind by way of a temporary sheet. The three public functions
 * differ in the reader they pass as a lambda and in the rule that picks factor columns; Convert
 * does the rest. The reader runs with windows off, and its sheet is then fetched as the current
 * one, changed, saved and released. The current sheet and the windowless setting are shared
 * program state, so they are stored before the reader runs and put back on success and failure
 * alike.
 */
#include "sheet/formats/quantitative/data_file_conversions.h"

#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/quantitative/mapqtl_quantitative.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <cstring>

namespace
{

enum class Factor_Choice
{
    None,
    All,
    Named,
};

// Names are compared byte for byte, so "Plant" does not match "plant". Null entries in the list
// are skipped.
bool Is_Named(const Column* column, const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (names[i] && std::strcmp(column->name, names[i]) == 0)
            return true;
    return false;
}

// Reads with `read` into a new sheet made while windows are off, makes the chosen columns
// factors, saves and closes it. The caller's current pair comes back afterwards.
template <typename Read>
int16_t Convert(Read read, const char* target_path, int32_t file_type, Factor_Choice choice,
                const char* const* names, int32_t count)
{
    // This push is matched by the pop before the single return; a return added in between would
    // leave the caller with the wrong current sheet.
    Push_Current_Sheet();
    const int windowless = Is_Windowless_Build();
    Set_Windowless_Build(1);
    int16_t result = read() ? 1 : 0;
    Sheet* sheet = Get_Current_Sheet();
    if (result && sheet && Is_Live_Sheet(sheet))
    {
        Check_Repeat_Names_in_Sheet(sheet, 0);
        Set_Sheet_Changed(sheet, 1, 1);
        if (choice != Factor_Choice::None)
        {
            // The walk starts after the first node of the column list, which therefore keeps its
            // type.
            const Spreadsheet_Options* options = Get_Spreadsheet_Options();
            for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
                 column = column->next)
                if (choice == Factor_Choice::All || Is_Named(column, names, count))
                    Change_Column_Type(column, column->column_type, COLUMN_FACTOR, options->ignore_text_case,
                                       options->ignore_blanks, options->sort_levels, -1.0);
        }
        result = Save_Spreadsheet_As(sheet, target_path, file_type, 0);
        Deallocate_Sheet(sheet, 1, 0);
    }
    else
    {
        // A reader that failed after making its sheet leaves it to nobody: it goes here.
        if (sheet && Is_Live_Sheet(sheet))
            Deallocate_Sheet(sheet, 1, 0);
        result = 0;
    }
    // The earlier setting is put back instead of 0, so a program already running without windows
    // stays that way.
    Set_Windowless_Build(windowless);
    Pop_Current_Sheet();
    return result;
}

} // namespace

int16_t ConvertDataFileWithFactors(const char* source_path, const char* target_path,
                                   CSV_Import_Options* options, int32_t file_type,
                                   const char* const* factor_names, int32_t count)
{
    // A null list means all columns here, while a list with a count of 0 matches no name and
    // converts none.
    return Convert([&] { return Read_CSV_File(nullptr, source_path, options) != 0; }, target_path, file_type,
                   factor_names ? Factor_Choice::Named : Factor_Choice::All, factor_names, count);
}

int16_t ConvertQuantitativeFileWithFactors(const char* source_path, const char* target_path,
                                           int32_t file_type, const char* const* factor_names, int32_t count)
{
    return Convert([&] { return ReadMapQtlQuantitative(nullptr, source_path) != 0; }, target_path, file_type,
                   factor_names ? Factor_Choice::Named : Factor_Choice::None, factor_names, count);
}

int16_t ConvertQuantitativeFile(const char* source_path, const char* target_path, int32_t file_type)
{
    return Convert([&] { return ReadMapQtlQuantitative(nullptr, source_path) != 0; }, target_path, file_type,
                   Factor_Choice::None, nullptr, 0);
}

/*
 * Composes the two lines that record where a sheet's data came from and appends them to its
 * description. Set_Data_Source_Note leaves a sheet that is not live untouched, picks the wording
 * by file kind and origin, may rename the sheet, then appends the source line ahead of the stamp
 * from Time_Line. Is_Server_Sheet_File judges a path by its name alone, without opening the file.
 */
#include "sheet/files/data_source_note.h"

#include "platform/server_temp_names.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_clock.h"
#include "sheet/model/registry/sheet_source.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{

void Append_Line(Sheet* sheet, const std::string& line)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    Append_Sheet_Description(sheet, text.data());
}

std::string Time_Line()
{
    const std::tm now = Sheet_Local_Time_Now();
    const long count = now.tm_year;
    // tm_year normally counts from 1900, so 126 becomes 2026; a count below 100 or above 1899 is
    // printed as it stands.
    const long year = count >= 100 && count <= 1899 ? count + 1900 : count;
    const int month = now.tm_mon >= 0 && now.tm_mon < 12 ? now.tm_mon : 0;
    const std::string& abbreviation = Get_Date_Settings()->month_abbreviations[month];
    char line[128];
    std::snprintf(line, sizeof line, " on: %li-%s-%li %li:%02li:%02li", static_cast<long>(now.tm_mday),
                  abbreviation.c_str(), year, static_cast<long>(now.tm_hour), static_cast<long>(now.tm_min),
                  static_cast<long>(now.tm_sec));
    return line;
}

} // namespace

int Is_Server_Sheet_File(const char* path)
{
    if (!path)
        return 0;
    const std::size_t length = std::strlen(path);
    // Leaves at least one character ahead of the four compared with ".TMP" below.
    if (length < 5)
        return 0;
    const char* separator = std::strrchr(path, '\\');
    if (!separator)
        separator = std::strrchr(path, '/');
    const char* name = separator ? separator + 1 : path;
    const std::string prefix = platform::MakeTempPrefix('Q', "S");
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return 0;
    // The comparison is case-sensitive, so a name ending in ".tmp" is not accepted.
    return std::strcmp(path + length - 4, ".TMP") == 0 ? 1 : 0;
}

void Set_Data_Source_Note(Sheet* sheet, const char* path, int16_t added, int32_t kind)
{
    if (!Is_Live_Sheet(sheet))
        return;
    const char* verb = added ? "added" : "imported";
    std::string line;
    // Tested first, so a server file is noted even when the sheet already has description lines,
    // and its temporary path is neither shown in the note nor used to name the sheet.
    if (kind == FILE_SHEET && Is_Server_Sheet_File(path))
        line = std::string("Data ") + verb + " from QuarNel Server";
    else
    {
        if (kind == FILE_SHEET && !added && sheet->description_line_count > 0)
            return; // the description read from the file stands
        const char* name = File_Kind_Name(kind);
        if (!name)
            return;
        if (path && !added && !File_Kind_Names_Sheets(kind))
            Set_Sheet_Name_From_Path(sheet, path);
        line = std::string("Data ") + verb + " from " + name;
        if (path)
            line += std::string(": ") + path;
    }
    Append_Line(sheet, line);
    Append_Line(sheet, Time_Line());
}

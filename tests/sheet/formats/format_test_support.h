#pragma once

// What the file format tests share (R data, CSV and text import, xls, xlsx, clipboard, MapQTL):
// a fixture sheet of every column kind the writers handle, a scratch folder, running R on a
// script, and reading columns back by name.

#include "../model/sheet_test_support.h"

#include <filesystem>
#include <string>
#include <vector>

class Format_Test : public Sheet_Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture: 4 rows of a numeric column "Yield" (one missing), a factor "Env" whose
    // second level has an empty label, a text column "Place" with non-ASCII texts and a blank
    // inside one, and a date column "Sown" (engine date base) with a missing date.
    Sheet* Fixture_Sheet();

    Column* Add_Texts(Sheet* sheet, const char* name, const std::vector<std::string>& texts);
    Column* Add_Factor(Sheet* sheet, const char* name, const std::vector<double>& codes,
                       const std::vector<std::string>& labels);
    Column* Add_Dates(Sheet* sheet, const char* name, const std::vector<double>& dates, int base);

    std::filesystem::path folder;
};

// Gives the sheet the row records of its rows (the keep-masks follow their marks), once.
void Give_Row_Records(Sheet* sheet);

// The bytes of a file ("" when it cannot be read).
std::string File_Bytes(const std::filesystem::path& path);

// Runs Rscript on the script text (written to a file in `folder`) and gives its standard output;
// `status` receives the exit status.
std::string Run_R(const std::filesystem::path& folder, const std::string& script, int* status);

// The column of the sheet with that name, or null.
Column* Column_Named(Sheet* sheet, const std::string& name);
std::vector<double> Numbers_Of(Column* column);
std::vector<std::string> Texts_Of(Column* column);
std::vector<std::string> Labels_Of(Column* column);

constexpr const char* RSCRIPT = "/usr/bin/Rscript";

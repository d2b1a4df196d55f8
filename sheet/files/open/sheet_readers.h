#pragma once

// The readers of the open dispatcher that live in libraries above the spreadsheet files (the
// foreign formats, the marker files of the analysis side) or are not built yet, and the shell's
// file-kind detection. The program installs them at start-up (app/sheet_file_readers.h); an entry
// left empty makes the dispatcher refuse its kind with a message that says so, never a silent
// success.

#include <cstdint>

struct Sheet;

struct Sheet_Readers
{
    // 6 and 38: delimited text into `target` or a new sheet.
    int16_t (*read_csv)(Sheet* target, const char* path) = nullptr;
    // 12: an Excel 2-97 workbook.
    int16_t (*read_xls)(Sheet* target, const char* path) = nullptr;
    // 36: a DDE link file.
    int16_t (*read_dde_link)(const char* path, int16_t activate) = nullptr;
    // The link of a page read from a book file made again (the user asked for it): the page is
    // filled from the link's server and kept up to date as the link says; 1 when linked.
    int16_t (*reconnect_dde_link)(Sheet* sheet) = nullptr;
    // 57 and 58: R data files, `ascii` 0 for the XDR form of 57 and 1 for the ASCII form of 58
    // (Read_R_Data_File of the R data reader).
    int (*read_r_data)(Sheet* target, const char* path, int ascii) = nullptr;
    // 73: an xlsx workbook.
    int16_t (*read_xlsx)(Sheet* target, const char* path) = nullptr;
    // 88: a MapQTL quantitative data file.
    int (*read_mapqtl_quantitative)(Sheet* target, const char* path) = nullptr;
    // The shell's DetectFileKind (folder, name): the File_Type_Code of a file on disk, with its
    // warnings. Without it the same rules apply, without the warnings (Detect_Sheet_File_Kind).
    int32_t (*detect_file_kind)(const char* folder, const char* name) = nullptr;
};

// The installed readers (all null until the program installs them).
Sheet_Readers& Get_Sheet_Readers();
void Set_Sheet_Readers(const Sheet_Readers& readers);

// The File_Type_Code of the file `name` in `folder` through the installed detection; without
// one, by the detection rules of file_kind_rules.h on its first 200 bytes, a file of no known
// kind (or an empty one) being text (41), one that cannot be read 92.
int32_t Detect_Sheet_File_Kind(const char* folder, const char* name);

// Shows "Opening %s (file type %li) is not available yet." for a kind whose reader is not
// installed, and gives 0.
int16_t Reader_Missing(int32_t kind);

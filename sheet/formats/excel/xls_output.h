#pragma once

// The output of one XLS save, opened before the writer appends any record: a new workbook goes
// to a scratch file beside the target; a worksheet added to an existing Excel 95 or 97 workbook
// extends that workbook's stream (a BOUNDSHEET for the new worksheet, every stream offset the
// insertion moves shifted, the worksheet's name made unique) and goes into a scratch copy of the
// file, which the writer's compound-document rewrite updates in place. Either way the target
// itself is only replaced, whole, when the save is committed, so a failed save leaves it as it was.

#include "sheet/formats/compound/xls_storage.h"
#include "sheet/formats/excel/biff8_notes.h"

#include <cstdint>
#include <string>
#include <vector>

struct Sheet;

// The longest worksheet name the writer chooses (the BOUNDSHEET keeps at most 31 characters of it).
constexpr int XLS_WORKSHEET_NAME_SIZE = 81;

struct Xls_Output
{
    std::string target;  // the path saved to
    std::string scratch; // the file written, renamed over the target on success
    // Add mode: the notes the new worksheet holds, and the drawing the Excel 97 workbook's drawing
    // group lists for them (id 0: none, and the worksheet is written without its notes).
    int32_t added_notes = 0;
    Biff8_Drawing added_drawing;
};

// Opens the output of a save to `path` into `storage`, whose form flags (bare_stream, excel2,
// excel97) the caller has set. Not in add mode: the target must be writable; a scratch file is
// opened "wb" and the stream buffer is empty with max_stream_size MAX_XLS_STREAM. In add mode
// (*add set) the existing file must be a compound document holding a workbook with at least one
// worksheet: the form flags become the file's, its stream (grown by the new BOUNDSHEET) is in the
// buffer with `position` its length and max_stream_size MAX_ADDED_XLS_STREAM, the storage
// describes the existing document for Rewrite_Workbook_Stream, and output_file is a scratch copy
// opened "r+b". `name` (XLS_WORKSHEET_NAME_SIZE bytes) is the new worksheet's name, made unique
// among the workbook's in add mode; the final name is copied into the sheet's source_worksheet.
// `ask` asks for the existing file to be looked at; an existing file that is not a compound
// document cannot take a worksheet, and add mode then answers 0 without a message. 1 when the
// output is ready, 0 after the message that says why (nothing of the output is left open).
int Prepare_Xls_Output(Xls_Storage& storage, Xls_Output& output, const char* path, int ask, int* add,
                       Sheet* sheet, char* name);

// Closes the output file and ends the save with FinishSafeSave (platform/safe_save.h): when
// `status` is 1 and the file closed, the scratch file replaces the target; otherwise it is removed,
// the target is left as it was and, with `reportNotSaved`, "Document not saved." says why. 1 when
// the target now holds the new file.
int Finish_Xls_Output(Xls_Storage& storage, Xls_Output& output, int status, bool reportNotSaved);

// The workbook stream `stream` (BIFF8 when `excel97`, else BIFF5) with a BOUNDSHEET for a new
// worksheet whose BOF will follow at the end of the new stream: TABID (BIFF8) gets one more
// sheet id; every BOUNDSHEET offset, every DBCELL and DEFCOLWIDTH position of the worksheets'
// INDEX records and every EXTSST offset that the insertion moves is shifted. `name` (UTF-8,
// XLS_WORKSHEET_NAME_SIZE bytes) is changed in place where it meets a worksheet's name: BIFF8
// compares without regard to case and steps the last character through 1-9, A-Z, a-z; BIFF5
// compares exactly and raises the last character. With `notes` above 0 and `drawing` (BIFF8
// only), the drawing group lists one more drawing for the new worksheet's notes, a new group
// (before the SST) when the globals have none; *drawing receives its id and cluster, or id 0
// when a group that runs on in CONTINUE records or cannot be read leaves no room. 1 with `out`
// set; 0 after an error message (a BOUNDSHEET that points at no BOF, a worksheet without its
// INDEX, no BOUNDSHEET at all, a record that runs past the stream).
int Insert_Worksheet_Entry(const std::vector<unsigned char>& stream, bool excel97, char* name,
                           std::vector<unsigned char>* out, const char* path, int32_t notes = 0,
                           Biff8_Drawing* drawing = nullptr);

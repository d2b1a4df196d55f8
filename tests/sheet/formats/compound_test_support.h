#pragma once

// What the compound document tests share: hand-made documents of any directory order (for the
// cases a writer of ours never makes), BIFF records, minimal BIFF workbooks that real
// spreadsheet programs open, and the peers that read compound documents.

#include "../model/sheet_test_support.h"
#include "sheet/formats/compound/xls_storage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct Test_Stream
{
    std::string name; // ASCII
    Bytes bytes;
    int type = 2; // 1 storage, 2 stream
};

// A version 3 document of 512-byte sectors holding the streams in directory order after the
// root entry; streams below 4096 bytes go to the mini-stream. `sector_shift` 12 makes a
// version 4 document of 4096-byte sectors.
Bytes Build_Compound(const std::vector<Test_Stream>& streams, int sector_shift = 9);

// A BIFF record: code, 16-bit length, payload.
Bytes Biff_Record(uint16_t code, const Bytes& payload);
void Append(Bytes& to, const Bytes& more);

// A BIFF8 (excel97) or BIFF5 workbook stream with one worksheet named `sheet` holding the
// number `value` in A1 and the text `label` in B1: enough for spreadsheet programs to open.
Bytes Minimal_Workbook(bool excel97, const std::string& sheet, double value, const std::string& label);

// Writes `stream` as a new compound document (Excel 97 or 5/95) at `path` with the writer.
bool Write_Workbook_File(const std::filesystem::path& path, const Bytes& stream, bool excel97);

// Reads the whole chosen stream of an opened storage.
Bytes Read_Whole_Stream(Xls_Storage& storage, uint64_t size);

// Runs the olefile peer (tests/sheet/formats/compound_peer.py) on the document at `path`: it
// writes every stream into `out` as <n>.bin and prints "<n> <name> <size>" for each, in its
// own order, control characters of names as \xNN. `status` receives the exit status.
std::string Run_Compound_Peer(const std::filesystem::path& path, const std::filesystem::path& out,
                              int* status);
Bytes File_Contents(const std::filesystem::path& path);
void Write_File(const std::filesystem::path& path, const Bytes& bytes);

class Compound_Test : public Sheet_Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path folder;
};

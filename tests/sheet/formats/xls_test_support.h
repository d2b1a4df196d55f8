#pragma once

// Hand-made Excel workbooks for the XLS reader's tests: the globals and worksheet records a
// test names, in the order it names them, with the BOUNDSHEET offsets filled in; and the peers
// that write and read real workbooks (LibreOffice, gnumeric's ssconvert, python3-xlrd).

#include "compound_test_support.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Xls_Builder
{
public:
    explicit Xls_Builder(bool excel97 = true) : m_excel97(excel97) {}

    // Globals before the BOUNDSHEET records (DATEMODE, FILEPASS...) and after them (SUPBOOK,
    // EXTERNSHEET, NAME, SST).
    void Before_Sheets(uint16_t code, const Bytes& body) { Append(m_before, Biff_Record(code, body)); }
    void After_Sheets(uint16_t code, const Bytes& body) { Append(m_after, Biff_Record(code, body)); }
    void After_Sheets_Raw(const Bytes& records) { Append(m_after, records); }
    // A sheet (options 0 a worksheet, 0x0200 a chart); its index.
    int Add_Sheet(const std::string& name, uint16_t options = 0);
    void Record(int sheet, uint16_t code, const Bytes& body)
    {
        Append(m_sheets[sheet].records, Biff_Record(code, body));
    }
    void Raw(int sheet, const Bytes& bytes) { Append(m_sheets[sheet].records, bytes); }
    // DIMENSION of rows first..last and columns first..last (inclusive).
    void Dimension(int sheet, int first_row, int last_row, int first_column, int last_column);
    void Number(int sheet, int row, int column, double value);
    void Label(int sheet, int row, int column, const std::string& latin1);

    // The workbook stream, and the stream in a compound document ("Workbook" or "Book").
    Bytes Stream() const;
    Bytes File() const;

    bool excel97() const { return m_excel97; }

private:
    struct Sheet_Part
    {
        std::string name;
        uint16_t options;
        Bytes records;
    };
    bool m_excel97;
    Bytes m_before;
    Bytes m_after;
    std::vector<Sheet_Part> m_sheets;
};

Bytes Le16(uint32_t value);
Bytes Le32(uint32_t value);
Bytes Le64(double value);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Text_Bytes(const std::string& text);

// The BIFF8 SST record of 8-bit strings, cut into CONTINUE records of at most `part` bytes
// (each continued part of a string starting with its option byte).
Bytes Sst_Records(const std::vector<std::string>& strings, std::size_t part = 8224);

// A workbook of worksheets Data and Notes and the named range Plot1 (B2:D10 of Data): Data
// holds a heading row Name, Yield, Plot, Score and 12 rows below it.
Bytes Data_Notes_Plot1_Workbook();

// Runs a program (argument vector, no shell) with its output going to `log`; its exit status.
int Run_Program(const std::vector<std::string>& arguments, const std::filesystem::path& log);

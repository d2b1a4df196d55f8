// The BIFF record writers: number cells as RK, MULRK or NUMBER records in each output form,
// labels, and a workbook written with them that xlrd reads back to the same cells.

#include "../../outside_programs.h"
#include "compound_test_support.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/compound/compound_writer.h"
#include "sheet/formats/excel/biff8_notes.h"
#include "sheet/formats/excel/biff_records.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"

#include <array>
#include <cstring>
#include <set>

namespace
{

struct Written_Record
{
    uint16_t code;
    Bytes data;
};

// The records of the output stream.
std::vector<Written_Record> Records_Of(const Xls_Storage& storage)
{
    std::vector<Written_Record> out;
    std::size_t at = 0;
    const unsigned char* b = storage.stream_buffer.data();
    while (at + 4 <= storage.position)
    {
        const uint16_t code = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
        const std::size_t length = b[at + 2] | (b[at + 3] << 8);
        out.push_back({code, Bytes(b + at + 4, b + at + 4 + length)});
        at += 4 + length;
    }
    return out;
}

uint32_t Get32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

enum Form
{
    EXCEL2,
    EXCEL34,
    EXCEL95,
    EXCEL97
};

void Set_Form(Xls_Storage& storage, Form form)
{
    storage.bare_stream = form == EXCEL2 || form == EXCEL34;
    storage.excel2 = form == EXCEL2;
    storage.excel97 = form == EXCEL97;
}

TEST(Biff_Records, NumbersBecomeRkValuesOnlyWhenTheyReadBackTheSame)
{
    struct Case
    {
        double value;
        bool rk;
        uint32_t encoded;
    };
    const Case cases[] = {
        {0.5, true, 0x3FE00000},  {12, true, 0x40280000},
        {-5, true, 0xC0140000},   {123456789, true, 493827158},
        {0.12, true, 0x40280001}, {1e-300, false, 0},
        {1.5e9, false, 0},        {3.14159, false, 0},
        {-123456789, false, 0},   {1.23, true, 0x405EC001}, // 123 as a double, in hundredths
    };
    for (const Case& c : cases)
    {
        uint32_t rk = 0;
        EXPECT_EQ(Rk_Encoding(c.value, &rk), c.rk) << c.value;
        if (c.rk)
        {
            EXPECT_EQ(rk, c.encoded) << c.value;
            EXPECT_EQ(Decode_RK_Value(rk), c.value) << c.value;
        }
    }
}

TEST_F(Compound_Test, NumberCellsAreWrittenInTheRecordsOfTheirForm)
{
    {
        // Five integers in a row: one MULRK; a lone one: an RK; a fraction ends a run.
        Xls_Storage storage;
        Set_Form(storage, EXCEL97);
        for (int column = 2; column < 7; ++column)
            ASSERT_EQ(Write_Number_Cell(storage, 4, column, 25, column * 10.0), 1);
        ASSERT_EQ(Write_Mulrk_Record(storage, 4), 1);
        ASSERT_EQ(Write_Number_Cell(storage, 5, 0, 15, 7), 1);
        ASSERT_EQ(Write_Number_Cell(storage, 5, 1, 15, 3.14159), 1);
        const std::vector<Written_Record> records = Records_Of(storage);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].code, BIFF_MULRK);
        EXPECT_EQ(records[0].data.size(), 6u * 5 + 6);
        EXPECT_EQ(records[0].data[2], 2);                          // first column
        EXPECT_EQ(records[0].data[records[0].data.size() - 2], 6); // last column
        EXPECT_EQ(records[1].code, BIFF_RK);
        EXPECT_EQ(records[1].data.size(), 10u);
        EXPECT_EQ(Get32(records[1].data, 6), 0x401C0000u); // 7 as a double
        EXPECT_EQ(records[2].code, BIFF_NUMBER);
        EXPECT_EQ(records[2].data.size(), 14u);
    }
    {
        // A gap between columns ends the run: MULRK needs consecutive columns.
        Xls_Storage storage;
        Set_Form(storage, EXCEL95);
        Write_Number_Cell(storage, 0, 0, 15, 1);
        Write_Number_Cell(storage, 0, 1, 15, 2);
        Write_Number_Cell(storage, 0, 5, 15, 3);
        Write_Mulrk_Record(storage, 0);
        const std::vector<Written_Record> records = Records_Of(storage);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].code, BIFF_MULRK);
        EXPECT_EQ(records[1].code, BIFF_RK);
        EXPECT_EQ(records[1].data[2], 5);
    }
    for (const Form form : {EXCEL34, EXCEL2})
    {
        Xls_Storage storage;
        Set_Form(storage, form);
        ASSERT_EQ(Write_Number_Cell(storage, 1, 1, 15, 12), 1);
        const std::vector<Written_Record> records = Records_Of(storage);
        ASSERT_EQ(records.size(), 1u);
        // Excel 3 and 4 give their cell records the codes of the later forms; only Excel 2
        // has the one-byte codes with three attribute bytes.
        EXPECT_EQ(records[0].code, form == EXCEL2 ? 0x0003 : 0x0203);
        EXPECT_EQ(records[0].data.size(), form == EXCEL2 ? 15u : 14u);
    }
    Xls_Storage storage;
    Set_Form(storage, EXCEL97);
    EXPECT_EQ(Write_Mulrk_Record(storage, 0), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Write XLS MulRK record called with invalid info."));
}

TEST_F(Compound_Test, LabelsAreCutAtTheirLimitAndMarkLineFeeds)
{
    Xls_Storage storage;
    Set_Form(storage, EXCEL97);
    ASSERT_EQ(Write_Label_Record(storage, 0, 0, std::string(300, 'x').c_str()), 1);
    ASSERT_EQ(Write_Label_Record(storage, 0, 1, std::string(400, 'y').c_str()), 1);
    ASSERT_EQ(Write_Label_Record(storage, 0, 2, "two\nlines"), 1);
    ASSERT_EQ(Write_Label_Record(storage, 0, 3, ""), 1);
    ASSERT_EQ(Write_Label_Record(storage, 0, 4,
                                 "\xC5\x81\xC3\xB3"
                                 "d\xC5\xBA"),
              1); // Łódź
    const std::vector<Written_Record> records = Records_Of(storage);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].code, BIFF_LABEL);
    EXPECT_EQ(records[0].data[6] | (records[0].data[7] << 8), 255);
    EXPECT_EQ(records[0].data.size(), 255u + 9);
    EXPECT_EQ(records[2].data[4], 21); // XF of a text with a line feed
    EXPECT_EQ(records[3].code, BIFF_BLANK);
    EXPECT_EQ(records[4].data[8], 1); // 16-bit characters
    EXPECT_EQ(records[4].data.size(), 9u + 2 * 4);
    // One report for the save, however many labels were cut.
    int reports = 0;
    for (const Recorded_Message& m : shell.messages)
        reports += m.kind == MESSAGE_WARNING;
    EXPECT_EQ(reports, 1);

    Xls_Storage old;
    Set_Form(old, EXCEL95);
    ASSERT_EQ(Write_Label_Record(old, 0, 0, "\xE2\x82\xAC \xC5\x81"), 1); // € Ł
    const std::vector<Written_Record> cp1252 = Records_Of(old);
    ASSERT_EQ(cp1252.size(), 1u);
    EXPECT_EQ(cp1252[0].data.size(), 8u + 3);
    EXPECT_EQ(cp1252[0].data[8], 0x80);
    EXPECT_EQ(cp1252[0].data[10], '_');
}

TEST_F(Compound_Test, FixedRecordsHaveTheirLengths)
{
    Xls_Storage e97;
    Set_Form(e97, EXCEL97);
    ASSERT_EQ(Write_Format_Record(e97, 12, 164), 1);
    ASSERT_EQ(Write_Font_Record(e97, 1), 1);
    ASSERT_EQ(Write_Xf_Record(e97, 25, 164), 1);
    ASSERT_EQ(Write_Gcw_Record(e97, 20), 1);
    std::vector<Written_Record> records = Records_Of(e97);
    ASSERT_EQ(records.size(), 4u);
    // FORMAT: index, a 2-byte length and an option byte, "0.0000".
    EXPECT_EQ(records[0].data.size(), 2u + 2 + 1 + 6);
    EXPECT_EQ(std::string(records[0].data.begin() + 5, records[0].data.end()), "0.0000");
    EXPECT_EQ(records[1].data.size(), 26u);
    EXPECT_EQ(records[2].data.size(), 20u);
    // GCW: the byte count 32, then the 256 column bits (readers refuse a shorter field).
    EXPECT_EQ(records[3].data.size(), 34u);
    EXPECT_EQ(records[3].data[0], 32);
    EXPECT_EQ(records[3].data[4] | (records[3].data[5] << 8), 0xFFF0); // columns 16..19 of word 1

    Xls_Storage e95;
    Set_Form(e95, EXCEL95);
    ASSERT_EQ(Write_Format_Record(e95, 8, 0), 1); // writes nothing
    ASSERT_EQ(Write_Format_Record(e95, 40, 170), 1);
    records = Records_Of(e95);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::string(records[0].data.begin() + 3, records[0].data.end()), "0.00000000000000000000");
}

TEST_F(Compound_Test, BookGlobalsListEveryPageOrTheChosenOnes)
{
    Sheet* first = New_Sheet();
    Sheet* second = New_Sheet();
    Sheet* third = New_Sheet();
    std::snprintf(first->page_name, sizeof first->page_name, "%s", "Data");
    std::snprintf(second->page_name, sizeof second->page_name, "%s", "Notes:2");
    std::snprintf(third->page_name, sizeof third->page_name, "%s", "");
    Sheet* pages[3] = {first, second, third};
    Book book{};
    book.pages = pages;
    book.page_count = 3;
    book.current_page = 1;
    // The names a workbook's BOUNDSHEETs carry, with the place of each offset field.
    auto names = [](const Xls_Storage& storage)
    {
        std::vector<std::string> out;
        for (const Written_Record& r : Records_Of(storage))
            if (r.code == BIFF_BOUNDSHEET)
            {
                EXPECT_EQ(Get32(r.data, 0), 0u); // filled in by the XLS writer
                out.emplace_back(r.data.begin() + 8, r.data.end());
            }
        return out;
    };
    Xls_Storage all;
    Set_Form(all, EXCEL97);
    ASSERT_EQ(Write_Book_Globals(all, &book, nullptr, 0), 1);
    EXPECT_EQ(names(all), (std::vector<std::string>{"Data", "Notes;2", "QuarNel Data"}));
    ASSERT_EQ(all.boundsheet_offsets.size(), 3u);
    for (const Written_Record& r : Records_Of(all))
    {
        if (r.code == 0x003D)
        {
            EXPECT_EQ(r.data[10], 1); // WINDOW1: the current page is active
        }
    }

    Xls_Storage chosen;
    Set_Form(chosen, EXCEL97);
    const int16_t choice[3] = {0, 1, 1};
    ASSERT_EQ(Write_Selected_Globals(chosen, &book, nullptr, 0, choice), 1);
    EXPECT_EQ(names(chosen), (std::vector<std::string>{"Notes;2", "QuarNel Data"}));
    // A long page name is cut to the 31 characters Excel accepts.
    std::snprintf(first->page_name, sizeof first->page_name, "%s", std::string(40, 'p').c_str());
    Xls_Storage cut;
    Set_Form(cut, EXCEL95);
    ASSERT_EQ(Write_Book_Globals(cut, &book, nullptr, 0), 1);
    for (const Written_Record& r : Records_Of(cut))
        if (r.code == BIFF_BOUNDSHEET)
        {
            EXPECT_LE(r.data[6], 31);
            break;
        }
}

// A workbook of one worksheet written with the record writers, read by xlrd.
TEST_F(Compound_Test, XlrdReadsAWorkbookWrittenWithTheRecordWriters)
{
    ASSERT_TRUE(HavePythonModule("xlrd", "python3-xlrd"));
    for (const Form form : {EXCEL97, EXCEL95})
    {
        SCOPED_TRACE(form == EXCEL97 ? "Excel 97" : "Excel 95");
        Xls_Storage storage;
        Set_Form(storage, form);
        const int decimals[] = {3};
        ASSERT_EQ(Write_Sheet_Globals(storage, "Trial:1", decimals, 1), 1);
        const uint32_t bof = storage.position;
        ASSERT_EQ(Write_Bof_Record(storage, 0), 1);
        ASSERT_EQ(Write_Page_Setup_Records(storage), 1);
        ASSERT_EQ(Write_Dimensions_Record(storage, 3, 3), 1);
        const char* texts[] = {"Name", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"};
        for (int column = 0; column < 3; ++column)
            ASSERT_EQ(Write_Label_Record(storage, 0, column, texts[column]), 1);
        for (int row = 1; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
                ASSERT_EQ(Write_Number_Cell(storage, row, column, 25,
                                            row * 100 + column + (column == 2 ? 0.125 : 0)),
                          1);
            ASSERT_EQ(Write_Mulrk_Record(storage, row), 1);
        }
        ASSERT_EQ(Write_Window_Records(storage, 1, 0), 1);
        ASSERT_EQ(Append_Xls_Bytes(storage, "\x0A\x00\x00\x00", 4), 0); // the sheet's EOF
        // The BOUNDSHEET pointed at the sheet's BOF.
        EXPECT_EQ(Get32(Bytes(storage.stream_buffer.begin() + storage.boundsheet_offsets[0],
                              storage.stream_buffer.begin() + storage.boundsheet_offsets[0] + 4),
                        0),
                  bof);

        const std::filesystem::path path = folder / "records.xls";
        storage.output_file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(storage.output_file, nullptr);
        ASSERT_EQ(Write_Compound_File(storage), 1);
        std::fclose(storage.output_file);
        storage.output_file = nullptr;

        const std::string command =
            "/usr/bin/python3 -c \"import xlrd,sys\n"
            "b = xlrd.open_workbook(sys.argv[1])\n"
            "s = b.sheet_by_index(0)\n"
            "print(s.name)\n"
            "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)))\n"
            "\" '" +
            path.string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 4096> buffer;
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), n);
        EXPECT_EQ(::pclose(pipe), 0) << output;
        EXPECT_EQ(output,
                  "Trial;1\nName|\xC3\xA9t\xC3\xA9|\xE2\x82\xAC\n100.0|101.0|102.125\n200.0|201.0|202.125\n");
    }
}

uint16_t Get16(const Bytes& b, std::size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// One record of the Office drawing format: its kind, instance and where its body lies.
struct Drawing_Record
{
    uint16_t kind;
    uint16_t instance;
    std::size_t body;
    uint32_t length;
};

// Walks the drawing records from `at` to `end`, into containers (version 0xF) too. false when a
// record runs past its container or the records do not fill it exactly.
bool Walk_Drawing(const Bytes& b, std::size_t at, std::size_t end, std::vector<Drawing_Record>* out)
{
    while (at < end)
    {
        if (at + 8 > end)
            return false;
        const uint16_t head = Get16(b, at);
        const Drawing_Record record{Get16(b, at + 2), static_cast<uint16_t>(head >> 4), at + 8,
                                    Get32(b, at + 4)};
        if (record.body + record.length > end)
            return false;
        out->push_back(record);
        if ((head & 0xF) == 0xF && !Walk_Drawing(b, record.body, record.body + record.length, out))
            return false;
        at = record.body + record.length;
    }
    return at == end;
}

// The drawing records of a worksheet's notes: each note's shape in the MSODRAWING before its
// OBJ and its text box in the one after, all inside one drawing whose lengths take them in;
// shape ids in the drawing's cluster, object ids that the NOTE records name, and TXO texts with
// their formatting runs, a long one cut to what its CONTINUE holds.
TEST_F(Compound_Test, Excel97NotesFormOneWholeDrawing)
{
    Xls_Storage storage;
    Set_Form(storage, EXCEL97);
    const std::string wide(5000, 'x');
    const std::vector<Xls_Cell_Note> notes = {{0, 0, "!T(A,B)\n!(1,2)"},
                                              {0, 3,
                                               "\xC5\x81\xC3\xB3"
                                               "d\xC5\xBA"},
                                              {0, 255, "\xC5\x81" + wide}};
    ASSERT_EQ(Write_Biff8_Notes(storage, {2, 5}, notes), 1);
    const std::vector<Written_Record> records = Records_Of(storage);
    ASSERT_EQ(records.size(), 6u * 3 + 3);
    Bytes drawing;
    std::vector<uint16_t> object_ids;
    for (std::size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const std::vector<uint16_t> codes = {0x00EC, 0x005D, 0x00EC, 0x01B6, 0x003C, 0x003C};
        for (std::size_t i = 0; i < codes.size(); ++i)
            EXPECT_EQ(records[6 * k + i].code, codes[i]);
        Append(drawing, records[6 * k].data);
        Append(drawing, records[6 * k + 2].data);
        // OBJ: a note object (type 25) with its id, the note's part, the end.
        const Bytes& object = records[6 * k + 1].data;
        ASSERT_EQ(object.size(), 52u);
        EXPECT_EQ(Get16(object, 0), 0x15);
        EXPECT_EQ(Get16(object, 4), 25);
        object_ids.push_back(Get16(object, 6));
        EXPECT_EQ(Get16(object, 22), 0x0D);
        EXPECT_EQ(Get32(object, 48), 0u);
        // TXO: the text's length in characters and 16 bytes of runs, the last run at its end.
        const Bytes& txo = records[6 * k + 3].data;
        const Bytes& text = records[6 * k + 4].data;
        const Bytes& runs = records[6 * k + 5].data;
        ASSERT_EQ(txo.size(), 18u);
        const std::size_t characters = Get16(txo, 10);
        EXPECT_EQ(Get16(txo, 12), 16);
        EXPECT_EQ(text.size(), 1 + characters * (text[0] == 1 ? 2 : 1));
        EXPECT_LE(text.size(), 8224u);
        ASSERT_EQ(runs.size(), 16u);
        EXPECT_EQ(Get16(runs, 8), characters);
    }
    EXPECT_EQ(records[4].data[0], 0) << "8-bit: the first note is ASCII";
    EXPECT_EQ(records[10].data[0], 1) << "16-bit for characters beyond Latin-1";
    EXPECT_EQ(Get16(records[9].data, 10), 4u) << "characters, not bytes";
    EXPECT_EQ(Get16(records[15].data, 10), (8224u - 1) / 2) << "cut to one CONTINUE";
    for (std::size_t k = 0; k < 3; ++k)
    {
        const Bytes& note = records[18 + k].data;
        EXPECT_EQ(records[18 + k].code, 0x001C);
        EXPECT_EQ(Get16(note, 2), static_cast<uint16_t>(notes[k].column));
        EXPECT_EQ(Get16(note, 6), object_ids[k]) << "the NOTE names its object";
    }
    EXPECT_EQ(std::set<uint16_t>(object_ids.begin(), object_ids.end()).size(), 3u);

    std::vector<Drawing_Record> parts;
    ASSERT_TRUE(Walk_Drawing(drawing, 0, drawing.size(), &parts));
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0].kind, 0xF002);
    EXPECT_EQ(parts[0].body + parts[0].length, drawing.size()) << "the drawing holds every note's records";
    std::vector<uint32_t> shapes;
    int textboxes = 0;
    for (const Drawing_Record& part : parts)
    {
        if (part.kind == 0xF008)
        {
            EXPECT_EQ(part.instance, 2) << "the drawing id";
            EXPECT_EQ(Get32(drawing, part.body), 4u) << "the group and three notes";
            EXPECT_EQ(Get32(drawing, part.body + 4), 5u * 1024 + 3) << "the last shape id";
        }
        if (part.kind == 0xF00A)
            shapes.push_back(Get32(drawing, part.body));
        if (part.kind == 0xF00D)
            ++textboxes;
        if (part.kind == 0xF010)
        {
            EXPECT_LE(Get16(drawing, part.body + 10), 255) << "the box ends within the worksheet";
        }
    }
    EXPECT_EQ(shapes, (std::vector<uint32_t>{5 * 1024, 5 * 1024 + 1, 5 * 1024 + 2, 5 * 1024 + 3}));
    EXPECT_EQ(textboxes, 3);
}

// The workbook's drawing group lists each drawing's cluster; a worksheet added to a workbook
// takes the next drawing and cluster, and the counts grow with it.
TEST_F(Compound_Test, TheDrawingGroupListsEveryDrawingAndTakesOneMore)
{
    Xls_Storage storage;
    Set_Form(storage, EXCEL97);
    ASSERT_EQ(Write_Drawing_Group_Records(storage, {3, 1}), 1);
    std::vector<Written_Record> records = Records_Of(storage);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, 0x00EB);
    auto check = [](const Bytes& group, std::vector<uint32_t> counts, uint32_t shapes, uint32_t largest,
                    std::vector<std::pair<uint32_t, uint32_t>> clusters)
    {
        std::vector<Drawing_Record> parts;
        ASSERT_TRUE(Walk_Drawing(group, 0, group.size(), &parts));
        ASSERT_GE(parts.size(), 2u);
        EXPECT_EQ(parts[0].kind, 0xF000);
        EXPECT_EQ(parts[1].kind, 0xF006);
        const std::size_t at = parts[1].body;
        EXPECT_EQ(Get32(group, at), largest + 1);
        EXPECT_EQ(Get32(group, at + 4), clusters.size() + 1);
        EXPECT_EQ(Get32(group, at + 8), shapes);
        EXPECT_EQ(Get32(group, at + 12), counts.size());
        ASSERT_EQ(parts[1].length, 16 + 8 * clusters.size());
        for (std::size_t k = 0; k < clusters.size(); ++k)
        {
            EXPECT_EQ(Get32(group, at + 16 + 8 * k), clusters[k].first);
            EXPECT_EQ(Get32(group, at + 20 + 8 * k), clusters[k].second);
        }
    };
    check(records[0].data, {3, 1}, 4 + 2, 2 * 1024 + 1, {{1, 4}, {2, 2}});

    // One more drawing of 2 notes, in the group as it stands in a workbook stream.
    Bytes stream = Biff_Record(0x0809, Bytes(16, 0));
    const std::size_t record = stream.size();
    Append(stream, Biff_Record(0x00EB, records[0].data));
    Append(stream, Biff_Record(0x000A, {}));
    Biff8_Drawing added;
    Bytes insert;
    std::size_t insert_at = 0;
    ASSERT_TRUE(Add_Drawing_To_Group(stream, record, 2, &added, &insert, &insert_at));
    EXPECT_EQ(added.id, 3);
    EXPECT_EQ(added.cluster, 3);
    stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(insert_at), insert.begin(), insert.end());
    const std::size_t length = Get16(stream, record + 2);
    ASSERT_EQ(length, records[0].data.size() + 8);
    const Bytes grown(stream.begin() + static_cast<std::ptrdiff_t>(record + 4),
                      stream.begin() + static_cast<std::ptrdiff_t>(record + 4 + length));
    check(grown, {3, 1, 2}, 4 + 2 + 3, 3 * 1024 + 2, {{1, 4}, {2, 2}, {3, 3}});
    EXPECT_EQ(Get16(stream, record + 4 + length), 0x000A) << "the EOF follows the grown group";

    // A group whose counts do not match its clusters is left alone.
    Bytes broken = stream;
    broken[record + 4 + 8 + 8 + 4] = 9;
    const Bytes before = broken;
    EXPECT_FALSE(Add_Drawing_To_Group(broken, record, 2, &added, &insert, &insert_at));
    EXPECT_TRUE(broken == before);
}

} // namespace

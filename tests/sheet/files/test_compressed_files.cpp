// gzip copies, the name of the uncompressed copy, the content sniffer and the zip package
// writer. The peers check what the code writes: gzip -t and gunzip on the compressed files,
// unzip -t, zipinfo -v and python3's zipfile on the packages.

#include "book_test_support.h"
#include "compressed_test_support.h"
#include "platform/special_folders.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/compressed_files.h"
#include "sheet/files/internal_save.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <vector>

namespace
{

// The tests drive the compression, naming, sniffing and packaging calls on real files and check
// the results from outside with the system's own tools. One table of sniffer cases serves two
// tests: the byte sniffer takes each case straight from memory, and the file sniffer takes it from
// disk, plain and gzipped. The fixture tests work in `folder` and read the reported errors from
// `shell`, whose messages pile up within a test, so expectations of silence stand before the
// provoked errors or after a clear. Calls answer 1 for success and 0 for failure, and several
// tests also list the folder to prove that nothing was left behind.
const std::string GOLDEN_BOOK = MIRELTA_FIXTURES_DIR "/sheet_files/fixture_book.qwb";
const std::string GOLDEN_SHEET = MIRELTA_FIXTURES_DIR "/sheet_files/fixture_v3.qsh";

// Shifting the value instead of copying its memory makes the order independent of the machine. The
// low byte comes first, or last when `reversed`: 0x32D8703 gives 03 87 2D 03, and reversed 03 2D
// 87 03.
std::string Int32_Bytes(uint32_t value, bool reversed)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[reversed ? 3 - i : i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

using case_names::operator<<;

struct Sniff_Case
{
    const char* what;
    // A std::string because the contents may hold zero bytes; its size goes to the sniffer, so the
    // length must not depend on a terminator.
    std::string bytes;
    // Serves both as the name handed to the byte sniffer and as a file name below the test folder,
    // so it must not contain a slash.
    const char* name;
    int32_t kind;
};

// Brings short contents up to 64 bytes and leaves longer ones whole. The SAS case has 3 + 61 + 5 =
// 69 bytes, so its second mark stays at offset 64 and nothing is added.
std::string Padded(std::string bytes)
{
    bytes.resize(std::max<std::size_t>(bytes.size(), 64), 'z');
    return bytes;
}

const std::vector<Sniff_Case>& Sniff_Cases()
{
    // Literals with zero bytes carry an explicit length, since the conversion from a plain literal
    // would stop at the first zero. The book magic is split in two because a hex escape runs on
    // over hex digits: written in one piece, \x01 would swallow the letters DBB.
    static const std::vector<Sniff_Case> cases = {
        {"book magic",
         Padded(std::string("QWB\x01"
                            "DBB\0",
                            8)),
         "a.qwb", 72},
        {"sheet magic 1", Padded(Int32_Bytes(0x32D8703, false)), "a.qsh", 9},
        {"sheet magic 1 reversed", Padded(Int32_Bytes(0x32D8703, true)), "a.qsh", 9},
        {"sheet magic 2", Padded(Int32_Bytes(0x32DAE14, false)), "a", 9},
        {"sheet magic 2 reversed", Padded(Int32_Bytes(0x32DAE14, true)), "a", 9},
        {"sheet magic 3", Padded(Int32_Bytes(0x33E5051, false)), "a.dat", 9},
        {"sheet magic 3 reversed", Padded(Int32_Bytes(0x33E5051, true)), "a.dat", 9},
        {"compound document", Padded("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), "a.xls", 12},
        {"zip with .xlsx", Padded(std::string("PK\x03\x04", 4)), "book.xlsx", 73},
        {"zip with .XLSM", Padded(std::string("PK\x03\x04", 4)), "BOOK.XLSM", 73},
        {"zip with .ods", Padded(std::string("PK\x03\x04", 4)), "calc.ods", 81},
        {"zip of no workbook", Padded(std::string("PK\x03\x04", 4)), "files.zip", 70},
        // The extension is what follows the name's last dot, and nothing else.
        {"zip with two dots, .xlsx last", Padded(std::string("PK\x03\x04", 4)), "book.v2.xlsx", 73},
        {"zip with .xlsx before another ending", Padded(std::string("PK\x03\x04", 4)), "book.xlsx.bak", 70},
        {"zip named .xlsx alone", Padded(std::string("PK\x03\x04", 4)), ".xlsx", 73},
        {"zip ending in xlsx without a dot", Padded(std::string("PK\x03\x04", 4)), "bookxlsx", 70},
        {"R data, XDR", Padded("RDX2\nX\n"), "a.RData", 57},
        {"R data, ASCII with CR LF", Padded("RDA2\r\nA\r\n"), "a.rda", 58},
        {"R data version 3, XDR", Padded("RDX3\nX\n"), "a.RData", 57},
        {"R data version 3, ASCII", Padded("RDA3\nA\n"), "a.rda", 58},
        {"one R object, version 3", Padded(std::string("X\n\0\0\0\x03", 6)), "a.rds", 57},
        {"one R object, version 2", Padded(std::string("X\n\0\0\0\x02", 6)), "a.rds", 57},
        {"SAS on SPARC", Padded(std::string("SAS") + std::string(61, ' ') + "SPARC"), "a.sd2", 51},
        {"text .jpeg", "some text", "photo.jpeg", 74},
        {"text .JPG in capitals", "some text", "PHOTO.JPG", 74},
        {"text .csv", "a,b\n1,2\n", "data.csv", 38},
        // Rules only the shell's detection knows: the sniffer gives no kind for them.
        {"bookmark file", "[Bookmarks]\nx=1\n", "marks.txt", 92},
        {"gzip sign", std::string("\x1F\x8B\x08\0", 4), "a.gz", 92},
        {"plain text", "just words\n", "notes.txt", 92},
    };
    return cases;
}

class Sniffer_Table : public ::testing::TestWithParam<Sniff_Case>
{
};

TEST_P(Sniffer_Table, Gives_The_Kind_Of_The_First_Rule_That_Holds)
{
    const Sniff_Case& c = GetParam();
    // No file exists here; the name is only text for the rules that look at the ending.
    EXPECT_EQ(
        Sniff_File_Bytes(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), c.name),
        c.kind)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Sniffer_Table, ::testing::ValuesIn(Sniff_Cases()));

// gzip's own check of `packed` passes and its uncompression gives `bytes` back (compared as a
// whole: a large file's difference would not help when printed).
void Expect_Gzip_Gives_Back(const std::string& packed, const std::string& bytes)
{
    // Starting at -1 keeps a status that was never filled in from passing as success.
    int status = -1;
    // The path stands in single quotes for the shell, so a path that itself contains a single
    // quote would break the command.
    Run_Program("/usr/bin/gzip -t '" + packed + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << "gzip -t refuses the compressed file";
    EXPECT_TRUE(Run_Program("/usr/bin/gzip -dc '" + packed + "'", &status) == bytes)
        << "gzip -dc gives other bytes";
    // Checks the second run separately: gzip can write all the bytes and still end with an error.
    EXPECT_EQ(status, 0);
}

class Compressed_File_Test : public Book_File_Test
{
};

TEST_F(Compressed_File_Test, Sniffing_Reads_Through_Gzip_And_Takes_Plain_Files_As_They_Are)
{
    for (const Sniff_Case& c : Sniff_Cases())
    {
        // Several cases share a name, such as a.qsh, and the later one simply overwrites the
        // earlier file. That works because each file is sniffed right after it is written.
        const std::string plain = folder.Path(c.name);
        Write_File(plain, c.bytes);
        EXPECT_EQ(Sniff_File_Type(plain.c_str()), c.kind) << "plain " << c.what;
        // The name's ending counts, never the ".gz" of the compressed file.
        const std::string packed = folder.Path(std::string("gz_") + c.name);
        // The prefix keeps the packed file apart from the plain one without touching the ending:
        // book.xlsx becomes gz_book.xlsx, and even .xlsx becomes gz_.xlsx.
        Write_File(packed, Gzip_Bytes(c.bytes));
        EXPECT_EQ(Sniff_File_Type(packed.c_str()), c.kind) << "compressed " << c.what;
    }
    EXPECT_EQ(Sniff_File_Type(GOLDEN_SHEET.c_str()), 9);
    EXPECT_EQ(Sniff_File_Type(nullptr), 92);
    EXPECT_EQ(Sniff_File_Type(""), 92);
    // Must come before the missing file below, which does raise a message. Up to here neither an
    // unknown kind, a null or empty name, nor the four bytes of a bare gzip sign may report an
    // error.
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(Sniff_File_Type(folder.Path("missing").c_str()), 92);
    EXPECT_TRUE(shell.Saw_Message("Cannot open compressed file"));
    Write_File(folder.Path("empty"), "");
    EXPECT_EQ(Sniff_File_Type(folder.Path("empty").c_str()), 92);
}

TEST_F(Compressed_File_Test, Compressing_Passes_Gzip_And_Uncompressing_Gives_The_Bytes_Back)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/gzip", "gzip"));
    // More than one block of 65,500 bytes, and bytes of every value.
    std::string bytes;
    // 200,000 bytes make three full blocks and a rest of 3,500. The product stays below 1.6
    // billion, so it fits a 32-bit int.
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>((i * 7919) % 251);
    const std::string source = folder.Path("source.bin");
    Write_File(source, bytes);
    const std::string packed = folder.Path("packed.gz");
    ASSERT_EQ(Compress_File(source.c_str(), packed.c_str()), 1);
    Expect_Gzip_Gives_Back(packed, bytes);

    // What gzip itself wrote, and a plain file, both uncompress to the bytes.
    int status = -1;
    Run_Program("/usr/bin/gzip -c '" + source + "' > '" + folder.Path("by_gzip.gz") + "'", &status);
    ASSERT_EQ(status, 0);
    // The plain source is the third input: uncompressing a file that is not gzip must succeed and
    // copy it unchanged.
    for (const std::string& input : {packed, folder.Path("by_gzip.gz"), source})
    {
        const std::string out = folder.Path("out.bin");
        ASSERT_EQ(Decompress_File(input.c_str(), out.c_str()), 1) << input;
        EXPECT_EQ(Read_File(out), bytes) << input;
        // Decompress_File refuses an output that already exists, so without this removal the
        // second input would fail.
        std::remove(out.c_str());
    }
    EXPECT_TRUE(shell.messages.empty());
}

// A large file is written as gzip members of 2 MiB deflated side by side: gzip and zlib's
// reader take them as one stream, the piece boundaries lose nothing, and the file is the same
// whatever the number of cores.
TEST_F(Compressed_File_Test, Large_Files_Go_In_Members_That_Read_As_One_Stream)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/gzip", "gzip"));
    constexpr std::size_t MEMBER = std::size_t{2} << 20;
    // The sizes sit around the piece boundary: nothing at all, one byte short of a piece, exactly
    // one, a second piece of a single byte, and five pieces with a tail of 123 bytes.
    for (const std::size_t size : {std::size_t{0}, MEMBER - 1, MEMBER, MEMBER + 1, 5 * MEMBER + 123})
    {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // Each stretch of 4093 bytes opens with 64 mixed bytes and goes on as a run of one letter,
        // which changes from stretch to stretch: byte 5000 lies 907 into the second stretch and is
        // 'b'. As 4093 does not divide 2 MiB, the pieces start at different points of the pattern,
        // and a lost or swapped piece shows.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i % 4093 < 64 ? (i * 131) % 256 : 'a' + (i / 4093) % 26);
        const std::string source = folder.Path("large.bin");
        Write_File(source, bytes);
        const std::string packed = folder.Path("large.gz");
        ASSERT_EQ(Compress_File(source.c_str(), packed.c_str()), 1);
        Expect_Gzip_Gives_Back(packed, bytes);
        const std::string out = folder.Path("large.out");
        ASSERT_EQ(Decompress_File(packed.c_str(), out.c_str()), 1);
        // Comparing to a bool keeps gtest from printing megabytes of contents when the files
        // differ.
        EXPECT_EQ(Read_File(out) == bytes, true);
        std::remove(out.c_str());

        // On one core: the same bytes.
        cpu_set_t all;
        ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first CPU the process may already use instead of assuming CPU 0, because Linux
        // rejects a mask that contains no permitted CPU.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all))
            {
                CPU_SET(cpu, &one);
                break;
            }
        // Process id 0 means the calling thread. Threads started afterwards inherit its mask, so
        // workers created by the compression stay on the same core.
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        const std::string single = folder.Path("single.gz");
        // The result is kept and checked only after the old mask is back. A failing ASSERT leaves
        // the test at once, and the tests that follow in this process would otherwise run pinned
        // to one core.
        const int done = Compress_File(source.c_str(), single.c_str());
        ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
        ASSERT_EQ(done, 1);
        EXPECT_EQ(Read_File(single) == Read_File(packed), true);
        std::remove(single.c_str());
        std::remove(packed.c_str());
    }
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Compressed_File_Test, A_Cut_Or_Damaged_Stream_Fails_And_Leaves_No_Output)
{
    std::string bytes(100000, 'q');
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        bytes[i] = static_cast<char>('a' + i % 26);
    const std::string packed = Gzip_Bytes(bytes);
    struct Damage
    {
        const char* what;
        std::string file;
    };
    std::string flipped = packed;
    // A gzip stream ends in eight bytes, four of checksum and then four of length, so the sixth
    // byte from the end belongs to the checksum. XOR with a nonzero value is certain to change it.
    flipped[flipped.size() - 6] ^= 0x55; // the checksum no longer matches
    // The second file loses just the last four bytes, the length field: all the data and the
    // checksum are present, and the stream must still count as incomplete.
    for (const Damage& d : {Damage{"cut in half", packed.substr(0, packed.size() / 2)},
                            Damage{"cut before the trailer", packed.substr(0, packed.size() - 4)},
                            Damage{"checksum wrong", flipped}})
    {
        shell.messages.clear();
        const std::string in = folder.Path("damaged.gz");
        const std::string out = folder.Path("out.bin");
        Write_File(in, d.file);
        EXPECT_EQ(Decompress_File(in.c_str(), out.c_str()), 0) << d.what;
        // An ASSERT, because the next lines index the first message. Exactly one is expected, so a
        // failure may not be reported twice.
        ASSERT_EQ(shell.messages.size(), 1u) << d.what;
        // rfind with position 0 tests only the start of the text, which leaves the wording of the
        // reason after "Error: " open.
        EXPECT_EQ(shell.messages[0].text.rfind("Error decompressing " + in + "\nError: ", 0), 0u)
            << shell.messages[0].text;
        EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
        // The damage may show only after output has been written, so the partial out.bin has to be
        // gone as well as any scratch file.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"damaged.gz"}) << d.what;
    }
}

TEST_F(Compressed_File_Test, The_Copy_Is_Made_Only_Where_No_File_Is)
{
    const std::string in = folder.Path("in.gz");
    Write_File(in, Gzip_Bytes("contents"));
    const std::string out = folder.Path("there");
    Write_File(out, "older");
    EXPECT_EQ(Decompress_File(in.c_str(), out.c_str()), 0);
    EXPECT_TRUE(shell.Saw_Message("Cannot open output file to receive uncompressed contents"));
    // The refusal must come before the existing file is opened for writing, or its contents would
    // be lost.
    EXPECT_EQ(Read_File(out), "older");
    EXPECT_EQ(Decompress_File(nullptr, out.c_str()), 0);
    EXPECT_EQ(Compress_File(in.c_str(), nullptr), 0);

    // A failed compression says why, except in a save of a temporary file.
    shell.messages.clear();
    EXPECT_EQ(Compress_File(folder.Path("missing").c_str(), folder.Path("x.gz").c_str()), 0);
    EXPECT_TRUE(shell.Saw_Message("Cannot open compressed file"));
    shell.messages.clear();
    {
        // Errors are silenced only while this object lives, hence the inner block. The call is the
        // same as the one above, and only the message may differ, not the result.
        Internal_Save_Scope internal;
        EXPECT_EQ(Compress_File(folder.Path("missing").c_str(), folder.Path("x.gz").c_str()), 0);
    }
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_FALSE(File_Exists(folder.Path("x.gz").c_str()));
}

TEST_F(Compressed_File_Test, The_Uncompressed_Name_Lies_In_The_Private_Folder_And_Never_On_Its_Source)
{
    const std::string temp = platform::PrivateTempFolder();
    ASSERT_FALSE(temp.empty());
    char name[UNCOMPRESSED_NAME_SIZE];
    ASSERT_EQ(Make_Uncompressed_Name(name, "/data/trial/x.qsh.gz"), 1);
    EXPECT_EQ(std::string(name), temp + "/x.qsh.gz");
    // A backslash separates folders too, even on a system where it is an ordinary character in
    // names; otherwise the whole Windows path would become the file name.
    ASSERT_EQ(Make_Uncompressed_Name(name, "C:\\Temp\\x.qsh.gz"), 1);
    EXPECT_EQ(std::string(name), temp + "/x.qsh.gz");

    // A file already there gets a 'C' before its extension, or at its end without one; the
    // file of the new name is deleted, the source is not.
    const std::string inside = temp + "/inside.qwb";
    const std::string clash = temp + "/insideC.qwb";
    Write_File(inside, "source");
    Write_File(clash, "stale");
    // The source already lies in the private folder, so the usual name would be the source itself.
    // The 'C' turns inside.qwb into insideC.qwb, and the stale file of that name must make way
    // because uncompressing refuses an existing output.
    ASSERT_EQ(Make_Uncompressed_Name(name, inside.c_str()), 1);
    EXPECT_EQ(std::string(name), clash);
    EXPECT_EQ(Read_File(inside), "source");
    EXPECT_FALSE(File_Exists(clash.c_str()));
    std::remove(inside.c_str());
    // The test never creates this file: the path alone is enough to earn the 'C'.
    ASSERT_EQ(Make_Uncompressed_Name(name, (temp + "/plain").c_str()), 1);
    EXPECT_EQ(std::string(name), temp + "/plainC");

    EXPECT_EQ(Make_Uncompressed_Name(name, nullptr), 0);
    // The buffer still held the previous name, so a failure must clear it and not leave a usable
    // path behind.
    EXPECT_EQ(name[0], '\0');
    const std::string longName = "/data/" + std::string(300, 'n') + ".qsh";
    ASSERT_EQ(Make_Uncompressed_Name(name, longName.c_str()), 1);
    // The limit covers the whole path, private folder included, and the overlong name is cut
    // instead of refused.
    EXPECT_EQ(std::strlen(name), 256u);
}

TEST_F(Compressed_File_Test, A_Compressed_Book_Or_Sheet_Lists_As_Its_Plain_Form)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/gzip", "gzip"));
    struct Listed
    {
        std::string plain;
        std::string packed;
    };
    int status = -1;
    const std::string by_gzip = folder.Path("by_gzip.qwb");
    Run_Program("/usr/bin/gzip -c '" + GOLDEN_BOOK + "' > '" + by_gzip + "'", &status);
    ASSERT_EQ(status, 0);
    const std::string by_us = folder.Path("by_us.qsh");
    ASSERT_EQ(Compress_File(GOLDEN_SHEET.c_str(), by_us.c_str()), 1);
    for (const Listed& c : {Listed{GOLDEN_BOOK, by_gzip}, Listed{GOLDEN_SHEET, by_us}})
    {
        // Each list that is read belongs to the caller, who frees it below with a single MemFree.
        Book_Sheet_List* plain = nullptr;
        Book_Sheet_List* packed = nullptr;
        ASSERT_EQ(Read_Book_Sheet_List(c.plain.c_str(), &plain, 1), 1) << c.plain;
        ASSERT_EQ(Read_Book_Sheet_List(c.packed.c_str(), &packed, 1), 1) << c.packed;
        EXPECT_EQ(plain->compressed, 0);
        EXPECT_EQ(packed->compressed, 1);
        EXPECT_EQ(packed->kind, plain->kind);
        // Both this count and the column count are ASSERTs because the loops index the two lists
        // with the same number; a shorter packed list would be read past its end.
        ASSERT_EQ(packed->page_count, plain->page_count);
        for (int32_t p = 0; p < plain->page_count; ++p)
        {
            const Book_Sheet_Page& a = plain->pages[p];
            const Book_Sheet_Page& b = packed->pages[p];
            EXPECT_STREQ(a.name, b.name);
            EXPECT_EQ(a.sheet_type, b.sheet_type);
            EXPECT_EQ(a.row_count, b.row_count);
            ASSERT_EQ(a.column_count, b.column_count);
            for (int32_t k = 0; k < a.column_count; ++k)
            {
                EXPECT_STREQ(a.columns[k].name, b.columns[k].name);
                EXPECT_EQ(a.columns[k].column_type, b.columns[k].column_type);
                EXPECT_EQ(a.columns[k].level_count, b.columns[k].level_count);
            }
        }
        platform::MemFree(plain);
        platform::MemFree(packed);
    }
    // A gzip file of anything else lists nothing.
    Write_File(folder.Path("text.gz"), Gzip_Bytes("a,b\n1,2\n"));
    Book_Sheet_List* none = nullptr;
    EXPECT_EQ(Read_Book_Sheet_List(folder.Path("text.gz").c_str(), &none, 0), 0);
    EXPECT_EQ(none, nullptr);
    // Holds for the failed reading of text.gz as well as for the two that succeeded.
    for (const std::string& file : {by_gzip, by_us, folder.Path("text.gz")})
        EXPECT_FALSE(Copy_Left_Behind(file)) << file;
}

TEST(Zip_Names, Keep_Their_Slashes_And_Null_Is_NullFile)
{
    char name[] = "xl/worksheets/sheet1.xml";
    EXPECT_STREQ(Zip_Name_To_Path(name), "xl/worksheets/sheet1.xml");
    EXPECT_STREQ(Zip_Name_To_Path(nullptr), "NullFile");
    std::string longName(300, 'a');
    EXPECT_EQ(std::strlen(Zip_Name_To_Path(longName.data())), 256u);
}

TEST_F(Compressed_File_Test, A_Package_Stores_Mimetype_And_Meta_And_Deflates_The_Rest)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/unzip", "unzip"));
    ASSERT_TRUE(HaveProgram("/usr/bin/zipinfo", "unzip"));
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    std::vector<std::string> names = {"mimetype", "[Content_Types].xml", "_rels/.rels", "xl/workbook.xml"};
    // Fills places 4 to 10 with sheets, so that meta.xml lands at index 11, a position the
    // expected listing further down relies on.
    while (names.size() < 11)
        names.push_back("xl/worksheets/sheet" + std::to_string(names.size()) + ".xml");
    names.push_back("meta.xml");
    names.push_back("docProps/app.xml");
    std::vector<std::string> bodies;
    for (const std::string& name : names)
        bodies.push_back(name == "mimetype" ? "application/vnd.oasis.opendocument.spreadsheet"
                                            : "<x>" + std::string(2000, 'r') + name + "</x>");
    // The pointers refer to strings inside `names` and `bodies`, so they are gathered only once
    // both vectors are full; a later push_back could move the strings.
    std::vector<const char*> name_pointers;
    std::vector<const unsigned char*> contents;
    std::vector<long> sizes;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        name_pointers.push_back(names[i].c_str());
        contents.push_back(reinterpret_cast<const unsigned char*>(bodies[i].data()));
        sizes.push_back(static_cast<long>(bodies[i].size()));
    }
    const std::string path = folder.Path("package.zip");
    ASSERT_EQ(Write_Zip_Package(path.c_str(), static_cast<int>(names.size()), name_pointers.data(),
                                contents.data(), sizes.data()),
              1);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"package.zip"}) << "the scratch file stayed";
    int status = -1;
    Run_Program("/usr/bin/unzip -t '" + path + "' >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << "unzip -t refuses the package";
    const std::string info = Run_Program("/usr/bin/zipinfo -v '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    // zipinfo names each entry's method; two are stored, the others deflated at the top level.
    std::size_t stored = 0;
    // The label is 19 characters long. The search skips the blanks after it and compares four
    // letters, as zipinfo writes "none" for a stored entry.
    for (std::size_t at = info.find("compression method:"); at != std::string::npos;
         at = info.find("compression method:", at + 1))
        stored += info.compare(info.find_first_not_of(' ', at + 19), 4, "none") == 0 ? 1 : 0;
    EXPECT_EQ(stored, 2u) << info;
    // The line break in the script is needed, since Python does not accept a for statement after a
    // semicolon.
    const std::string listed = Run_Program(
        "/usr/bin/python3 -c \"import zipfile,sys\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.compress_type)\" '" +
            path + "'",
        &status);
    EXPECT_EQ(status, 0);
    std::string expected;
    // In zip's numbering 0 means stored and 8 deflated. The comparison also fixes the order:
    // entries must be listed as they were passed in.
    for (std::size_t i = 0; i < names.size(); ++i)
        expected += names[i] + " " + (i == 0 || i == 11 ? "0" : "8") + "\n";
    EXPECT_EQ(listed, expected);
}

TEST_F(Compressed_File_Test, A_Package_Refuses_Bad_Requests_And_Keeps_The_Old_File_On_Failure)
{
    const char* names[] = {"a.xml", "b.xml"};
    const unsigned char body[] = "<a/>";
    const unsigned char* contents[] = {body, body};
    // The size is 4, not sizeof body, which would count the terminating zero.
    const long sizes[] = {4, 4};
    const long empty_first[] = {0, 4};
    const std::string path = folder.Path("keep.zip");
    Write_File(path, "old package");
    EXPECT_EQ(Write_Zip_Package(nullptr, 2, names, contents, sizes), 0);
    EXPECT_EQ(Write_Zip_Package(path.c_str(), 0, names, contents, sizes), 0);
    EXPECT_EQ(Write_Zip_Package(path.c_str(), 2, names, contents, empty_first), 0);
    // The second entry is missing: the package is not complete and is not put in place.
    const char* missing[] = {"a.xml", nullptr};
    // The first entry is good, so the failure comes with a package already begun; the old file
    // must survive that too.
    EXPECT_EQ(Write_Zip_Package(path.c_str(), 2, missing, contents, sizes), 0);
    EXPECT_EQ(Read_File(path), "old package");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.zip"});
    EXPECT_EQ(Write_Zip_Package(folder.Path("no/such/folder.zip").c_str(), 2, names, contents, sizes), 0);
    EXPECT_TRUE(shell.Saw_Message("Unable to open Zip file for write"));
}

} // namespace

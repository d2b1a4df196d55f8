// Reading compound documents and bare BIFF streams: files made by spreadsheet programs, the
// choice of the stream, its BOF check and the search for a workbook the directory does not
// name, notebook sections, CONTINUE records, and damaged documents that must fail, not loop
// or read past the file.

#include "../../outside_programs.h"
#include "compound_test_support.h"
#include "sheet/formats/compound/compound_reader.h"

#include <cstring>
#include <deque>
#include <sstream>

namespace
{

// Writes v at byte offset `at`, low byte first, the order in which compound documents store their
// numbers; the damage cases use it to overwrite header, FAT and directory fields in place. The
// four bytes must already exist, since b is not grown.
void Put32(Bytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reads four bytes, low byte first, and so undoes Put32. Only the top byte needs the cast: shifted
// by 24 as a plain int, a value from 0x80 up would reach the sign bit.
uint32_t Get32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A stream of `size` bytes that starts with the BOF record of its kind.
Bytes Stream_With_Bof(bool excel97, std::size_t size)
{
    // The size must be at least 8, because the BOF bytes are copied over the start of the filler.
    // The filler is i * 13 + 5 cut to a byte, so neighbouring bytes differ and a read that is off
    // by one position does not compare equal.
    Bytes s(size);
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<unsigned char>(i * 13 + 5);
    std::memcpy(s.data(), excel97 ? BOF_EXCEL97 : BOF_EXCEL5, 8);
    return s;
}

// Opens a document in memory; the storage reads the bytes until it closes, so they are kept.
int Open_Bytes(Xls_Storage& storage, Bytes file, const char* name = "test.xls", int verbose = 1)
{
    // A deque, not a vector of buffers by habit: push_back leaves references to its elements
    // valid, so documents opened earlier keep their addresses while later ones are added. The
    // buffers live until the program ends, which also covers storages that a test does not close.
    static std::deque<Bytes> kept;
    kept.push_back(std::move(file));
    return Open_Xls_Storage_Bytes(storage, name, kept.back().data(), kept.back().size(), verbose);
}

// The FAT entry of `sector` in a document made by Build_Compound (512-byte sectors), whose FAT
// sectors the header lists.
std::size_t Fat_Entry_Offset(const Bytes& file, uint32_t sector)
{
    // One 512-byte FAT sector holds 128 entries of 4 bytes, and the header's list of FAT sectors
    // starts at byte 76. For sector 130 the list entry is number 1, at byte 80, and the result
    // points 4 * 2 = 8 bytes into the FAT sector named there.
    const uint32_t fat_sector = Get32(file, 76 + 4 * (sector / 128));
    // Sector n starts at 512 * (n + 1), because the header takes up the first 512 bytes of the
    // file.
    return 512 * (static_cast<std::size_t>(fat_sector) + 1) + 4 * (sector % 128);
}

// The streams of a file written by a spreadsheet program, as olefile reads them.
Bytes Peer_Stream_Named(const std::filesystem::path& path, const std::filesystem::path& out,
                        const std::string& name)
{
    // The peer gets this folder for its output. Its listing has a line of number, name and size
    // for each stream, and the bytes of stream n are then read from n.bin. The lines are split at
    // white space, so a name with a blank in it would end the parsing.
    std::filesystem::create_directories(out);
    int status = 0;
    const std::string listing = Run_Compound_Peer(path, out, &status);
    EXPECT_EQ(status, 0) << listing;
    std::istringstream lines(listing);
    int n;
    std::string stream;
    std::size_t size;
    while (lines >> n >> stream >> size)
        if (stream == name)
            return File_Contents(out / (std::to_string(n) + ".bin"));
    // Reached when the listing ends or a line does not parse. The empty result makes the caller's
    // size check fail as well.
    ADD_FAILURE() << "no stream " << name << " in " << listing;
    return {};
}

// Compares the reader with olefile on files that other programs wrote, so that an error shared by
// this program's own writer and reader cannot hide. The programs are required: without them the
// test fails instead of being skipped.
TEST_F(Compound_Test, ReadsTheWorkbookStreamsOfFilesMadeBySpreadsheetPrograms)
{
    ASSERT_TRUE(HavePythonModule("olefile", "python3-olefile"));
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    // Enough rows that the stream runs over many sectors.
    std::string csv = "Env,Yield,Place\n";
    // The first column repeats 20 texts while the last has a new text in each row, and the yields
    // step by 0.25, so the file mixes repeated texts, single ones and fractions.
    for (int i = 0; i < 3000; ++i)
        csv += "E" + std::to_string(i % 20) + "," + std::to_string(i * 0.25) + ",\"Plot " +
               std::to_string(i) + "\"\n";
    const std::filesystem::path source = folder / "trial.csv";
    Write_File(source, Bytes(csv.begin(), csv.end()));

    struct Made
    {
        std::string file;
        std::string command;
        bool excel97;
    };
    const std::string f = folder.string();
    // The flag says which stream name and format to expect: Workbook for Excel 97, Book for Excel
    // 95. For soffice, HOME and the profile lie in the test's own folder, so the conversion does
    // not touch or depend on the user's settings.
    const Made made[] = {
        {"gnumeric8.xls",
         "/usr/bin/ssconvert --export-type=Gnumeric_Excel:excel_biff8 '" + source.string() + "' '" + f +
             "/gnumeric8.xls'",
         true},
        {"gnumeric5.xls",
         "/usr/bin/ssconvert --export-type=Gnumeric_Excel:excel_biff7 '" + source.string() + "' '" + f +
             "/gnumeric5.xls'",
         false},
        {"trial.xls",
         "cd '" + f + "' && HOME='" + f + "' /usr/bin/soffice -env:UserInstallation=file://" + f +
             "/profile --headless --convert-to xls --outdir '" + f + "' '" + source.string() + "'",
         true},
    };
    for (const Made& m : made)
    {
        SCOPED_TRACE(m.file);
        ASSERT_EQ(std::system((m.command + " >/dev/null 2>&1").c_str()), 0);
        const std::filesystem::path path = folder / m.file;
        const Bytes expected =
            Peer_Stream_Named(path, folder / (m.file + ".peer"), m.excel97 ? "Workbook" : "Book");
        // Streams under 4096 bytes are kept in the mini-stream. This check makes sure that the
        // small_stream expectation of 0 below is meant for an ordinary sector chain.
        ASSERT_GT(expected.size(), 4096u);

        Xls_Storage storage;
        ASSERT_EQ(Open_Xls_Storage(storage, path.c_str(), 1), 0);
        EXPECT_EQ(storage.excel97, m.excel97 ? 1 : 0);
        EXPECT_EQ(storage.bare_stream, 0);
        EXPECT_EQ(storage.small_stream, 0);
        EXPECT_EQ(storage.stream_size, expected.size());
        EXPECT_TRUE(Read_Whole_Stream(storage, expected.size()) == expected);
        // A seek goes back into the middle of the stream.
        ASSERT_EQ(Seek_Xls_Stream(storage, 1000), 0);
        // Bytes 1000 to 1599 cross the 512-byte boundaries at 1024 and 1536, so the read after the
        // seek has to follow the chain and not only copy from one sector.
        unsigned char chunk[600];
        int error = 0;
        ASSERT_EQ(Read_Xls_Bytes(storage, chunk, sizeof chunk, &error), 0);
        EXPECT_EQ(std::memcmp(chunk, expected.data() + 1000, sizeof chunk), 0);
        Close_Xls_Storage(storage);

        // Is_Excel97_Workbook must leave the form flags of the storage it is given as they were.
        // The values 7, 8 and 9 are none that an open would set, so a flag that was overwritten or
        // reset shows up.
        storage.excel2 = 7;
        storage.bare_stream = 8;
        storage.excel97 = 9;
        EXPECT_EQ(Is_Excel97_Workbook(storage, path.c_str()), m.excel97);
        EXPECT_EQ(storage.excel2, 7);
        EXPECT_EQ(storage.bare_stream, 8);
        EXPECT_EQ(storage.excel97, 9);
    }
    EXPECT_TRUE(shell.messages.empty());
}

// Checks the cutoff from both sides: 4095 bytes are read as a small stream, 4096 bytes through the
// ordinary sectors. The cutoff stays the same with 4096-byte sectors (shift 12).
TEST_F(Compound_Test, StreamsBelowTheCutoffComeFromTheMiniStream)
{
    struct Case
    {
        std::size_t size;
        int sector_shift;
        int small;
    };
    // The 70000-byte stream needs 137 sectors of 512 bytes, more than the 128 entries of one FAT
    // sector, so its chain runs on into a second one.
    for (const Case c : {Case{4095, 9, 1}, Case{4096, 9, 0}, Case{100, 9, 1}, Case{70000, 9, 0},
                         Case{4095, 12, 1}, Case{50000, 12, 0}})
    {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, sector shift " + std::to_string(c.sector_shift));
        const Bytes stream = Stream_With_Bof(true, c.size);
        // The summary stream of 300 bytes is small too, so the workbook is not the only user of
        // the mini-stream in the small cases.
        const Bytes file =
            Build_Compound({{"\x05SummaryInformation", Bytes(300, 1)}, {"Workbook", stream}}, c.sector_shift);
        Xls_Storage storage;
        ASSERT_EQ(Open_Bytes(storage, file), 0);
        EXPECT_EQ(storage.small_stream, c.small);
        EXPECT_EQ(storage.sector_size, 1u << c.sector_shift);
        EXPECT_TRUE(Read_Whole_Stream(storage, c.size) == stream);
        // The stream ends where its directory entry says.
        int error = 0;
        unsigned char byte;
        EXPECT_EQ(Read_Xls_Bytes(storage, &byte, 1, &error), 1);
        EXPECT_EQ(error, 1);
        // Small and ordinary streams are read along different paths, and each path has its own
        // message for a read past the end.
        EXPECT_TRUE(shell.Saw_Message(
            c.small ? "Redundant call to Read File stream, Small Excel SS not read correctly."
                    : "End of Stream found too soon."));
        shell.messages.clear();
    }
}

// Which stream is opened depends on the names and on their order in the directory. The two streams
// differ in BOF and size, so both the excel97 flag and the bytes show which was taken.
TEST_F(Compound_Test, TheDirectoryOrderChoosesTheStream)
{
    const Bytes book = Stream_With_Bof(false, 5000);
    const Bytes workbook = Stream_With_Bof(true, 6000);
    const char* warning =
        "This file contains an Excel 95 AND an Excel 97 data stream\nReading the Excel 97 Data stream";
    struct Case
    {
        std::vector<Test_Stream> streams;
        bool excel97;
        bool warned;
    };
    // Book gives way to Workbook, with the warning, only when Workbook is the very next entry.
    // With another entry between them Book is read and no warning appears, and a Workbook that
    // comes first is taken silently. Contents and WorksheetData16 are accepted as names of Excel
    // 95 streams.
    const Case cases[] = {
        {{{"Book", book}, {"Workbook", workbook}}, true, true},
        {{{"Book", book}, {"Other", Bytes(10, 0)}, {"Workbook", workbook}}, false, false},
        {{{"Workbook", workbook}, {"Book", book}}, true, false},
        {{{"Storage", {}, 1}, {"Contents", book}}, false, false},
        {{{"WorksheetData16", book}}, false, false},
        // The name must match whole, with its terminating zero.
        {{{"Workbooks", book}, {"Book", book}}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.streams.front().name);
        Xls_Storage storage;
        ASSERT_EQ(Open_Bytes(storage, Build_Compound(c.streams)), 0);
        EXPECT_EQ(storage.excel97, c.excel97 ? 1 : 0);
        const Bytes& expected = c.excel97 ? workbook : book;
        EXPECT_TRUE(Read_Whole_Stream(storage, expected.size()) == expected);
        EXPECT_EQ(shell.Saw_Message(warning), c.warned);
        shell.messages.clear();
    }
}

// A file without the compound header is judged by its first bytes. A known BOF makes the whole
// file one bare stream, and excel2 separates Excel 2 from Excel 3 and 4.
TEST_F(Compound_Test, FilesWithoutAHeaderAreBareStreamsOfTheOlderVersions)
{
    struct Case
    {
        Bytes start;
        int result;
        int excel2;
        const char* message;
    };
    const Bytes excel3(BOF_EXCEL3, BOF_EXCEL3 + 8);
    const Bytes excel4(BOF_EXCEL4, BOF_EXCEL4 + 8);
    const Bytes excel2(BOF_EXCEL2, BOF_EXCEL2 + 8);
    const Bytes excel2_v0(BOF_EXCEL2_VERSION0, BOF_EXCEL2_VERSION0 + 8);
    // The fifth case is a BOF record of the Excel 2 form with a version that is not known: it
    // still opens, as Excel 2, but with a warning. Text and an empty file return 1.
    const Case cases[] = {
        {excel3, 0, 0, nullptr},
        {excel4, 0, 0, nullptr},
        {excel2, 0, 1, nullptr},
        {excel2_v0, 0, 1, nullptr},
        {{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00},
         0,
         1,
         "Unknown version of Excel, This may not read correctly."},
        {{'a', ',', 'b', '\n'}, 1, 0, "The file: junk.xls is not an valid Excel file!"},
        {{}, 1, 0, "Empty File."},
    };
    for (const Case& c : cases)
    {
        // The filler makes an 8-byte start 1508 bytes long: two full blocks of 512 and a last one
        // of 484, so the end of the stream falls inside a block. The empty case stays empty, or
        // its message could not be reached.
        Bytes file = c.start;
        if (!file.empty())
            for (int i = 0; i < 1500; ++i)
                file.push_back(static_cast<unsigned char>(i));
        Xls_Storage storage;
        EXPECT_EQ(Open_Bytes(storage, file, "junk.xls"), c.result);
        if (c.result == 0)
        {
            EXPECT_EQ(storage.bare_stream, 1);
            EXPECT_EQ(storage.excel2, c.excel2);
            // Read from offset 0 across the 512-byte blocks to the end of the file.
            EXPECT_TRUE(Read_Whole_Stream(storage, file.size()) == file);
            int error = 0;
            // The stream is used up by now, so a request for even one byte must fail and be
            // reported as truncation.
            EXPECT_EQ(Read_Xls_Bytes(storage, nullptr, 1, &error), 1);
            EXPECT_TRUE(shell.Saw_Message("Excel data stream truncated."));
        }
        if (c.message)
        {
            EXPECT_TRUE(shell.Saw_Message(c.message)) << c.message;
        }
        shell.messages.clear();
    }
    // A path that does not exist goes through the opening by name, which reports the full path.
    Xls_Storage storage;
    EXPECT_EQ(Open_Xls_Storage(storage, (folder / "none.xls").c_str(), 1), 1);
    EXPECT_TRUE(
        shell.Saw_Message("Excel Spreadsheet file: " + (folder / "none.xls").string() + " not found!"));
}

TEST_F(Compound_Test, AStreamWithoutItsBofIsFoundThroughTheChainHeads)
{
    // The directory's "Workbook" holds no BOF; another stream does, in a record that
    // straddles two of its sectors.
    Bytes hidden(9000, 0x11);
    // The eight bytes lie at 1020 to 1027, half on each side of the sector boundary at 1024, so a
    // search that looked at each sector alone would miss them.
    std::memcpy(hidden.data() + 1020, BOF_EXCEL97, 8);
    Bytes named(5000, 0x22);
    {
        Xls_Storage storage;
        ASSERT_EQ(Open_Bytes(storage, Build_Compound({{"Workbook", named}, {"Data", hidden}})), 0);
        unsigned char bof[8];
        int error = 0;
        // The open leaves the reader at the BOF it found, not at the start of the chain: the first
        // read returns the BOF and the next one the 0x11 filler behind it.
        ASSERT_EQ(Read_Xls_Bytes(storage, bof, 8, &error), 0);
        EXPECT_EQ(std::memcmp(bof, BOF_EXCEL97, 8), 0);
        // The flag follows the BOF that was found, since the directory entry that named the
        // workbook held none.
        EXPECT_EQ(storage.excel97, 1);
        unsigned char next[4];
        ASSERT_EQ(Read_Xls_Bytes(storage, next, 4, &error), 0);
        EXPECT_EQ(next[0], 0x11);
    }
    shell.messages.clear();
    {
        // With no BOF in any chain the search has to give up and the open fails.
        Xls_Storage storage;
        EXPECT_EQ(Open_Bytes(storage, Build_Compound({{"Workbook", named}, {"Data", Bytes(9000, 0x11)}})), 1);
        EXPECT_TRUE(shell.Saw_Message("No Workbooks found in OLE 2 File streams."));
    }
}

// The file name's ending, in either case of letters, makes the reader look for notebook sections
// in place of workbook streams.
TEST_F(Compound_Test, NotebookSectionsAreReadInTheirOrder)
{
    const Bytes first = Stream_With_Bof(false, 5000);
    const Bytes second = Stream_With_Bof(false, 6000);
    {
        // Two sections hold data. The open reports that the dialog cannot be shown, succeeds all
        // the same and reads the first section; the different sizes, 5000 and 6000, tell them
        // apart.
        Xls_Storage storage;
        ASSERT_EQ(Open_Bytes(storage,
                             Build_Compound({{"Section1", {}, 1},
                                             {"JNBContents", first},
                                             {"Section2", {}, 1},
                                             {"JNBContents", second}}),
                             "notes.jnb"),
                  0);
        EXPECT_TRUE(shell.Saw_Message("SigmaPlot data dialog cannot be opened."));
        EXPECT_TRUE(Read_Whole_Stream(storage, first.size()) == first);
    }
    shell.messages.clear();
    {
        // In a notebook the Book stream is no data section.
        Xls_Storage storage;
        EXPECT_EQ(Open_Bytes(storage, Build_Compound({{"Book", first}}), "NOTES.JNB"), 1);
        EXPECT_TRUE(shell.Saw_Message("SigmaPlot data section not found in OLE Directory"));
    }
}

// Each case damages one part of a good document. Damage to the header or directory must make the
// open fail; damage in the middle of the stream's chain lets it open, and the full read must then
// fail and not loop.
TEST_F(Compound_Test, DamagedDocumentsFailWithTheirMessages)
{
    const Bytes stream = Stream_With_Bof(true, 60000);
    const Bytes good = Build_Compound({{"Workbook", stream}});
    // A first opening of the undamaged document gives the stream's first sector, from which the
    // cases work out the FAT entries to damage.
    Xls_Storage probe;
    ASSERT_EQ(Open_Bytes(probe, good), 0);
    const uint32_t first = probe.stream_start;
    Close_Xls_Storage(probe);

    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> damage;
        // Some cases below give this as true or false, which become 1 and 0.
        int opens; // 1 opens, 0 fails, 2 either: only the bounds matter
        const char* message;
    };
    // The stream takes 118 sectors, so first + 30 lies well inside its chain. The value 124 is
    // still below the 128 entries of a FAT sector but lies past the end of the file, so it gets by
    // the FAT bound and fails at the data, while 0x7000000 fails at the FAT bound. The directory
    // is sector 0, at byte 512, and its second entry, 128 bytes on, is the workbook, with its size
    // at byte 120 of the entry.
    const Case cases[] = {
        {"a chain that loops back", [&](Bytes& f) { Put32(f, Fat_Entry_Offset(f, first + 20), first + 3); },
         1, "End of Stream found too soon."},
        {"a chain that points at itself",
         [&](Bytes& f) { Put32(f, Fat_Entry_Offset(f, first + 5), first + 5); }, 1,
         "End of Stream found too soon."},
        {"a chain that ends early",
         [&](Bytes& f) { Put32(f, Fat_Entry_Offset(f, first + 30), END_OF_CHAIN); }, 1,
         "End of Stream found too soon."},
        {"a chain that points past the FAT",
         [&](Bytes& f) { Put32(f, Fat_Entry_Offset(f, first + 30), 0x7000000); }, true,
         "FAT segment out of bounds."},
        {"a chain into sectors past the end of the file",
         [&](Bytes& f) { Put32(f, Fat_Entry_Offset(f, first + 30), 124); }, true,
         "Excel data stream truncated."},
        {"no FAT sector", [&](Bytes& f) { Put32(f, 44, 0); }, false,
         "File Allocation Table missing in OLE Compound Document."},
        {"a FAT sector past the file", [&](Bytes& f) { Put32(f, 76, 0x00FFFFFF); }, false,
         "FAT page not found in OLE Compound Document."},
        {"a directory past the FAT", [&](Bytes& f) { Put32(f, 48, 0x00FFFFFF); }, false,
         "Bad Table of Contents in OLE 2 Compound Document."},
        {"no root entry", [&](Bytes& f) { f[512] = 'X'; }, false,
         "Root Directory not found in OLE Compound Document.\nThis file could be corrupt\nIf Excel will read "
         "it, resave "
         "it with a new file name."},
        {"an odd sector size", [&](Bytes& f) { f[30] = 20; }, false,
         "The file: test.xls is not an valid Excel file!"},
        {"an empty stream", [&](Bytes& f) { Put32(f, 512 + 128 + 120, 0); }, false,
         "Workbook File stream is empty."},
        {"a stream too large", [&](Bytes& f) { Put32(f, 512 + 128 + 120, 800000000); }, false,
         "Excel File stream too large for this version of QuarNel."},
        {"a huge count of FAT sectors and a DIFAT chain that loops",
         [&](Bytes& f)
         {
             // A reader that reserved memory for this count, or trusted it as a loop limit, would
             // run out of memory or time.
             Put32(f, 44, 0x7FFFFFFF);
             // Starts at 1 so that the entry for the real FAT sector stays in place; the others
             // all name sector 0, the directory. Byte 68, set below, sends the chain of further
             // lists to sector 0 as well.
             for (int i = 1; i < 109; ++i)
                 Put32(f, 76 + 4 * i, 0);
             Put32(f, 68, 0);
         },
         2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        c.damage(file);
        Xls_Storage storage;
        const int opened = Open_Bytes(storage, file);
        if (c.opens == 1)
        {
            ASSERT_EQ(opened, 0);
            // Asks for the full 60000 bytes at once, so the read has to pass the damaged link,
            // which lies between 5 and 30 sectors into the stream.
            Bytes out(stream.size());
            int error = 0;
            EXPECT_EQ(Read_Xls_Bytes(storage, out.data(), static_cast<long>(out.size()), &error), 1);
            EXPECT_EQ(error, 1);
        }
        else if (c.opens == 0)
        {
            EXPECT_EQ(opened, 1);
        }
        if (c.message)
        {
            EXPECT_TRUE(shell.Saw_Message(c.message)) << c.message;
        }
        // Whatever the file says, the tables stay within what the file can hold.
        EXPECT_LE(storage.fat.size() * 4, file.size() + 4);
        shell.messages.clear();
    }
}

// The same kinds of damage for a stream of 3000 bytes, which lies in 47 mini sectors of 64 bytes
// and is followed through the mini-FAT.
TEST_F(Compound_Test, SmallStreamsOfDamagedMiniTablesFail)
{
    const Bytes stream = Stream_With_Bof(true, 3000);
    const Bytes good = Build_Compound({{"Workbook", stream}});
    // The mini-FAT is the sector after the directory (sector 1): make its chain loop.
    Bytes looped = good;
    // Sector 1 starts at byte 512 * 2. Entry 10 now leads back to mini sector 2, so the chain goes
    // round through 2 to 10 and never reaches the 47 sectors that the size calls for. The document
    // still opens; the full read is what fails.
    Put32(looped, 512 * 2 + 4 * 10, 2);
    Xls_Storage storage;
    ASSERT_EQ(Open_Bytes(storage, looped), 0);
    Bytes out(stream.size());
    int error = 0;
    EXPECT_EQ(Read_Xls_Bytes(storage, out.data(), static_cast<long>(out.size()), &error), 1);
    Close_Xls_Storage(storage);

    // Byte 60 of the header names the first mini-FAT sector. Zero sends the reader to the
    // directory sector, and the open must refuse that.
    Bytes no_mini_fat = good;
    Put32(no_mini_fat, 60, 0);
    EXPECT_EQ(Open_Bytes(storage, no_mini_fat), 1);
    EXPECT_TRUE(shell.Saw_Message(
        "Invalid Data Storage location:  Attempting to correct this error.\n(This only "
        "occurs in small Excel 5/95 files.\nAdd a blank page and resave to fix this error.)."));
    Close_Xls_Storage(storage);

    // Mini sector 100 would start at byte 6400 of a mini-stream that holds about 3000. The field
    // is the start sector of the workbook's directory entry, 4 bytes before its size.
    Bytes past = good;
    Put32(past, 512 + 128 + 116, 100); // a first mini sector far beyond the mini-stream
    EXPECT_EQ(Open_Bytes(storage, past), 1);
    EXPECT_TRUE(shell.Saw_Message("Invalid sector in Root Entry FAT chain."));
}

// CONTINUE records in a stream: the reader is at the start of a record's text.
class Continued_Chars_Test : public Compound_Test
{
protected:
    // Opens a document whose workbook stream is the BOF record followed by `records`.
    void Open_With(const Bytes& records)
    {
        Bytes stream(BOF_EXCEL97, BOF_EXCEL97 + 8);
        // Four bytes of record header and 16 of body: the BOF is filled up to 20 bytes with zeros,
        // so the test's records start at offset 20.
        stream.resize(4 + 16, 0);
        Append(stream, records);
        // Padding to 5000 bytes takes the stream over the 4096 cutoff, so it is read from ordinary
        // sectors.
        stream.resize(std::max<std::size_t>(stream.size(), 5000), 0);
        file = Build_Compound({{"Workbook", stream}});
        ASSERT_EQ(Open_Bytes(storage, file), 0);
        int error = 0;
        // A null target skips the bytes. This leaves the reader at offset 20, the first byte of
        // the text.
        ASSERT_EQ(Read_Xls_Bytes(storage, nullptr, 20, &error), 0);
    }
    Bytes file;
    Xls_Storage storage;
};

// A text keeps the character width it began with, whatever width its CONTINUE records use: narrow
// characters gain a zero byte and wide ones are cut down to one byte.
TEST_F(Continued_Chars_Test, ContinuedTextsKeepTheWidthOfTheirFirstPart)
{
    struct Case
    {
        const char* what;
        // Bytes per character, 1 or 2, in the first part and in the output; count is in
        // characters, first_part in bytes.
        int width;
        long count;
        long first_part; // bytes of the first part in its record
        Bytes continued; // the CONTINUE records
        // With 1, each CONTINUE body starts with a byte that gives its width, 0 for narrow and 1
        // for wide. With 0 there is no such byte and the whole body is text.
        int string_mode;
        Bytes expected;
        int continuations;
    };
    // In the second case the first part gives "ab" and the wide CONTINUE adds three characters.
    // 'c' fits in a byte, 0x0141 comes out as its low byte 'A', and 0x0193 becomes '_'. In the
    // third, the tab 0x0009 becomes a blank.
    const Case cases[] = {
        {"wide text continued narrow",
         2,
         4,
         4,
         Biff_Record(0x3C, {0x00, 'c', 'd'}),
         1,
         {'a', 0, 'b', 0, 'c', 0, 'd', 0},
         1},
        {"narrow text continued wide",
         1,
         5,
         2,
         Biff_Record(0x3C, {0x01, 'c', 0, 0x41, 0x01, 0x93, 0x01}),
         1,
         {'a', 'b', 'c', 'A', '_'},
         1},
        {"control characters become blanks when narrowed",
         1,
         3,
         1,
         Biff_Record(0x3C, {0x01, 0x09, 0x00, 'z', 0}),
         1,
         {'a', ' ', 'z'},
         1},
        {"two continuations, the last narrow again",
         2,
         4,
         2,
         []
         {
             // One narrow character and then two wide ones: the width byte has to be read again at
             // each CONTINUE and not carried over from the one before.
             Bytes b = Biff_Record(0x3C, {0x00, 'b'});
             Append(b, Biff_Record(0x3C, {0x01, 'c', 0, 'd', 0}));
             return b;
         }(),
         1,
         {'a', 0, 'b', 0, 'c', 0, 'd', 0},
         2},
        {"narrow continued outside string mode",
         1,
         4,
         2,
         Biff_Record(0x3C, {'c', 'd'}),
         0,
         {'a', 'b', 'c', 'd'},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes records;
        // The first part: a record of which the text is all there is.
        Bytes first;
        // Four bytes of width 2 give 'a', 0, 'b', 0; two bytes of width 1 give 'a', 'b'. The text
        // has no record header of its own, because the reader is meant to stand behind it already.
        for (long i = 0; i < c.first_part; ++i)
            first.push_back(c.width == 2 ? (i % 2 == 0 ? static_cast<unsigned char>('a' + i / 2) : 0)
                                         : static_cast<unsigned char>('a' + i));
        Append(records, first);
        Append(records, c.continued);
        Open_With(records);
        storage.string_continue = c.string_mode;
        // 0xEE occurs in none of the expected texts, so a byte that was not written shows up in
        // the comparison.
        Bytes out(static_cast<std::size_t>(c.count * c.width), 0xEE);
        long consumed = 0;
        // On entry this is the length of the record being read, with nothing consumed yet; the
        // call updates both.
        long length = c.first_part;
        int error = 0;
        int continuations = 0;
        ASSERT_EQ(Read_Continued_Chars(storage, out.data(), c.count, c.width, &consumed, &length, &error,
                                       &continuations),
                  0);
        EXPECT_TRUE(out == c.expected);
        // Each case asks for exactly the characters that its records hold, so the read must end at
        // the end of a record.
        EXPECT_EQ(consumed, length);
        EXPECT_EQ(continuations, c.continuations);
        // The storage belongs to the fixture and is opened again in the next round.
        Close_Xls_Storage(storage);
    }
    EXPECT_TRUE(shell.messages.empty());
}

// Four characters are wanted and the first part has two. An empty CONTINUE could never supply the
// rest, and a record of another type is not text, even though the body here looks like a valid
// continuation.
TEST_F(Continued_Chars_Test, OnlyANonEmptyContinueRecordContinuesAText)
{
    for (const Bytes& next : {Biff_Record(0x3C, {}), Biff_Record(0x0204, {0x00, 'c'})})
    {
        Bytes records = {'a', 'b'};
        Append(records, next);
        Open_With(records);
        Bytes out(4);
        long consumed = 0;
        long length = 2;
        int error = 0;
        // The count of continuations is optional: null is passed for it here.
        EXPECT_EQ(Read_Continued_Chars(storage, out.data(), 4, 1, &consumed, &length, &error, nullptr), 1);
        EXPECT_EQ(error, 1);
        EXPECT_TRUE(shell.Saw_Message("Invalid continuation record in Excel file."));
        shell.messages.clear();
        Close_Xls_Storage(storage);
    }
}

TEST_F(Compound_Test, FindsABofInAChainAndListsTheChainHeads)
{
    // At 6000 bytes this stream, like the 5000-byte workbook, is above the cutoff and gets a FAT
    // chain of its own; neither adds a mini-stream, which would bring more chain heads.
    Bytes hidden(3000 * 2, 0x33);
    std::memcpy(hidden.data() + 510, BOF_EXCEL5, 8); // across the first sector boundary
    const Bytes file = Build_Compound({{"Workbook", Stream_With_Bof(true, 5000)}, {"Data", hidden}});
    Xls_Storage storage;
    ASSERT_EQ(Open_Bytes(storage, file), 0);
    const std::vector<uint32_t> heads = List_Chain_Heads(storage);
    // The directory, the two streams' chains: each a head of its own.
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0], 0u);
    const uint32_t data_start = heads[2];
    // The Excel 97 BOF exists only in the other stream, so this search has to stay within the
    // given chain and return 1. The next one finds the Excel 5 BOF from the same head.
    EXPECT_EQ(Find_Bof_In_Chain(storage, data_start, BOF_EXCEL97, 8), 1);
    ASSERT_EQ(Find_Bof_In_Chain(storage, data_start, BOF_EXCEL5, 8), 0);
    // A match makes the chain the storage's current stream, with the reader placed at the BOF, as
    // the next read confirms.
    EXPECT_EQ(storage.stream_start, data_start);
    unsigned char bof[8];
    int error = 0;
    ASSERT_EQ(Read_Xls_Bytes(storage, bof, 8, &error), 0);
    EXPECT_EQ(std::memcmp(bof, BOF_EXCEL5, 8), 0);
}

// The search leaves the reader at the first whole match of the chain, wherever it lies in its
// sector, past beginnings of the pattern that break off.
TEST_F(Compound_Test, TheBofSearchStopsAtTheFirstWholeMatch)
{
    // At 504 the BOF ends exactly with its sector, so the byte after it comes from the next one.
    // At 300 the false start at 297 keeps just three bytes before the real BOF overwrites it: the
    // byte that breaks the match is itself the first of the BOF, and a search that dropped it
    // would miss the match. In the case of 1030 the false start at 1023 crosses a sector boundary
    // and runs right up to the real one.
    const struct
    {
        std::size_t offset;              // of the BOF in the stream
        std::vector<std::size_t> broken; // where a BOF that breaks off after 7 bytes stands
    } cases[] = {
        {0, {}}, {1, {}}, {300, {290, 297}}, {504, {}}, {1030, {20, 1023}}, {1536 + 7, {1536}},
    };
    for (const auto& c : cases)
    {
        Bytes hidden(3000 * 2, 0x44);
        for (const std::size_t at : c.broken)
        {
            std::memcpy(hidden.data() + at, BOF_EXCEL5, 7);
            // Spoils the eighth byte, so the match breaks at the last moment. The real BOF is
            // copied in afterwards because it may lie over this byte, as it does at 1030 and 1543.
            hidden[at + 7] = 0x01;
        }
        std::memcpy(hidden.data() + c.offset, BOF_EXCEL5, 8);
        // Marks the byte behind the BOF. Reading nine bytes and finding the mark last shows that
        // the reader stood exactly at the match and went on correctly from there.
        hidden[c.offset + 8] = 0x99;
        const Bytes file = Build_Compound({{"Workbook", Stream_With_Bof(true, 5000)}, {"Data", hidden}});
        Xls_Storage storage;
        ASSERT_EQ(Open_Bytes(storage, file), 0);
        const std::vector<uint32_t> heads = List_Chain_Heads(storage);
        ASSERT_EQ(heads.size(), 3u);
        ASSERT_EQ(Find_Bof_In_Chain(storage, heads[2], BOF_EXCEL5, 8), 0) << c.offset;
        unsigned char bof[9];
        int error = 0;
        ASSERT_EQ(Read_Xls_Bytes(storage, bof, 9, &error), 0) << c.offset;
        EXPECT_EQ(std::memcmp(bof, BOF_EXCEL5, 8), 0) << c.offset;
        EXPECT_EQ(bof[8], 0x99) << c.offset;
    }
}

} // namespace

// Writing compound documents: the layout of a new document, what a widely used reader of
// compound documents and two spreadsheet programs find in it, the growth of the output buffer
// and the rewrite of an enlarged workbook stream into an existing document.

#include "../../outside_programs.h"
#include "compound_test_support.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/compound/compound_writer.h"
#include "tests/case_names.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace
{

// Puts four bytes together with the lowest first, so 90 00 00 00 gives 144. The top byte is cast
// before its shift, because 0x80 or more shifted by 24 does not fit a signed int. There is no
// bounds check: `at + 3` must lie inside the buffer.
uint32_t Get32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A workbook stream of `size` bytes: a minimal workbook, then zero bytes.
Bytes Workbook_Of_Size(bool excel97, std::size_t size)
{
    Bytes stream = Minimal_Workbook(excel97, "Data", 12.5, "Plot");
    // Padding lengthens a stream and never cuts one: a minimal workbook longer than `size` comes
    // back at its own length, with its records whole.
    if (stream.size() < size)
        stream.resize(size, 0);
    return stream;
}

// One stream under the name the listing gives it. A leading control character is spelled out
// there, so the tests look for the four visible characters \x05, not for the byte 5.
struct Peer_Stream
{
    std::string name;
    Bytes bytes;
};

// The streams olefile reads from the document, in its order.
::testing::AssertionResult Peer_Streams(const std::filesystem::path& path, const std::filesystem::path& out,
                                        std::vector<Peer_Stream>& streams)
{
    streams.clear();
    std::filesystem::create_directories(out);
    int status = 0;
    const std::string listing = Run_Compound_Peer(path, out, &status);
    if (status != 0)
        return ::testing::AssertionFailure() << "olefile refused " << path << ": " << listing;
    std::istringstream lines(listing);
    int n;
    std::string name;
    std::size_t size;
    // The loop ends at the first line that does not read as number, word and number, so a name
    // must hold no blank. A listing cut short this way shows up in the callers' count of streams.
    while (lines >> n >> name >> size)
    {
        Bytes bytes = File_Contents(out / (std::to_string(n) + ".bin"));
        if (bytes.size() != size)
            return ::testing::AssertionFailure()
                   << "stream " << name << " of " << size << " bytes came out as " << bytes.size();
        streams.push_back({name, bytes});
    }
    return ::testing::AssertionSuccess();
}

// The pointer leads into `streams` and holds while that vector is neither changed nor destroyed.
// An unknown name gives null.
const Bytes* Find_Stream(const std::vector<Peer_Stream>& streams, const std::string& name)
{
    for (const Peer_Stream& s : streams)
        if (s.name == name)
            return &s.bytes;
    return nullptr;
}

using case_names::operator<<;

struct Layout_Case
{
    bool excel97;
    uint32_t workbook;
    uint32_t mini_sectors; // U
    // A FAT sector holds 128 entries, one for each sector after the header, the FAT's own
    // included. The fourth case has 14028 sectors: 109 FAT sectors cover 13952 of them, so it
    // takes 110.
    uint32_t fat_sectors;  // B
    // The header lists 109 FAT sectors and a DIFAT sector 127 more. In the last case 237 FAT
    // sectors would need two DIFAT sectors and cover 30336 sectors, but the file would then have
    // 30337, hence the 238th.
    uint32_t difat_sectors;
    uint32_t file_sectors; // after the header
    // Bytes in the mini-stream, where each stream is rounded up to 64. For the 3000-byte workbook
    // that is 3008, plus 128 for the 106 bytes of CompObj and 64 for the 56 bytes of the summary:
    // 3200, which fills 7 sectors.
    uint32_t root_size;
};

class Compound_Layout_Test : public Compound_Test, public ::testing::WithParamInterface<Layout_Case>
{
};

// B = 110 (one DIFAT sector), then a size where the plain count of FAT sectors would leave the
// second DIFAT sector without a FAT entry.
const Layout_Case LAYOUT_CASES[] = {
    {false, 3000, 7, 1, 0, 3 + 7, 3200},
    {true, 4096, 0, 1, 0, 2 + 16 + 8, 0},
    {false, 5000, 1, 1, 0, 4 + 10, 192},
    {true, 13900 * 512, 0, 110, 1, 2 + 1 + 109 + 16 + 13900, 0},
    {false, 13900 * 512, 1, 110, 1, 4 + 1 + 109 + 13900, 192},
    {true, 30081 * 512, 0, 238, 2, 2 + 2 + 237 + 16 + 30081, 0},
};

// Checks one size in four steps: the plan's arithmetic, the header of the written file, olefile's
// reading and our own reader's. The expected counts come from the table, so a mistake that the
// plan and the writer share still shows.
TEST_P(Compound_Layout_Test, WritesTheLayoutAndTheStreamsAPeerReads)
{
    ASSERT_TRUE(HavePythonModule("olefile", "python3-olefile"));
    const Layout_Case& c = GetParam();
    const Compound_Layout layout = Plan_Compound_File(c.workbook, c.excel97);
    EXPECT_EQ(layout.mini_stream_sectors, c.mini_sectors);
    EXPECT_EQ(layout.fat_sectors, c.fat_sectors);
    EXPECT_EQ(layout.difat_sectors, c.difat_sectors);
    EXPECT_EQ(layout.total_sectors, c.file_sectors);
    EXPECT_EQ(layout.root_size, c.root_size);

    const Bytes stream = Workbook_Of_Size(c.excel97, c.workbook);
    const std::filesystem::path path = folder / "out.xls";
    ASSERT_TRUE(Write_Workbook_File(path, stream, c.excel97));
    const Bytes file = File_Contents(path);
    // The header takes the first 512 bytes, so a document of 26 sectors has 27 * 512 = 13824. This
    // must hold before the header fields below are read from the buffer.
    ASSERT_EQ(file.size(), 512u * (1 + c.file_sectors));
    // The header keeps the count of FAT sectors at offset 44, the first DIFAT sector at 68 and the
    // count of DIFAT sectors at 72. Sector numbers start after the header.
    EXPECT_EQ(Get32(file, 44), c.fat_sectors);
    EXPECT_EQ(Get32(file, 72), c.difat_sectors);
    // DIFAT sectors follow the directory (and the mini-FAT and mini-stream).
    EXPECT_EQ(Get32(file, 68), c.difat_sectors ? (c.mini_sectors ? 4u : 2u) : END_OF_CHAIN);

    std::vector<Peer_Stream> streams;
    ASSERT_TRUE(Peer_Streams(path, folder / "peer", streams));
    const char* name = c.excel97 ? "Workbook" : "Book";
    const Bytes* workbook = Find_Stream(streams, name);
    ASSERT_NE(workbook, nullptr) << name;
    // The comparison stands inside EXPECT_TRUE, so a mismatch reports the expression and not the
    // contents of streams that reach 15 MB.
    EXPECT_TRUE(*workbook == stream);
    ASSERT_EQ(streams.size(), 3u);
    if (c.excel97)
    {
        ASSERT_NE(Find_Stream(streams, "\\x05SummaryInformation"), nullptr);
        ASSERT_NE(Find_Stream(streams, "\\x05DocumentSummaryInformation"), nullptr);
        // At 4096 bytes a property stream just reaches the size for regular sectors. Two such
        // streams make the 16 sectors that the table adds for the Excel 97 form, which therefore
        // needs no mini-stream.
        EXPECT_EQ(Find_Stream(streams, "\\x05SummaryInformation")->size(), 4096u);
    }
    else
    {
        ASSERT_NE(Find_Stream(streams, "\\x01CompObj"), nullptr);
        EXPECT_EQ(Find_Stream(streams, "\\x01CompObj")->size(), 106u);
        ASSERT_NE(Find_Stream(streams, "\\x05SummaryInformation"), nullptr);
        EXPECT_EQ(Find_Stream(streams, "\\x05SummaryInformation")->size(), 56u);
    }

    // Our reader finds the same stream where the writer put it.
    Xls_Storage storage;
    ASSERT_EQ(Open_Xls_Storage(storage, path.c_str(), 1), 0);
    EXPECT_EQ(storage.excel97, c.excel97 ? 1 : 0);
    // 4096 itself already counts as large; 4095 would be the last size for the mini-stream.
    EXPECT_EQ(storage.small_stream, c.workbook < 4096 ? 1 : 0);
    EXPECT_TRUE(Read_Whole_Stream(storage, stream.size()) == stream);
    EXPECT_TRUE(shell.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Compound_Layout_Test, ::testing::ValuesIn(LAYOUT_CASES));

TEST_F(Compound_Test, PropertySetsCarryTheirFormatIdsAndProperties)
{
    ASSERT_TRUE(HavePythonModule("olefile", "python3-olefile"));
    const std::filesystem::path path = folder / "props.xls";
    ASSERT_TRUE(Write_Workbook_File(path, Workbook_Of_Size(true, 4096), true));
    std::vector<Peer_Stream> streams;
    ASSERT_TRUE(Peer_Streams(path, folder / "peer", streams));
    const Bytes& summary = *Find_Stream(streams, "\\x05SummaryInformation");
    const Bytes& document = *Find_Stream(streams, "\\x05DocumentSummaryInformation");
    static const unsigned char summary_id[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                 0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    static const unsigned char document_id[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                  0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
    // A property set starts with 28 bytes of header, then the 16-byte format id and a 4-byte
    // section offset, which puts the section at 48. The section opens with its own size.
    EXPECT_EQ(std::memcmp(summary.data() + 28, summary_id, 16), 0);
    EXPECT_EQ(std::memcmp(document.data() + 28, document_id, 16), 0);
    EXPECT_EQ(Get32(summary, 48 + 0), 144u);
    EXPECT_EQ(Get32(document, 48 + 0), 152u);
    // The heading pairs sit at the section's offset 0x75: "Worksheets", 1.
    EXPECT_EQ(Get32(document, 48 + 4 + 4 + 8 * 5 + 4), 0x75u);
    // The section is 152 bytes long and 0x75 is 117, so these 35 bytes run exactly to its end.
    const std::string pairs(document.begin() + 48 + 0x75, document.begin() + 48 + 0x75 + 35);
    EXPECT_NE(pairs.find("Worksheets"), std::string::npos);
    // The string's type and length take 8 bytes at the property's offset 0x40; the seven
    // characters of the text follow.
    const std::string author(summary.begin() + 48 + 0x40 + 8, summary.begin() + 48 + 0x40 + 15);
    EXPECT_EQ(author, "QuarNel");
}

// Spreadsheet programs open what the writer wrote: the Excel 97 form, and the Excel 5/95 form
// with the workbook in the mini-stream and in regular sectors.
TEST_F(Compound_Test, SpreadsheetProgramsOpenTheWrittenWorkbooks)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    struct Form
    {
        bool excel97;
        std::size_t size;
        const char* name;
    };
    // Size 0 leaves the minimal workbook at its own length. 6000 is past the 4096 limit and puts
    // the Excel 5/95 workbook into regular sectors.
    const Form forms[] = {{true, 0, "book97"}, {false, 0, "book95"}, {false, 6000, "book95big"}};
    std::string files;
    for (const Form& form : forms)
    {
        Bytes stream = Minimal_Workbook(form.excel97, "Data", 12.5, "Plot");
        if (stream.size() < form.size)
            stream.resize(form.size, 0);
        ASSERT_TRUE(Write_Workbook_File(folder / (std::string(form.name) + ".xls"), stream, form.excel97));
        files += " '" + (folder / (std::string(form.name) + ".xls")).string() + "'";
    }
    // One start of LibreOffice converts all three.
    const std::string soffice = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                                "' /usr/bin/soffice -env:UserInstallation=file://" + folder.string() +
                                "/profile --headless --convert-to csv --outdir '" + (folder / "lo").string() +
                                "'" + files + " >/dev/null 2>&1";
    // The profile and HOME lie in the test's folder, so the run neither reads nor changes the
    // user's own LibreOffice settings.
    ASSERT_EQ(std::system(soffice.c_str()), 0);
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.name);
        const Bytes l = File_Contents(folder / "lo" / (std::string(form.name) + ".csv"));
        EXPECT_EQ(std::string(l.begin(), l.end()), "12.5,Plot\n");

        const std::filesystem::path gnumeric_csv = folder / (std::string(form.name) + ".gnumeric.csv");
        const std::string ssconvert = "/usr/bin/ssconvert '" +
                                      (folder / (std::string(form.name) + ".xls")).string() + "' '" +
                                      gnumeric_csv.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(ssconvert.c_str()), 0);
        // Gnumeric leaves out the label of a cell whose format record the minimal workbook
        // lacks; the number shows that it found the workbook stream.
        const Bytes g = File_Contents(gnumeric_csv);
        EXPECT_EQ(std::string(g.begin(), g.end()).substr(0, 4), "12.5");
    }
}

TEST_F(Compound_Test, TheOutputBufferRefusesOversizedPiecesAndStreams)
{
    Xls_Storage storage;
    std::vector<unsigned char> chunk(65537, 1);
    // One piece may have at most 65536 bytes. A larger one is refused without a message and adds
    // nothing, as the position of 65539 below shows.
    EXPECT_EQ(Append_Xls_Bytes(storage, chunk.data(), 65537), 1);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(Append_Xls_Bytes(storage, chunk.data(), 65536), 0);
    EXPECT_EQ(Append_Xls_Bytes(storage, nullptr, 0), 0);
    // A null source stands for zero bytes: 65536 ones and three zeros make the position 65539,
    // with the last one at index 65535 and the last zero at 65538.
    EXPECT_EQ(Append_Xls_Bytes(storage, nullptr, 3), 0);
    EXPECT_EQ(storage.position, 65539u);
    EXPECT_EQ(storage.stream_buffer[65538], 0);
    EXPECT_EQ(storage.stream_buffer[65535], 1);

    Xls_Storage small;
    small.max_stream_size = MAX_ADDED_XLS_STREAM;
    int result = 0;
    // The 200 pieces come to 13107200 bytes, which is past the limit; the loop ends at the first
    // refusal. Unlike an oversized piece, this refusal shows a message.
    for (int i = 0; i < 200 && result == 0; ++i)
        result = Append_Xls_Bytes(small, chunk.data(), 65536);
    EXPECT_EQ(result, 1);
    EXPECT_LE(small.position, MAX_ADDED_XLS_STREAM);
    EXPECT_TRUE(shell.Saw_Message(
        "Data space in Excel required exceeds QuarNel capabilities to add spreadsheet (6MB)!"));
}

TEST_F(Compound_Test, ABareStreamIsWrittenAsItStands)
{
    const Bytes stream = Biff_Record(0x0009, {0x07, 0x00, 0x10, 0x00});
    Xls_Storage storage;
    storage.bare_stream = 1;
    ASSERT_EQ(Append_Xls_Bytes(storage, stream.data(), static_cast<long>(stream.size())), 0);
    const std::filesystem::path path = folder / "bare.xls";
    storage.output_file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(storage.output_file, nullptr);
    // The writer uses the handle that the storage holds and leaves it open. The file has to be
    // closed before it is compared, or buffered bytes could still be missing from it.
    EXPECT_EQ(Write_Compound_File(storage), 1);
    std::fclose(storage.output_file);
    EXPECT_TRUE(File_Contents(path) == stream);
}

// The rewrite of an enlarged workbook stream into a copy of the document.
class Rewrite_Test : public Compound_Test
{
protected:
    // Writes `old_stream` as a new document, reads it, rewrites `new_stream` into a copy and
    // gives the copy's path; `result` is what the rewrite answered.
    std::filesystem::path Rewrite(const Bytes& old_stream, const Bytes& new_stream, bool excel97, int* result,
                                  uint32_t limit = MAX_ADDED_XLS_STREAM)
    {
        const std::filesystem::path original = folder / "original.xls";
        const std::filesystem::path copy = folder / "copy.xls";
        EXPECT_TRUE(Write_Workbook_File(original, old_stream, excel97));
        // The rewrite changes the copy while the storage was read from the original, which stays
        // available for comparison. Overwriting is allowed because one test calls this repeatedly
        // in the same folder.
        std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
        Xls_Storage storage;
        storage.max_stream_size = limit;
        EXPECT_EQ(Open_Xls_Storage(storage, original.c_str(), 1), 0);
        // Opening may have left a read position and buffered bytes behind. Both counters go back
        // to zero so that the new stream is gathered from the start of an empty buffer.
        storage.position = 0;
        storage.filled = 0;
        Bytes kept_buffer;
        storage.stream_buffer.swap(kept_buffer); // a small stream was held here
        // The pieces keep to the 65536 bytes that one append accepts: a stream of 300000 goes in
        // as four full pieces and one of 37856.
        for (std::size_t at = 0; at < new_stream.size(); at += 65536)
            EXPECT_EQ(
                Append_Xls_Bytes(storage, new_stream.data() + at,
                                 static_cast<long>(std::min<std::size_t>(65536, new_stream.size() - at))),
                0);
        // Mode "r+b" opens the copy for change in place; "wb" would empty it and lose the streams
        // that have to survive.
        storage.output_file = std::fopen(copy.c_str(), "r+b");
        EXPECT_NE(storage.output_file, nullptr);
        *result = Rewrite_Workbook_Stream(storage);
        std::fclose(storage.output_file);
        storage.output_file = nullptr;
        return copy;
    }

    // Reads the document with our reader and with olefile, since an error shared by our writer and
    // reader would pass the first check alone. CompObj lies in the mini-stream, so its size also
    // shows that moving the workbook left its neighbours in place.
    void Expect_Reads(const std::filesystem::path& path, const Bytes& stream, bool excel97)
    {
        Xls_Storage storage;
        ASSERT_EQ(Open_Xls_Storage(storage, path.c_str(), 1), 0);
        EXPECT_TRUE(Read_Whole_Stream(storage, stream.size()) == stream);
        EXPECT_EQ(storage.stream_size, stream.size());
        std::vector<Peer_Stream> streams;
        ASSERT_TRUE(Peer_Streams(path, folder / "peer", streams));
        const Bytes* peer = Find_Stream(streams, excel97 ? "Workbook" : "Book");
        ASSERT_NE(peer, nullptr);
        EXPECT_TRUE(*peer == stream);
        // The other streams are kept.
        EXPECT_EQ(streams.size(), 3u);
        if (!excel97)
        {
            ASSERT_NE(Find_Stream(streams, "\\x01CompObj"), nullptr);
            EXPECT_EQ(Find_Stream(streams, "\\x01CompObj")->size(), 106u);
        }
    }
};

TEST_F(Rewrite_Test, AnEnlargedStreamReadsBackWhereverItGoes)
{
    ASSERT_TRUE(HavePythonModule("olefile", "python3-olefile"));
    struct Case
    {
        bool excel97;
        std::size_t old_size;
        std::size_t new_size;
        const char* what;
    };
    // The sizes pick the path. 9000 bytes need 18 sectors, which one FAT sector still covers;
    // 300000 need 586 and more FAT sectors. 3900 and 4000 stay below 4096 and in the mini-stream,
    // while 40000 leaves it.
    const Case cases[] = {
        {true, 4096, 9000, "regular chain extended"}, {true, 4096, 300000, "FAT sectors appended"},
        {false, 3000, 3900, "mini chain extended"},   {false, 3000, 40000, "moved out of the mini-stream"},
        {false, 200, 4000, "mini-stream grown"},      {false, 9000, 20000, "Excel 95 regular chain"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes old_stream = Workbook_Of_Size(c.excel97, c.old_size);
        Bytes new_stream = Workbook_Of_Size(c.excel97, c.new_size);
        // The pattern starts 8 bytes before the old end, so the last old sector has to change too.
        // New bytes that were not written would differ from it, where zeros could pass for
        // padding.
        for (std::size_t i = old_stream.size() - 8; i < new_stream.size(); ++i)
            new_stream[i] = static_cast<unsigned char>(i * 7 + 1);
        int result = 0;
        const std::filesystem::path copy = Rewrite(old_stream, new_stream, c.excel97, &result);
        ASSERT_EQ(result, 1);
        Expect_Reads(copy, new_stream, c.excel97);
        EXPECT_EQ(File_Contents(copy).size() % 512, 0u);
    }
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Rewrite_Test, AStreamWhoseFatWouldPassTheHeaderListLeavesTheCopyAsItWas)
{
    // The size limit of an added sheet keeps the FAT within the header's list; past it the
    // rewrite refuses before it writes anything.
    Bytes old_stream = Workbook_Of_Size(true, 4096);
    int result = 0;
    // 108 * 65536 bytes fill 13824 sectors, the entries of 108 FAT sectors. The remaining sectors
    // call for one more, which makes the 109 that the header can list.
    Rewrite(old_stream, Workbook_Of_Size(true, 108 * 65536), true, &result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(shell.messages.empty());

    // The raised limit lets the appends succeed, so the refusal comes from the rewrite: 8000000
    // bytes are 15625 sectors and need at least 123 FAT sectors.
    const std::filesystem::path copy =
        Rewrite(old_stream, Workbook_Of_Size(true, 8000000), true, &result, MAX_XLS_STREAM);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(File_Contents(copy) == File_Contents(folder / "original.xls"));
    EXPECT_TRUE(shell.Saw_Message(
        "Data space in Excel required exceeds QuarNel capabilities to add spreadsheet (676MB)!"));
}

TEST_F(Rewrite_Test, ADocumentWithoutTheWorkbookEntryIsRefused)
{
    const Bytes stream = Workbook_Of_Size(true, 5000);
    // "Worksheet" shares its first four letters with "Workbook", so a search that compared just
    // the start of the name would wrongly accept this entry.
    const Bytes file = Build_Compound({{"Worksheet", stream}});
    const std::filesystem::path path = folder / "other.xls";
    Write_File(path, file);
    Xls_Storage storage;
    ASSERT_EQ(Open_Xls_Storage(storage, path.c_str(), 1), 0);
    storage.excel97 = 1;
    storage.output_file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(storage.output_file, nullptr);
    EXPECT_EQ(Rewrite_Workbook_Stream(storage), 0);
    std::fclose(storage.output_file);
    EXPECT_TRUE(shell.Saw_Message("Excel File data stream not found in OLE2 file."));
    EXPECT_TRUE(File_Contents(path) == file);
}

} // namespace

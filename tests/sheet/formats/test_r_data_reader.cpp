// Reading R data files: files that R itself writes (made by Rscript in the test, in both
// forms), our own files read back, and damaged files.

#include "../../outside_programs.h"
#include "format_test_support.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/formats/r_data/r_data_reader.h"
#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/formats/r_data/r_items.h"
#include "sheet/formats/r_data/r_version3.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_registry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <zlib.h>

namespace
{

// The objects R saves for the reader, each in a file <name>.bin and <name>.asc.
const char* const R_OBJECTS = R"(
frame <- data.frame(num = c(1.5, NA, Inf, -Inf, NaN), int = c(1L, NA, 3L, 4L, 5L),
                    lgl = c(TRUE, FALSE, NA, TRUE, TRUE),
                    fac = factor(c("x", "y", "x", NA, "y")),
                    chr = c("p", "q", "H\u00f6he", "", "a b"),
                    day = as.Date(c("1970-01-01", "2000-03-01", NA, "1969-12-31", "2024-02-29")),
                    stringsAsFactors = FALSE)
frame$when <- structure(c(0, 86400, NA, 3600, 0), class = c("POSIXct", "POSIXt"))
frame$z <- complex(real = 1:5, imaginary = c(0.5, -1, 2, 0, 0))
named <- data.frame(v = c(10, 20, 30), row.names = c("r1", "r2", "r3"))
monthly <- ts(c(5, 6, 7, 8), start = 2000, frequency = 12)
grid <- matrix(c(1, 2, 3, 4, 5, 6), nrow = 2, dimnames = list(c("a", "b"), c("A", "B", "C")))
cube <- array(as.numeric(1:8), dim = c(2, 2, 2))
zoned <- data.frame(t = .POSIXct(c(0, 60), tz = "UTC"))
short <- data.frame(f = structure(c(1L, 5L), levels = c("a", "b", "c", "d"), class = "factor"))
lone <- factor(c("b", "a", "b"))
words <- c("u", "v w")
latin <- data.frame(s = iconv("H\u00f6he", "UTF-8", "latin1"), stringsAsFactors = FALSE)
stopifnot(Encoding(latin$s) == "latin1")
# Columns of many pages each, and row names read after them.
paged <- data.frame(x = as.numeric(1:5000) / 4, f = factor(rep(c("a", "b"), 2500)),
                    s = as.character(1:5000 * 7L), row.names = paste0("p", 1:5000), stringsAsFactors = FALSE)
for (name in c("frame", "named", "monthly", "grid", "cube", "zoned", "short", "lone", "words", "latin", "paged")) {
  save(list = name, file = file.path(folder, paste0(name, ".bin")), version = 2, compress = FALSE)
  save(list = name, file = file.path(folder, paste0(name, ".asc")), version = 2, ascii = TRUE)
}
# R's compact vectors: integer and real sequences, numbers made texts, a sorted wrapper.
compact <- data.frame(i = 1:6, big = 3e9:(3e9 + 5), chr = as.character(101:106),
                      w = sort(c(3, 1, 2, 6, 5, 4)), stringsAsFactors = FALSE)
for (name in c("frame", "named", "monthly", "grid", "cube", "zoned", "short", "lone", "words", "latin", "paged", "compact")) {
  save(list = name, file = file.path(folder, paste0(name, ".v3b")), version = 3, compress = FALSE)
  save(list = name, file = file.path(folder, paste0(name, ".v3a")), version = 3, ascii = TRUE)
}
save(compact, file = file.path(folder, "compact.bin"), version = 2, compress = FALSE)
# Rows that compact sequences hold beside a column of real values (a logical column: in
# either form it takes as many bytes as the file's sequences have values, and it reads fast).
rows <- data.frame(up = 1:1000000, down = 1000000:1, keep = rep(c(TRUE, FALSE), 500000))
save(rows, file = file.path(folder, "rows.v3b"), version = 3, compress = FALSE)
save(rows, file = file.path(folder, "rows.v3a"), version = 3, ascii = TRUE)
saveRDS(frame, file = file.path(folder, "frame.rds"), compress = FALSE)
save(frame, file = file.path(folder, "gzip.bin"))
save(short, file = file.path(folder, "short_gzip.bin"))
cat("made\n")
)";

// The process's time zone set for a scope (times without a zone of their own are shown in it).
class Time_Zone_Scope
{
public:
    // The old value is copied into m_before before setenv runs, because the pointer that getenv
    // returns may not outlive a change of the environment. tzset then makes the C library take up
    // the new zone, so the object must be alive before the times under test are read.
    explicit Time_Zone_Scope(const char* zone)
    {
        const char* before = std::getenv("TZ");
        m_had = before != nullptr;
        if (before)
            m_before = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Also runs when a fatal assertion leaves the test early, so later tests in the process get
    // back the zone they started with.
    ~Time_Zone_Scope()
    {
        // A process that had no TZ gets none back: setting it to an empty text would not be the
        // same, since an empty TZ does not mean the system's default zone.
        if (m_had)
            ::setenv("TZ", m_before.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Tells a TZ that was unset from one that was set but empty; m_before is empty in both cases.
    bool m_had = false;
    std::string m_before;
};

} // namespace

// Fixture for reading R data files from the test's own folder. Tests that need files made by R
// call Make_R_Files first; the others write theirs with the program's own writer or build the
// bytes by hand. Read leaves the reader's result in last_result and hands back the current sheet,
// and the shell's recorded messages tell why a read was refused. A test clears those messages
// before a read whose messages it checks, or an older one could satisfy the check.
class R_Data_Reader : public Format_Test
{
protected:
    // Returns void because fatal assertions need it. Such an assertion leaves only this helper,
    // not the test that called it; the failure is recorded all the same.
    void Make_R_Files()
    {
        ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
        int status = 0;
        // The script names its files through the variable folder, which the line put before it
        // defines. Without that line every save would fail.
        const std::string output =
            Run_R(folder, "folder <- '" + folder.string() + "'\n" + R_OBJECTS, &status);
        ASSERT_EQ(status, 0) << output;
        // The script prints this as its last step, after all the saves. Comparing the whole output
        // also catches anything else that was printed along the way.
        ASSERT_EQ(output, "made\n");
    }

    // Returns the current sheet, not the sheet just read: after a refusal that may still be one
    // from an earlier read. Callers therefore check last_result before they trust the pointer.
    // With into left null the file becomes a sheet of its own; otherwise its columns are to be
    // added to that sheet.
    Sheet* Read(const std::string& file, int ascii, Sheet* into = nullptr)
    {
        const std::string path = (folder / file).string();
        last_result = Read_R_Data_File(into, path.c_str(), ascii);
        return Get_Current_Sheet();
    }

    std::string Path(const std::string& file) const { return (folder / file).string(); }

    // The date base is shared state, so it is set to 1, the base the read date columns carry, for
    // just this call. It is left at 0 afterwards, whatever it was before.
    double Day(int day, int month, int year)
    {
        Set_Date_Base(1);
        const double x = Make_Date(day, month, year);
        Set_Date_Base(0);
        return x;
    }

    // What Read_R_Data_File returned in the latest call of Read: 1 for success, 0 for a refusal.
    int last_result = 0;
};

// Reads one frame holding each kind of column in the binary and the ASCII form, and expects the
// same cells from both. The expected values follow the frame object in R_OBJECTS row by row, so a
// change there needs the matching change here.
TEST_F(R_Data_Reader, Data_Frames_That_R_Writes)
{
    Make_R_Files();
    // Times without a zone of their own show in the computer's zone, as R shows them: New
    // Zealand was 12 hours ahead of universal time in January 1970.
    const Time_Zone_Scope zone("Pacific/Auckland");
    for (const char* form : {"bin", "asc"})
    {
        SCOPED_TRACE(form);
        shell.messages.clear();
        // The first letter of the form decides the flag: "asc" gives 1 and "bin" gives 0.
        Sheet* sheet = Read(std::string("frame.") + form, form[0] == 'a');
        ASSERT_EQ(last_result, 1);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->row_count, 5);
        EXPECT_STREQ(sheet->structure_name, "frame");
        const double m = DEFAULT_MISSING_VALUE;
        // The source is 1.5, NA, Inf, -Inf, NaN. Only positive infinity is brought down to the
        // largest value; NA, -Inf and NaN all turn into the missing value.
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "num")), (std::vector<double>{1.5, m, 9.99999e307, m, m}));
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "int")), (std::vector<double>{1, m, 3, 4, 5}));
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "lgl")), (std::vector<double>{1, 0, m, 1, 1}));
        Column* factor = Column_Named(sheet, "fac");
        ASSERT_NE(factor, nullptr);
        EXPECT_EQ(factor->column_type, COLUMN_FACTOR);
        // R numbers a factor's levels from 1 in their sorted order, so x is 1 and y is 2. The NA
        // in the fourth row has no level and becomes missing rather than a third label.
        EXPECT_EQ(Numbers_Of(factor), (std::vector<double>{1, 2, 1, m, 2}));
        EXPECT_EQ(Labels_Of(factor), (std::vector<std::string>{"x", "y"}));
        Column* text = Column_Named(sheet, "chr");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->column_type, COLUMN_TEXT);
        EXPECT_EQ(Texts_Of(text), (std::vector<std::string>{"p", "q", "H\xC3\xB6he", "", "a b"}));
        Column* day = Column_Named(sheet, "day");
        ASSERT_NE(day, nullptr);
        EXPECT_EQ(day->format, FORMAT_DATE);
        EXPECT_EQ(day->date_base, 1);
        const double epoch = Day(1, 1, 1970);
        // R counts dates in days from 1970-01-01, so 1969-12-31 is stored as -1 and must come out
        // one day before the epoch, not as a missing value.
        EXPECT_EQ(Numbers_Of(day),
                  (std::vector<double>{epoch, Day(1, 3, 2000), m, epoch - 1, Day(29, 2, 2024)}));
        Column* when = Column_Named(sheet, "when");
        ASSERT_NE(when, nullptr);
        EXPECT_EQ(when->date_format, 33);
        const std::vector<double> times = Numbers_Of(when);
        ASSERT_EQ(times.size(), 5u);
        // The stored value is 0 seconds, which is midnight universal time and noon in Auckland:
        // half a day past the epoch. The next value, 86400 seconds, lands exactly one day later.
        EXPECT_DOUBLE_EQ(times[0], epoch + 12.0 / 24);
        EXPECT_DOUBLE_EQ(times[1], epoch + 1 + 12.0 / 24);
        EXPECT_EQ(times[2], m);
        EXPECT_DOUBLE_EQ(times[3], epoch + 13.0 / 24) << "an hour after midnight universal time";
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "z")), (std::vector<double>{1, 2, 3, 4, 5}));
        // One complex column yields two: z keeps the real parts 1 to 5 and z_i takes the imaginary
        // ones.
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "z_i")), (std::vector<double>{0.5, -1, 2, 0, 0}));
        EXPECT_EQ(Column_Named(sheet, "RowName"), nullptr) << "compact row names make no column";
        // The Inf in num triggers this message, which names the file by its full path.
        EXPECT_TRUE(shell.Saw_Message("Numbers in " + Path(std::string("frame.") + form) +
                                      " greater than 9.99999E+307 have been set to this value."));
        EXPECT_TRUE(
            shell.Saw_Message("R Read Warning: Complex columns are not supported in QuarNel.\nThese fields "
                              "are split into two columns, the imaginary part ending with _i."));
        EXPECT_EQ(sheet->read_file_type, form[0] == 'a' ? FILE_R_DATA_ASCII : FILE_R_DATA_XDR);
    }
}

// Objects other than a plain frame: row names, a time series, a matrix, an array, a bare factor, a
// bare text vector and Latin-1 text. Each must become a sheet of columns, and a bare object gives
// its own name to its column.
TEST_F(R_Data_Reader, Other_Objects_That_R_Writes)
{
    Make_R_Files();
    for (const char* form : {"bin", "asc"})
    {
        SCOPED_TRACE(form);
        const int ascii = form[0] == 'a';
        Sheet* named = Read(std::string("named.") + form, ascii);
        ASSERT_EQ(last_result, 1);
        // Row names that are real texts become a column, unlike the automatic numbering of the
        // first frame, which leaves none.
        EXPECT_EQ(Texts_Of(Column_Named(named, "RowName")), (std::vector<std::string>{"r1", "r2", "r3"}));
        EXPECT_EQ(Numbers_Of(Column_Named(named, "v")), (std::vector<double>{10, 20, 30}));

        Sheet* series = Read(std::string("monthly.") + form, ascii);
        ASSERT_EQ(last_result, 1);
        const std::vector<double> time = Numbers_Of(Column_Named(series, "Time"));
        ASSERT_EQ(time.size(), 4u);
        // A series stores only its start, end and frequency, so the times are worked out: 2000 + k
        // / 12 for row k. The fourth row gives 2000 + 3/12 = 2000.25.
        EXPECT_DOUBLE_EQ(time[0], 2000);
        EXPECT_DOUBLE_EQ(time[1], 2000 + 1.0 / 12);
        EXPECT_DOUBLE_EQ(time[3], 2000 + 3.0 / 12);
        EXPECT_EQ(Numbers_Of(Column_Named(series, "monthly")), (std::vector<double>{5, 6, 7, 8}));

        Sheet* grid = Read(std::string("grid.") + form, ascii);
        ASSERT_EQ(last_result, 1);
        EXPECT_EQ(grid->sheet_type, SHEET_MATRIX);
        EXPECT_EQ(Texts_Of(Column_Named(grid, "RowName")), (std::vector<std::string>{"a", "b"}));
        // R stores a matrix column by column: 1 to 6 in two rows is 1, 2 then 3, 4 then 5, 6.
        // Column A is therefore 1, 2 and C is 5, 6; reading by rows would give A the values 1, 4.
        EXPECT_EQ(Numbers_Of(Column_Named(grid, "A")), (std::vector<double>{1, 2}));
        EXPECT_EQ(Numbers_Of(Column_Named(grid, "C")), (std::vector<double>{5, 6}));
        EXPECT_EQ(Column_Named(grid, "C")->column_type, COLUMN_MATRIX);

        shell.messages.clear();
        Sheet* cube = Read(std::string("cube.") + form, ascii);
        ASSERT_EQ(last_result, 1);
        EXPECT_TRUE(shell.Saw_Message(
            "R matrix has too many dimensions for a spreadsheet\nand will be read into a single column"));
        // All 2 x 2 x 2 = 8 values follow one another in stored order, in a column named after the
        // object.
        EXPECT_EQ(Numbers_Of(Column_Named(cube, "cube")), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

        Sheet* lone = Read(std::string("lone.") + form, ascii);
        ASSERT_EQ(last_result, 1);
        // R sorts the levels, so a is 1 and b is 2, and the values b, a, b are stored as 2, 1, 2.
        EXPECT_EQ(Numbers_Of(Column_Named(lone, "lone")), (std::vector<double>{2, 1, 2}));
        EXPECT_EQ(Labels_Of(Column_Named(lone, "lone")), (std::vector<std::string>{"a", "b"}));

        Sheet* words = Read(std::string("words.") + form, ascii);
        ASSERT_EQ(last_result, 1);
        EXPECT_EQ(Texts_Of(Column_Named(words, "words")), (std::vector<std::string>{"u", "v w"}));

        Sheet* latin = Read(std::string("latin.") + form, ascii);
        ASSERT_EQ(last_result, 1);
        EXPECT_EQ(Texts_Of(Column_Named(latin, "s")), (std::vector<std::string>{"H\xC3\xB6he"}))
            << "Latin-1 text is made UTF-8";
    }
}

// A frame whose columns span many pages, read from the file (whose pages the reader gives
// back as it passes them) and from bytes in memory (which it must leave alone): every cell,
// and the row names read after the columns, come back; the texts cost their bytes.
TEST_F(R_Data_Reader, Frames_Of_Many_Pages_Read_Whole)
{
    Make_R_Files();
    constexpr int32_t ROWS = 5000;
    std::vector<double> x;
    std::vector<double> f;
    std::vector<std::string> s;
    std::vector<std::string> names;
    for (int32_t i = 1; i <= ROWS; ++i)
    {
        // Quarters have an exact binary form, and the ASCII file must bring them back exactly, so
        // the vectors can be compared with plain equality.
        x.push_back(i / 4.0);
        // The script repeats a, b from the first row on, so odd rows hold code 1 and even rows
        // code 2.
        f.push_back(i % 2 ? 1 : 2);
        s.push_back(std::to_string(i * 7));
        names.push_back("p" + std::to_string(i));
    }
    // Shared by the reads from disk and from memory. A fatal assertion inside leaves only the
    // lambda, so the loop or test around it carries on.
    const auto check = [&](Sheet* sheet)
    {
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->row_count, ROWS);
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "x")), x);
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "f")), f);
        Column* texts = Column_Named(sheet, "s");
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(Texts_Of(texts), s);
        // Adds up the memory of all the column's text chunks. The longest text is "35000", five
        // characters, so 5000 texts must stay under 5000 * 16 = 80,000 bytes; a fixed 91-byte slot
        // for each would take 455,000.
        std::size_t text_bytes = 0;
        for (int32_t k = 0; k < texts->text_chunk_count; ++k)
            text_bytes += platform::MemSize(texts->text_chunks[k]);
        EXPECT_LT(text_bytes, static_cast<std::size_t>(ROWS) * 16) << "not a 91-byte slot a cell";
        EXPECT_EQ(Texts_Of(Column_Named(sheet, "RowName")), names);
    };
    for (const char* file : {"paged.bin", "paged.asc", "paged.v3b"})
    {
        SCOPED_TRACE(file);
        // Index 6 is the first letter after "paged.", so only "paged.asc" is read with the ASCII
        // flag.
        check(Read(file, file[6] == 'a'));
        ASSERT_EQ(last_result, 1);
    }
    const std::string bytes = File_Bytes(folder / "paged.bin");
    ASSERT_FALSE(bytes.empty());
    // A second buffer with the same contents, taken before the read, so that a change the reader
    // makes to the caller's bytes shows up afterwards.
    const std::string copy = bytes;
    ASSERT_EQ(Read_R_Data_Bytes(nullptr, "paged.bin", reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size(), 0),
              1);
    check(Get_Current_Sheet());
    // Compared inside EXPECT_TRUE so that a failure does not print the whole file twice.
    EXPECT_TRUE(bytes == copy) << "bytes in memory are not the reader's to give back";
}

// Each file must be refused with its own message. In the short files a factor has four levels but
// holds code 5, so that code has no label to show.
TEST_F(R_Data_Reader, Files_It_Refuses)
{
    Make_R_Files();
    struct Case
    {
        const char* file;
        std::string message;
    };
    // A gzip file cut short, and one that holds no R data.
    const std::string packed = File_Bytes(folder / "gzip.bin");
    ASSERT_GT(packed.size(), 100u);
    // Half of the file keeps a valid gzip start but loses the end of the stream, so the damage
    // shows only while it is being uncompressed.
    std::ofstream(folder / "cut_gzip.bin", std::ios::binary) << packed.substr(0, packed.size() / 2);
    {
        // Properly compressed, but the contents are plain text without R's header, so
        // uncompressing works and the refusal must come from the check of what is inside.
        gzFile text = gzopen(Path("text.gz").c_str(), "wb");
        ASSERT_NE(text, nullptr);
        gzputs(text, "Env,Yield\nE1,2.5\n");
        gzclose(text);
    }
    const Case cases[] = {
        {"short.bin", "R Factor structure f has too few labels!"},
        {"short.asc", "R Factor structure f has too few labels!"},
        {"short_gzip.bin", "R Factor structure f has too few labels!"},
        {"cut_gzip.bin", "R data file %s cannot be read: the compressed data are damaged or cut short."},
        {"text.gz", "%s is not a R Data file."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        shell.messages.clear();
        // The ASCII flag is 0 for short.asc too, and the same refusal is expected: the outcome
        // must not hang on the flag matching the form of the file.
        Read(c.file, 0);
        EXPECT_EQ(last_result, 0);
        std::string expected = c.message;
        const std::size_t at = expected.find("%s");
        // The factor messages name the column instead of the file and have no placeholder, so they
        // are compared as they stand.
        if (at != std::string::npos)
            expected.replace(at, 2, Path(c.file));
        EXPECT_TRUE(shell.Saw_Message(expected)) << (shell.messages.empty() ? "" : shell.messages[0].text);
        // The general line is expected after the specific one, except for the damaged gzip file,
        // whose own message already names the path. The name is made a std::string because
        // comparing the bare pointers would compare addresses.
        if (std::string(c.file) != "cut_gzip.bin")
        {
            EXPECT_TRUE(shell.Saw_Message("Cannot read R data file " + Path(c.file)));
        }
    }
    shell.messages.clear();
    // A file that does not exist gets a message of its own, apart from those for files that cannot
    // be understood.
    EXPECT_EQ(Read_R_Data_File(nullptr, Path("absent.RData").c_str(), 0), 0);
    EXPECT_TRUE(shell.Saw_Message("R data file " + Path("absent.RData") + " not found."));
}

// POSIXct times with a time zone of their own (readxl gives "UTC" to every date and time it
// reads) show the time of day R shows for them; R's default save (version 3 and gzip) reads
// as its uncompressed form does.
TEST_F(R_Data_Reader, Times_Of_Their_Own_Zone_And_Compressed_Files)
{
    Make_R_Files();
    // A zone far from universal time makes a mistake visible: if the column's own zone were
    // ignored, its times would come out 12 hours late.
    const Time_Zone_Scope zone("Pacific/Auckland");
    for (const char* file : {"zoned.bin", "zoned.asc", "zoned.v3b", "zoned.v3a"})
    {
        SCOPED_TRACE(file);
        shell.messages.clear();
        // Index 6 is the first letter after "zoned.", which is 'a' for "zoned.asc" alone. The
        // version 3 files, zoned.v3a among them, are passed 0 and must read all the same.
        Sheet* sheet = Read(file, file[6] == 'a');
        ASSERT_EQ(last_result, 1) << (shell.messages.empty() ? "" : shell.messages[0].text);
        Column* t = Column_Named(sheet, "t");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, FORMAT_DATE);
        EXPECT_EQ(t->date_format, 33);
        const std::vector<double> times = Numbers_Of(t);
        ASSERT_EQ(times.size(), 2u);
        EXPECT_DOUBLE_EQ(times[0], Day(1, 1, 1970)) << "midnight universal time, not the computer's zone";
        EXPECT_DOUBLE_EQ(times[1], Day(1, 1, 1970) + 60.0 / 86400);
        EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    }
    Sheet* plain = Read("frame.bin", 0);
    ASSERT_EQ(last_result, 1);
    // Taken while the Auckland zone is still set, as is the compressed read below, so both columns
    // are shifted alike and can be compared directly.
    const std::vector<double> expected = Numbers_Of(Column_Named(plain, "when"));
    shell.messages.clear();
    Sheet* packed = Read("gzip.bin", 0);
    ASSERT_EQ(last_result, 1) << (shell.messages.empty() ? "" : shell.messages[0].text);
    // If no new sheet had been made, the current one would still be plain, and the comparison
    // below would compare it with itself and pass.
    ASSERT_NE(packed, plain);
    EXPECT_EQ(Numbers_Of(Column_Named(packed, "when")), expected);
    // The file type is that of the data inside, not of the gzip wrapping.
    EXPECT_EQ(packed->file_type, FILE_R_DATA_XDR);
}

// Writes a sheet with the program's own writer and reads it back in both forms. What R's format
// cannot carry as it was comes back changed in a known way: texts as a factor, an empty label as
// <NA>, a label column as RowName.
TEST_F(R_Data_Reader, Our_Files_Read_Back_Into_The_Same_Columns)
{
    Sheet* original = Fixture_Sheet();
    for (const int ascii : {0, 1})
    {
        SCOPED_TRACE(ascii);
        const std::string path = Path(ascii ? "back.rda" : "back.RData");
        ASSERT_EQ(Write_R_Data_File(original, path.c_str(), 1, ascii), 1);
        Sheet* sheet = Read(ascii ? "back.rda" : "back.RData", ascii);
        ASSERT_EQ(last_result, 1);
        // Guards the checks below: reading the columns of the original itself would prove nothing.
        ASSERT_NE(sheet, original);
        const double m = DEFAULT_MISSING_VALUE;
        // The comparison is exact, so the ASCII form too must carry enough digits to give back the
        // same doubles, 0.001 included.
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), (std::vector<double>{1.5, m, -2.25, 1e-3}));
        Column* env = Column_Named(sheet, "Env");
        EXPECT_EQ(Numbers_Of(env), (std::vector<double>{1, 2, m, 3}));
        EXPECT_EQ(Labels_Of(env), (std::vector<std::string>{"North", "<NA>", "South"}))
            << "an empty label shows <NA>";
        Column* place = Column_Named(sheet, "Place");
        EXPECT_EQ(place->column_type, COLUMN_FACTOR) << "texts come back as the factor they were written as";
        // The second label is split into pieces because a hex escape takes in every hex digit that
        // follows it: the letter d right after \xB3 would become part of the escape.
        EXPECT_EQ(Labels_Of(place), (std::vector<std::string>{"H\xC3\xB6he",
                                                              "\xC5\x81\xC3\xB3"
                                                              "d\xC5\xBA",
                                                              "a b"}));
        // The levels stand in the order in which the texts first appear, not sorted: codes 1, 2,
        // 3, 1 mean three different texts and then the first one again.
        EXPECT_EQ(Numbers_Of(place), (std::vector<double>{1, 2, 3, 1}));
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Sown")), Numbers_Of(Column_Named(original, "Sown")));
        EXPECT_EQ(Column_Named(sheet, "RowName"), nullptr);
        // The sheet has its rows, so that a save that leaves out empty rows keeps these.
        int32_t rows = 0;
        // Walks the linked row records and requires positions 0, 1, 2, 3 without gap or repeat;
        // the count after the loop shows that none is missing at the end.
        for (const Row_Record* row = sheet->first_row; row; row = row->next)
            EXPECT_EQ(row->position, rows++);
        EXPECT_EQ(rows, 4);
        // The first column of a sheet holds the row numbers, counted from 1, and not data from the
        // file. Sheet_Contents leaves it out for that reason.
        EXPECT_EQ(Numbers_Of(sheet->first_column), (std::vector<double>{1, 2, 3, 4}));
    }

    // A label column names the rows; they come back as a RowName column.
    Sheet* labelled = New_Sheet();
    Add_Texts(labelled, "Plot", {"p1", "p2", "p3"})->column_type = COLUMN_UNIT_TEXT;
    labelled->label_column_count = 2;
    Add_Column(labelled, COLUMN_VARIATE, "X", 3, {1, 2, 3});
    Give_Row_Records(labelled);
    ASSERT_EQ(Write_R_Data_File(labelled, Path("labelled.RData").c_str(), 1, 0), 1);
    Sheet* sheet = Read("labelled.RData", 0);
    ASSERT_EQ(last_result, 1);
    Column* names = Column_Named(sheet, "RowName");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->column_type, COLUMN_UNIT_TEXT);
    EXPECT_EQ(Texts_Of(names), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "X")), (std::vector<double>{1, 2, 3}));
}

// Reading into an existing sheet adds the file's columns when the numbers of rows agree, and must
// leave the sheet alone when they do not.
TEST_F(R_Data_Reader, Adding_To_A_Sheet)
{
    Sheet* original = Fixture_Sheet();
    const std::string path = Path("add.RData");
    ASSERT_EQ(Write_R_Data_File(original, path.c_str(), 1, 0), 1);

    Sheet* target = New_Window_Sheet();
    Add_Column(target, COLUMN_VARIATE, "Own", 4, {1, 2, 3, 4});
    ASSERT_EQ(Read_R_Data_File(target, path.c_str(), 0), 1);
    // Own and the four columns of the file, Yield, Env, Place and Sown, make five.
    EXPECT_EQ(target->column_count, 5);
    EXPECT_NE(Column_Named(target, "Yield"), nullptr);

    Sheet* longer = New_Window_Sheet();
    Add_Column(longer, COLUMN_VARIATE, "Own", 12);
    // The file has 4 rows and the sheet 12. The call still returns 1 here, so the result alone
    // does not tell that nothing was added; the message and the unchanged column count do.
    ASSERT_EQ(Read_R_Data_File(longer, path.c_str(), 0), 1);
    EXPECT_TRUE(shell.Saw_Message("Cannot add R file - Number of rows do not match."));
    EXPECT_EQ(longer->column_count, 1);
    EXPECT_NE(Get_Current_Sheet(), longer);
}

// Starts from a valid file and damages it in two ways, by cutting it short and by changing a
// length. In every case the reader must return 0 and say why, whichever item the damage falls in.
TEST_F(R_Data_Reader, Damaged_Files_Fail_Without_Harm)
{
    Sheet* original = Fixture_Sheet();
    const std::string path = Path("whole.RData");
    ASSERT_EQ(Write_R_Data_File(original, path.c_str(), 1, 0), 1);
    const std::string whole = File_Bytes(path);

    // Every cut of the file fails cleanly.
    for (std::size_t size = 0; size < whole.size(); size += 7)
    {
        shell.messages.clear();
        EXPECT_EQ(
            Read_R_Data_Bytes(nullptr, "cut", reinterpret_cast<const unsigned char*>(whole.data()), size, 0),
            0)
            << size;
        EXPECT_TRUE(shell.Saw_Message("Cannot read R data file cut")) << size;
    }

    // The same cuts as files on disk, which the reader reads in pieces rather than in memory.
    for (std::size_t size = 0; size < whole.size(); size += 37)
    {
        std::ofstream(folder / "cut.RData", std::ios::binary | std::ios::trunc) << whole.substr(0, size);
        shell.messages.clear();
        EXPECT_EQ(Read_R_Data_File(nullptr, Path("cut.RData").c_str(), 0), 0) << size;
        EXPECT_TRUE(shell.Saw_Message("Cannot read R data file " + Path("cut.RData"))) << size;
    }

    // A long vector (length -1) and a length beyond the bytes are refused before any allocation.
    for (const uint32_t length : {0xFFFFFFFFu, 0x7FFFFFFFu})
    {
        std::string damaged = whole;
        // Finds the word that opens a numeric vector; its length is the four bytes right after it,
        // written below with the highest byte first. The literal's size is given because it begins
        // with zero bytes, which would otherwise end the text at once.
        const std::size_t at = damaged.find(std::string("\x00\x00\x04\x0E", 4));
        ASSERT_NE(at, std::string::npos);
        for (int i = 0; i < 4; ++i)
            damaged[at + 4 + static_cast<std::size_t>(i)] = static_cast<char>(length >> (24 - 8 * i));
        shell.messages.clear();
        EXPECT_EQ(Read_R_Data_Bytes(nullptr, "long", reinterpret_cast<const unsigned char*>(damaged.data()),
                                    damaged.size(), 0),
                  0);
        EXPECT_TRUE(shell.Saw_Message("long is not a valid R XDR V2 data.frame"));
    }
}

TEST_F(R_Data_Reader, A_Frame_Of_More_Cells_Than_The_File_Holds_Is_Refused)
{
    // One long column beside many empty ones: the sheet would need a cell for every row of
    // every column, far beyond what the bytes can stand for.
    R_Item_Sink sink(false);
    // Builds the file by hand, item by item in the order the format asks for: header, versions,
    // then a pair whose symbol x names the list that follows.
    sink.Append(R_BINARY_HEADER);
    for (const int32_t word : {R_FORMAT_VERSION, R_WRITER_VERSION, R_OLDEST_READER, int32_t(R_TAGGED_PAIR),
                               int32_t(R_SYMBOL), int32_t(R_SYMBOL_NAME)})
        Write_R_Integer(word, sink);
    Write_R_String("x", sink);
    Write_R_Integer(R_LIST_OBJECT, sink);
    // The list's length: one column of 1000 values and 200 empty ones. The file takes roughly
    // 10,000 bytes, while a sheet would need 201 * 1000 = 201,000 cells.
    Write_R_Integer(201, sink);
    Write_R_Integer(R_NUMERIC, sink);
    Write_R_Integer(1000, sink);
    for (int i = 0; i < 1000; ++i)
        Write_R_Double(i, DEFAULT_MISSING_VALUE, sink);
    for (int i = 0; i < 200; ++i)
    {
        Write_R_Integer(R_NUMERIC, sink);
        Write_R_Integer(0, sink);
    }
    Write_R_Integer(R_END_OF_LIST, sink);
    Write_R_Integer(R_END_OF_LIST, sink);
    // The view borrows the sink's buffer, so the sink must stay alive and unchanged until the read
    // is done.
    const std::string_view bytes = sink.Bytes();
    EXPECT_EQ(Read_R_Data_Bytes(nullptr, "wide", reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size(), 0),
              0);
    EXPECT_TRUE(shell.Saw_Message("wide is not a valid R XDR V2 data.frame"));
    // No sheet exists in this test before the read, so a null current sheet shows that the refusal
    // left none behind.
    EXPECT_EQ(Get_Current_Sheet(), nullptr) << "refused before a sheet is made";
}

namespace
{

// A sheet as one text: every column's name, type and cells.
std::string Sheet_Contents(Sheet* sheet)
{
    // Starts with the sheet's name, so two sheets with equal cells but different names do not
    // compare as equal.
    std::string text = std::string(sheet->structure_name) + "\n";
    // Starts at the second column, since the first one holds the row numbers. A sheet without
    // columns gives just its name.
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next)
    {
        // The type is written as its number, so a column that reads with the right cells but as
        // another kind still makes the texts differ. Numbers are written with six decimals; where
        // exact values matter, the tests compare Numbers_Of directly.
        text += std::string(column->name) + " " + std::to_string(column->column_type) + ":";
        if (column->column_type == COLUMN_TEXT || column->column_type == COLUMN_LONG_TEXT)
            for (const std::string& cell : Texts_Of(column))
                text += " [" + cell + "]";
        else
            for (const double value : Numbers_Of(column))
                text += " " + std::to_string(value);
        // A factor's cells are written as codes, so its labels are added: equal codes with other
        // labels are not the same column.
        if (column->column_type == COLUMN_FACTOR)
            for (const std::string& label : Labels_Of(column))
                text += " <" + label + ">";
        text += "\n";
    }
    return text;
}

// Files of version 3, R's default, in both forms, read to the sheets their version-2 files give;
// R's compact vectors come through whole; a single R object is refused by name.
TEST_F(R_Data_Reader, Version_3_Files_Read_As_Version_2_Files_Do)
{
    Make_R_Files();
    // (short is refused in both versions, as the refusals above show.)
    for (const char* name :
         {"frame", "named", "monthly", "grid", "cube", "zoned", "lone", "words", "latin", "compact"})
        for (const char* form : {"v3b", "v3a"})
        {
            SCOPED_TRACE(std::string(name) + "." + form);
            // The version 2 file is read anew for every pair and turned into text before the next
            // read, so the comparison does not depend on the earlier sheet afterwards.
            Sheet* expected = Read(std::string(name) + ".bin", 0);
            ASSERT_EQ(last_result, 1);
            const std::string contents = Sheet_Contents(expected);
            shell.messages.clear();
            // The third letter of the form tells them apart: "v3a" is ASCII and "v3b" binary.
            Sheet* sheet = Read(std::string(name) + "." + form, form[2] == 'a');
            ASSERT_EQ(last_result, 1) << (shell.messages.empty() ? "" : shell.messages.front().text);
            ASSERT_NE(sheet, expected);
            EXPECT_EQ(Sheet_Contents(sheet), contents);
            EXPECT_EQ(sheet->file_type, form[2] == 'a' ? FILE_R_DATA_ASCII : FILE_R_DATA_XDR);
        }
    Sheet* compact = Read("compact.v3b", 0);
    ASSERT_EQ(last_result, 1);
    EXPECT_EQ(Numbers_Of(Column_Named(compact, "i")), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // 3e9 is beyond a 32-bit integer, so R keeps this sequence as doubles; the last of its six
    // values must be 3e9 + 5 exactly.
    EXPECT_EQ(Numbers_Of(Column_Named(compact, "big")).back(), 3e9 + 5);
    EXPECT_EQ(Texts_Of(Column_Named(compact, "chr")),
              (std::vector<std::string>{"101", "102", "103", "104", "105", "106"}));
    EXPECT_EQ(Numbers_Of(Column_Named(compact, "w")), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    // The state of the compact sequence 1:6 (its length, start and step as doubles): a start or
    // an end that is no integer R has is refused, as no file of R's holds one.
    const std::string sequence("\x40\x18\0\0\0\0\0\0\x3f\xf0\0\0\0\0\0\0\x3f\xf0\0\0\0\0\0\0", 24);
    const std::string bytes = File_Bytes(Path("compact.v3b"));
    // The pattern is three doubles with the highest byte first: 6, 1 and 1. Its place gives the
    // offsets used below: the length at state, the start at state + 8 and the step at state + 16.
    const std::size_t state = bytes.find(sequence);
    ASSERT_NE(state, std::string::npos);
    // Gives the 8 bytes of a double as the binary form stores them, highest first, whatever the
    // machine's own order. For example 10.0 has the bits 0x4024000000000000 and becomes 40 24
    // followed by six zero bytes.
    const auto big_endian = [](double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        std::string out(8, '\0');
        for (int k = 0; k < 8; ++k)
            out[static_cast<std::size_t>(k)] = static_cast<char>(bits >> (56 - 8 * k));
        return out;
    };
    struct Sequence_Case
    {
        double start;
        double step;
        bool reads;
    };
    // The length stays 6, so the last value is start + 5 * step. 10 by 1 ends at 15 and -5 by 2 at
    // 5. 1 by 1e9 ends above 5e9, past the integer range, and -2147483648 is the pattern R keeps
    // for NA. 2147483642 by 1 ends at 2147483647, the largest integer, and so still reads.
    const Sequence_Case sequences[] = {{10, 1, true},
                                       {-5, 2, true},
                                       {3e9, 1, false},
                                       {-2147483648.0, 1, false},
                                       {std::nan(""), 1, false},
                                       {1, 1e9, false},
                                       {2147483642.0, 1, true}};
    for (const Sequence_Case& c : sequences)
    {
        SCOPED_TRACE(std::to_string(c.start) + " by " + std::to_string(c.step));
        std::string changed = bytes;
        // Overwrites start and step in place, 16 bytes for 16, so the rest of the file keeps its
        // position and only the sequence is wrong.
        changed.replace(state + 8, 16, big_endian(c.start) + big_endian(c.step));
        shell.messages.clear();
        const int read = Read_R_Data_Bytes(
            nullptr, "sequence", reinterpret_cast<const unsigned char*>(changed.data()), changed.size(), 0);
        ASSERT_EQ(read, c.reads ? 1 : 0);
        if (c.reads)
            EXPECT_EQ(Numbers_Of(Column_Named(Get_Current_Sheet(), "i")).front(), c.start);
        else
            EXPECT_TRUE(
                shell.Saw_Message("R data file sequence cannot be read: the file is damaged or cut short."))
                << (shell.messages.empty() ? "" : shell.messages.front().text);
    }

    // A sequence's length is a few bytes that could claim billions of values: one longer than a
    // sheet's rows is refused before it is expanded. Sequences of more values than the file has
    // bytes would make a sheet of millions of cells from a few hundred bytes: refused before
    // they are expanded, in either form, before a sheet is made.
    const std::string ascii_state = "\n14\n3\n6\n1\n1\n";
    const std::string ascii_bytes = File_Bytes(Path("compact.v3a"));
    // The same state in the ASCII form, one item on each line: type 14, three values, then 6, 1
    // and 1.
    const std::size_t ascii_at = ascii_bytes.find(ascii_state);
    ASSERT_NE(ascii_at, std::string::npos);
    struct Length_Case
    {
        double length;
        const char* ascii_length; // the length as the ASCII form has it
        const char* message;
    };
    const char* const too_long = "R data file sequence cannot be read: it holds more rows than a sheet can.";
    // Kept in a named string because the table below stores only a pointer to its text, which must
    // stay valid through the loop.
    const std::string beyond =
        std::string("R data file sequence cannot be read: ") + SEQUENCES_BEYOND_SIZE + ".";
    // The two limits have different messages, which shows which one was met. 33554433 is one more
    // than 2^25 and is refused for its rows; 33554427 is within the rows but far beyond the file's
    // size. Even 2000 is refused, as the file has fewer bytes than that.
    const Length_Case lengths[] = {
        {2147483647.0, "2147483647", too_long},       {33554433.0, "33554433", too_long},
        {33554432.0 - 5, "33554427", beyond.c_str()}, {21474836.0, "21474836A7", beyond.c_str()},
        {100000, "100000", beyond.c_str()},           {2000, "2000", beyond.c_str()}};
    for (const Length_Case& c : lengths)
        for (const bool ascii : {false, true})
        {
            SCOPED_TRACE(std::string(c.ascii_length) + (ascii ? " ASCII" : " binary"));
            // In the ASCII form the length is the single character 6, which stands 6 characters
            // into the pattern, after the line break, "14", a line break, "3" and a line break. It
            // is replaced by a longer text, so that file grows; the binary length is replaced 8
            // bytes for 8.
            std::string changed = ascii ? ascii_bytes : bytes;
            if (ascii)
                changed.replace(ascii_at + 6, 1, c.ascii_length);
            else
                changed.replace(state, 8, big_endian(c.length));
            shell.messages.clear();
            // Comparing the current sheet before and after shows that the refusal neither made a
            // sheet nor switched to another.
            Sheet* before = Get_Current_Sheet();
            const int read =
                Read_R_Data_Bytes(nullptr, "sequence", reinterpret_cast<const unsigned char*>(changed.data()),
                                  changed.size(), 0);
            EXPECT_EQ(read, 0);
            EXPECT_EQ(Get_Current_Sheet(), before);
            EXPECT_TRUE(shell.Saw_Message(c.message))
                << (shell.messages.empty() ? "" : shell.messages.front().text);
        }

    // A million rows of sequences beside a column of real values read whole, and an ASCII file
    // about as fast as a binary one: the sequences' values are not made text to be read back
    // (which took over six times as long). Timed in the process's processor time, which other
    // programs running beside the tests do not stretch as they stretch the wall clock.
    const auto processor_seconds = []
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return now.tv_sec + now.tv_nsec / 1e9;
    };
    // Indexed by the ascii flag: 0 holds the binary times and 1 the ASCII ones.
    std::vector<double> seconds[2];
    // The two forms take turns within each round, so a machine that slows down or speeds up during
    // the test affects both alike.
    for (int round = 0; round < 5; ++round)
        for (const bool ascii : {false, true})
        {
            SCOPED_TRACE(ascii ? "rows.v3a" : "rows.v3b");
            const double started = processor_seconds();
            Sheet* rows = Read(ascii ? "rows.v3a" : "rows.v3b", ascii);
            // Taken right after the read, before any check, so that comparing a million rows is
            // not counted.
            seconds[ascii].push_back(processor_seconds() - started);
            ASSERT_EQ(last_result, 1);
            ASSERT_EQ(rows->row_count, 1000000);
            // The cells are compared in the first round only; the later rounds are there for the
            // timing.
            if (round == 0)
            {
                const std::vector<double> up = Numbers_Of(Column_Named(rows, "up"));
                const std::vector<double> down = Numbers_Of(Column_Named(rows, "down"));
                const std::vector<double> keep = Numbers_Of(Column_Named(rows, "keep"));
                ASSERT_EQ(up.size(), 1000000u);
                ASSERT_EQ(down.size(), 1000000u);
                ASSERT_EQ(keep.size(), 1000000u);
                // Row k, counted from 0, holds k + 1, 1000000 - k, and 1 or 0 in turn beginning
                // with 1. A fatal assertion stops at the first wrong row instead of reporting up
                // to a million.
                for (std::size_t k = 0; k < up.size(); ++k)
                    ASSERT_TRUE(up[k] == k + 1.0 && down[k] == 1000000.0 - k && keep[k] == (k % 2 ? 0 : 1))
                        << "row " << k;
            }
            // Freed in each round, or ten sheets of a million rows would pile up in memory.
            Deallocate_Sheet(rows, 1, 0);
        }
    for (std::vector<double>& times : seconds)
        std::sort(times.begin(), times.end());
    // After sorting five times, index 2 is the median, which one slow run cannot move far. The
    // factor 3 leaves room for the ordinary cost of parsing text and still catches a return to the
    // sixfold time.
    EXPECT_LT(seconds[1][2], 3 * seconds[0][2])
        << "median ASCII " << seconds[1][2] << " s, binary " << seconds[0][2] << " s";

    // R's default save (version 3, gzip) through the open dispatcher, which uncompresses it.
    Sheet* plain = Read("frame.bin", 0);
    ASSERT_EQ(last_result, 1);
    const std::string frame = Sheet_Contents(plain);
    // The open dispatcher reaches the reader through this table, so it has to be set before
    // Open_Sheet_File. The table is shared by the whole process and is emptied again below, so
    // that later tests start without it.
    Sheet_Readers readers;
    readers.read_r_data = Read_R_Data_File;
    Set_Sheet_Readers(readers);
    ASSERT_EQ(Open_Sheet_File(nullptr, Path("gzip.bin").c_str(), FILE_GZIP, 0), 1);
    // The current sheet must be a new one, or the contents compared below would be those of plain
    // itself.
    ASSERT_NE(Get_Current_Sheet(), plain);
    EXPECT_EQ(Sheet_Contents(Get_Current_Sheet()), frame);
    Set_Sheet_Readers(Sheet_Readers{});

    shell.messages.clear();
    Sheet* before = Get_Current_Sheet();
    // A saveRDS file holds one object without a name, while save() writes named ones. The reader
    // must recognise the difference and tell the user what to do, leaving the current sheet as it
    // was.
    Read("frame.rds", 0);
    EXPECT_EQ(last_result, 0);
    EXPECT_EQ(Get_Current_Sheet(), before);
    EXPECT_TRUE(
        shell.Saw_Message(Path("frame.rds") +
                          " holds a single R object (saveRDS), not an R data file.\nSave it in R with save() "
                          "to open it here."));
}

} // namespace

namespace
{

// Files that R writes with its defaults (tests/fixtures/r_data/make_fixtures.R): save() is
// version 3 and gzip, and the same frame with bzip2 and xz; readxl's frame of a workbook with
// dates, times and a text of two lines; saveRDS. Opened through the open dispatcher, as a user
// opens them, each reads cell for cell, and every message names the user's file.
TEST_F(R_Data_Reader, Files_R_Writes_With_Its_Defaults)
{
    const Time_Zone_Scope zone("Pacific/Auckland");
    const std::filesystem::path fixtures = std::filesystem::path(MIRELTA_FIXTURES_DIR) / "r_data";
    Sheet_Readers readers;
    readers.read_r_data = Read_R_Data_File;
    Set_Sheet_Readers(readers);
    // Opens a fixture as a user would, with the kind detected from the file instead of given by
    // the test. Returns null when the open fails and also when it reports success but the current
    // sheet has not changed, so a caller never checks an older sheet by mistake.
    const auto open = [&](const char* file) -> Sheet*
    {
        shell.messages.clear();
        const int32_t kind = Detect_Sheet_File_Kind(fixtures.string().c_str(), file);
        Sheet* before = Get_Current_Sheet();
        if (Open_Sheet_File(nullptr, (fixtures / file).string().c_str(), kind, 0) == 0)
            return nullptr;
        Sheet* sheet = Get_Current_Sheet();
        return sheet == before ? nullptr : sheet;
    };
    const double m = DEFAULT_MISSING_VALUE;
    const double epoch = Day(1, 1, 1970);
    // Turns R's seconds since 1970, universal time, into a sheet date. It adds no zone, so the
    // checks add the hours of the local zone themselves where R would show them.
    const auto at = [&](double seconds) { return epoch + seconds / 86400; };

    // The same frame under three ways of compressing, so one set of expected cells serves all of
    // them.
    for (const char* file : {"plots_default.RData", "plots_bzip2.RData", "plots_xz.RData"})
    {
        SCOPED_TRACE(file);
        Sheet* sheet = open(file);
        ASSERT_NE(sheet, nullptr) << (shell.messages.empty() ? "" : shell.messages[0].text);
        EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
        EXPECT_EQ(sheet->row_count, 4);
        Column* env = Column_Named(sheet, "Env");
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(Numbers_Of(env), (std::vector<double>{1, 2, 1, m}));
        EXPECT_EQ(Labels_Of(env), (std::vector<std::string>{"North", "two\nlines"}))
            << "a line break is kept";
        EXPECT_EQ(Texts_Of(Column_Named(sheet, "Note")), (std::vector<std::string>{"a b", "", "", "x\ny"}));
        Column* sown = Column_Named(sheet, "Sown");
        ASSERT_NE(sown, nullptr);
        EXPECT_EQ(sown->format, FORMAT_DATE);
        EXPECT_EQ(Numbers_Of(sown), (std::vector<double>{Day(1, 3, 2024), m, epoch, epoch - 1}));
        Column* scored = Column_Named(sheet, "Scored");
        ASSERT_NE(scored, nullptr);
        EXPECT_EQ(scored->format, FORMAT_DATE);
        EXPECT_EQ(scored->date_format, 33);
        // No zone of their own: New Zealand time, 13 hours ahead in March 2024, 12 in 1970.
        const std::vector<double> times = Numbers_Of(scored);
        ASSERT_EQ(times.size(), 4u);
        // 1709303400 is 14:30 on 1 March 2024 in universal time; 13 hours later it is 03:30 on 2
        // March in Auckland, so the date changes as well as the time.
        EXPECT_DOUBLE_EQ(times[0], at(1709303400 + 13 * 3600));
        EXPECT_EQ(times[1], m);
        EXPECT_DOUBLE_EQ(times[2], at(12 * 3600));
        // 86399 is the last second of 1 January 1970; with 12 hours added it shows as 11:59:59 on
        // 2 January.
        EXPECT_DOUBLE_EQ(times[3], at(86399 + 12 * 3600));
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), (std::vector<double>{1.5, m, -2.25, 1e-3}));
    }

    Sheet* trial = open("readxl_dates.RData");
    ASSERT_NE(trial, nullptr) << (shell.messages.empty() ? "" : shell.messages[0].text);
    EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    EXPECT_EQ(Texts_Of(Column_Named(trial, "Env")), (std::vector<std::string>{"E01", "E02", "E01"}));
    Column* sown = Column_Named(trial, "Sown");
    ASSERT_NE(sown, nullptr);
    EXPECT_EQ(sown->format, FORMAT_DATE);
    EXPECT_EQ(Numbers_Of(sown), (std::vector<double>{Day(1, 3, 2024), Day(31, 12, 1969), m}));
    const std::vector<double> scored = Numbers_Of(Column_Named(trial, "Scored"));
    ASSERT_EQ(scored.size(), 3u);
    // Half past two in the afternoon, as the workbook has it: 52200 of the day's 86400 seconds.
    // readxl marks its times as UTC, so the Auckland zone set above must not move them.
    EXPECT_DOUBLE_EQ(scored[0], Day(1, 3, 2024) + (14 * 3600 + 30 * 60) / 86400.0);
    EXPECT_DOUBLE_EQ(scored[1], Day(31, 12, 2023) + (23 * 3600 + 59 * 60 + 30) / 86400.0);
    EXPECT_EQ(scored[2], m);
    EXPECT_EQ(Texts_Of(Column_Named(trial, "Note")), (std::vector<std::string>{"two\nlines", "", "plain"}));
    EXPECT_EQ(Numbers_Of(Column_Named(trial, "Yield")), (std::vector<double>{1.5, m, 2.25}));

    // A zone other than universal time is not looked up: its times are shown in universal
    // time, and a message says so once. Integer dates read as the double ones do.
    Sheet* zoned = open("zoned_default.RData");
    ASSERT_NE(zoned, nullptr) << (shell.messages.empty() ? "" : shell.messages[0].text);
    // The first time is the same 1709303400 as in the plots files, but without the 13 hours, since
    // the column names a zone of its own.
    EXPECT_EQ(Numbers_Of(Column_Named(zoned, "When")), (std::vector<double>{at(1709303400), epoch}));
    EXPECT_EQ(Numbers_Of(Column_Named(zoned, "Day")), (std::vector<double>{Day(1, 3, 2024), m}));
    // Exactly one message: a warning for each cell, or one for each read step, would fail here.
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text,
              "R Read Warning: times of the time zone Pacific/Auckland are shown in universal time (UTC).");

    EXPECT_EQ(open("plots.rds"), nullptr);
    EXPECT_TRUE(
        shell.Saw_Message((fixtures / "plots.rds").string() +
                          " holds a single R object (saveRDS), not an R data file.\nSave it in R with save() "
                          "to open it here."))
        << (shell.messages.empty() ? "" : shell.messages[0].text);
    // The fixtures themselves may lie under /tmp (a clone there), so their own paths are taken out
    // before looking for a temporary copy's name.
    const std::string fixturesPath = fixtures.string();
    for (const Recorded_Message& message : shell.messages)
    {
        std::string text = message.text;
        // Takes out every occurrence, as a message may name the path more than once. Each pass
        // shortens the text, so the loop ends.
        for (std::size_t found = text.find(fixturesPath); found != std::string::npos;
             found = text.find(fixturesPath))
            text.erase(found, fixturesPath.size());
        EXPECT_EQ(text.find("/tmp"), std::string::npos) << "no temporary copy: " << message.text;
    }
    // Empties the shared table again, so that tests run after this one do not open files through
    // the reader set here.
    Set_Sheet_Readers(Sheet_Readers{});
}

} // namespace

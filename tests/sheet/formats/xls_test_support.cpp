/*
 * Composes Excel workbook streams byte by byte for tests, and runs outside programs. Little-endian
 * helpers make the record bodies, which the builder gathers per sheet and in two runs of globals.
 * Nothing is laid out until Stream joins the pieces and fills in where each sheet begins; File
 * then wraps that stream in a compound document. A sheet has to be added before records are given
 * to it, because its index is used unchecked.
 */
#include "xls_test_support.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Bytes Le16(uint32_t value)
{
    return {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF)};
}

Bytes Le32(uint32_t value)
{
    return Cat({Le16(value & 0xFFFF), Le16(value >> 16)});
}

Bytes Le64(double value)
{
    Bytes bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        Append(all, part);
    return all;
}

Bytes Text_Bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

int Xls_Builder::Add_Sheet(const std::string& name, uint16_t options)
{
    m_sheets.push_back({name, options, {}});
    return static_cast<int>(m_sheets.size()) - 1;
}

void Xls_Builder::Dimension(int sheet, int first_row, int last_row, int first_column, int last_column)
{
    // The limits come in inclusive and go out one past the last: rows 0 to 12 are written as 0 and
    // 13. Rows take four bytes in the Excel 97 form and two before it; columns take two in both.
    Bytes body;
    if (m_excel97)
        body = Cat({Le32(first_row), Le32(last_row + 1), Le16(first_column), Le16(last_column + 1), Le16(0)});
    else
        body = Cat({Le16(first_row), Le16(last_row + 1), Le16(first_column), Le16(last_column + 1), Le16(0)});
    Record(sheet, 0x0200, body);
}

void Xls_Builder::Number(int sheet, int row, int column, double value)
{
    Record(sheet, 0x0203, Cat({Le16(row), Le16(column), Le16(0x0F), Le64(value)}));
}

void Xls_Builder::Label(int sheet, int row, int column, const std::string& latin1)
{
    Bytes body = Cat({Le16(row), Le16(column), Le16(0x0F), Le16(static_cast<uint32_t>(latin1.size()))});
    if (m_excel97)
        body.push_back(0);
    Append(body, Text_Bytes(latin1));
    Record(sheet, 0x0204, body);
}

Bytes Xls_Builder::Stream() const
{
    auto bof = [&](uint16_t kind)
    {
        Bytes body = Cat({Le16(m_excel97 ? 0x0600 : 0x0500), Le16(kind), Le16(0x0DBB), Le16(0x07CC)});
        if (m_excel97)
            Append(body, Cat({Le32(0), Le32(6)}));
        return Biff_Record(0x0809, body);
    };
    Bytes stream = bof(0x0005);
    Append(stream, Biff_Record(0x0042, Le16(m_excel97 ? 1200 : 1252)));
    Append(stream, m_before);
    std::vector<std::size_t> offsets;
    for (const Sheet_Part& sheet : m_sheets)
    {
        // The leading four zero bytes hold the place of the sheet's offset, unknown until its
        // substream is reached. The name's length gets one byte, so a name can't exceed 255 bytes.
        Bytes body = Cat({Le32(0), Le16(sheet.options), {static_cast<unsigned char>(sheet.name.size())}});
        if (m_excel97)
            body.push_back(0);
        Append(body, Text_Bytes(sheet.name));
        // Steps over the record's code and length, two bytes each, to the placeholder; taken
        // before the append, while the stream's size is still this record's start.
        offsets.push_back(stream.size() + 4);
        Append(stream, Biff_Record(0x0085, body));
    }
    Append(stream, m_after);
    Append(stream, Biff_Record(0x000A, {}));
    for (std::size_t i = 0; i < m_sheets.size(); ++i)
    {
        const Bytes position = Le32(static_cast<uint32_t>(stream.size()));
        // Overwrites in place, so the stream keeps its length and the offsets still to be filled
        // in stay right.
        std::memcpy(stream.data() + offsets[i], position.data(), 4);
        Append(stream, bof(m_sheets[i].options == 0 ? 0x0010 : 0x0020));
        Append(stream, m_sheets[i].records);
        Append(stream, Biff_Record(0x000A, {}));
    }
    return stream;
}

Bytes Xls_Builder::File() const
{
    return Build_Compound({{m_excel97 ? "Workbook" : "Book", Stream()}});
}

// The part size has to be at least 8, the length of the two counts that open the first record.
// With 12, the string abcde leaves one character in the first record (8 + 3 + 1) and puts an
// option byte and bcde in the next.
Bytes Sst_Records(const std::vector<std::string>& strings, std::size_t part)
{
    // The strings as one run, remembering where each string's characters lie, so the run can
    // be cut anywhere with the option byte a continued part of characters needs.
    struct Run_Part
    {
        Bytes bytes;
        bool characters;
    };
    std::vector<Run_Part> run;
    for (const std::string& text : strings)
    {
        run.push_back({Cat({Le16(static_cast<uint32_t>(text.size())), {0}}), false});
        run.push_back({Text_Bytes(text), true});
    }
    Bytes records;
    Bytes current =
        Cat({Le32(static_cast<uint32_t>(strings.size())), Le32(static_cast<uint32_t>(strings.size()))});
    uint16_t code = 0x00FC;
    auto flush = [&]
    {
        Append(records, Biff_Record(code, current));
        current.clear();
        code = 0x003C;
    };
    for (const Run_Part& chunk : run)
    {
        std::size_t at = 0;
        if (!chunk.characters && current.size() + chunk.bytes.size() > part)
            flush(); // a string's head is never cut
        while (at < chunk.bytes.size())
        {
            if (current.size() >= part)
            {
                flush();
                if (chunk.characters)
                    current.push_back(0);
            }
            const std::size_t take = std::min(chunk.bytes.size() - at, part - current.size());
            current.insert(current.end(), chunk.bytes.begin() + static_cast<long>(at),
                           chunk.bytes.begin() + static_cast<long>(at + take));
            at += take;
        }
    }
    // Writes what is left; with no strings this is still an SST record, holding two zero counts.
    flush();
    return records;
}

Bytes Data_Notes_Plot1_Workbook()
{
    Xls_Builder book(true);
    const int data = book.Add_Sheet("Data");
    const int notes = book.Add_Sheet("Notes");
    book.Dimension(data, 0, 12, 0, 3);
    book.Label(data, 0, 0, "Name");
    book.Label(data, 0, 1, "Yield");
    book.Label(data, 0, 2, "Plot");
    book.Label(data, 0, 3, "Score");
    for (int row = 1; row <= 12; ++row)
    {
        book.Label(data, row, 0, "G" + std::to_string(row));
        book.Number(data, row, 1, 2.5 * row);
        book.Number(data, row, 2, 100 + row);
        book.Number(data, row, 3, row % 3);
    }
    book.Dimension(notes, 0, 0, 0, 0);
    book.Label(notes, 0, 0, "Trial notes");
    book.After_Sheets(0x01AE, Cat({Le16(2), Le16(0x0401)}));
    book.After_Sheets(0x0017, Cat({Le16(1), Le16(0), Le16(0), Le16(0)}));
    // Plot1: Data!B2:D10.
    const Bytes formula = Cat({{0x3B}, Le16(0), Le16(1), Le16(9), Le16(1), Le16(3)});
    // The two lengths must match what follows: 5 for Plot1 and 11 for the formula, a token byte
    // and five 16-bit fields. The first field picks entry 0 of the EXTERNSHEET record above, which
    // names sheet 0; the rows 1 to 9 and columns 1 to 3 count from zero.
    book.After_Sheets(0x0018, Cat({Le16(0),
                                   {0, 5},
                                   Le16(static_cast<uint32_t>(formula.size())),
                                   Le16(0),
                                   Le16(0),
                                   {0, 0, 0, 0},
                                   {0},
                                   Text_Bytes("Plot1"),
                                   formula}));
    return book.File();
}

int Run_Program(const std::vector<std::string>& arguments, const std::filesystem::path& log)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn needs the null at the end, and the pointers borrow the caller's strings. The
    // first argument has to be a path, as PATH is not searched.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the open, so that errors join the output in the log instead of going to the
    // old output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    // A program ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#include "sheet/formats/r_data/r_version3.h"

#include "sheet/formats/r_data/r_items.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

// R's item types (the low byte of a flags word) that the copy treats apart.
enum R_Type : int32_t
{
    SYMBOL = 1,
    PAIRLIST = 2,
    CLOSURE = 3,
    ENVIRONMENT = 4,
    PROMISE = 5,
    LANGUAGE = 6,
    SPECIAL = 7,
    BUILTIN = 8,
    CHARSXP = 9,
    LOGICAL = 10,
    INTEGER = 13,
    REAL = 14,
    COMPLEX = 15,
    CHARACTER = 16,
    DOTS = 17,
    LIST = 19,
    EXPRESSION = 20,
    EXTERNAL_POINTER = 22,
    WEAK_REFERENCE = 23,
    RAW = 24,
    S4 = 25,
    COMPACT = 238, // ALTREP_SXP
    ATTRIBUTE_LIST = 239,
    ATTRIBUTE_LANGUAGE = 240,
    BASE_ENVIRONMENT = 241,
    EMPTY_ENVIRONMENT = 242,
    PERSISTENT = 247,
    PACKAGE = 248,
    NAMESPACE = 249,
    BASE_NAMESPACE = 250,
    MISSING_ARGUMENT = 251,
    UNBOUND_VALUE = 252,
    GLOBAL_ENVIRONMENT = 253,
    NIL = 254,
    REFERENCE = 255,
};

constexpr int MAX_DEPTH = 4000;

class Version3_Copy
{
public:
    Version3_Copy(const unsigned char* data, std::size_t size, bool ascii)
        : m_in(data, size, ascii), m_file_size(size), m_ascii(ascii)
    {
    }

    bool Run(std::string* out, std::string* problem, int64_t* sequence_values)
    {
        const bool done = Header() && Item(0, true, nullptr) && m_problem.empty();
        if (!done)
        {
            *problem = m_problem.empty() ? "the file is damaged or cut short" : m_problem;
            return false;
        }
        out->swap(m_out);
        if (sequence_values)
            *sequence_values = m_sequence_values;
        return true;
    }

private:
    bool Fail(const std::string& text)
    {
        if (m_problem.empty())
            m_problem = text;
        return false;
    }

    bool Read_Word(int32_t* word) { return Read_R_Integer(word, m_in) == 0 || Fail(""); }
    // The copy is in the binary form whichever form the file has: its values, a compact
    // sequence's millions among them, are then neither made text nor read back from text.
    void Append_Big_Endian(uint64_t bits, int bytes)
    {
        char out[8];
        for (int k = 0; k < bytes; ++k)
            out[k] = static_cast<char>(bits >> (8 * (bytes - 1 - k)));
        m_out.append(out, static_cast<std::size_t>(bytes));
    }
    void Write_Word(int32_t word, bool emit)
    {
        if (emit)
            Append_Big_Endian(static_cast<uint32_t>(word), 4);
    }
    bool Copy_Word(bool emit, int32_t* word = nullptr)
    {
        int32_t value = 0;
        if (!Read_Word(&value))
            return false;
        Write_Word(value, emit);
        if (word)
            *word = value;
        return true;
    }

    // `count` values of a vector of `type`: binary values as they stand; ASCII ones, a word
    // each (two a complex number), read as the reader of that form reads them and written in
    // binary.
    bool Copy_Values(int32_t type, int64_t count, bool emit)
    {
        if (count < 0)
            return Fail("");
        const std::size_t bytes = type == REAL ? 8 : type == COMPLEX ? 16 : type == RAW ? 1 : 4;
        if (!m_ascii)
        {
            if (static_cast<uint64_t>(count) > m_in.Remaining() / bytes)
                return Fail("");
            const unsigned char* at = m_in.Take(static_cast<std::size_t>(count) * bytes);
            if (!at)
                return Fail("");
            if (emit)
                m_out.append(reinterpret_cast<const char*>(at), static_cast<std::size_t>(count) * bytes);
            return true;
        }
        // Every value takes at least two bytes of the form (a digit and a line end).
        if (static_cast<uint64_t>(count) > m_in.Remaining() / 2)
            return Fail("");
        for (int64_t k = 0; k < count; ++k)
        {
            if (type == REAL || type == COMPLEX)
            {
                for (int part = 0; part < (type == COMPLEX ? 2 : 1); ++part)
                {
                    double value = 0;
                    if (Read_R_Double(&value, m_in) != 0)
                        return Fail("");
                    uint64_t bits = 0;
                    std::memcpy(&bits, &value, sizeof bits);
                    if (emit)
                        Append_Big_Endian(bits, 8);
                }
                continue;
            }
            int32_t value = 0;
            if (type == RAW ? !Read_Raw_Byte(&value) : Read_R_Integer(&value, m_in) != 0)
                return Fail("");
            if (emit)
                Append_Big_Endian(static_cast<uint32_t>(value), type == RAW ? 1 : 4);
        }
        return true;
    }

    // A byte of a raw vector in ASCII: two hexadecimal digits on a line (a malformed word gives 0).
    bool Read_Raw_Byte(int32_t* value)
    {
        m_in.Skip_Space();
        std::string line;
        if (m_in.Remaining() == 0 || !m_in.Read_Line(&line, 8))
            return false;
        unsigned byte = 0;
        std::from_chars(line.data(), line.data() + line.size(), byte, 16);
        *value = static_cast<int32_t>(byte & 0xFF);
        return true;
    }

    // A string whose length word (`length`) has been read: its length and bytes written, in
    // binary as they stand; in ASCII the text is a line of its own, its escapes undone as the
    // reader of that form undoes them, and its length that of the bytes it stands for.
    bool Copy_String(int32_t length, bool emit, std::string* text = nullptr)
    {
        if (length < 0)
        {
            Write_Word(length, emit); // NA
            return true;
        }
        std::string bytes;
        if (!m_ascii)
        {
            const unsigned char* at = m_in.Take(static_cast<std::size_t>(length));
            if (!at)
                return Fail("");
            bytes.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(length));
        }
        else
        {
            // The rest of the length word's line, then the text (an empty line for an empty
            // text), at most as long as the reader takes it.
            std::string line;
            if (!m_in.Read_Line(&line, 0) || !m_in.Read_Line(&line, static_cast<std::size_t>(length) * 4 + 4))
                return Fail("");
            bytes = Unescape_R_Text(line);
        }
        Write_Word(static_cast<int32_t>(bytes.size()), emit);
        if (emit)
            m_out += bytes;
        if (text)
            *text = std::move(bytes);
        return true;
    }

    bool Header()
    {
        std::string line;
        if (m_ascii)
        {
            m_in.Read_Line(&line, 16);
            m_in.Read_Line(&line, 16);
        }
        else if (!m_in.Skip_Bytes(7))
            return Fail("");
        m_out = R_BINARY_HEADER;
        int32_t version = 0;
        int32_t writer = 0;
        int32_t oldest = 0;
        int32_t encoding_length = 0;
        if (!Read_Word(&version) || version != 3 || !Read_Word(&writer) || !Read_Word(&oldest) ||
            !Read_Word(&encoding_length) || encoding_length < 0 || encoding_length > 100)
            return Fail("");
        if (!Copy_String(encoding_length, false))
            return false;
        Write_Word(2, true);
        Write_Word(writer, true);
        Write_Word(R_OLDEST_READER_NEWER, true);
        return true;
    }

    // A new entry of R's reference table: kept in the copy or left out with a compact vector's
    // class; `name` is a symbol's print name.
    void Note_Reference(bool emit, const std::string& name)
    {
        m_references.push_back(emit ? ++m_written_references : 0);
        m_reference_names.push_back(name);
    }

    // One item, its flags word already read when `flags` is given. Written to the copy when
    // `emit`; otherwise only read (its references noted as left out).
    bool Item(int depth, bool emit, const int32_t* flags_read)
    {
        if (depth > MAX_DEPTH)
            return Fail("its items are nested too deeply");
        int32_t flags = 0;
        if (flags_read)
            flags = *flags_read;
        else if (!Read_Word(&flags))
            return false;
        const int32_t type = flags & R_TYPE_BITS;
        const bool attributes = (flags & R_ATTRIBUTE_BIT) != 0;
        const bool tag = (flags & R_TAG_BIT) != 0;
        if (type == COMPACT)
            return Compact(depth, emit, flags);
        if (type == REFERENCE)
        {
            int32_t index = static_cast<int32_t>(static_cast<uint32_t>(flags) >> 8);
            if (index == 0 && !Read_Word(&index))
                return false;
            if (index < 1 || static_cast<std::size_t>(index) > m_references.size())
                return Fail("");
            const int32_t mapped = m_references[static_cast<std::size_t>(index) - 1];
            if (emit)
            {
                if (mapped == 0)
                    return Fail("a compact vector's class is used as a value");
                const int32_t word = mapped < (1 << 23) ? R_Reference_Word(mapped) : R_REFERENCE_TYPE;
                Write_Word(word, true);
                if (mapped >= (1 << 23))
                    Write_Word(mapped, true);
            }
            return true;
        }
        Write_Word(flags, emit);
        switch (type)
        {
        case NIL:
        case GLOBAL_ENVIRONMENT:
        case UNBOUND_VALUE:
        case MISSING_ARGUMENT:
        case BASE_NAMESPACE:
        case EMPTY_ENVIRONMENT:
        case BASE_ENVIRONMENT:
            return true;
        case PERSISTENT:
        case PACKAGE:
        case NAMESPACE:
        {
            int32_t length = 0;
            if (!Copy_Word(emit) || !Copy_Word(emit, &length) || length < 0)
                return Fail("");
            for (int32_t k = 0; k < length; ++k)
                if (!Item(depth + 1, emit, nullptr))
                    return false;
            Note_Reference(emit, "");
            return true;
        }
        case SYMBOL:
        {
            int32_t name_flags = 0;
            int32_t length = 0;
            std::string name;
            if (!Read_Word(&name_flags) || !Read_Word(&length))
                return false;
            Write_Word(name_flags, emit);
            if (!Copy_String(length, emit, &name))
                return false;
            Note_Reference(emit, name);
            return true;
        }
        case ENVIRONMENT:
        {
            // The reference is made before its contents, which may refer to it.
            Note_Reference(emit, "");
            if (!Copy_Word(emit))
                return false;
            for (int k = 0; k < 4; ++k)
                if (!Item(depth + 1, emit, nullptr))
                    return false;
            return true;
        }
        case PAIRLIST:
        case LANGUAGE:
        case CLOSURE:
        case PROMISE:
        case DOTS:
        case ATTRIBUTE_LIST:
        case ATTRIBUTE_LANGUAGE:
            return Pairlist(depth, emit, flags);
        case EXTERNAL_POINTER:
            Note_Reference(emit, "");
            if (!Item(depth + 1, emit, nullptr) || !Item(depth + 1, emit, nullptr))
                return false;
            break;
        case WEAK_REFERENCE:
            Note_Reference(emit, "");
            break;
        case SPECIAL:
        case BUILTIN:
        case CHARSXP:
        {
            int32_t length = 0;
            if (!Read_Word(&length))
                return false;
            if (!Copy_String(type == CHARSXP ? length : std::max(length, 0), emit))
                return false;
            break;
        }
        case LOGICAL:
        case INTEGER:
        case REAL:
        case COMPLEX:
        case RAW:
        {
            int32_t length = 0;
            if (!Copy_Word(emit, &length) || length < 0)
                return Fail(length < 0 ? "it holds a long vector" : "");
            if (!Copy_Values(type, length, emit))
                return false;
            break;
        }
        case CHARACTER:
        case LIST:
        case EXPRESSION:
        {
            int32_t length = 0;
            if (!Copy_Word(emit, &length) || length < 0)
                return Fail(length < 0 ? "it holds a long vector" : "");
            for (int32_t k = 0; k < length; ++k)
                if (!Item(depth + 1, emit, nullptr))
                    return false;
            break;
        }
        case S4:
            break;
        default:
            return Fail("it holds R code or objects that are no data");
        }
        (void)tag;
        return !attributes || Item(depth + 1, emit, nullptr);
    }

    // A pairlist and the nodes after it: attributes, tag, value, then the next node, walked
    // rather than recursed.
    bool Pairlist(int depth, bool emit, int32_t flags)
    {
        for (;;)
        {
            if ((flags & R_ATTRIBUTE_BIT) && !Item(depth + 1, emit, nullptr))
                return false;
            if ((flags & R_TAG_BIT) && !Item(depth + 1, emit, nullptr))
                return false;
            if (!Item(depth + 1, emit, nullptr))
                return false;
            if (!Read_Word(&flags))
                return false;
            const int32_t next = flags & R_TYPE_BITS;
            if (next != PAIRLIST && next != LANGUAGE && next != DOTS && next != ATTRIBUTE_LIST &&
                next != ATTRIBUTE_LANGUAGE)
                return Item(depth + 1, emit, &flags);
            Write_Word(flags, emit);
        }
    }

    // The class name of a compact vector: its information is a pairlist of the class symbol,
    // the package symbol and the type, read and left out of the copy.
    bool Compact_Class(int depth, std::string* name)
    {
        int32_t flags = 0;
        if (!Read_Word(&flags) || (flags & R_TYPE_BITS) != PAIRLIST)
            return Fail("");
        if ((flags & R_ATTRIBUTE_BIT) && !Item(depth + 1, false, nullptr))
            return false;
        if ((flags & R_TAG_BIT) && !Item(depth + 1, false, nullptr))
            return false;
        const std::size_t before = m_reference_names.size();
        int32_t symbol = 0;
        if (!Read_Word(&symbol))
            return false;
        if ((symbol & R_TYPE_BITS) == REFERENCE)
        {
            int32_t index = static_cast<int32_t>(static_cast<uint32_t>(symbol) >> 8);
            if (index == 0 && !Read_Word(&index))
                return false;
            if (index < 1 || static_cast<std::size_t>(index) > m_reference_names.size())
                return Fail("");
            *name = m_reference_names[static_cast<std::size_t>(index) - 1];
        }
        else
        {
            if ((symbol & R_TYPE_BITS) != SYMBOL || !Item(depth + 1, false, &symbol) ||
                m_reference_names.size() != before + 1)
                return Fail("");
            *name = m_reference_names.back();
        }
        // The rest of the list: the package and the type.
        int32_t rest = 0;
        return Read_Word(&rest) && Item(depth + 1, false, &rest);
    }

    // The attributes that follow a compact vector's state, written into the copy after the
    // vector; *any tells whether there are any (the vector's flags word then needs its
    // attribute bit, Patch_Vector_Flags).
    bool Compact_Attributes(int depth, bool emit, bool* any)
    {
        int32_t flags = 0;
        if (!Read_Word(&flags))
            return false;
        *any = (flags & R_TYPE_BITS) != NIL;
        return !*any || Item(depth + 1, emit, &flags);
    }

    // A vector's flags word made from the compact vector's: its type, object bit and levels,
    // and the attribute bit when there are attributes.
    static int32_t Vector_Flags(int32_t type, int32_t compact_flags, bool attributes)
    {
        return type | (compact_flags & R_OBJECT_BIT) | (attributes ? R_ATTRIBUTE_BIT : 0) |
               (compact_flags & ~0xFFF & ~(R_TAG_BIT | R_ATTRIBUTE_BIT | R_OBJECT_BIT));
    }
    // Sets the attribute bit of the flags word written at `at` once the attributes that follow
    // the vector are known: the vector is written in place, never copied to make room.
    void Patch_Vector_Flags(std::size_t at, bool attributes)
    {
        if (!attributes || at + 4 > m_out.size())
            return;
        m_out[at + 2] = static_cast<char>(m_out[at + 2] | (R_ATTRIBUTE_BIT >> 8));
    }

    bool Compact(int depth, bool emit, int32_t flags)
    {
        std::string name;
        if (!Compact_Class(depth, &name))
            return false;
        if (name == "compact_intseq" || name == "compact_realseq")
            return Sequence(depth, emit, flags, name == "compact_intseq");
        if (name.rfind("wrap_", 0) == 0)
            return Wrapped(depth, emit, flags);
        if (name == "deferred_string")
            return Deferred_String(depth, emit, flags);
        return Fail("it holds a compact R vector of the kind " + name);
    }

    // A sequence n values long from `start` by `step`: its state is those three as doubles.
    bool Sequence(int depth, bool emit, int32_t flags, bool integers)
    {
        int32_t state = 0;
        int32_t length = 0;
        if (!Read_Word(&state) || (state & R_TYPE_BITS) != REAL || !Read_Word(&length) || length != 3)
            return Fail("");
        double values[3] = {};
        for (double& value : values)
            if (Read_R_Double(&value, m_in) != 0)
                return Fail("");
        if ((state & R_ATTRIBUTE_BIT) && !Item(depth + 1, false, nullptr))
            return false;
        const double count = values[0];
        if (!(count >= 0 && count <= INT32_MAX))
            return Fail("it holds a long vector");
        // A sequence is a few bytes of the file however long it claims to be: without a bound,
        // forty bytes would expand to gigabytes. No column holds more rows than a sheet, and the
        // sequences of one file together expand to at most that many values, and to no more
        // values than the file has bytes: a real file's row numbers stand beside columns of
        // real values, while a file of sequences alone would cost a sheet of millions of cells
        // for a few hundred bytes.
        if (count > MAX_ROWS_PER_INSERT - m_sequence_values)
            return Fail("it holds more rows than a sheet can");
        if (count > static_cast<double>(m_file_size) - m_sequence_values)
            return Fail(SEQUENCES_BEYOND_SIZE);
        m_sequence_values += static_cast<int32_t>(count);
        const int32_t n = static_cast<int32_t>(count);
        // R makes integer sequences of integers only (the smallest is its NA): a sequence whose
        // ends are not such numbers is no file of R's. Every value lies between the ends.
        const auto in_integer_range = [](double value) { return value > INT32_MIN && value <= INT32_MAX; };
        if (integers && n > 0 &&
            (!in_integer_range(values[1]) ||
             !in_integer_range(values[1] + static_cast<double>(n - 1) * values[2])))
            return Fail("");
        // Written into the copy in place, its attributes after it.
        const std::size_t at = m_out.size();
        if (emit)
        {
            Write_Word(Vector_Flags(integers ? INTEGER : REAL, flags, false), true);
            Write_Word(n, true);
            m_out.reserve(m_out.size() + static_cast<std::size_t>(n) * (integers ? 4 : 8));
            Append_Sequence(values[1], values[2], n, integers);
        }
        bool attributes = false;
        if (!Compact_Attributes(depth, emit, &attributes))
            return false;
        if (emit)
            Patch_Vector_Flags(at, attributes);
        return true;
    }

    // The values of a sequence, a buffer at a time rather than an item per value: a sequence of
    // millions of rows is a column of row numbers in real files.
    void Append_Sequence(double start, double step, int32_t n, bool integers)
    {
        constexpr int32_t CHUNK = 4096;
        double numbers[CHUNK];
        int32_t whole[CHUNK];
        R_Item_Sink vector(false);
        for (int32_t first = 0; first < n; first += CHUNK)
        {
            vector.Clear();
            const int32_t count = std::min(CHUNK, n - first);
            for (int32_t k = 0; k < count; ++k)
                numbers[k] = start + static_cast<double>(first + k) * step;
            if (integers)
            {
                // The ends were checked to be integers R has, and every value lies between them.
                for (int32_t k = 0; k < count; ++k)
                    whole[k] = static_cast<int32_t>(numbers[k]);
                Write_R_Integers(whole, static_cast<std::size_t>(count), vector);
            }
            else
                Write_R_Doubles(numbers, static_cast<std::size_t>(count),
                                -std::numeric_limits<double>::infinity(), vector);
            m_out.append(vector.Bytes());
        }
    }

    // The head of a compact object's state, a pair list: its flags and, when flagged, its
    // attributes and tag, read past. False (after Fail for a state that is no pair) otherwise.
    bool Skip_State_Pair_Head(int depth)
    {
        int32_t pair = 0;
        if (!Read_Word(&pair) || (pair & R_TYPE_BITS) != PAIRLIST)
            return Fail("");
        if ((pair & R_ATTRIBUTE_BIT) && !Item(depth + 1, false, nullptr))
            return false;
        return !(pair & R_TAG_BIT) || Item(depth + 1, false, nullptr);
    }

    // A wrapped vector: its state is a pair of the vector itself and metadata; the vector takes
    // the wrapper's attributes.
    bool Wrapped(int depth, bool emit, int32_t flags)
    {
        if (!Skip_State_Pair_Head(depth))
            return false;
        const std::size_t mark = m_out.size();
        if (!Item(depth + 1, emit, nullptr))
            return false;
        // The metadata.
        if (!Item(depth + 1, false, nullptr))
            return false;
        int32_t inner = 0;
        if (emit)
        {
            // The wrapped vector, written already, takes the wrapper's flags in place.
            R_Item_Source first(reinterpret_cast<const unsigned char*>(m_out.data()) + mark,
                                m_out.size() - mark, false);
            if (Read_R_Integer(&inner, first) != 0)
                return Fail("");
            if (inner & R_ATTRIBUTE_BIT)
                return Fail("it holds a wrapped vector with attributes of its own");
        }
        bool attributes = false;
        if (!Compact_Attributes(depth, emit, &attributes))
            return false;
        if (!emit || !attributes)
            return true;
        const int32_t word = Vector_Flags(inner & R_TYPE_BITS, flags | (inner & R_OBJECT_BIT), true);
        for (int b = 0; b < 4; ++b)
            m_out[mark + static_cast<std::size_t>(b)] =
                static_cast<char>(static_cast<uint32_t>(word) >> (24 - 8 * b));
        return true;
    }

    // Numbers turned into texts that R has not made yet: its state is a pair of the numbers and
    // their formatting. Integers are made here as R makes them; other numbers are not read.
    bool Deferred_String(int depth, bool emit, int32_t flags)
    {
        if (!Skip_State_Pair_Head(depth))
            return false;
        // The numbers, which may be compact themselves: written out, then taken back.
        const std::size_t mark = m_out.size();
        if (!Item(depth + 1, emit, nullptr))
            return false;
        std::string numbers_bytes;
        if (emit)
        {
            numbers_bytes.assign(m_out, mark);
            m_out.resize(mark);
        }
        // The formatting.
        int32_t rest = 0;
        if (!Read_Word(&rest) || !Item(depth + 1, false, &rest))
            return false;
        if (!emit)
        {
            bool attributes = false;
            return Compact_Attributes(depth, false, &attributes);
        }
        R_Item_Source numbers(reinterpret_cast<const unsigned char*>(numbers_bytes.data()),
                              numbers_bytes.size(), false);
        int32_t numbers_flags = 0;
        int32_t length = 0;
        if (Read_R_Integer(&numbers_flags, numbers) != 0 || (numbers_flags & R_TYPE_BITS) != INTEGER ||
            Read_R_Integer(&length, numbers) != 0 || length < 0)
            return Fail("it holds numbers made texts that are not whole numbers");
        const unsigned char* values = numbers.Take(4 * static_cast<std::size_t>(length));
        if (!values)
            return Fail("");
        // A text a value, each made whole in one piece and written into the copy in place:
        // as.character(1:n) is a few bytes of the file for millions of texts.
        const std::size_t at = m_out.size();
        Write_Word(Vector_Flags(CHARACTER, flags, false), true);
        Write_Word(length, true);
        m_out.reserve(m_out.size() + 16 * static_cast<std::size_t>(length));
        for (int32_t k = 0; k < length; ++k, values += 4)
        {
            const auto value =
                static_cast<int32_t>((uint32_t{values[0]} << 24) | (uint32_t{values[1]} << 16) |
                                     (uint32_t{values[2]} << 8) | uint32_t{values[3]});
            char item[20];
            char* end = item + 8;
            uint32_t text_length = static_cast<uint32_t>(-1); // NA
            if (value != R_NA_INTEGER)
            {
                end = std::to_chars(item + 8, item + sizeof item, value).ptr;
                text_length = static_cast<uint32_t>(end - item - 8);
            }
            const uint32_t words[2] = {
                static_cast<uint32_t>(value == R_NA_INTEGER ? int32_t{CHARSXP} : int32_t{R_STRING}),
                text_length};
            for (int w = 0; w < 2; ++w)
                for (int b = 0; b < 4; ++b)
                    item[4 * w + b] = static_cast<char>(words[w] >> (24 - 8 * b));
            m_out.append(item, static_cast<std::size_t>(end - item));
        }
        bool attributes = false;
        if (!Compact_Attributes(depth, true, &attributes))
            return false;
        Patch_Vector_Flags(at, attributes);
        return true;
    }

    R_Item_Source m_in;
    std::size_t m_file_size;
    std::string m_out; // the version-2 bytes, in the binary form
    bool m_ascii;      // the file's form
    std::string m_problem;
    // Values that the file's compact sequences have expanded to so far.
    int32_t m_sequence_values = 0;
    std::vector<int32_t> m_references; // the copy's index of each table entry read, 0 left out
    std::vector<std::string> m_reference_names;
    int32_t m_written_references = 0;
};

} // namespace

bool Is_R_Version3(const unsigned char* data, std::size_t size)
{
    return size >= 7 && (std::memcmp(data, "RDX3\nX\n", 7) == 0 || std::memcmp(data, "RDA3\nA\n", 7) == 0 ||
                         (size >= 8 && std::memcmp(data, "RDA3\r\nA", 7) == 0));
}

bool R_Version3_To_Version2(const unsigned char* data, std::size_t size, std::string* out,
                            std::string* problem, int64_t* sequence_values)
{
    if (!Is_R_Version3(data, size))
    {
        *problem = "it is no R data file of version 3";
        return false;
    }
    Version3_Copy copy(data, size, data[2] == 'A');
    return copy.Run(out, problem, sequence_values);
}

#include "sheet/formats/excel/biff8_notes.h"

#include "core/text_conversion.h"
#include "sheet/formats/compound/compound_writer.h"

#include <algorithm>
#include <string>

namespace
{

constexpr uint16_t BIFF_MSODRAWINGGROUP = 0x00EB;
constexpr uint16_t BIFF_MSODRAWING = 0x00EC;
constexpr uint16_t BIFF_OBJ = 0x005D;
constexpr uint16_t BIFF_TXO = 0x01B6;
constexpr uint16_t BIFF_CONTINUE = 0x003C;
constexpr uint16_t BIFF_NOTE_RECORD = 0x001C;
// The most data one BIFF8 record holds.
constexpr std::size_t MAX_RECORD_DATA = 8224;
constexpr uint32_t CLUSTER_SIZE = 1024;

// The drawing records' own record kinds (the Office drawing format inside MSODRAWING).
enum Drawing_Kind : uint16_t
{
    DGG_CONTAINER = 0xF000,
    DG_CONTAINER = 0xF002,
    SPGR_CONTAINER = 0xF003,
    SP_CONTAINER = 0xF004,
    DGG = 0xF006,
    DG = 0xF008,
    SPGR = 0xF009,
    SP = 0xF00A,
    OPT = 0xF00B,
    CLIENT_TEXTBOX = 0xF00D,
    CLIENT_ANCHOR = 0xF010,
    CLIENT_DATA = 0xF011,
    SPLIT_MENU_COLORS = 0xF11E,
};

constexpr uint16_t CONTAINER_VERSION = 0xF;
constexpr uint16_t TEXT_BOX_SHAPE = 202;

class Bytes_Out
{
public:
    Bytes_Out& U8(uint32_t v)
    {
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes_Out& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Bytes_Out& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes_Out& Zeros(std::size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // The 8-byte head of a drawing record: version, instance, kind and the length of its body.
    Bytes_Out& Head(uint16_t version, uint16_t instance, uint16_t kind, uint32_t length)
    {
        return U16(static_cast<uint32_t>(version | (instance << 4))).U16(kind).U32(length);
    }

    std::vector<unsigned char> bytes;
};

int Append(Xls_Storage& storage, const unsigned char* data, std::size_t size)
{
    return Append_Xls_Bytes(storage, data, static_cast<long>(size)) == 0 ? 1 : 0;
}

// One BIFF record holding `data`, which must fit in one record.
int Emit_Record(Xls_Storage& storage, uint16_t code, const std::vector<unsigned char>& data)
{
    const unsigned char head[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                                   static_cast<unsigned char>(data.size()),
                                   static_cast<unsigned char>(data.size() >> 8)};
    return Append(storage, head, 4) && Append(storage, data.data(), data.size());
}

// A record whose data may run past one record: the rest follows in CONTINUE records.
int Emit_Continued(Xls_Storage& storage, uint16_t code, const std::vector<unsigned char>& data)
{
    std::size_t at = 0;
    int ok = 1;
    do
    {
        const std::size_t n = std::min(MAX_RECORD_DATA, data.size() - at);
        ok = Emit_Record(storage, at == 0 ? code : BIFF_CONTINUE,
                         std::vector<unsigned char>(data.begin() + static_cast<long>(at),
                                                    data.begin() + static_cast<long>(at + n)));
        at += n;
    } while (ok && at < data.size());
    return ok;
}

// The properties of a note's text box: no text id, the box grows with its text, the pale note
// fill, a shadow, and hidden until its cell is pointed at. Sorted by property id, as the
// format wants.
const std::pair<uint16_t, uint32_t> NOTE_PROPERTIES[] = {
    {0x0080, 0},          // text id
    {0x00BF, 0x00080008}, // the box fits its text
    {0x0181, 0x08000050}, // fill colour: the system's tooltip background
    {0x0183, 0x08000050}, // fill back colour
    {0x01BF, 0x00100010}, // filled
    {0x023F, 0x00030003}, // shadowed
    {0x03BF, 0x00020002}, // hidden
};
constexpr std::size_t NOTE_PROPERTY_COUNT = sizeof NOTE_PROPERTIES / sizeof NOTE_PROPERTIES[0];

constexpr uint32_t SP_SIZE = 8 + 8;
constexpr uint32_t OPT_SIZE = 8 + 6 * NOTE_PROPERTY_COUNT;
constexpr uint32_t ANCHOR_SIZE = 8 + 18;
constexpr uint32_t CLIENT_DATA_SIZE = 8;
constexpr uint32_t CLIENT_TEXTBOX_SIZE = 8;
// A note's shape container, head included; its client text box lies in a drawing record of
// its own, after the note's OBJ.
constexpr uint32_t NOTE_SHAPE_SIZE =
    8 + SP_SIZE + OPT_SIZE + ANCHOR_SIZE + CLIENT_DATA_SIZE + CLIENT_TEXTBOX_SIZE;
// The group shape that every drawing starts with.
constexpr uint32_t GROUP_SHAPE_SIZE = 8 + (8 + 16) + SP_SIZE;

// The part of a note's shape before its OBJ: the container head, the shape, its properties,
// where it lies and its (empty) client data.
void Note_Shape(Bytes_Out& out, uint32_t shape_id, const Xls_Cell_Note& note, std::size_t text_length)
{
    out.Head(CONTAINER_VERSION, 0, SP_CONTAINER, NOTE_SHAPE_SIZE - 8);
    out.Head(2, TEXT_BOX_SHAPE, SP, 8).U32(shape_id).U32(0x0A00); // has an anchor and a shape type
    out.Head(3, static_cast<uint16_t>(NOTE_PROPERTY_COUNT), OPT, 6 * NOTE_PROPERTY_COUNT);
    for (const auto& property : NOTE_PROPERTIES)
        out.U16(property.first).U32(property.second);
    // The box stands to the right of its cell, two columns wide and taller for longer texts;
    // near the last column it stands on the cell's left.
    const int32_t rows =
        text_length < 80 ? 4 : std::min<int32_t>(static_cast<int32_t>(text_length / 40) + 2, 12);
    int32_t first = note.column + 1;
    if (first + 2 > 255)
        first = std::max(0, note.column - 3);
    out.Head(0, 0, CLIENT_ANCHOR, 18)
        .U16(0x0003)
        .U16(static_cast<uint32_t>(first))
        .U16(15)
        .U16(static_cast<uint32_t>(note.row))
        .U16(10)
        .U16(static_cast<uint32_t>(first + 2))
        .U16(15)
        .U16(static_cast<uint32_t>(note.row + rows))
        .U16(4);
    out.Head(0, 0, CLIENT_DATA, 0);
}

// The OBJ of a note: a note object with its id, printed and locked, then the note's own part
// and the end.
std::vector<unsigned char> Note_Object(uint32_t object_id)
{
    Bytes_Out out;
    out.U16(0x0015).U16(0x0012).U16(0x0019).U16(object_id).U16(0x4011).Zeros(12);
    out.U16(0x000D).U16(0x0016).Zeros(16).U16(0).U32(0);
    out.U16(0).U16(0);
    return out.bytes;
}

// A note's text as the TXO's continuation holds it: 8-bit when every character fits, else
// UTF-16, cut to what one record holds.
struct Note_Text
{
    std::vector<unsigned char> bytes; // the option byte, then the characters
    std::size_t characters = 0;
};

Note_Text Make_Note_Text(const std::string& text)
{
    std::u16string wide = Utf8ToWide(text);
    bool sixteen = false;
    for (const char16_t c : wide)
        sixteen = sixteen || c > 0xFF;
    const std::size_t limit = sixteen ? (MAX_RECORD_DATA - 1) / 2 : MAX_RECORD_DATA - 1;
    if (wide.size() > limit)
    {
        std::size_t end = limit;
        if (end > 0 && wide[end] >= 0xDC00 && wide[end] <= 0xDFFF)
            --end; // not between the halves of a character
        wide.resize(end);
    }
    Note_Text out;
    out.characters = wide.size();
    out.bytes.push_back(sixteen ? 1 : 0);
    for (const char16_t c : wide)
    {
        out.bytes.push_back(static_cast<unsigned char>(c));
        if (sixteen)
            out.bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

// TXO of a text of `characters` characters (left and top aligned, text locked), its text and
// its two formatting runs (the whole text in the workbook's first font).
int Write_Text_Object(Xls_Storage& storage, const Note_Text& text)
{
    Bytes_Out txo;
    txo.U16(0x0212).U16(0).Zeros(6).U16(static_cast<uint32_t>(text.characters)).U16(16).Zeros(4);
    Bytes_Out runs;
    runs.U16(0).U16(0).U32(0).U16(static_cast<uint32_t>(text.characters)).U16(0).U32(0);
    return Emit_Record(storage, BIFF_TXO, txo.bytes) && Emit_Record(storage, BIFF_CONTINUE, text.bytes) &&
           Emit_Record(storage, BIFF_CONTINUE, runs.bytes);
}

} // namespace

int Write_Drawing_Group_Records(Xls_Storage& storage, const std::vector<int32_t>& note_counts)
{
    if (note_counts.empty())
        return 1;
    const uint32_t drawings = static_cast<uint32_t>(note_counts.size());
    uint32_t shapes = 0;
    for (const int32_t count : note_counts)
        shapes += static_cast<uint32_t>(count) + 1;
    const uint32_t dgg_length = 16 + 8 * drawings;
    const uint32_t opt_length = 3 * 6;
    const uint32_t colors_length = 4 * 4;
    Bytes_Out out;
    out.Head(CONTAINER_VERSION, 0, DGG_CONTAINER, 8 + dgg_length + 8 + opt_length + 8 + colors_length);
    // The largest shape id used plus one, the clusters (one per drawing, plus one), the shapes
    // and the drawings saved.
    out.Head(0, 0, DGG, dgg_length)
        .U32(drawings * CLUSTER_SIZE + static_cast<uint32_t>(note_counts.back()) + 1)
        .U32(drawings + 1)
        .U32(shapes)
        .U32(drawings);
    for (uint32_t d = 0; d < drawings; ++d)
        out.U32(d + 1).U32(static_cast<uint32_t>(note_counts[d]) + 1);
    // The workbook's default shape properties and colour menu, as Excel writes them.
    out.Head(3, 3, OPT, opt_length)
        .U16(0x00BF)
        .U32(0x00080008)
        .U16(0x0181)
        .U32(0x08000041)
        .U16(0x01C0)
        .U32(0x08000040);
    out.Head(0, 4, SPLIT_MENU_COLORS, colors_length)
        .U32(0x0800000D)
        .U32(0x0800000C)
        .U32(0x08000017)
        .U32(0x100000F7);
    return Emit_Continued(storage, BIFF_MSODRAWINGGROUP, out.bytes);
}

int Write_Biff8_Notes(Xls_Storage& storage, Biff8_Drawing drawing, const std::vector<Xls_Cell_Note>& notes)
{
    if (notes.empty())
        return 1;
    if (drawing.id < 1 || drawing.id > 0xFFF || drawing.cluster < 1 || notes.size() >= CLUSTER_SIZE)
        return 0;
    const uint32_t count = static_cast<uint32_t>(notes.size());
    const uint32_t first_id = static_cast<uint32_t>(drawing.cluster) * CLUSTER_SIZE;
    const uint32_t group_length = GROUP_SHAPE_SIZE + count * NOTE_SHAPE_SIZE;
    int ok = 1;
    for (uint32_t k = 0; ok && k < count; ++k)
    {
        const Xls_Cell_Note& note = notes[k];
        const Note_Text text = Make_Note_Text(note.text);
        Bytes_Out shape;
        if (k == 0)
        {
            // The drawing, its shape count and last shape id, and the group of its shapes, whose
            // lengths take in every note's shape, the later ones in later records.
            shape.Head(CONTAINER_VERSION, 0, DG_CONTAINER, 16 + 8 + group_length);
            shape.Head(0, static_cast<uint16_t>(drawing.id), DG, 8).U32(count + 1).U32(first_id + count);
            shape.Head(CONTAINER_VERSION, 0, SPGR_CONTAINER, group_length);
            shape.Head(CONTAINER_VERSION, 0, SP_CONTAINER, GROUP_SHAPE_SIZE - 8);
            shape.Head(1, 0, SPGR, 16).Zeros(16);
            shape.Head(2, 0, SP, 8).U32(first_id).U32(0x0005); // the group, the drawing's first
        }
        Note_Shape(shape, first_id + k + 1, note, text.characters);
        Bytes_Out textbox;
        textbox.Head(0, 0, CLIENT_TEXTBOX, 0);
        ok = Emit_Record(storage, BIFF_MSODRAWING, shape.bytes) &&
             Emit_Record(storage, BIFF_OBJ, Note_Object(k + 1)) &&
             Emit_Record(storage, BIFF_MSODRAWING, textbox.bytes) && Write_Text_Object(storage, text);
    }
    for (uint32_t k = 0; ok && k < count; ++k)
    {
        // Row, column, hidden, the object, the author (the program, as in the workbook's
        // WRITEACCESS; some readers refuse a note without one) and the byte readers expect after it.
        Bytes_Out note;
        note.U16(static_cast<uint32_t>(notes[k].row))
            .U16(static_cast<uint32_t>(notes[k].column))
            .U16(0)
            .U16(k + 1);
        note.U16(7).U8(0);
        for (const char c : std::string("QuarNel"))
            note.U8(static_cast<unsigned char>(c));
        note.U8(0);
        ok = Emit_Record(storage, BIFF_NOTE_RECORD, note.bytes);
    }
    return ok;
}

namespace
{

uint32_t Get32(const std::vector<unsigned char>& b, std::size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void Put32(std::vector<unsigned char>& b, std::size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<unsigned char>(v >> (8 * k));
}

} // namespace

bool Add_Drawing_To_Group(std::vector<unsigned char>& stream, std::size_t record, int32_t notes,
                          Biff8_Drawing* added, std::vector<unsigned char>* insert, std::size_t* insert_at)
{
    // The record, the container head and the group's first child, which must be its counts.
    if (notes < 1 || notes >= static_cast<int32_t>(CLUSTER_SIZE) || record + 4 + 8 + 8 + 16 > stream.size())
        return false;
    const std::size_t length = static_cast<std::size_t>(stream[record + 2] | (stream[record + 3] << 8));
    const std::size_t data = record + 4;
    if (data + length > stream.size() || length + 8 > MAX_RECORD_DATA)
        return false;
    const auto kind = [&](std::size_t at)
    { return static_cast<uint16_t>(stream[at + 2] | (stream[at + 3] << 8)); };
    const std::size_t dgg = data + 8;
    const uint64_t container_length = Get32(stream, data + 4);
    const uint64_t dgg_length = Get32(stream, dgg + 4);
    if (kind(data) != DGG_CONTAINER || container_length + 8 != length || kind(dgg) != DGG ||
        dgg_length < 16 || 8 + 8 + dgg_length > length)
        return false;
    const std::size_t counts = dgg + 8;
    const uint32_t clusters = Get32(stream, counts + 4); // the listed clusters plus one
    if (clusters < 1 || 16 + 8 * static_cast<uint64_t>(clusters - 1) != dgg_length)
        return false;
    uint32_t largest = 0;
    for (uint32_t k = 0; k + 1 < clusters; ++k)
        largest = std::max(largest, Get32(stream, counts + 16 + 8 * k));
    const uint32_t cluster = clusters;
    if (largest >= 0xFFF || static_cast<uint64_t>(cluster) * CLUSTER_SIZE + CLUSTER_SIZE >= 0x03FFD7FF)
        return false;
    added->id = static_cast<int32_t>(largest + 1);
    added->cluster = static_cast<int32_t>(cluster);
    const uint32_t shapes = static_cast<uint32_t>(notes) + 1;
    Put32(stream, counts, std::max(Get32(stream, counts), cluster * CLUSTER_SIZE + shapes));
    Put32(stream, counts + 4, clusters + 1);
    Put32(stream, counts + 8, Get32(stream, counts + 8) + shapes);
    Put32(stream, counts + 12, Get32(stream, counts + 12) + 1);
    Put32(stream, dgg + 4, static_cast<uint32_t>(dgg_length + 8));
    Put32(stream, data + 4, static_cast<uint32_t>(container_length + 8));
    stream[record + 2] = static_cast<unsigned char>(length + 8);
    stream[record + 3] = static_cast<unsigned char>((length + 8) >> 8);
    Bytes_Out entry;
    entry.U32(largest + 1).U32(shapes);
    *insert = entry.bytes;
    *insert_at = counts + static_cast<std::size_t>(dgg_length);
    return true;
}

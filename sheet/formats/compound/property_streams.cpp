/*
 * Builds the fixed byte images of the property streams once and hands out pointers to them. One
 * builder appends little-endian fields to a vector, and each maker chains it to lay out a whole
 * stream, starting with a common 48-byte header for the property sets. Section sizes and property
 * offsets are written as constants ahead of the values they describe, so a change to any text or
 * value means recomputing them by hand. The finished vectors are function statics, shared by later
 * calls.
 */
#include "sheet/formats/compound/property_streams.h"

#include <cstring>
#include <vector>

namespace
{

// Little-endian bytes built once.
class Bytes
{
public:
    // Low byte first whatever the host's byte order; bits above the sixteenth are dropped.
    Bytes& U16(uint32_t v)
    {
        m.push_back(static_cast<unsigned char>(v));
        m.push_back(static_cast<unsigned char>(v >> 8));
        return *this;
    }
    Bytes& U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        return U16(v >> 16);
    }
    // `p` must not point into `m`, since the insertion may move the vector's storage.
    Bytes& Raw(const unsigned char* p, std::size_t n)
    {
        m.insert(m.end(), p, p + n);
        return *this;
    }
    // A 32-bit length (with the terminating zero) and the text with its zero.
    Bytes& Text(const char* text)
    {
        const std::size_t n = std::strlen(text) + 1;
        U32(static_cast<uint32_t>(n));
        return Raw(reinterpret_cast<const unsigned char*>(text), n);
    }
    Bytes& Zeros(std::size_t n)
    {
        m.insert(m.end(), n, 0);
        return *this;
    }
    // Only lengthens: content already at or past `size` stays whole.
    Bytes& Pad_To(std::size_t size)
    {
        if (m.size() < size)
            Zeros(size - m.size());
        return *this;
    }
    std::vector<unsigned char> m;
};

const unsigned char EXCEL5_CLASS[16] = {0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}
const unsigned char SUMMARY_FORMAT[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                          0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
// {D5CDD502-2E9C-101B-9397-08002B2CF9AE}
const unsigned char DOCUMENT_SUMMARY_FORMAT[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                   0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

constexpr uint32_t VT_I2 = 2;
constexpr uint32_t VT_I4 = 3;
constexpr uint32_t VT_BOOL = 11;
constexpr uint32_t VT_VARIANT = 12;
constexpr uint32_t VT_LPSTR = 30;
constexpr uint32_t VT_FILETIME = 64;
constexpr uint32_t VT_VECTOR = 0x1000;

// The property set header of one section at offset 48.
Bytes Set_Header(uint32_t os_version, const unsigned char* class_id, const unsigned char* format)
{
    static const unsigned char zero[16] = {};
    Bytes b;
    b.U16(0xFFFE).U16(0).U32(os_version).Raw(class_id ? class_id : zero, 16).U32(1).Raw(format, 16).U32(48);
    return b;
}

std::vector<unsigned char> Make_Comp_Obj()
{
    Bytes b;
    b.U16(1).U16(0xFFFE).U32(0x0A03).U32(0xFFFFFFFF).Raw(EXCEL5_CLASS, 16);
    // The three texts take 34, 10 and 18 bytes with their lengths, bringing the 28 bytes before
    // them to 90; the last number makes 94 and the padding adds 12.
    b.Text("Microsoft Excel 5.0 Worksheet").Text("Biff5").Text("Excel.Sheet.5").U32(0x71B239F4);
    return b.Pad_To(106).m;
}

std::vector<unsigned char> Make_Summary_5()
{
    Bytes b = Set_Header(0x00023303, SUMMARY_FORMAT, SUMMARY_FORMAT);
    // An empty section: its size of 8 counts just the size and the property count.
    b.U32(8).U32(0);
    return b.m;
}

std::vector<unsigned char> Make_Summary_97()
{
    Bytes b = Set_Header(0x00020004, nullptr, SUMMARY_FORMAT);
    Bytes section;
    const uint32_t ids[6] = {1, 4, 8, 18, 12, 19};
    // Offsets count from the section's start: 8 bytes of size and count plus six 8-byte pairs give
    // 0x38. "QuarNel" takes 4+4+8 bytes, so 0x40 leads to 0x50.
    const uint32_t offsets[6] = {0x38, 0x40, 0x50, 0x64, 0x7C, 0x88};
    section.U32(144).U32(6);
    for (int i = 0; i < 6; ++i)
        section.U32(ids[i]).U32(offsets[i]);
    section.U32(VT_I2).U16(1252).U16(0);
    section.U32(VT_LPSTR).Text("QuarNel");
    section.U32(VT_LPSTR).Text("QuarNel App");
    section.U32(VT_LPSTR).Text("Microsoft Excel");
    section.U32(VT_FILETIME).U32(0xC7718B00).U32(0x01BF37A2);
    section.U32(VT_I4).U32(0);
    b.Raw(section.m.data(), section.m.size());
    return b.Pad_To(208).m;
}

std::vector<unsigned char> Make_Document_Summary_97()
{
    Bytes b = Set_Header(0x00020004, nullptr, DOCUMENT_SUMMARY_FORMAT);
    Bytes section;
    const uint32_t ids[6] = {1, 0x0F, 0x0B, 0x10, 0x0D, 0x0C};
    // The one-text vector takes 4+4+17 = 25 bytes without padding, hence the odd offset 0x75 after
    // 0x5C; the last value's 35 bytes end the section at 152.
    const uint32_t offsets[6] = {0x38, 0x40, 0x4C, 0x54, 0x5C, 0x75};
    section.U32(152).U32(6);
    for (int i = 0; i < 6; ++i)
        section.U32(ids[i]).U32(offsets[i]);
    section.U32(VT_I2).U16(1252).U16(0);
    // Length 1 counts the terminating zero; the other three zeros keep the next value at 0x4C.
    section.U32(VT_LPSTR).U32(1).Zeros(4); // the empty company name
    section.U32(VT_BOOL).U16(0).U16(0);
    section.U32(VT_BOOL).U16(0).U16(0);
    section.U32(VT_VECTOR | VT_LPSTR).U32(1).Text("QuarNel Data");
    section.U32(VT_VECTOR | VT_VARIANT).U32(2).U32(VT_LPSTR).Text("Worksheets").U32(VT_I4).U32(1);
    b.Raw(section.m.data(), section.m.size());
    return b.Pad_To(208).m;
}

} // namespace

Property_Streams Get_Property_Streams(bool excel97)
{
    // Built on the first call and kept until the program ends, so the returned pointers stay valid
    // and the caller frees nothing.
    static const std::vector<unsigned char> comp_obj = Make_Comp_Obj();
    static const std::vector<unsigned char> summary5 = Make_Summary_5();
    static const std::vector<unsigned char> summary97 = Make_Summary_97();
    static const std::vector<unsigned char> document97 = Make_Document_Summary_97();
    static const char summary_name[] = "\x05SummaryInformation";
    // Split because a hex escape takes every hex digit after it: the D, like the C of CompObj
    // below, would join the control character.
    static const char document_name[] = "\x05"
                                        "DocumentSummaryInformation";
    static const char comp_obj_name[] = "\x01"
                                        "CompObj";
    if (excel97)
        return {summary_name,      sizeof summary_name - 1,
                summary97.data(),  static_cast<uint32_t>(summary97.size()),
                document_name,     sizeof document_name - 1,
                document97.data(), static_cast<uint32_t>(document97.size())};
    return {comp_obj_name, sizeof comp_obj_name - 1, comp_obj.data(), static_cast<uint32_t>(comp_obj.size()),
            summary_name,  sizeof summary_name - 1,  summary5.data(), static_cast<uint32_t>(summary5.size())};
}

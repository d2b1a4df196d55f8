#include "sheet/files/file_kind_rules.h"

#include "sheet/files/file_type_codes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace
{

// The first bytes of a file, zero past what was read, with the file's name for the extension
// rules and its size in 512-byte blocks.
class FilePrefix
{
public:
    FilePrefix(const unsigned char* bytes, std::size_t count, std::string_view name, long blocks)
        : m_count(count), m_extension(name.substr(std::min(name.rfind('.'), name.size()))), m_blocks(blocks)
    {
        if (count > 0)
            std::memcpy(m_bytes, bytes, count);
    }

    std::size_t Count() const { return m_count; }
    long Blocks() const { return m_blocks; }
    unsigned char At(std::size_t offset) const { return offset < sizeof m_bytes ? m_bytes[offset] : 0; }

    // The bytes from `offset` are exactly these.
    bool Bytes(std::size_t offset, std::initializer_list<unsigned char> expected) const
    {
        std::size_t i = offset;
        for (const unsigned char byte : expected)
            if (At(i++) != byte)
                return false;
        return true;
    }
    bool Zero(std::size_t first, std::size_t last) const
    {
        for (std::size_t i = first; i <= last; ++i)
            if (At(i) != 0)
                return false;
        return true;
    }

    // The bytes from `offset` spell the text, with or without regard to case.
    bool Text(std::string_view text, std::size_t offset = 0, bool exact = false) const
    {
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const unsigned char have = At(offset + i);
            const unsigned char want = static_cast<unsigned char>(text[i]);
            if (exact ? have != want : Fold(have) != Fold(want))
                return false;
        }
        return true;
    }
    bool ExactText(std::string_view text) const { return Text(text, 0, true); }

    bool Contains(std::string_view text) const
    {
        if (text.size() > m_count)
            return false;
        for (std::size_t start = 0; start + text.size() <= m_count; ++start)
            if (Text(text, start))
                return true;
        return false;
    }

    int32_t Int32(std::size_t offset) const
    {
        const uint32_t value =
            static_cast<uint32_t>(At(offset)) | static_cast<uint32_t>(At(offset + 1)) << 8 |
            static_cast<uint32_t>(At(offset + 2)) << 16 | static_cast<uint32_t>(At(offset + 3)) << 24;
        return static_cast<int32_t>(value);
    }
    int32_t Int32Reversed(std::size_t offset) const
    {
        const uint32_t value =
            static_cast<uint32_t>(At(offset + 3)) | static_cast<uint32_t>(At(offset + 2)) << 8 |
            static_cast<uint32_t>(At(offset + 1)) << 16 | static_cast<uint32_t>(At(offset)) << 24;
        return static_cast<int32_t>(value);
    }

    // The name ends with one of the extensions, without regard to case. Each extension is a '.'
    // and characters that are no '.', so the name ends with it exactly when the name's own
    // extension (from its last '.') is it: the rules compare that once cut off, not a tail of
    // the name per extension.
    bool NameEnds(std::initializer_list<std::string_view> extensions) const
    {
        for (const std::string_view extension : extensions)
            if (extension.size() == m_extension.size() &&
                std::equal(m_extension.begin(), m_extension.end(), extension.begin(),
                           [](char a, char b) {
                               return Fold(static_cast<unsigned char>(a)) ==
                                      Fold(static_cast<unsigned char>(b));
                           }))
                return true;
        return false;
    }

private:
    static unsigned char Fold(unsigned char c)
    {
        return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
    }

    unsigned char m_bytes[FILE_KIND_PREFIX_SIZE + 1] = {};
    std::size_t m_count;
    std::string_view m_extension; // from the name's last '.'; empty without one
    long m_blocks;
};

bool IsSheetMagic(int32_t value)
{
    return value == 0x32D8703 || value == 0x32DAE14 || value == 0x33E5051;
}

bool InRange(unsigned char value, int low, int high)
{
    return value >= low && value <= high;
}

// The rules up to the ones on the extension alone, in order; -1 when none matches.
int32_t KindByContent(const FilePrefix& b, bool sniffing)
{
    if (b.Bytes(0, {'Q', 'W', 'B', 0x01, 'D', 'B', 'B', 0x00}))
        return FILE_BOOK;
    if (IsSheetMagic(b.Int32(0)) || IsSheetMagic(b.Int32Reversed(0)))
        return FILE_SHEET;
    if (b.Bytes(0, {0x09, 0x00, 0x04, 0x00}) &&
        (b.Bytes(4, {0x07, 0x05, 0x10, 0x00}) || b.NameEnds({".xls"})))
        return FILE_EXCEL;
    if (b.Bytes(0, {0x09, 0x02, 0x06, 0x00}) &&
        (b.Bytes(4, {0x00, 0x00, 0x10, 0x00}) || b.NameEnds({".xls"})))
        return FILE_EXCEL;
    if (b.Bytes(0, {0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}))
        return FILE_EXCEL;
    if (b.Bytes(0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1}))
        return FILE_EXCEL;
    if (!sniffing && b.Bytes(0, {0xFD, 0x53, 0x01, 0x00}))
    {
        switch (b.At(49))
        {
        case 25:
            return 0;
        case 27:
            return 1;
        case 26:
            return 2;
        case 31:
            return 3;
        case 32:
            return 4;
        default:
            return FILE_UNKNOWN;
        }
    }
    if (b.Bytes(0, {0x00, 0x00, 0x02, 0x00}))
        return b.Bytes(4, {0x20, 0x51}) || b.Bytes(4, {0x01, 0x10}) || b.Bytes(4, {0x02, 0x10}) ? FILE_QUATTRO
                                                                                                : FILE_LOTUS;
    if (!sniffing && b.Int32(76) == 702 && (b.Int32(72) == 4 || b.Int32(72) == 8 || b.Int32(72) == 14) &&
        b.Int32(44) > 0 && b.Int32(44) == b.Blocks())
        return FILE_SIZED_DATA;
    for (const char* text : {"q32q01", "q32q02", "q41q01", "q42q01", "q42q02", "q43q01", "q41q02", "q42q03"})
        if (!sniffing && b.ExactText(text))
            return FILE_ENGINE_BACKING_STORE;
    if (b.ExactText("$FL2@(#) SPSS"))
        return FILE_SPSS;
    if (b.Bytes(0, {0x00, 'S', ' ', 'd', 'a', 't', 'a', 0x01}))
        return FILE_SPLUS;
    if (b.Bytes(0, {0x4B, 0x06, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00}))
        return FILE_SYSTAT;
    if (b.Bytes(0, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}))
        return FILE_GAUSS;
    if (b.Bytes(0, {0xDA, 0xDA}) && b.NameEnds({".dht"}))
        return FILE_GAUSS;
    if (b.Bytes(0, {0xDD, 0xDD}) && b.Bytes(8, {0x86, 0x00}))
        return FILE_GAUSS;
    if (b.Bytes(0, {0xDA, 0xEE}) && b.Zero(3, 7))
        return FILE_GAUSS;
    if (b.Bytes(0, {0xDD, 0xEE, 0x86, 0x00}))
        return FILE_GAUSS;
    if (b.Bytes(0, {0x00, 0x00, 0x00, 0x00, 0xCA, 0xCA, 0xCA, 0xEE}))
        return FILE_GAUSS;
    if (b.At(5) == 0)
        for (const char* text : {"3.00/EM", "3.00/EV", "4.00/EM", "4.00/EV"})
            if (b.Text(text, 6, true))
                return FILE_MSTAT;
    if (b.Bytes(0, {0x40, 0x0D}))
        return FILE_INSTAT;
    if ((b.Zero(0, 1) || b.Zero(2, 3)) && b.Zero(12, 15) && b.NameEnds({".mat"}))
        return FILE_MATLAB;
    if (b.ExactText("MATLAB ") && b.NameEnds({".mat"}))
        return FILE_MATLAB;
    if (b.ExactText("ODBC Data"))
        return FILE_ODBC_QUERY;
    if (b.ExactText("WORKSHEE"))
        return FILE_MINITAB;
    if (b.ExactText("SAS"))
        return b.Text("SPARC", 64, true) || b.Text("ALPHA", 64, true) ? FILE_SAS_OTHER : FILE_SAS;
    if (b.Bytes(0, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}))
        return FILE_SAS_OTHER;
    if (b.Bytes(0, {0xC3, 0xFF, 0xFF, 0xFF}))
        return FILE_LIMDEP;
    if (b.ExactText("CSS ") && b.Bytes(6, {0xFF, 0xFF}))
        return FILE_STATISTICA_CSS;
    if (b.Bytes(0, {0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}))
        return FILE_STATISTICA_OLD;
    if (b.Bytes(0, {0x80, 0x06}) && b.Zero(2, 12))
        return FILE_STATISTICA;
    if (b.Zero(0, 7) && b.Text("SAS", 84, true))
        return FILE_SAS_OTHER;
    if (!sniffing && b.ExactText("[Bookmarks]"))
        return FILE_BOOKMARKS;
    if (b.Text("{VITAL}"))
        return FILE_VITAL;
    if (!sniffing && b.Text("[QuarNel DDE Link]"))
        return FILE_DDE_LINK;
    if (!sniffing && b.Text("[QuarNel ODBC Update]"))
        return FILE_ODBC_UPDATE;
    const bool orderByte = b.At(1) == 1 || b.At(1) == 2;
    if ((InRange(b.At(0), 102, 112) && orderByte && (b.At(2) == 1 || b.At(2) == 2)) ||
        ((b.At(0) == 113 || b.At(0) == 114) && orderByte && b.At(2) == 1))
        return FILE_STATA;
    if (b.Bytes(0, {0x00, 0x00, 0x27, 0x0A, 0x00, 0x00, 0x00, 0x00}) && b.Zero(8, 19))
        return FILE_ARC_SHAPES;
    if (b.ExactText("$FL2"))
        return FILE_SPSS;
    if (b.Text("HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!00"))
        return FILE_SAS_TRANSPORT;
    if (b.Text("Minitab Portable Worksheet"))
        return FILE_MINITAB_PORTABLE;
    if (b.Text("## Dump S Version 4 Dump ##"))
        return FILE_SPLUS_DUMP;
    if (b.Text("ASCII SPSS PORT FILE ", 40))
        return FILE_SPSS_PORTABLE;
    // R data files of serialization versions 2 and 3 (R's default since 3.6.0); a single R
    // object (saveRDS, binary: "X\n" and the version word) goes to the R reader, which refuses it
    // by name.
    if (b.Text("RDX2\nX\n") || b.Text("RDX3\nX\n"))
        return FILE_R_DATA_XDR;
    if (b.Text("RDA2\n") || b.Text("RDA2\r\n") || b.Text("RDA3\n") || b.Text("RDA3\r\n"))
        return FILE_R_DATA_ASCII;
    if (b.Bytes(0, {'X', '\n', 0x00, 0x00, 0x00}) && (b.At(5) == 2 || b.At(5) == 3))
        return FILE_R_DATA_XDR;
    // bzip2 and xz: of the files read here only R's data files come compressed so (save() with
    // compress = "bzip2" or "xz"); the R reader uncompresses them and says what else they hold.
    if (b.ExactText("BZh") && InRange(b.At(3), '1', '9') && b.Bytes(4, {0x31, 0x41, 0x59, 0x26, 0x53, 0x59}))
        return FILE_R_DATA_XDR;
    if (b.Bytes(0, {0xFD, '7', 'z', 'X', 'Z', 0x00}))
        return FILE_R_DATA_XDR;
    if (b.Bytes(0, {0x40, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}))
        return FILE_CEL_OLD;
    const bool calvin1 = b.Bytes(0, {0x3B, 0x01, 0x00, 0x00, 0x00, 0x01});
    const bool calvin2 = b.Bytes(0, {0x3B, 0x01, 0x00, 0x00, 0x00, 0x02});
    if (calvin1 && b.Bytes(10, {0x00, 0x00, 0x00, 0x1B}) && b.Text("affymetrix-calvin-intensity", 14, true))
        return FILE_CEL_CALVIN;
    if ((calvin1 || calvin2) && b.Bytes(10, {0x00, 0x00, 0x00, 0x27}) &&
        b.Text("affymetrix-expression-probeset-analysis", 14, true))
        return FILE_CHP_CALVIN;
    if (calvin1 && b.Bytes(10, {0x00, 0x00, 0x00, 0x22}) &&
        b.Text("affymetrix-quantification-analysis", 14, true))
        return FILE_CHP_CALVIN;
    const bool version1to4 = InRange(b.At(4), 1, 4) && b.Zero(5, 7) && b.Zero(1, 3);
    if (b.At(0) == 0x43 && version1to4)
        return FILE_CDF_OLD;
    if (b.At(0) == 0x41 && version1to4)
        return FILE_CHP_OLD;
    if (b.Text("GeneChip Sequenc", 0, true))
        return FILE_CHP_TEXT;
    if (b.Text("[CEL]") && b.NameEnds({".cel"}))
        return FILE_CEL_TEXT;
    if (b.Text("[CDF]") && b.NameEnds({".cdf"}))
        return FILE_CDF_TEXT;
    if (b.Bytes(0, {'P', 'K', 0x03, 0x04}))
    {
        if (b.NameEnds({".xlsx", ".xlsm"}))
            return FILE_XLSX;
        if (b.NameEnds({".ods", ".sxc"}))
            return FILE_OPEN_OFFICE;
        return FILE_ZIP;
    }
    if (!sniffing && b.At(0) == 0x1F &&
        (b.At(1) == 0x1E || b.At(1) == 0x8B || b.At(1) == 0x9E || b.At(1) == 0xA0))
        return FILE_GZIP;
    if (b.NameEnds({".sav", ".sys"}) && b.Bytes(0, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}))
        return FILE_SPSS_BY_EXTENSION;
    if (b.Text("<?xml") && b.Contains("<!--DOCTYPE sss"))
        return FILE_TRIPLE_S;
    if (((b.At(0) & 0x07) != 0 && b.At(1) > 60 && InRange(b.At(2), 1, 12) && InRange(b.At(3), 1, 31)) ||
        (b.At(0) == 2 && InRange(b.At(3), 1, 12) && InRange(b.At(4), 1, 31) && b.At(5) > 60))
        return FILE_DBASE;
    if (!sniffing && b.NameEnds({".mif"}) && b.Text("VERSION"))
        return FILE_MAPINFO;
    if (b.Bytes(0, {0x01, 0x00, 0x00, 0x00}) &&
        b.Bytes(8, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) && b.Bytes(16, {0x01, 0x00, 0x00, 0x00}))
        return FILE_STATGRAPHICS;
    if (b.Text("[Dictionary]"))
        return FILE_CSPRO;
    if (b.Text("\"QuarNel QTL data space index - do not edit\""))
        return FILE_QTL_DATA_SPACE_INDEX;
    if (b.NameEnds({".dct"}) && b.At(0) == 0)
        return FILE_OSIRIS;
    if (b.NameEnds({".wav"}) && b.ExactText("RIFF"))
        return FILE_WAV;
    if (b.NameEnds({".bmp"}) && b.ExactText("BM"))
        return FILE_BMP;
    return -1;
}

// The rules on the extension alone and the program rule, in order; -1 when none matches.
int32_t KindByName(const FilePrefix& b, bool sniffing)
{
    struct ExtensionRule
    {
        std::initializer_list<std::string_view> extensions;
        int32_t kind;
    };
    static const ExtensionRule rules[] = {
        {{".dbf"}, FILE_DBASE},
        {{".db"}, FILE_PARADOX},
        {{".sdd"}, FILE_SPLUS_DUMP_DATA},
        {{".rec"}, FILE_EPIINFO},
        {{".csv", ".tab"}, FILE_CSV_TEXT},
        {{".arff"}, FILE_WEKA},
        {{".jpg", ".jpeg"}, FILE_JPG},
        {{".gif"}, FILE_GIF},
        {{".tif", ".tiff"}, FILE_TIFF},
        {{".png"}, FILE_PNG},
        {{".emf", ".wmf"}, FILE_EMF},
        {{".psd"}, FILE_PHOTOSHOP},
        {{".ico", ".pax", ".pcx", ".pcd", ".pbm", ".pgm", ".ppm", ".tga", ".tla", ".wbmp"},
         FILE_OTHER_GRAPHICS},
        {{".loc"}, FILE_MAPQTL_LOCUS},
        {{".qda", ".qua"}, FILE_MAPQTL_QUANTITATIVE},
    };
    for (const ExtensionRule& rule : rules)
        if (b.NameEnds(rule.extensions))
            return rule.kind;
    if (!sniffing && b.ExactText("MZ") && b.NameEnds({".exe", ".dll"}))
        return FILE_PROGRAM;
    return -1;
}

} // namespace

int32_t Classify_File_Prefix(const unsigned char* bytes, std::size_t count, std::string_view name,
                             long blocks, File_Kind_Rules rules)
{
    if (!bytes)
        count = 0;
    count = std::min(count, FILE_KIND_PREFIX_SIZE);
    const bool sniffing = rules == FILE_KIND_SNIFFING;
    const FilePrefix prefix(bytes, count, name, blocks);
    if (const int32_t kind = KindByContent(prefix, sniffing); kind >= 0)
        return kind;
    return KindByName(prefix, sniffing);
}

bool Is_Gzip_Sign(const unsigned char* bytes, std::size_t count)
{
    return bytes && count >= 2 && bytes[0] == 0x1F &&
           (bytes[1] == 0x8B || bytes[1] == 0x1E || bytes[1] == 0x9E || bytes[1] == 0xA0);
}

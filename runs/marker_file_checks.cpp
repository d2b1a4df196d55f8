/*
 * Checks marker genotype files against their map files before an import, and reads counts from
 * MapQTL locus headers and R/qtl csv files. The functions that take paths open the files and pass
 * them on as byte sources, which CMarkerBytes turns into bytes, lines or pieces of lines. A map is
 * read first, into a set of lower-case names; then the genotype header or the loci are read once,
 * front to back, and looked up in that set. Findings go to the caller's message object and the
 * result tells whether the check passed. The header and csv readers show no messages and answer
 * with codes.
 */
#include "runs/marker_file_checks.h"

#include "core/format_string.h"
#include "core/qtl_population.h"
#include "sheet/model/storage/byte_source.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace
{

// The longest line piece that the line-oriented parts read at once. A map line's marker name and
// a header item lie at its start; what follows on a longer line is not needed.
constexpr std::size_t kLinePiece = 65536;
// ReadMapQtlLocusHeader reads lines of up to 398 characters, at most 20 of them.
constexpr std::size_t kHeaderLinePiece = 398;
// Counts pieces, not whole lines: a line of 800 characters uses up three of them (398, 398 and 4).
constexpr int kHeaderLines = 20;
constexpr std::size_t kPopulationValueLength = 100;

// A regular file opened for reading, as a Byte_Source; nothing for any other kind of file.
class COpenedMarkerFile
{
public:
    // A file that cannot be used leaves m_source null, which is what IsOpen reports.
    explicit COpenedMarkerFile(const std::string& path)
    {
        std::error_code error;
        // Tested before fopen, because opening a named pipe for reading can block. The error_code
        // form turns a failed look-up into false instead of an exception.
        if (path.empty() || !std::filesystem::is_regular_file(path, error))
            return;
        m_file = std::fopen(path.c_str(), "rb");
        if (m_file != nullptr)
            m_source = std::make_unique<File_Byte_Source>(m_file);
    }
    // This body runs before the members are destroyed, so m_source is still there when the file
    // closes and must not touch it afterwards.
    ~COpenedMarkerFile()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    // A copy would close the same FILE a second time.
    COpenedMarkerFile(const COpenedMarkerFile&) = delete;
    COpenedMarkerFile& operator=(const COpenedMarkerFile&) = delete;

    bool IsOpen() const { return m_source != nullptr; }
    // Call it only when IsOpen is true, since the pointer is null otherwise. The source lives as
    // long as this object, so a CMarkerBytes that reads it must not outlive it.
    Byte_Source& Source() { return *m_source; }

private:
    std::FILE* m_file = nullptr;
    std::unique_ptr<File_Byte_Source> m_source;
};

// The bytes of a source one at a time, taken a block at a time.
class CMarkerBytes
{
public:
    // Keeps a reference and reads ahead by up to 4096 bytes. The source's own position is
    // therefore past the bytes handed out, and nothing else should read from it meanwhile.
    explicit CMarkerBytes(Byte_Source& source) : m_source(source) {}
    CMarkerBytes(const CMarkerBytes&) = delete;
    CMarkerBytes& operator=(const CMarkerBytes&) = delete;

    // The next byte, or -1 at the end.
    int Get()
    {
        // Position equal to length means that the buffer is used up. Both start at 0, so the first
        // call fills it.
        if (m_position == m_length && !Fill())
            return -1;
        // The cast makes the byte 0xFF come back as 255, so it is not mistaken for the end, -1.
        return static_cast<unsigned char>(m_buffer[m_position++]);
    }
    int Peek()
    {
        if (m_position == m_length && !Fill())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_position]);
    }

    // The next line without its end (a line feed, a carriage return, or both together); only its
    // first `limit` bytes are kept. False at the end of the file.
    bool ReadLine(std::string& line, std::size_t limit)
    {
        line.clear();
        int c = Get();
        if (c < 0)
            return false;
        // Bytes past the limit are read and dropped, so the next call starts on a new line.
        // ReadPiece instead hands them out as further pieces.
        while (c >= 0 && c != '\n' && c != '\r')
        {
            if (line.size() < limit)
                line += static_cast<char>(c);
            c = Get();
        }
        // Peek leaves any byte other than a line feed for the next line, so a carriage return
        // alone also ends a line and the pair ends only one.
        if (c == '\r' && Peek() == '\n')
            Get();
        return true;
    }

    // The next piece of a line: up to its end or `limit` bytes. `continued` tells whether the
    // piece goes on from the one before. False at the end of the file.
    bool ReadPiece(std::string& piece, std::size_t limit, bool& continued)
    {
        // m_inLine still holds what the previous call found; it is changed only on the way out.
        continued = m_inLine;
        piece.clear();
        int c = Get();
        if (c < 0)
            return false;
        while (true)
        {
            // The end of the file also closes a last line that has no line end; the call after
            // that one gives false.
            if (c < 0 || c == '\n' || c == '\r')
            {
                if (c == '\r' && Peek() == '\n')
                    Get();
                m_inLine = false;
                return true;
            }
            piece += static_cast<char>(c);
            // A line of exactly the limit comes back with the line still open, so an empty
            // continued piece follows it.
            if (piece.size() >= limit)
            {
                m_inLine = true;
                return true;
            }
            c = Get();
        }
    }

private:
    bool Fill()
    {
        const std::uint64_t left = m_source.Remaining();
        if (left == 0)
            return false;
        // Asks for no more than the source still has: a file of 5000 bytes is read as 4096 and
        // then 904.
        m_length = left < sizeof m_buffer ? static_cast<std::size_t>(left) : sizeof m_buffer;
        m_position = 0;
        if (!m_source.Read(m_buffer, m_length))
        {
            // Position and length are equal again, so a failed read looks like the end of the file
            // to the callers.
            m_length = 0;
            return false;
        }
        return true;
    }

    Byte_Source& m_source;
    char m_buffer[4096];
    std::size_t m_position = 0;
    std::size_t m_length = 0;
    bool m_inLine = false;
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char keeps bytes above 127 in the range that tolower accepts. The
    // length does not change, so a position found in the folded text is also valid in the
    // original.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Names are cut alike for the map and the genotypes, so an overlong name still matches itself.
// Names that differ only after kMarkerNameLength characters count as the same marker.
std::string CutName(std::string_view name)
{
    return std::string(name.substr(0, kMarkerNameLength));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text before the first ';'.
std::string_view WithoutComment(std::string_view line)
{
    // The result is a view into the caller's line and is valid only as long as that text is
    // unchanged.
    const std::size_t semicolon = line.find(';');
    return semicolon == std::string_view::npos ? line : line.substr(0, semicolon);
}

// The marker names of a map file, folded to lower case for the comparisons.
struct MapMarkers
{
    std::unordered_set<std::string> names;
    // Equals names.size() after a complete read, since a name is counted only when its insertion
    // succeeded.
    long count = 0;
};

// The marker name of a Flapjack map line: before the first tab, else before the first comma,
// else before the first space; leading spaces are part of it.
std::string FlapjackMapName(std::string_view line)
{
    // The leading spaces are stepped over for the search only; otherwise the space separator would
    // be found at once. In "  M1 1 2.5" the search starts at 2 and the name becomes "  M1".
    std::size_t start = 0;
    while (start < line.size() && line[start] == ' ')
        ++start;
    const std::string_view rest = line.substr(start);
    std::size_t end = rest.find('\t');
    if (end == std::string_view::npos)
        end = rest.find(',');
    if (end == std::string_view::npos)
        end = rest.find(' ');
    return CutName(line.substr(0, start + (end == std::string_view::npos ? rest.size() : end)));
}

// Reads the names; on a repeat shows the duplicate message and fails.
bool ReadFlapjackMap(CMarkerBytes& file, MapMarkers& markers, IMarkerCheckMessages& messages)
{
    std::string line;
    while (file.ReadLine(line, kLinePiece))
    {
        if (line.empty())
            continue;
        const std::string name = FlapjackMapName(line);
        if (name.empty() || std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; }))
            continue;
        // The set holds folded names, so M1 and m1 are a repeat, while the message shows the name
        // as written. The first repeat ends the check.
        if (!markers.names.insert(Lower(name)).second)
        {
            messages.Show(FormatString("Duplicate marker found in map file: %s", name.c_str()),
                          kMarkerCheckError, true);
            return false;
        }
        ++markers.count;
    }
    return true;
}

// A MapQTL map line: a comment after ';' removed; "group" and "chrom" lines start a linkage
// group; any other line of at least three characters is "%128s %lf", of which the name counts.
bool ReadMapQtlMap(CMarkerBytes& file, MapMarkers& markers, IMarkerCheckMessages& messages)
{
    std::string line;
    while (file.ReadLine(line, kLinePiece))
    {
        const std::string_view text = WithoutComment(line);
        // Only the folded copy is searched, so GROUP and Chrom count as well; the name further
        // down comes from the text as written.
        const std::string lower = Lower(text);
        if (lower.find("group") != std::string::npos || lower.find("chrom") != std::string::npos)
            continue;
        // The length is taken without the comment, so a line that starts with ';' is dropped here.
        if (text.size() < 3)
            continue;
        std::size_t start = 0;
        while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
            ++start;
        std::size_t end = start;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == start)
            continue;
        const std::string name = CutName(text.substr(start, end - start));
        // The linkage group is no part of the key: a name that comes back under another group is a
        // duplicate too.
        if (!markers.names.insert(Lower(name)).second)
        {
            messages.Show(FormatString("Duplicate marker found in map file: %s", name.c_str()),
                          kMarkerCheckError, false);
            return false;
        }
        ++markers.count;
    }
    return true;
}

// The decimal number at the start of the text (blanks skipped); 0 when there is none, LONG_MAX
// when it is too large.
long DecimalValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        const int digit = text[i] - '0';
        // Tested before the multiplication, because overflow of a signed long is undefined. A
        // number out of range gives LONG_MAX, or LONG_MIN after a minus sign, and its remaining
        // digits are ignored.
        if (value > (LONG_MAX - digit) / 10)
            return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// The text after the first '=' that follows the keyword at `at`, blanks skipped.
std::string_view ValueAfter(std::string_view line, std::size_t at)
{
    // The value runs to the end of the line and DecimalValue stops at the first character that is
    // no digit: "nind = 94 x" gives "94 x", read as 94. Without a '=' the value is empty, which
    // reads as 0.
    const std::size_t equals = line.find('=', at);
    if (equals == std::string_view::npos)
        return std::string_view();
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    return value;
}

// eHaploid and eOther both leave the population object as it was; eHaploid also makes
// ReadLocusHeader stop.
enum class PopulationValue
{
    eSet,
    eHaploid,
    eOther
};

// Stores the population that a "popt" value names.
PopulationValue ApplyPopulationValue(std::string_view value, CQTLPopulation& population)
{
    // Trailing white space has to go because dh, hap, f2 and cp are compared as whole texts; bc
    // and ri only have to start the value.
    std::string text = Lower(value.substr(0, kPopulationValueLength));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (text == "dh" || text == "dh1")
        population.SetType(CQTLPopulation::eDH1);
    else if (text == "hap" || text == "hap1")
        return PopulationValue::eHaploid;
    else if (text.starts_with("bc"))
        population.SetType(CQTLPopulation::eBC1);
    else if (text == "f2")
        population.SetType(CQTLPopulation::eF2);
    else if (text == "cp")
        population.SetType(CQTLPopulation::eCP);
    else if (text.starts_with("ri"))
    {
        population.SetType(CQTLPopulation::eRIL);
        // The number behind "ri" gives the generations, so "ri8" sets 8. It is clamped before the
        // cast, as a long can hold more than the 32-bit value that is passed on.
        const long generations = DecimalValue(std::string_view(text).substr(2));
        population.SetGenerations(generations > INT32_MAX   ? INT32_MAX
                                  : generations < INT32_MIN ? INT32_MIN
                                                            : static_cast<std::int32_t>(generations));
    }
    else
        return PopulationValue::eOther;
    return PopulationValue::eSet;
}

// What the locus header of CheckMapQtlFiles gave.
struct LocusHeader
{
    // Counts the header keys found; CheckLoci stops reading the header at four.
    int items = 0;
    long individuals = 0;
    long loci = 0;
    bool cp = false;
};

const char* const kHeaderKeys[] = {"name", "popt", "nloc", "nind"};

void ReadHeaderItems(std::string_view text, LocusHeader& header)
{
    // Keys are searched in the folded text, while the values are cut from the text as written at
    // the same positions. One line may hold several keys, and each of them is counted.
    const std::string lower = Lower(text);
    for (const char* key : kHeaderKeys)
    {
        const std::size_t at = lower.find(key);
        if (at == std::string::npos)
            continue;
        ++header.items;
        const std::string_view value = ValueAfter(text, at);
        if (std::string_view(key) == "nind")
            header.individuals = DecimalValue(value);
        else if (std::string_view(key) == "nloc")
            header.loci = DecimalValue(value);
        else if (std::string_view(key) == "popt")
            header.cp = Lower(value.substr(0, 2)) == "cp";
    }
}

// Counts the genotype codes of one locus in a piece of text, from `at`; the state of a phase
// group in brackets goes on from piece to piece. False when a classification code is found.
class CLocusCodes
{
public:
    CLocusCodes(bool cp, long individuals) : m_cp(cp), m_individuals(individuals) {}

    // m_closer needs no reset: the count that completes a locus is raised only outside brackets,
    // where m_closer is already clear.
    void StartLocus() { m_codes = 0; }
    bool Complete() const { return m_codes >= m_individuals; }

    // Reads codes from the text until the locus is complete; false for a classification code.
    bool Read(std::string_view text)
    {
        // Stops right after the last expected code, so what follows on the line is not taken for a
        // code.
        for (std::size_t i = 0; i < text.size() && !Complete(); ++i)
        {
            const char c = text[i];
            // Everything up to the matching closer is skipped, white space included, even when the
            // closer comes in a later piece or on a later line.
            if (m_closer != '\0')
            {
                if (c == m_closer)
                    m_closer = '\0';
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c)))
                continue;
            // A code here is two characters and a separator. In "lm ll" the code at 0 is counted,
            // i moves on by 2 and the loop by 1, and the second code is counted at 3.
            if (m_cp)
            {
                if (c == '(')
                    m_closer = ')';
                else if (c == '<')
                    m_closer = '>';
                else if (c == '{')
                    m_closer = '}';
                else
                {
                    ++m_codes;
                    i += 2; // the code's second character and its separator
                }
                continue;
            }
            if (c == '(' || c == ')')
                return false;
            // Outside a CP population each character that is not white space is one code, so "abh"
            // and "a b h" both count three.
            ++m_codes;
        }
        return true;
    }

private:
    bool m_cp;
    long m_individuals;
    long m_codes = 0;
    char m_closer = '\0';
};

bool IsIndividualNamesLine(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    // Only the start of the line is compared, in any letter case, so the names may follow the
    // colon on the same line.
    return Lower(text.substr(start)).starts_with("individual names:");
}

// The Flapjack genotype file's header against the map's markers.
bool CompareFlapjackHeader(CMarkerBytes& genotypes, const MapMarkers& markers, IMarkerCheckMessages& messages,
                           char separator)
{
    // Comment lines before the header.
    int c = genotypes.Get();
    // c holds the first byte not yet used, so the header's first byte is not lost. Skipping line
    // ends in a row covers a carriage return with its line feed and also empty lines after a
    // comment.
    while (c == '#')
    {
        while (c >= 0 && c != '\n' && c != '\r')
            c = genotypes.Get();
        while (c == '\n' || c == '\r')
            c = genotypes.Get();
    }

    // The header, field by field, however long it is.
    long fields = 0;
    long matches = 0;
    std::unordered_set<std::string> matched;
    std::string field;
    bool inField = false;
    auto endField = [&]() -> bool
    {
        // Empty fields are not counted, so an empty corner cell does no harm: tab, M1, tab, M2
        // gives 2 fields, not 3.
        if (!inField)
            return true;
        inField = false;
        ++fields;
        const std::string name = Lower(field);
        // Kept for the message, since the field is cleared for the next name before the look-up.
        const std::string written = field;
        field.clear();
        // A name outside the map counts as a field but is not tested for repeats.
        if (markers.names.count(name) == 0)
            return true;
        ++matches;
        if (!matched.insert(name).second)
        {
            messages.Show(FormatString("Duplicate marker found in loc file: %s", written.c_str()),
                          kMarkerCheckError, false);
            return false;
        }
        return true;
    };
    // A '#' ends the header just as a line end or the end of the file does; the genotype rows are
    // not looked at.
    for (; c >= 0 && c != '\n' && c != '\r' && c != '#'; c = genotypes.Get())
    {
        if (static_cast<char>(c) == separator)
        {
            if (!endField())
                return false;
            continue;
        }
        inField = true;
        // Cut to the same length as the map names; an overlong name could not match otherwise.
        if (field.size() < kMarkerNameLength)
            field += static_cast<char>(c);
    }
    // The last field has no separator behind it, so it is closed here.
    if (!endField())
        return false;

    // Both findings are information only and leave the result true. With 3 fields, 3 map markers
    // and 2 matches the counts agree, and only the second test shows that the names differ.
    if (fields != markers.count)
        messages.Show(
            FormatString("The number of markers in the genotype file is different than the number of "
                         "markers in the map file.\nNumber of markers in genotype file = %ld, number of "
                         "markers in map file = %ld.\nOnly the markers in common between the genotype and "
                         "map file will be imported.",
                         fields, markers.count),
            kMarkerCheckInformation, false);
    else if (matches != fields)
        messages.Show(
            "The genotype file contains markers that are not present in the map file and\nthe map file "
            "contains markers that are not present in the genotype file.\nOnly the markers in common "
            "between the genotype and map file will be imported.",
            kMarkerCheckInformation, false);
    return true;
}

// The MapQTL locus file's header and loci against the map's markers.
bool CheckLoci(CMarkerBytes& locus, const MapMarkers& markers, const std::string& locusFile,
               IMarkerCheckMessages& messages, bool& individualNames)
{
    std::string piece;
    bool continued = false;
    LocusHeader header;
    // Ends with the piece that brings the fourth item, so the loci are expected from the next
    // piece on.
    while (header.items < 4 && locus.ReadPiece(piece, kLinePiece, continued))
        ReadHeaderItems(WithoutComment(piece), header);
    // With a count of 0 each locus would be complete before its first code. A header without nind
    // leaves 0 and fails here too.
    if (header.individuals <= 0)
    {
        messages.Show(FormatString("Invalid value for nind in %s", locusFile.c_str()), kMarkerCheckError,
                      false);
        return false;
    }
    if (header.loci <= 0)
    {
        messages.Show(FormatString("Invalid value for nloc in %s", locusFile.c_str()), kMarkerCheckError,
                      false);
        return false;
    }
    if (header.loci < markers.count)
    {
        messages.Show(
            FormatString("The number of loci does not match the number of markers in the map file.\n"
                         "Number of loci = %ld, number of markers = %ld.",
                         header.loci, markers.count),
            kMarkerCheckError, false);
        return false;
    }
    // With 120 loci and 100 markers, some names must be absent from the map and are passed over.
    // With equal counts an absent name means that a map marker lacks its locus, so the check fails
    // at that name.
    const bool absentAllowed = header.loci > markers.count;
    if (absentAllowed)
        messages.Show(
            FormatString("The number of loci is greater than the number of markers in the map file.\n"
                         "Number of loci = %ld, number of markers = %ld.\nOnly the loci present in the "
                         "map file will be imported.",
                         header.loci, markers.count),
            kMarkerCheckInformation, false);

    long lociInMap = 0;
    // Written only from here on: a failure in the map or the header leaves the caller's value
    // alone.
    individualNames = false;
    CLocusCodes codes(header.cp, header.individuals);
    bool inLocus = false;
    // Pieces of a line too long to hold go on with the locus of the line.
    bool skippingLine = false;
    // A pass either looks for the next locus name or goes on counting the codes of the current
    // locus, which may spread over several lines. With nind 4, "M1 abh" gives three codes and a
    // next line "a" gives the fourth.
    while (locus.ReadPiece(piece, kLinePiece, continued))
    {
        // The comment runs to the end of its line, over the pieces that follow.
        if (!continued)
            skippingLine = false;
        if (skippingLine)
            continue;
        std::string_view text = piece;
        if (const std::size_t semicolon = text.find(';'); semicolon != std::string_view::npos)
        {
            // The text before the ';' is still used in this pass; only the later pieces of the
            // line are skipped.
            text = text.substr(0, semicolon);
            skippingLine = true;
        }
        // Tested before the locus state, so this line ends the loci even while the current one
        // still lacks codes.
        if (!continued && IsIndividualNamesLine(text))
        {
            individualNames = true;
            break;
        }
        if (!inLocus)
        {
            if (continued)
                continue; // the rest of a line whose locus is complete
            std::size_t start = 0;
            while (start < text.size() && IsBlank(text[start]))
                ++start;
            std::size_t end = start;
            while (end < text.size() && !IsBlank(text[end]))
                ++end;
            if (end == start)
                continue;
            const std::string name = CutName(text.substr(start, end - start));
            if (markers.names.count(Lower(name)) == 0)
            {
                if (!absentAllowed)
                {
                    messages.Show(
                        "Cannot import the map and marker data.\nThe loc file contains markers that are "
                        "not present in the map file and\nthe map file contains markers that are not "
                        "present in the loc file.",
                        kMarkerCheckInformation, false);
                    return false;
                }
            }
            else
                ++lociInMap;
            // Set for a locus outside the map as well: its codes have to be counted off to find
            // where the next name starts.
            inLocus = true;
            codes.StartLocus();
            // What follows the name may hold the first codes, or nothing when they start on the
            // next line.
            text = text.substr(end);
        }
        if (!codes.Read(text))
        {
            messages.Show(
                "Locus file includes classification type codes.\nClassification codes are not supported.",
                kMarkerCheckError, false);
            return false;
        }
        if (codes.Complete())
        {
            inLocus = false;
            skippingLine = true; // the rest of the line belongs to no locus
        }
    }
    // Extra loci can hide a gap: 120 loci against 100 markers may cover only 99 of them. Counting
    // the names found in the map shows it.
    if (markers.count != lociInMap)
    {
        messages.Show(
            FormatString("The loci in the loc file are not all present in the map file.\nNumber of loci "
                         "from loc file in map file = %ld.\nThe number of loci in the map file = %ld.",
                         lociInMap, markers.count),
            kMarkerCheckError, false);
        return false;
    }
    return true;
}

int ReadLocusHeader(CMarkerBytes& file, long& loci, long& individuals, CQTLPopulation& population)
{
    std::string piece;
    bool continued = false;
    int items = 0;
    // Only popt is needed for success. When nloc or nind is not found, the caller's loci or
    // individuals keeps its value, so both should be set beforehand.
    bool populationGiven = false;
    for (int line = 0; line < kHeaderLines && items < 3 && file.ReadPiece(piece, kHeaderLinePiece, continued);
         ++line)
    {
        const std::string_view text = WithoutComment(piece);
        // A key without a '=' has no value, so a title line that mentions one does not count as an
        // item.
        if (text.find('=') == std::string_view::npos)
            continue;
        const std::string lower = Lower(text);
        if (const std::size_t at = lower.find("popt"); at != std::string::npos)
        {
            ++items;
            populationGiven = true;
            // Returns at once, so nind and nloc may still be unread. A population of another
            // unknown kind goes on and counts as given.
            if (ApplyPopulationValue(ValueAfter(text, at), population) == PopulationValue::eHaploid)
                return kLocusHeaderHaploid;
        }
        if (const std::size_t at = lower.find("nind"); at != std::string::npos)
        {
            ++items;
            individuals = DecimalValue(ValueAfter(text, at));
        }
        if (const std::size_t at = lower.find("nloc"); at != std::string::npos)
        {
            ++items;
            loci = DecimalValue(ValueAfter(text, at));
        }
    }
    return populationGiven ? kLocusHeaderRead : kLocusHeaderUnreadable;
}

// One pass: the layout from lines 2 and 3, the line feeds, and the header's commas before and
// after its first named field.
int ReadRqtlLayout(CMarkerBytes& file, long& count)
{
    bool digits = false;
    long lineFeeds = 0;
    long line = 1;
    long lineCommas = 0;
    long headerCommas = 0;
    long before = 0;
    bool headerEnded = false;
    for (int c = file.Get(); c >= 0; c = file.Get())
    {
        if (c == '\n')
        {
            ++lineFeeds;
            ++line;
            lineCommas = 0;
            headerEnded = true;
            continue;
        }
        // A carriage return ends the header, but the lines are counted by line feeds alone.
        if (c == '\r')
            headerEnded = true;
        // In the header ",,,a,b,c" the a comes after 3 commas and sets before to 2; the 5 commas
        // in all then give 5 - 2 = 3.
        if (!headerEnded)
        {
            if (c == ',')
                ++headerCommas;
            else if (c != ' ' && c != '\t' && headerCommas > 0 && before == 0)
                before = headerCommas - 1;
        }
        // Six commas before it put the digit in the seventh field or later.
        if (line == 2 || line == 3)
        {
            if (c == ',')
                ++lineCommas;
            else if (lineCommas >= 6 && std::isdigit(c))
                digits = true;
        }
    }
    if (digits)
    {
        // 103 line feeds give 100. A last line without a line feed adds nothing to the count.
        count = lineFeeds - 3;
        return kRqtlFileRead;
    }
    // Markers in columns: the header's commas, less those before its first named field.
    if (headerCommas - before <= 0)
        return kRqtlFileMalformed;
    count = headerCommas - before;
    return kRqtlFileRead;
}

} // namespace

bool CheckFlapjackFiles(const std::string& genotypeFile, const std::string& mapFile,
                        IMarkerCheckMessages& messages, char separator)
{
    if (genotypeFile.empty() || mapFile.empty())
        return false;
    MapMarkers markers;
    {
        // The inner block closes the map file before the genotype file is opened; only the names
        // are kept.
        COpenedMarkerFile map(mapFile);
        if (!map.IsOpen())
        {
            messages.Show(FormatString("Could not open map file: %s", mapFile.c_str()), kMarkerCheckError,
                          false);
            return false;
        }
        CMarkerBytes bytes(map.Source());
        if (!ReadFlapjackMap(bytes, markers, messages))
            return false;
    }
    COpenedMarkerFile genotypes(genotypeFile);
    if (!genotypes.IsOpen())
    {
        messages.Show(FormatString("Could not open Flapjack text genotype file: %s", genotypeFile.c_str()),
                      kMarkerCheckError, false);
        return false;
    }
    CMarkerBytes bytes(genotypes.Source());
    return CompareFlapjackHeader(bytes, markers, messages, separator);
}

bool CheckFlapjackFiles(Byte_Source& genotypes, Byte_Source& map, IMarkerCheckMessages& messages,
                        char separator)
{
    MapMarkers markers;
    CMarkerBytes mapBytes(map);
    // The map has to come first, as the header is compared with its names. A repeat in the map
    // ends the check before the genotypes are read.
    if (!ReadFlapjackMap(mapBytes, markers, messages))
        return false;
    CMarkerBytes genotypeBytes(genotypes);
    return CompareFlapjackHeader(genotypeBytes, markers, messages, separator);
}

bool CheckMapQtlFiles(const std::string& locusFile, const std::string& mapFile,
                      IMarkerCheckMessages& messages, bool& individualNames)
{
    if (locusFile.empty() || mapFile.empty())
        return false;
    // Both files are opened before either is read, so a file that cannot be opened is reported
    // ahead of any finding in the contents. They stay open until the check below returns.
    COpenedMarkerFile locus(locusFile);
    if (!locus.IsOpen())
    {
        messages.Show(FormatString("Could not open MapQTL locus file in %s", locusFile.c_str()),
                      kMarkerCheckError, false);
        return false;
    }
    COpenedMarkerFile map(mapFile);
    if (!map.IsOpen())
    {
        messages.Show(FormatString("Could not open MapQTL map file in %s", mapFile.c_str()),
                      kMarkerCheckError, false);
        return false;
    }
    return CheckMapQtlFiles(locus.Source(), map.Source(), locusFile, messages, individualNames);
}

// The file name serves the messages only; the bytes come from the two sources.
bool CheckMapQtlFiles(Byte_Source& locus, Byte_Source& map, const std::string& locusFile,
                      IMarkerCheckMessages& messages, bool& individualNames)
{
    MapMarkers markers;
    CMarkerBytes mapBytes(map);
    if (!ReadMapQtlMap(mapBytes, markers, messages))
        return false;
    CMarkerBytes locusBytes(locus);
    return CheckLoci(locusBytes, markers, locusFile, messages, individualNames);
}

int ReadMapQtlLocusHeader(const std::string& locusFile, long& loci, long& individuals,
                          CQTLPopulation& population)
{
    COpenedMarkerFile file(locusFile);
    // loci, individuals and population keep the caller's values in this case.
    if (!file.IsOpen())
        return kLocusHeaderUnreadable;
    return ReadMapQtlLocusHeader(file.Source(), loci, individuals, population);
}

int ReadMapQtlLocusHeader(Byte_Source& locus, long& loci, long& individuals, CQTLPopulation& population)
{
    CMarkerBytes bytes(locus);
    return ReadLocusHeader(bytes, loci, individuals, population);
}

int CheckRqtlCsvFile(const std::string& csvFile, long& count)
{
    COpenedMarkerFile file(csvFile);
    // count is written only together with kRqtlFileRead; the other two codes leave it as it was.
    if (!file.IsOpen())
        return kRqtlFileUnreadable;
    return CheckRqtlCsvFile(file.Source(), count);
}

int CheckRqtlCsvFile(Byte_Source& csv, long& count)
{
    CMarkerBytes bytes(csv);
    return ReadRqtlLayout(bytes, count);
}

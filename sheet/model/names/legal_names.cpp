// Legal structure names: Make_Legal_Name and the helpers it shares (comparison form, the
// dropped text suffix, trimming, name lists).

#include "platform/hierarchical_memory.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Turns free UTF-8 text into a name the engine accepts. Make_Legal_Name reduces the text to one
// byte per character, trims it, replaces illegal characters, then repairs quotes and brackets
// before storing the result over the input. A quoted suffix that may not stay becomes a number,
// and its text waits in file-scope state until Append_Dropped_Suffix moves it into a description.
// Since the next full pass of Make_Legal_Name forgets that text, the description has to be
// completed before another name is made legal. The comparison form, the trimmed copy and the list
// splitter work on the caller's bytes without folding them.
constexpr std::size_t MAX_NAME = NAME_LENGTH;
constexpr unsigned char NOT_IN_CODE_PAGE = 0x7f; // counts as an illegal character

// Windows-1252 bytes 0x80 to 0xFF folded to ASCII; '_' means no letter.
constexpr char FOLDED[] = "e__f_____%S_C_Z_"
                          "_________TS_o_zY"
                          "__cP_Y___ca___R_"
                          "__23_uP___o_423_"
                          "AAAAAAACEEEEIIII"
                          "DNOOOOOxOUUUUYpB"
                          "aaaaaaaceeeeiiii"
                          "onooooo_ouuuuypy";
// Eight rows of 16 characters and the closing zero. A character too few or too many would shift
// the folds behind it, so the length is checked at build time.
static_assert(sizeof(FOLDED) == 129);

// The byte must be 0x80 or higher, otherwise the index lies before the table. For 0xC9 the index
// is 73, the tenth character of the fifth row, which is 'E'.
char Fold(unsigned char byte)
{
    return FOLDED[byte - 0x80];
}

// The Windows-1252 bytes 0x80 to 0x9F and the characters they stand for.
struct Code_Page_Entry
{
    char32_t character;
    unsigned char byte;
};
constexpr Code_Page_Entry HIGH_CONTROL_RANGE[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

// Windows-1252 and Unicode agree below 0x80 and from 0xA0 to 0xFF, so only the range between them
// needs the table. A character found nowhere gets a byte that Replace_Characters turns into '_'
// outside quotes and into a blank inside them.
unsigned char Code_Page_Byte(char32_t character)
{
    if (character < 0x80)
        return static_cast<unsigned char>(character);
    if (character >= 0xA0 && character <= 0xFF)
        return static_cast<unsigned char>(character);
    for (const Code_Page_Entry& entry : HIGH_CONTROL_RANGE)
        if (entry.character == character)
            return entry.byte;
    return NOT_IN_CODE_PAGE;
}

// Length of the UTF-8 sequence at `text` (1 to 4) and its character; 0 when it is no valid
// sequence.
int Decode_Utf8(const unsigned char* text, char32_t* character)
{
    const unsigned char lead = text[0];
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80)
    {
        *character = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
        length = 2, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, value = lead & 0x07;
    else
        return 0;
    // The closing zero of the text is no continuation byte, so a sequence cut off by the end of
    // the text fails here before anything behind it is read. For C3 A9 the lead gives 3, and 3 *
    // 64 + 0x29 makes 0xE9.
    for (int i = 1; i < length; ++i)
    {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses characters written in more bytes than they need, surrogates and values past the
    // Unicode range. C1 81, for instance, decodes to 0x41, which is below the 0x80 that a two-byte
    // sequence must reach.
    if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *character = value;
    return length;
}

// The text as the 8-bit characters the folding rules were made for: each UTF-8 character
// becomes its Windows-1252 byte; a byte that is no valid UTF-8 is read as Windows-1252 itself.
std::string To_Code_Page(const char* text)
{
    std::string bytes;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    while (*in)
    {
        char32_t character = 0;
        const int length = Decode_Utf8(in, &character);
        if (length == 0)
        {
            // Just one byte is consumed, so decoding starts afresh at the next byte and a valid
            // character behind a stray one is still recognised.
            bytes += static_cast<char>(*in++);
            continue;
        }
        bytes += static_cast<char>(Code_Page_Byte(character));
        in += length;
    }
    return bytes;
}

bool Is_Blank_Or_Control(unsigned char c)
{
    return c >= 1 && c <= 32;
}

bool Is_Ascii_Letter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool Is_Ascii_Digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool Is_Name_Start(unsigned char c)
{
    return Is_Ascii_Letter(c) || c == '%' || c == '_';
}

// Blanks and control characters trimmed and squeezed, at most `length` bytes.
std::string Trimmed(const std::string& text, std::size_t length)
{
    std::string out;
    bool pending_blank = false;
    for (unsigned char c : text)
    {
        if (Is_Blank_Or_Control(c))
        {
            // A run of blanks is only noted here and written as one blank when another character
            // follows. Leading runs are not noted because nothing has been written yet, and a
            // trailing run is never written.
            pending_blank = !out.empty();
            continue;
        }
        if (pending_blank)
            out += ' ';
        pending_blank = false;
        out += static_cast<char>(c);
    }
    if (out.size() > length)
        out.resize(length);
    // The cut can leave a blank at the end: "ab cd" cut to three bytes is "ab " and becomes "ab".
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The dropped-suffix text and the suffix running number.
char g_dropped_suffix[81] = "";
bool g_has_dropped_suffix = false;
int g_suffix_number = 1;

// Runs from 1 to 999 and then starts again at 1, so a number can come back. The counter is shared
// by all sheets.
int Next_Suffix_Number()
{
    const int number = g_suffix_number;
    g_suffix_number = g_suffix_number >= 999 ? 1 : g_suffix_number + 1;
    return number;
}

// A text that begins one of the words (compared without case over the text's own length).
bool Begins_Word(const std::string& text, const char* word)
{
    if (text.size() > std::strlen(word))
        return false;
    return strncasecmp(text.c_str(), word, text.size()) == 0;
}

// The number that stands for a dropped text suffix: the engine's own suffix words have fixed
// numbers, any other text takes the next text-suffix number.
long Suffix_Number_For(const std::string& text)
{
    // The number is the word's position in its group, and the first match in table order wins:
    // "Me" begins "Means" and gives 2, "T" begins "Trace" and gives 3. An empty text begins the
    // very first word and gives 1.
    static const char* const GROUPS[3][4] = {
        {"Vectors", "Roots", "Trace", nullptr},
        {"Sums", "Means", "NUnits", "WMeans"},
        {"Orders", "Parameters", "Lags", nullptr},
    };
    for (const auto& group : GROUPS)
        for (int i = 0; i < 4 && group[i]; ++i)
            if (Begins_Word(text, group[i]))
                return i + 1;
    // The counter is raised before it is used, and the new value stays in the options for the next
    // unknown text.
    return ++Get_Spreadsheet_Options()->text_suffix_counter;
}

// The characters that a name spells out in two letters. The bytes 0xF2 and 0xF3 are the OEM
// code page's greater-or-equal and less-or-equal signs; read as Windows-1252 (as all text here
// is) they are o with grave and acute accents, and still get "ge" and "le".
const char* Pair_For(unsigned char c)
{
    static const struct
    {
        unsigned char character;
        const char* pair;
    } PAIRS[] = {{'<', "lt"}, {'>', "gt"}, {'@', "at"}, {'=', "eq"}, {0xF2, "ge"}, {0xF3, "le"}};
    for (const auto& entry : PAIRS)
        if (entry.character == c)
            return entry.pair;
    return nullptr;
}

// Carries what Replace_Characters must know about earlier characters. in_quote holds between ['
// and '], quote_met stays set afterwards and tells Make_Legal_Name that a text suffix needs
// treatment, and previous_illegal lets a run of illegal characters share one underscore.
struct Replacement_State
{
    bool in_quote = false;
    bool quote_met = false;
    bool previous_illegal = false;
};

// Step through the characters, replacing what a name may not hold.
std::string Replace_Characters(const std::string& name, Replacement_State& state)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const unsigned char next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        // Counts what is written plus one place for each character still to come, the current one
        // included, and asks for one place more. With a limit of 60, '<' in a name of 59
        // characters becomes "lt", while in a name of 60 it becomes '_'. This keeps the result
        // within the limit.
        const bool room_for_two = out.size() + (name.size() - i) < MAX_NAME;

        // An apostrophe opens a quoted suffix only directly behind a written '['. Anywhere else
        // outside quotes it is an illegal character like the others.
        if (c == '\'' && !state.in_quote && !out.empty() && out.back() == '[')
        {
            state.in_quote = true;
            state.quote_met = true;
            out += '\'';
            continue;
        }
        if (state.in_quote)
        {
            // Only an apostrophe with ']' right behind it closes the quote, so one inside the
            // text, as in ['Tom's'], becomes an underscore and the quote goes on.
            if (c == '\'' && next == ']')
            {
                state.in_quote = false;
                out += '\'';
            }
            else if (c == '\'' || c == ';' || c == ':')
                out += '_'; // would end or break the engine text the name is written into
            else if (c >= 0x80 && c <= 0xFE)
                out += Fold(c) == '_' ? ' ' : Fold(c);
            else if (c < ' ' || c > '~')
                out += ' ';
            else
                out += static_cast<char>(c);
            continue;
        }

        const char* pair = Pair_For(c);
        if (pair && room_for_two)
        {
            out += pair;
            state.previous_illegal = false;
            continue;
        }
        if (!pair && c >= 0x80 && c <= 0xFE && Fold(c) != '_')
        {
            out += Fold(c);
            state.previous_illegal = false;
            continue;
        }
        if (!pair &&
            (Is_Ascii_Letter(c) || Is_Ascii_Digit(c) || c == '%' || c == '_' || c == '[' || c == ']'))
        {
            out += static_cast<char>(c);
            state.previous_illegal = false;
            continue;
        }
        // An illegal character, a folded character without letter, or a pair without room.
        if (!state.previous_illegal)
            out += '_';
        // Stays set until a legal character, a folded letter or a pair is written, so "a - b"
        // becomes "a_b" and not "a___b".
        state.previous_illegal = true;
    }
    return out;
}

// Every bracket pair in order: a ']' followed by a '[' that no ']' follows before the next
// bracket is a reversed pair, and the two swap places.
void Order_Bracket_Pairs(std::string& name)
{
    std::vector<std::size_t> brackets;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] == '[' || name[i] == ']')
            brackets.push_back(i);
    for (std::size_t k = 0; k + 1 < brackets.size();)
    {
        const char first = name[brackets[k]];
        const char second = name[brackets[k + 1]];
        if (first == '[' && second == ']')
        {
            k += 2;
            continue;
        }
        // Looks one bracket ahead, so that a stray ']' does not spoil a good pair behind it.
        // "x]a[" is turned into "x[a]", but in "x]a[3]" the first bracket is passed over and [3]
        // stays.
        const bool closed_later = k + 2 < brackets.size() && name[brackets[k + 2]] == ']';
        if (first == ']' && second == '[' && !closed_later)
        {
            std::swap(name[brackets[k]], name[brackets[k + 1]]);
            k += 2;
            continue;
        }
        ++k;
    }
}

// With text suffixes allowed: every bracket pair is put in order and gets its quoting whole.
void Complete_Text_Suffix_Quotes(std::string& name)
{
    Order_Bracket_Pairs(name);
    for (std::size_t open = name.find('['); open != std::string::npos; open = name.find('[', open + 1))
    {
        const std::size_t close = name.find(']', open);
        if (close == std::string::npos || close == open + 1)
            break;
        const bool opening = name[open + 1] == '\'';
        // A single apostrophe must not count as both the opening and the closing quote. In "x[']"
        // it counts as the opening one, and a closing one is added.
        const bool closing = name[close - 1] == '\'' && close - 1 > open + (opening ? 1u : 0u);
        // Both quotes present needs no repair, neither present means a suffix that is not quoted,
        // and a name of full length has no place for another character.
        if (opening == closing || name.size() >= MAX_NAME)
            continue;
        if (closing)
            name.insert(open + 1, 1, '\'');
        else
            name.insert(close, 1, '\'');
    }
}

// With text suffixes not allowed: the quoted text is remembered and replaced by a number.
void Replace_Text_Suffix(std::string& name)
{
    const std::size_t first = name.find('\'');
    if (first == std::string::npos)
        return;
    // With "A['Means']" the text is "Means", the name is cut back to "A[" and ends as "A[2]";
    // whatever followed the last quote is lost. Without a closing quote the text runs to the end
    // of the name less a final ']', and such a quote at position 56 or later leaves the name
    // unchanged.
    const std::size_t last = name.rfind('\'');
    std::string text;
    if (last > first)
        text = name.substr(first + 1, last - first - 1);
    else if (first < 56)
    {
        text = name.substr(first + 1);
        if (!text.empty() && text.back() == ']')
            text.pop_back();
    }
    else
        return;
    Copy_Bounded_String(g_dropped_suffix, sizeof g_dropped_suffix, text.c_str());
    g_has_dropped_suffix = true;
    name.resize(first);
    name += std::to_string(Suffix_Number_For(text));
    name += ']';
}

void Tidy_Brackets(std::string& name)
{
    // Searching again from the start after each removal also clears nested pairs: "a[[]]" becomes
    // "a[]" and then "a".
    for (std::size_t empty = name.find("[]"); empty != std::string::npos; empty = name.find("[]"))
        name.erase(empty, 2);
    std::size_t open = name.find('[');
    std::size_t close = name.find(']');
    if (open != std::string::npos && close != std::string::npos)
    {
        // A reversed pair with nothing between its brackets is removed, so "a][b" becomes "ab".
        // With something between them the brackets change places, so "a]3[" becomes "a[3]".
        if (close < open)
        {
            if (close + 1 == open)
                name.erase(close, 2);
            else
                std::swap(name[open], name[close]);
        }
        // A name ends with its suffix, so text behind the last ']' is cut off: "a[3]bc" becomes
        // "a[3]".
        const std::size_t last = name.rfind(']');
        if (last != std::string::npos)
            name.resize(last + 1);
        return;
    }
    // An open bracket without a partner is closed at the end of the name, or becomes '_' when the
    // name is already full.
    if (open != std::string::npos)
    {
        if (name.size() < MAX_NAME)
            name += ']';
        else
            name[open] = '_';
    }
    else if (close != std::string::npos)
        name[close] = '_';
}

void Tidy_Suffix_Contents(std::string& name)
{
    const std::size_t open = name.find('[');
    const std::size_t close = name.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return;
    // Reaches from the first '[' to the last ']', so with several pairs it holds the inner
    // brackets too: for "a[2][1]" it is "2][1".
    const std::string contents = name.substr(open + 1, close - open - 1);
    const bool text_suffixes = Get_Spreadsheet_Options()->allow_text_suffixes != 0;
    if (!contents.empty() && contents[0] == '\'')
    {
        if (contents.size() > 1 && contents.back() == '\'')
            return;
        // A whole quoted suffix followed by further bracket pairs.
        const std::size_t own_close = name.find(']', open);
        if (own_close > open + 2 && name[own_close - 1] == '\'')
            return;
        // The missing closing quote is added while there is room. In a longer name the whole
        // suffix becomes a running number, but only when text suffixes are off.
        if (close < 58)
            name.insert(close, 1, '\'');
        else if (!text_suffixes)
            name.replace(open + 1, close - open - 1, std::to_string(Next_Suffix_Number()));
        return;
    }
    std::string digits;
    // Keeps the digits and the joints between pairs, and drops the rest. A joint is taken only
    // behind a digit, so an empty first pair leaves none. "a[x2][b]" collects "2][", loses the
    // open joint below and ends as "a[2]".
    for (std::size_t i = 0; i < contents.size(); ++i)
    {
        const char c = contents[i];
        if (Is_Ascii_Digit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c == ']' && i + 1 < contents.size() && contents[i + 1] == '[' && !digits.empty() &&
                 digits.back() != '[')
            digits += "][";
    }
    while (digits.size() >= 2 && digits.compare(digits.size() - 2, 2, "][") == 0)
        digits.resize(digits.size() - 2);
    // A suffix without digits, as in "a[x]", would be left empty, so it takes the running number.
    if (digits.empty())
        digits = std::to_string(Next_Suffix_Number());
    name.replace(open + 1, close - open - 1, digits);
}

// A cut that ended inside a UTF-8 character drops the rest of that character.
void Drop_Cut_Character(std::string& text)
{
    if (text.empty())
        return;
    // Steps back over continuation bytes to the byte that tells the character's length. If C3 A9
    // was cut after C3, two bytes are expected and one is there, so the character goes, and then a
    // blank it leaves at the end.
    std::size_t lead = text.size() - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    const unsigned char byte = static_cast<unsigned char>(text[lead]);
    const std::size_t expected = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (lead + expected > text.size())
        text.resize(lead);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

void Store_Name(char* buffer, const std::string& name)
{
    Copy_Bounded_String(buffer, NAME_BUFFER_SIZE, name.c_str());
}

} // namespace

void Make_Legal_Name(char* name)
{
    if (!name)
        return;
    // Converting before trimming makes the length limit count characters and not UTF-8 bytes.
    std::string work = Trimmed(To_Code_Page(name), MAX_NAME);
    // A closing quote is removed only when there was an opening one, and the two need not be of
    // the same kind.
    if (!work.empty() && (work[0] == '\'' || work[0] == '"'))
    {
        work.erase(0, 1);
        if (!work.empty() && (work.back() == '\'' || work.back() == '"'))
            work.pop_back();
    }
    if (work.empty())
    {
        Default_Column_Name(name, 0);
        return;
    }
    // Decided on the byte before replacement, so a name that begins with a digit, '<' or an
    // accented letter gets the prefix in front of whatever its first character turns into.
    const bool needs_prefix = !Is_Name_Start(static_cast<unsigned char>(work[0]));
    if (work.size() > MAX_NAME)
        work.resize(MAX_NAME);
    // Tells an underscore of the name itself from one put in for an illegal last character:
    // "Yield_" keeps it, "Yield?" ends as "Yield".
    const bool ended_with_underscore = work.back() == '_';

    Replacement_State state;
    work = Replace_Characters(work, state);
    // The prefix takes a place, so a name of full length loses its last character.
    if (needs_prefix)
        work = std::string(1, Name_Prefix_Character()) + work.substr(0, MAX_NAME - 1);
    if (work.size() >= 2 && work.back() == '_' && !ended_with_underscore)
        work.pop_back();

    g_dropped_suffix[0] = '\0';
    g_has_dropped_suffix = false;
    if (state.quote_met)
    {
        if (Get_Spreadsheet_Options()->allow_text_suffixes)
            Complete_Text_Suffix_Quotes(work);
        else
            Replace_Text_Suffix(work);
    }
    // Brackets come first: the step after it expects the first '[' to stand before the last ']',
    // and does nothing otherwise.
    Tidy_Brackets(work);
    Tidy_Suffix_Contents(work);
    if (work.size() > MAX_NAME)
        work.resize(MAX_NAME);
    // A lone underscore, also one left over from "_[]", is replaced by a default name.
    if (work == "_")
    {
        Default_Column_Name(name, 0);
        return;
    }
    Store_Name(name, work);
}

void Normalise_Name(const char* name, char* out)
{
    if (!out)
        return;
    if (!name)
    {
        out[0] = '\0';
        return;
    }
    const std::string text(name);
    const std::size_t open = text.find('[');
    std::string base = text.substr(0, open);
    // Only the base is shortened, so two names that differ just behind the 32nd character of the
    // base compare as equal, while their suffixes still tell them apart. Upper and lower case stay
    // distinct.
    if (base.size() > NAME_BASE_LENGTH)
        base.resize(NAME_BASE_LENGTH);
    if (open != std::string::npos)
        base += text.substr(open);
    Store_Name(out, base);
}

int Make_Structure_Name(char* name)
{
    if (!name)
        return 1;
    const std::string text(name);
    const std::size_t open = text.find('[');
    // Set aside before the base is made legal, so the suffix returns as it was written, apart from
    // being cut when the whole exceeds the buffer.
    const std::string suffix = open == std::string::npos ? std::string() : text.substr(open);
    char base[NAME_BUFFER_SIZE];
    // Only the base length is copied, yet the buffer has full size because Make_Legal_Name may
    // store a longer name in it.
    Copy_Bounded_String(base, NAME_BASE_LENGTH + 1, text.substr(0, open).c_str());
    Make_Legal_Name(base);
    Store_Name(name, std::string(base) + suffix);
    return 1;
}

void Append_Dropped_Suffix(char* description)
{
    // The text is joined with a blank, even to an empty description. It is forgotten below in any
    // case, also when the description is null or full.
    if (description && g_has_dropped_suffix && std::strlen(description) < DESCRIPTION_SIZE - 1)
    {
        std::string text = std::string(description) + ' ' + g_dropped_suffix;
        Copy_Bounded_String(description, DESCRIPTION_SIZE, text.c_str());
    }
    g_dropped_suffix[0] = '\0';
    g_has_dropped_suffix = false;
}

int Has_Dropped_Suffix()
{
    return g_has_dropped_suffix ? 1 : 0;
}

int Trim_Copy(char* out, const char* text, int length, int zero_fill)
{
    if (!out || length < 0)
        return 0;
    std::string trimmed = Trimmed(text ? text : "", static_cast<std::size_t>(length));
    // The length limit counts bytes here, so the cut can fall inside a character.
    Drop_Cut_Character(trimmed);
    std::memcpy(out, trimmed.data(), trimmed.size());
    const std::size_t written = trimmed.size();
    // Clears the closing zero's place as well: with a length of 8 and 5 bytes written, the 4 bytes
    // at positions 5 to 8 are set.
    if (zero_fill)
        std::memset(out + written, 0, static_cast<std::size_t>(length) - written + 1);
    else
        out[written] = '\0';
    return static_cast<int>(written);
}

char** Split_Name_List(char* text, int count, int* all_numbers)
{
    if (!text || !text[0] || count < 1 || !all_numbers)
        return nullptr;
    // The items point into the caller's text, which must therefore outlive the array. The loop
    // writes only the entries it finds and leaves the others as allocated.
    auto** items = static_cast<char**>(Sheet_Alloc(sizeof(char*) * (count + 1), nullptr));
    if (!items)
        return nullptr;
    *all_numbers = 1;
    char* cursor = text;
    for (int i = 0; i < count; ++i)
    {
        while (*cursor == ' ')
            ++cursor;
        // Blanks and a comma together make one separator, and the comma that ended the previous
        // item is already overwritten, so "a,,b" still gives just "a" and "b".
        if (*cursor == ',')
            ++cursor;
        while (*cursor == ' ')
            ++cursor;
        if (!*cursor)
            break;
        char* item = cursor;
        if (*cursor == '\'' || *cursor == '"')
        {
            const char quote = *cursor;
            item = ++cursor;
            while (*cursor && *cursor != quote)
                ++cursor;
        }
        else
        {
            while (*cursor && *cursor != ' ' && *cursor != ',')
                ++cursor;
        }
        // The zero replaces the separator or closing quote. At the end of the text the cursor
        // stays put, so the next round stops.
        if (*cursor)
            *cursor++ = '\0';
        items[i] = item;
        double value = 0;
        bool out_of_range = false;
        // The whole item must be used up: "3" counts as a number, "3a" does not. Missing items do
        // not clear the flag.
        const std::size_t used = Parse_Double(item, &value, &out_of_range);
        if (used == 0 || item[used] != '\0')
            *all_numbers = 0;
    }
    return items;
}

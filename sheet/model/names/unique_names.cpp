// Unique structure names: default names, the uniqueness tests among the open sheets and books,
// lookups by name, and the numbered names of copies.

#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr int MAX_DEFAULT_NAME_TRIES = 65535;
constexpr int MAX_UNIQUE_NUMBER = 1000;
// Equals 61 * 61 - 1, the count of values from 1 up that two base-61 digits can hold.
constexpr int MAX_COPY_TRIES = 3720;

// Without a bracket, find gives npos and substr returns the whole name, so a base that differs
// from its name means that there is a suffix.
std::string Base_Of(const std::string& name)
{
    return name.substr(0, name.find('['));
}

std::string Suffix_Of(const std::string& name)
{
    const std::size_t open = name.find('[');
    return open == std::string::npos ? std::string() : name.substr(open);
}

std::string Cut(const std::string& text, std::size_t length)
{
    return text.size() > length ? text.substr(0, length) : text;
}

std::string Comparison_Form(const char* name)
{
    char out[NAME_BUFFER_SIZE];
    Normalise_Name(name, out);
    return out;
}

// True for sheets that hold one structure as a whole, so that the name belongs to the sheet and
// not to each column: matrices, and tables of more than one way that are not laid out in columns.
bool Is_Whole_Structure_Sheet(const Sheet* sheet)
{
    if (Is_Matrix_Sheet(sheet))
        return true;
    return sheet->sheet_type == SHEET_TABLE && sheet->table_ways > 1 && !sheet->tables_in_columns;
}

// Expects `wanted` in comparison form already, as each name in the sheet is converted before the
// test. The first column is left out of the search.
bool Sheet_Holds(const Sheet* sheet, const std::string& wanted)
{
    const Column* first_data = sheet->first_column ? sheet->first_column->next : nullptr;
    if (Is_Whole_Structure_Sheet(sheet))
    {
        if (Comparison_Form(sheet->structure_name) == wanted)
            return true;
        // With two or more label columns, the column after the first also has a name that counts
        // as taken.
        return sheet->label_column_count >= 2 && first_data && Comparison_Form(first_data->name) == wanted;
    }
    for (const Column* column = first_data; column; column = column->next)
        if (Comparison_Form(column->name) == wanted)
            return true;
    return false;
}

// An open tabbed-table book other than `ignore` that uses the name for its table or tab factor.
bool Tabbed_Book_Uses(const char* name, const Book* ignore)
{
    // Books are numbered from 1, and the first null ends the walk.
    for (int n = 1; Book* book = Get_Open_Book(n); ++n)
    {
        if (book == ignore || !book->single_structure || !Is_Open_Book(book))
            continue;
        if (book->table_name && std::strcmp(book->table_name, name) == 0)
            return true;
        if (Is_Live_Column(book->tab_factor) && std::strcmp(book->tab_factor->name, name) == 0)
            return true;
    }
    return false;
}

// The prefix is cut to 8 characters in the bracketed form and to 6 in the plain one. Prefix "C"
// and number 12 give "C[12]" or "C12".
void Write_Default_Name(char* buffer, long number)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const char* prefix = options->def_col_prefix[0] ? options->def_col_prefix : "C";
    if (options->column_name_suffixed)
        std::snprintf(buffer, NAME_BUFFER_SIZE, "%.8s[%li]", prefix, number);
    else
        std::snprintf(buffer, NAME_BUFFER_SIZE, "%.6s%li", prefix, number);
}

bool Default_Name_Is_Free(const char* name)
{
    if (Find_Sheet_Holding_Name(nullptr, name))
        return false;
    // For a name such as "C[5]" the bare "C" must be free as well, since a structure of that name
    // would clash with the suffixed one.
    const std::string base = Base_Of(name);
    if (base != name && Find_Sheet_Holding_Name(nullptr, base.c_str()))
        return false;
    return !Tabbed_Book_Uses(name, nullptr);
}

// Matches a wanted name of more than 32 characters whose suffix lies beyond the 32nd.
bool Long_Suffix_Matches(const std::string& wanted, const char* name)
{
    const char* open = std::strchr(name, '[');
    // A bracket within the first NAME_BASE_LENGTH characters cannot match here; the caller deals
    // with that case by comparing prefixes.
    if (!open || open - name <= NAME_BASE_LENGTH)
        return false;
    return Comparison_Form(name) == Comparison_Form(wanted.c_str());
}

std::string Trim_Blanks(const char* text)
{
    std::string trimmed(text);
    const std::size_t first = trimmed.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return trimmed.substr(first, trimmed.find_last_not_of(' ') - first + 1);
}

// The candidate of Make_Name_Unique: the stem cut to leave room for the number, then the suffix.
std::string Numbered(const std::string& stem, int number, const std::string& suffix)
{
    // The stem gives up one character for each digit, so stem and number together stay within
    // NAME_BASE_LENGTH, and the suffix follows uncut.
    const std::string digits = std::to_string(number);
    return Cut(stem, NAME_BASE_LENGTH - digits.size()) + digits + suffix;
}

// Takes 0 to 60 and runs through 0-9, A-Z and a-y: 10 gives 'A', 36 gives 'a' and 60 gives 'y'.
char Base61_Digit(int value)
{
    if (value < 10)
        return static_cast<char>('0' + value);
    if (value < 36)
        return static_cast<char>('A' + value - 10);
    return static_cast<char>('a' + value - 36);
}

int Digit_Count(int count)
{
    return count < 10 ? 1 : count < 100 ? 2 : 3;
}

// A stem that ends in '_' and a number of one digit 1-9, or of two or three digits beginning
// with 1-9, gives that number; -1 otherwise.
int Trailing_Copy_Number(const std::string& stem)
{
    const std::size_t underscore = stem.rfind('_');
    if (underscore == std::string::npos)
        return -1;
    const std::string digits = stem.substr(underscore + 1);
    // "Yield_12" gives 12, but "Yield_012" and "Yield_1234" give -1. The limit of three digits
    // also keeps stoi within range.
    if (digits.empty() || digits.size() > 3 || digits[0] < '1' || digits[0] > '9')
        return -1;
    for (char c : digits)
        if (c < '0' || c > '9')
            return -1;
    return std::stoi(digits);
}

// One copy takes the candidate itself as its name. Several copies take the candidate with 1 to
// count added, so all of those must be free: for a count of 3, "Yield_" needs "Yield_1", "Yield_2"
// and "Yield_3".
bool Copy_Candidate_Is_Free(const std::string& candidate, int count, Sheet* sheet)
{
    if (count < 2)
        return Is_Name_Unique(candidate.c_str(), sheet, nullptr, nullptr) != 0;
    for (int number = 1; number <= count; ++number)
    {
        const std::string numbered = candidate + std::to_string(number);
        if (!Is_Name_Unique(numbered.c_str(), sheet, nullptr, nullptr))
            return false;
    }
    return true;
}

} // namespace

// A number of 1 or more is written as given, with no test whether the name is in use. Any other
// number asks for the next free default name. The buffer needs room for NAME_BUFFER_SIZE
// characters.
void Default_Column_Name(char* buffer, long number)
{
    if (!buffer)
        return;
    if (number >= 1)
    {
        Write_Default_Name(buffer, number);
        return;
    }
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    for (int tries = 0; tries < MAX_DEFAULT_NAME_TRIES; ++tries)
    {
        // The shared counter advances with each try, so numbers passed over as taken are not tried
        // again by the next call.
        Write_Default_Name(buffer, ++options->default_name_counter);
        if (Default_Name_Is_Free(buffer))
            return;
    }
}

void Release_Default_Column_Name(const char* name)
{
    Spreadsheet_Options* options = Get_Spreadsheet_Options();
    if (!name || options->default_name_counter < 1)
        return;
    char current[NAME_BUFFER_SIZE];
    Write_Default_Name(current, options->default_name_counter);
    if (std::strcmp(current, name) != 0)
        --options->default_name_counter;
}

// Looks in the other sheets first, then in the columns of the sheet itself, then in the
// tabbed-table books. `column` and `book` name the present holder of the name, which must not
// count as a clash with itself.
int Is_Name_Unique(const char* name, Sheet* sheet, const Column* column, const Book* book)
{
    if (!name)
        return 0;
    // The sheet is skipped here because its own columns are compared below, where `column` can be
    // left out.
    if (Find_Sheet_Holding_Name(sheet, name))
        return 0;
    const std::string base = Base_Of(name);
    // This search for the bare base skips no sheet, so a structure "A" in the sheet itself also
    // rules out "A[1]".
    if (base != name && Find_Sheet_Holding_Name(nullptr, base.c_str()))
        return 0;
    if (Is_Live_Sheet(sheet))
    {
        for (const Column* other = sheet->first_column; other; other = other->next)
        {
            if (other == column)
                continue;
            if (std::strcmp(other->name, name) == 0)
                return 0;
            // The opposite case: "A" is refused while a column "A[1]" exists. A name that begins
            // with the bracket has no base and is left out.
            const char* open = std::strchr(other->name, '[');
            if (open && open != other->name && Base_Of(other->name) == name)
                return 0;
        }
    }
    return Tabbed_Book_Uses(name, book) ? 0 : 1;
}

// Two columns may share a base when both have suffixes and these differ: "A[1]" and "A[2]" can
// stand together, but "A" clashes with either. Bases count as equal when their first
// NAME_BASE_LENGTH characters agree. The first column is not compared.
int Is_Column_Name_Free(Sheet* sheet, const char* name)
{
    if (!Is_Live_Sheet(sheet) || !name)
        return 0;
    if (!sheet->first_column || !sheet->first_column->next)
        return 1;
    const std::string wanted_base = Cut(Base_Of(name), NAME_BASE_LENGTH);
    const std::string wanted_suffix = Suffix_Of(name);
    for (const Column* column = sheet->first_column->next; column; column = column->next)
    {
        if (Cut(Base_Of(column->name), NAME_BASE_LENGTH) != wanted_base)
            continue;
        const std::string suffix = Suffix_Of(column->name);
        if (!suffix.empty() && !wanted_suffix.empty() && suffix != wanted_suffix)
            continue;
        return 0;
    }
    return 1;
}

// Blanks around the wanted name are ignored, and the first matching column after the sheet's first
// one is returned. How much of a name is compared depends on its length and on where its bracket
// stands.
Column* Find_Column_By_Name(Sheet* sheet, const char* name)
{
    if (!Is_Live_Sheet(sheet) || !name || !sheet->first_column)
        return nullptr;
    const std::string wanted = Trim_Blanks(name);
    if (wanted.empty())
        return nullptr;
    const std::size_t open = wanted.find('[');
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        const std::string own(column->name);
        bool matches = false;
        // A short name, or a long one without a suffix, is compared by its first NAME_BASE_LENGTH
        // characters, so characters beyond those do not tell names apart.
        if (wanted.size() <= NAME_BASE_LENGTH || open == std::string::npos)
            matches = Cut(own, NAME_BASE_LENGTH) == Cut(wanted, NAME_BASE_LENGTH);
        else if (open <= NAME_BASE_LENGTH)
            matches = Cut(own, wanted.size()) == wanted;
        else
            matches = Long_Suffix_Matches(wanted, column->name);
        if (matches)
            return column;
    }
    return nullptr;
}

// Compares in the form that Normalise_Name gives, on both sides. Passing null for `skip` searches
// every open sheet.
Sheet* Find_Sheet_Holding_Name(const Sheet* skip, const char* name)
{
    if (!name)
        return nullptr;
    const std::string wanted = Comparison_Form(name);
    Sheet* found = nullptr;
    for (int n = 1; Sheet* sheet = Get_Open_Sheet(n); ++n)
    {
        if (sheet == skip || !Is_Live_Sheet(sheet) || !Sheet_Holds(sheet, wanted))
            continue;
        // Among several holders the one with the highest last_sent wins; on a tie the one met
        // first stays.
        if (!found || sheet->last_sent > found->last_sent)
            found = sheet;
    }
    return found;
}

// Leaves a legal, unused name in `name`, which must have room for NAME_BUFFER_SIZE characters. The
// base alone goes through Make_Legal_Name; the suffix is put back as it was. On failure `name` is
// unchanged.
int Make_Name_Unique(Sheet* sheet, const Column* column, char* name, const Book* book)
{
    if (!name)
        return 0;
    const std::string suffix = Suffix_Of(name);
    char legal[NAME_BUFFER_SIZE];
    Copy_Bounded_String(legal, NAME_BASE_LENGTH + 1, Base_Of(name).c_str());
    Make_Legal_Name(legal);
    const std::string base = Base_Of(legal);

    std::string stem = base;
    int number = 0;
    // Prepares the stem that numbers are added to. "Yield" becomes "Yield_" and goes on with 1;
    // "Yield_3" becomes "Yield_" and goes on with 4. A base of 30 or more characters gets no
    // underscore, and the number replaces its end where room is short.
    if (base.size() < 3)
        stem += '_';
    else if (base.size() < 30)
    {
        const std::size_t n = base.size();
        if (base[n - 2] == '_' && base[n - 1] >= '0' && base[n - 1] <= '9')
        {
            number = base[n - 1] - '0';
            stem.pop_back();
        }
        else if (base[n - 1] != '_')
            stem += '_';
    }

    // The first candidate has no number added, so a name that is legal and unused comes back as it
    // is.
    std::string candidate = Cut(base + suffix, NAME_LENGTH);
    for (int tries = 0; !Is_Name_Unique(candidate.c_str(), sheet, column, book); ++tries)
    {
        if (tries >= MAX_UNIQUE_NUMBER)
            return 0;
        candidate = Cut(Numbered(stem, ++number, suffix), NAME_LENGTH);
    }
    Copy_Bounded_String(name, NAME_BUFFER_SIZE, candidate.c_str());
    return 1;
}

// Finds a name for one copy, or for a count of 2 or more a common stem to which the caller adds 1
// to count. `plain` leaves out the underscore and tries the cut name itself first. `out` is
// written on success alone.
int Make_Copy_Name(const char* name, char* out, int count, int plain, Sheet* sheet)
{
    if (!name || !out)
        return 0;
    std::string stem = Cut(Base_Of(name), NAME_LENGTH);
    const int digits = Digit_Count(count);
    int start = 1;
    bool cut_stem = false;
    if (static_cast<int>(stem.size()) + digits > 30)
    {
        // Shortens the stem to leave room for what is added: 29 characters and a count of 10 make
        // 31, so 28 are kept; 32 characters and a count of 1 make 33, so 31 are kept.
        const int length = static_cast<int>(stem.size()) + digits == 31 ? 32 - 2 * digits : 32 - digits;
        stem = Cut(stem, static_cast<std::size_t>(length));
        cut_stem = true;
    }
    else if (!plain)
    {
        // A copy of a copy goes on from its number instead of adding a second one: "Yield_3" gives
        // the stem "Yield_" and the start 4.
        const int trailing = Trailing_Copy_Number(stem);
        if (trailing > 0)
        {
            stem.resize(stem.rfind('_') + 1);
            start = trailing + 1;
        }
        else
            stem += '_';
    }

    std::string candidate = stem;
    // A single copy tries '1' before the loop's own characters, so "Yield_3" tries "Yield_1", then
    // "Yield_4", "Yield_5" and so on.
    if (!plain && count < 2)
        candidate += '1';
    for (int tries = 0, d = start; tries < MAX_COPY_TRIES; ++tries, ++d)
    {
        if (Copy_Candidate_Is_Free(candidate, count, sheet))
        {
            Copy_Bounded_String(out, NAME_BUFFER_SIZE, candidate.c_str());
            return 1;
        }
        std::string characters;
        // Below 61 one character is enough: 10 gives "A". From 61 on there are two: 61 gives "10"
        // and 3720 gives "yy".
        if (d < 61)
            characters = Base61_Digit(d);
        else
            characters = std::string{Base61_Digit((d / 61) % 61), Base61_Digit(d % 61)};
        candidate = stem;
        // A stem that was cut to fit gives up one more character for the second digit, which keeps
        // the length the same.
        if (characters.size() == 2 && cut_stem && !candidate.empty())
            candidate.pop_back();
        candidate += characters;
    }
    return 0;
}

// A sheet without column structures is judged by its structure name alone, any other by its
// columns after the first. The sheet itself is skipped, so its own names do not count.
int Check_Names_Used_Elsewhere(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (!Has_Column_Structures(sheet))
        return Find_Sheet_Holding_Name(sheet, sheet->structure_name) ? 1 : 0;
    const Column* first_data = sheet->first_column ? sheet->first_column->next : nullptr;
    for (const Column* column = first_data; column; column = column->next)
    {
        // Factor columns of a table are not counted as names in conflict.
        if (sheet->sheet_type == SHEET_TABLE && column->column_type == COLUMN_FACTOR)
            continue;
        if (Find_Sheet_Holding_Name(sheet, column->name))
            return 1;
    }
    return 0;
}

int Check_Engine_Structure_Name(const char*, int)
{
    return 0;
}

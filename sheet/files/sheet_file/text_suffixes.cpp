/*
 * Replaces quoted subscripts in column names by numbers, so that X['a'] becomes for instance X[1],
 * and keeps the quoted form as the description of a column that has none. All names are parsed
 * first, then numbered one bracket level at a time from the left, and only then are the columns
 * renamed. The levels must go in that order because names are grouped by the numbers of the levels
 * before.
 */
#include "sheet/files/sheet_file/text_suffixes.h"

#include "sheet/model/names/column_rename.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

constexpr std::size_t SUFFIX_LEVELS = 6;
// Longer subscripts are cut to this many bytes before they are compared or described.
constexpr std::size_t SUFFIX_TEXT_LIMIT = 60;

// `number` means something only once `numbered` is set: at parsing for a numeric level, during the
// numbering pass for a text one.
struct Level
{
    bool text = false;
    std::string value; // the text of a text level, the digits of a numeric one
    long number = 0;   // a numeric level's value, or the number a text level is given
    bool numbered = false;
};

// Names without a quoted level are kept too, because the numbers they use must count as taken.
struct Suffixed_Name
{
    Column* column = nullptr;
    std::string base;
    std::vector<Level> levels;
    bool has_text = false;
};

// Splits a name at its brackets; false for a name without any.
bool Parse(const char* name, Suffixed_Name* out, bool* warned)
{
    const char* open = std::strchr(name, '[');
    if (!open)
        return false;
    out->base.assign(name, open);
    const char* at = open;
    while (*at == '[')
    {
        const char* close = std::strchr(at + 1, ']');
        if (!close)
            break;
        // `warned` belongs to the caller and is shared by all names, so the message appears once
        // per run.
        if (out->levels.size() == SUFFIX_LEVELS)
        {
            if (!*warned)
            {
                *warned = true;
                Show_Sheet_Message("Too many nested pointers (maximum of 6 levels of nesting allowed).",
                                   MESSAGE_WARNING);
            }
            break;
        }
        std::string inside(at + 1, close);
        Level level;
        // The length test keeps a single quote character from serving as both its opening and its
        // closing quote.
        if (inside.size() >= 2 && (inside.front() == '\'' || inside.front() == '"') &&
            inside.back() == inside.front())
        {
            level.text = true;
            level.value = inside.substr(1, inside.size() - 2).substr(0, SUFFIX_TEXT_LIMIT);
            out->has_text = true;
        }
        else
        {
            level.value = inside.substr(0, SUFFIX_TEXT_LIMIT);
            // Only leading digits count, so "007" gives 7 and text without digits gives 0.
            level.number = std::strtol(level.value.c_str(), nullptr, 10);
            level.numbered = true;
        }
        out->levels.push_back(level);
        at = close + 1;
    }
    return true;
}

// True when both names have a level at `depth` and agree on everything before it. At depth 1,
// A[1]['x'] and a[1]['y'] belong together and A[2]['x'] does not; at depth 0 only the base names
// are compared, ignoring case.
bool Same_Before(const Suffixed_Name& a, const Suffixed_Name& b, std::size_t depth)
{
    if (strcasecmp(a.base.c_str(), b.base.c_str()) != 0 || a.levels.size() <= depth ||
        b.levels.size() <= depth)
        return false;
    for (std::size_t i = 0; i < depth; ++i)
        if (!a.levels[i].numbered || !b.levels[i].numbered || a.levels[i].number != b.levels[i].number)
            return false;
    return true;
}

bool First_Suffix_Is_Quoted(const char* name)
{
    const char* open = std::strchr(name, '[');
    return open && (open[1] == '\'' || open[1] == '"');
}

} // namespace

// Returns 1 on each path, also for a null or empty sheet. The first column is passed over in both
// walks.
int Number_Text_Suffixes(Sheet* sheet)
{
    if (!sheet || !sheet->first_column)
        return 1;
    bool any = false;
    for (const Column* column = sheet->first_column->next; column && !any; column = column->next)
        any = First_Suffix_Is_Quoted(column->name);
    if (!any)
        return 1;
    std::vector<Suffixed_Name> names;
    bool warned = false;
    std::size_t deepest = 0;
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        Suffixed_Name name;
        name.column = column;
        if (!Parse(column->name, &name, &warned))
            continue;
        deepest = std::max(deepest, name.levels.size());
        names.push_back(std::move(name));
    }
    for (std::size_t depth = 0; depth < deepest; ++depth)
        for (Suffixed_Name& name : names)
        {
            if (name.levels.size() <= depth || name.levels[depth].numbered)
                continue;
            // The smallest positive number no name of the group has at this level.
            long number = 1;
            // The search starts over after each step, since a name already passed may hold the
            // next number. With X[1], X[3], X['a'] and X['b'], 'a' gets 2 and 'b' then gets 4.
            for (bool taken = true; taken;)
            {
                taken = false;
                for (const Suffixed_Name& other : names)
                    if (Same_Before(name, other, depth) && other.levels[depth].numbered &&
                        other.levels[depth].number == number)
                    {
                        taken = true;
                        ++number;
                        break;
                    }
            }
            const std::string text = name.levels[depth].value;
            // The walk includes the name itself and gives equal texts in its group the same
            // number, so X['a'] and X['A'] share one.
            for (Suffixed_Name& other : names)
                if (Same_Before(name, other, depth) && other.levels[depth].text &&
                    !other.levels[depth].numbered &&
                    strcasecmp(other.levels[depth].value.c_str(), text.c_str()) == 0)
                {
                    other.levels[depth].number = number;
                    other.levels[depth].numbered = true;
                }
        }
    for (const Suffixed_Name& name : names)
    {
        if (!name.has_text)
            continue;
        std::string renamed = name.base;
        std::string described;
        for (const Level& level : name.levels)
        {
            // The length is tested before a subscript is added, so the name may run over here and
            // is cut when it is passed to Rename_Column.
            if (renamed.size() < NAME_LENGTH)
                renamed += "[" + std::to_string(level.number) + "]";
            described += level.text ? "['" + level.value + "']" : "[" + level.value + "]";
        }
        Column* column = name.column;
        // A description that is already there is kept.
        if (!column->description[0])
        {
            const std::size_t n = std::min(described.size(), sizeof column->description - 1);
            std::memcpy(column->description, described.data(), n);
            column->description[n] = '\0';
        }
        Rename_Column(column, renamed.substr(0, NAME_LENGTH).c_str(), 0);
    }
    return 1;
}

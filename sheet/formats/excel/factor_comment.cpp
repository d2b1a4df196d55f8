/*
 * Applies the order, labels and values written in a heading's note to a factor column.
 * Apply_Factor_Comment reads up to two lists from the note, checks that they pair up and drops
 * repeated entries. It then hands them to Apply_Labels when labels were given, otherwise to
 * Apply_Levels. Both put the listed levels first through Reorder_To and fill in values for the
 * unlisted ones with Values_With_List. The column is changed step by step, so a 0 from a late step
 * can follow changes already made.
 */
#include "sheet/formats/excel/factor_comment.h"

#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

bool Is_Blank(char c)
{
    return c == ' ' || c == '\t';
}

// A label list from just after its '(' up to its ')' outside quotes; the position after the
// ')' is returned, or null when there is none.
const char* Parse_Labels(const char* p, std::vector<std::string>* labels)
{
    while (Is_Blank(*p))
        ++p;
    // One item may mix quoted and plain parts, which are joined: 'it''s' gives it's. An empty item
    // is kept as an empty label so that the positions still match those of the level list.
    std::string item;
    bool quoted_item = false;
    while (*p)
    {
        if (*p == '\'')
        {
            // A quoted part: a doubled quote stands for one, commas and ')' are plain.
            ++p;
            while (*p)
            {
                if (*p == '\'' && p[1] == '\'')
                {
                    item += '\'';
                    p += 2;
                }
                else if (*p == '\'')
                {
                    ++p;
                    break;
                }
                else
                    item += *p++;
            }
            quoted_item = true;
            continue;
        }
        if (*p == ',' || *p == ')')
        {
            // Trailing blanks are trimmed only from an item without a quoted part, because blanks
            // inside quotes belong to the label.
            if (!quoted_item)
                while (!item.empty() && Is_Blank(item.back()))
                    item.pop_back();
            labels->push_back(item);
            item.clear();
            quoted_item = false;
            if (*p++ == ')')
                return p;
            while (Is_Blank(*p))
                ++p;
            continue;
        }
        item += *p++;
    }
    return nullptr;
}

// A level list from just after its '(' up to its ')'; null when there is no ')'.
const char* Parse_Levels(const char* p, std::vector<double>* levels)
{
    std::string item;
    while (*p)
    {
        if (*p == ',' || *p == ')')
        {
            double value = 0;
            bool out_of_range = false;
            // Parse_Double has to use up the whole item. An empty item, or one it reads only in
            // part, goes to Text_To_Number with the missing value as its default, so each item
            // still yields one level.
            if (item.empty() || Parse_Double(item.c_str(), &value, &out_of_range) != item.size())
                value = Text_To_Number(item.c_str(), DEFAULT_MISSING_VALUE, 3, nullptr, nullptr);
            levels->push_back(value);
            item.clear();
            if (*p++ == ')')
                return p;
            continue;
        }
        // Blanks and line ends are dropped wherever they stand, so a list may run over several
        // lines of the note.
        if (!Is_Blank(*p) && *p != '\n' && *p != '\r')
            item += *p;
        ++p;
    }
    return nullptr;
}

void Show_Error(const char* format, const char* name, const char* text)
{
    // format must take two strings, the name and then the text. snprintf cuts the result to the
    // buffer.
    char message[400];
    std::snprintf(message, sizeof message, format, name, text);
    Show_Sheet_Message(message, MESSAGE_ERROR);
}

// Takes out repeated labels and levels with the entry at the same place of the other list and
// lists them in the warning.
void Drop_Duplicates(const Column* column, std::vector<std::string>* labels, std::vector<double>* levels)
{
    std::string removed;
    bool broke_line = false;
    auto note = [&](const std::string& entry)
    {
        // The list for the warning stops growing once it passes 199 characters. The dots added at
        // that point keep it above the limit, so later entries return here.
        if (removed.size() > 199)
            return;
        if (!removed.empty())
            removed += ",";
        removed += entry;
        if (!broke_line && removed.size() > 100)
        {
            removed += "\n";
            broke_line = true;
        }
        if (removed.size() > 199)
            removed += "...";
    };
    // A single set of marks serves both lists, so dropping a position removes the label and its
    // level together. The larger size covers the case where one list is empty.
    const std::size_t count = std::max(labels->size(), levels->size());
    std::vector<bool> drop(count, false);
    for (std::size_t i = 0; i < labels->size(); ++i)
        for (std::size_t j = 0; j < i && !drop[i]; ++j)
            if (!drop[j] && (*labels)[j] == (*labels)[i])
            {
                drop[i] = true;
                note((*labels)[i]);
            }
    // Positions already dropped for their label are neither tested nor compared against. Labels
    // A,B,A with levels 1,2,2 therefore lose the third pair once, and the warning names just A.
    for (std::size_t i = 0; i < levels->size(); ++i)
        for (std::size_t j = 0; j < i && !drop[i]; ++j)
            if (!drop[j] && (*levels)[j] == (*levels)[i])
            {
                drop[i] = true;
                char number[32];
                std::snprintf(number, sizeof number, "%.15g", (*levels)[i]);
                note(number);
            }
    if (removed.empty())
        return;
    std::vector<std::string> kept_labels;
    std::vector<double> kept_levels;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (drop[i])
            continue;
        if (i < labels->size())
            kept_labels.push_back((*labels)[i]);
        if (i < levels->size())
            kept_levels.push_back((*levels)[i]);
    }
    labels->swap(kept_labels);
    levels->swap(kept_levels);
    char message[400];
    std::snprintf(message, sizeof message,
                  "Warning: Factor order list for %.48s contains duplicate entries:\n%s", column->name,
                  removed.c_str());
    Show_Sheet_Message(message, MESSAGE_WARNING);
}

std::string Cut_Label(const std::string& label)
{
    // Labels are cut before they are compared or stored, so a long label in the note finds the
    // shortened one that an earlier Add_Factor_Level was given.
    return label.substr(0, Cut_At_Character(label.c_str(), label.size(), LABEL_LENGTH));
}

// The level values for every level: the listed ones first, then the column's own (or the next
// unused whole numbers) for the levels the list does not name.
std::vector<double> Values_With_List(const Column* column, const std::vector<double>& listed)
{
    const std::vector<double> own = Read_Level_Values(column);
    std::vector<double> values(listed.begin(), listed.end());
    double next = 1;
    for (int32_t k = static_cast<int32_t>(listed.size()); k < column->nlevels; ++k)
    {
        // Positions past the list keep the column's own value unless it is already taken. With
        // listed 10,20 and own values 1,2,3,10 the result is 10,20,3,1: the own 10 is taken, so
        // the first free whole number replaces it.
        double value = k < static_cast<int32_t>(own.size()) ? own[static_cast<std::size_t>(k)] : next;
        while (std::find(values.begin(), values.end(), value) != values.end())
            value = next++;
        values.push_back(value);
    }
    // Set_Factor_Levels gets a bare pointer without a count, so the vector must hold exactly
    // nlevels values. A longer list is cut here.
    values.resize(static_cast<std::size_t>(column->nlevels));
    return values;
}

// Levels named by the list first (in list order), the others after them in their order.
bool Reorder_To(Column* column, const std::vector<int32_t>& matched)
{
    // order[k] is the present index of the level that moves to place k. Entries of -1 and repeats
    // are skipped, so the result names each level once: with 4 levels, matched 2,-1,0 gives
    // 2,0,1,3.
    std::vector<int32_t> order;
    std::vector<bool> used(static_cast<std::size_t>(column->nlevels), false);
    for (int32_t k : matched)
        if (k >= 0 && k < column->nlevels && !used[static_cast<std::size_t>(k)])
        {
            order.push_back(k);
            used[static_cast<std::size_t>(k)] = true;
        }
    for (int32_t k = 0; k < column->nlevels; ++k)
        if (!used[static_cast<std::size_t>(k)])
            order.push_back(k);
    // An order that changes nothing counts as success without a call to Reorder_Factor_Levels.
    bool same = true;
    for (std::size_t k = 0; k < order.size(); ++k)
        same = same && order[k] == static_cast<int32_t>(k);
    return same || Reorder_Factor_Levels(column, order.data()) == 1;
}

int Apply_Labels(Column* column, const std::vector<std::string>& labels, const std::vector<double>* levels)
{
    if (column->nlabels > 0)
    {
        std::vector<std::string> own = Read_Labels(column);
        for (const std::string& label : labels)
        {
            const std::string cut = Cut_Label(label);
            if (std::find(own.begin(), own.end(), cut) == own.end())
            {
                if (Add_Factor_Level(column, cut.c_str(), 0) == 0)
                    return 0;
                // Reading the labels again lets a later entry that cuts to the same text be found
                // instead of added a second time.
                own = Read_Labels(column);
            }
        }
        std::vector<int32_t> matched;
        for (const std::string& label : labels)
        {
            const auto found = std::find(own.begin(), own.end(), Cut_Label(label));
            matched.push_back(found == own.end() ? -1 : static_cast<int32_t>(found - own.begin()));
        }
        if (!Reorder_To(column, matched))
            return 0;
        // This has to follow the reordering: Values_With_List puts the listed values at the first
        // places, which by now belong to the listed labels.
        if (levels && Set_Factor_Levels(column, Values_With_List(column, *levels).data()) != 1)
            return 0;
        return 1;
    }
    // A factor without labels: it gets levels for every label, then the labels in order.
    const int32_t wanted = static_cast<int32_t>(labels.size());
    // Without stored level values the count can simply be raised. Otherwise each further level
    // needs a value of its own and goes through Add_Factor_Level.
    if (column->nlevel_values == 0)
        column->nlevels = std::max(column->nlevels, wanted);
    else
    {
        const std::vector<double> own = Read_Level_Values(column);
        // The search starts one above the count and only moves up, so no value is given twice even
        // though own is not read again. Own values 1,2,4 and five labels add 5 and 6.
        double value = column->nlevels + 1;
        while (column->nlevels < wanted)
        {
            while (std::find(own.begin(), own.end(), value) != own.end())
                ++value;
            char text[32];
            std::snprintf(text, sizeof text, "%.12g", value++);
            if (Add_Factor_Level(column, text, 1) == 0)
                return 0;
        }
    }
    if (Make_Default_Labels(column) != 1)
        return 0;
    // The default labels fill every level first, so levels beyond the end of the list keep theirs
    // when the listed labels overwrite the front.
    std::vector<std::string> all = Read_Labels(column);
    all.resize(static_cast<std::size_t>(column->nlevels));
    for (std::size_t k = 0; k < labels.size() && k < all.size(); ++k)
        all[k] = Cut_Label(labels[k]);
    if (Install_Labels(column, all) != 1)
        return 0;
    column->level_display = LEVELS_LABELS;
    if (levels && Set_Factor_Levels(column, Values_With_List(column, *levels).data()) != 1)
        return 0;
    // Set again so that the column ends up showing labels, whatever Set_Factor_Levels leaves in
    // level_display.
    if (levels)
        column->level_display = LEVELS_LABELS;
    return 1;
}

int Apply_Levels(Column* column, const std::vector<double>& levels)
{
    if (column->nlevel_values == 0)
    {
        const int32_t count = static_cast<int32_t>(levels.size());
        if (count > column->nlevels)
        {
            column->nlevels = count;
            // A labelled column must get labels for the added levels too. They are named by their
            // 1-based place, so the fourth level becomes "4".
            if (column->nlabels > 0)
            {
                std::vector<std::string> labels = Read_Labels(column);
                for (int32_t k = static_cast<int32_t>(labels.size()); k < count; ++k)
                    labels.push_back(std::to_string(k + 1));
                if (Install_Labels(column, labels) != 1)
                    return 0;
            }
        }
        // The display mode is saved before Set_Factor_Levels and put back afterwards for a column
        // with labels.
        const int32_t display = column->level_display;
        if (Set_Factor_Levels(column, nullptr) != 1)
            return 0;
        if (column->nlabels > 0)
            column->level_display = display == LEVELS_LABELS ? LEVELS_LABELS : display;
        // Whole numbers from 1 to nlevels are taken as places, so 3,1,2 reorders three levels. Any
        // other value, as in 10,20,30, makes the list the new values of the levels in their
        // present order.
        bool whole = true;
        for (double value : levels)
            whole = whole && value == std::floor(value) && value >= 1 && value <= column->nlevels;
        if (!whole)
            return Set_Factor_Levels(column, Values_With_List(column, levels).data()) == 1 ? 1 : 0;
    }
    // Values are compared with Nearly_Equal because the note's decimals may differ slightly from
    // the stored ones. An unmatched value gives -1 and is ignored, not added: own values 1,2,5
    // with the list 5,1 become 5,1,2.
    const std::vector<double> own = Read_Level_Values(column);
    std::vector<int32_t> matched;
    for (double value : levels)
    {
        int32_t found = -1;
        for (std::size_t k = 0; k < own.size() && found < 0; ++k)
            if (Nearly_Equal(own[k], value))
                found = static_cast<int32_t>(k);
        matched.push_back(found);
    }
    return Reorder_To(column, matched) ? 1 : 0;
}

} // namespace

int Apply_Factor_Comment(Column* column, char* text)
{
    // The order of the tests matters, as the column's fields are read only once it is known to be
    // live. A factor with fewer than two levels has nothing to reorder and is left alone.
    if (!Is_Live_Column(column) || column->column_type != COLUMN_FACTOR || column->nlevels < 2 || !text ||
        text[0] != '!' || text[1] == '\0')
        return 0;
    std::vector<std::string> labels;
    std::vector<double> levels;
    bool has_labels = false;
    bool has_levels = false;
    const char* p = text;
    // The two lists may come in either order. Each kind is accepted once, and line ends may stand
    // between them.
    for (int list = 0; list < 2; ++list)
    {
        while (Is_Blank(*p) || *p == '\n' || *p == '\r')
            ++p;
        const char* after = nullptr;
        if (p[0] == '!' && (p[1] == 'T' || p[1] == 't') && p[2] == '(' && !has_labels)
        {
            after = Parse_Labels(p + 3, &labels);
            has_labels = after != nullptr;
        }
        else if (p[0] == '!' && p[1] == '(')
        {
            // "!(" opens either kind, so the content decides: "!(1,2)" gives levels and
            // "!(Low,High)" gives labels. A second numeric list is read as labels, since the
            // levels are already filled.
            if (Is_Level_List(p + 2) && !has_levels)
            {
                after = Parse_Levels(p + 2, &levels);
                has_levels = after != nullptr;
            }
            else if (!has_labels)
            {
                after = Parse_Labels(p + 2, &labels);
                has_labels = after != nullptr;
            }
        }
        // Text that is no list ends the loop, and a complete first list is then used alone.
        if (!after)
            break;
        p = after;
    }
    if ((!has_labels || labels.empty()) && (!has_levels || levels.empty()))
    {
        Show_Error("Factor %s level/labels comment is not correctedly formed\n%.100s", column->name, text);
        return 0;
    }
    // The counts are compared before duplicates are removed, because Drop_Duplicates pairs the
    // lists by position.
    if (has_labels && has_levels && labels.size() != levels.size())
    {
        char message[300];
        std::snprintf(message, sizeof message,
                      "Factor %s number of labels (%li)\nis not equal to number of levels (%li) in comment",
                      column->name, static_cast<long>(labels.size()), static_cast<long>(levels.size()));
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return 0;
    }
    Drop_Duplicates(column, &labels, &levels);
    if (has_labels)
        return Apply_Labels(column, labels, has_levels ? &levels : nullptr);
    return Apply_Levels(column, levels);
}

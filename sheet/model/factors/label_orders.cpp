/*
 * Matches a factor's labels against lists of words and works out new level orders from labels,
 * level values or cell counts. Both entry points take their lists from Order_Entries: matching
 * asks whether each label starts like some entry, while reordering gives each level a numeric key,
 * which for the list orders is the position of its entry. Sorting the keys yields a permutation of
 * old level indices, handed to the caller's array or to Reorder_Factor_Levels; until then the
 * column stays as it was.
 */
#include "sheet/model/factors/label_orders.h"

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/sorting/sort_keys.h"
#include "sheet/model/sorting/text_compare.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Callers pass these values as plain integers, and their sequence matters: Matches_Label_Order
// refuses numbers above ORDER_USER except ORDER_FREQUENCY, which is also the upper bound in
// Reorder_By_Label_Order.
enum Order_Kind
{
    ORDER_BUILT_IN = 0,
    ORDER_DAYS = 1,
    ORDER_MONTH_ABBREVIATIONS = 2,
    ORDER_MONTHS = 3,
    ORDER_SEASONS = 4,
    ORDER_USER = 5,
    ORDER_TEXT = 6,
    ORDER_NUMBERS = 7,
    ORDER_TRAILING_DIGITS = 8,
    ORDER_LEADING_DIGITS = 9,
    ORDER_LEVEL_VALUES = 10,
    ORDER_FREQUENCY = 11,
};

struct Entry_List
{
    std::vector<std::string> entries;
    std::size_t length = 0; // characters compared
    bool ignore_case = true;
};

// Two texts agree on their first `length` characters: folded as the case-free comparisons
// fold UTF-8, or byte for byte.
bool Same_Start(const std::string& a, const std::string& b, std::size_t length, bool ignore_case)
{
    if (ignore_case)
        return Same_Folded_Start(a.c_str(), b.c_str(), length) != 0;
    return std::strncmp(a.c_str(), b.c_str(), length) == 0;
}

// Counts digits inwards from one end up to the first non-digit: "Q12" gives 2 trailing and 0
// leading. The cast keeps bytes from 0x80 up, as in UTF-8 text, from reaching isdigit as negative
// values, which it does not allow.
std::size_t Digit_Run(const std::string& text, bool trailing)
{
    std::size_t run = 0;
    if (trailing)
        while (run < text.size() && std::isdigit(static_cast<unsigned char>(text[text.size() - 1 - run])))
            ++run;
    else
        while (run < text.size() && std::isdigit(static_cast<unsigned char>(text[run])))
            ++run;
    return run;
}

// Labels with their trailing (leading) digit runs padded with zeros to the longest run.
std::vector<std::string> Aligned_Labels(const std::vector<std::string>& labels, bool trailing)
{
    std::size_t longest = 0;
    for (const std::string& label : labels)
        longest = std::max(longest, Digit_Run(label, trailing));
    std::vector<std::string> aligned;
    for (const std::string& label : labels)
    {
        // With "Q2" and "Q10" the longest trailing run is 2, so "Q2" becomes "Q02" and sorts
        // before "Q10" byte by byte. A label without digits gets the full run of zeros.
        const std::size_t run = Digit_Run(label, trailing);
        const std::string zeros(longest - run, '0');
        aligned.push_back(trailing
                              ? label.substr(0, label.size() - run) + zeros + label.substr(label.size() - run)
                              : zeros + label);
    }
    return aligned;
}

// The entries of a list order; `ordering` selects the lengths used to order rather than match.
Entry_List Order_Entries(int32_t order, const std::vector<std::string>& labels, bool ordering)
{
    Entry_List list;
    const Date_Settings* dates = Get_Date_Settings();
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    switch (order)
    {
    case ORDER_BUILT_IN:
        list.length = 5;
        break;
    case ORDER_DAYS:
        list.entries.assign(std::begin(dates->day_names), std::end(dates->day_names));
        list.length = 3;
        break;
    case ORDER_MONTH_ABBREVIATIONS:
        list.entries.assign(std::begin(dates->month_abbreviations), std::end(dates->month_abbreviations));
        list.length = 3;
        break;
    case ORDER_MONTHS:
        list.entries.assign(std::begin(dates->month_names), std::end(dates->month_names));
        // Matching is looser than ordering: with "January" in the list, a label "Januar" passes
        // the four-character match but finds no entry when ordering.
        list.length = ordering ? 12 : 4;
        break;
    case ORDER_SEASONS:
        list.entries = {"Winter", "Spring", "Summer", "Autumn"};
        list.length = 3;
        break;
    case ORDER_USER:
        for (int32_t i = 0; i < std::clamp(options->label_order_count, 0, MAX_LABEL_ORDER); ++i)
        {
            list.entries.emplace_back(options->label_order[i]);
            // Comparing as far as the longest entry keeps a shorter one from matching by its
            // beginning alone: with "Low" and "High" the length is 4, so "Lower" does not match
            // "Low".
            list.length = std::max(list.length, list.entries.back().size());
        }
        break;
    case ORDER_TEXT:
    case ORDER_TRAILING_DIGITS:
    case ORDER_LEADING_DIGITS:
        // The sorted labels serve as their own list, so equal labels share the position of the
        // first: "b", "a", "b" sort to "a", "b", "b" and get keys 1, 0, 1.
        list.entries = order == ORDER_TEXT ? labels : Aligned_Labels(labels, order == ORDER_TRAILING_DIGITS);
        std::sort(list.entries.begin(), list.entries.end());
        list.length = LABEL_LENGTH;
        list.ignore_case = false;
        break;
    default:
        break;
    }
    return list;
}

} // namespace

int Matches_Label_Order(Column* column, int32_t order)
{
    if (!Is_Factor_Column(column))
        return 0;
    if (order == ORDER_FREQUENCY)
        return 1;
    if (!column->labels || column->nlabels < 1 || order < 0 || order > ORDER_USER)
        return 0;
    // These orders' entries do not come from the labels, which are read one at a time up to the
    // first that matches no entry: the first label settles most columns, which a factor of
    // 100,000 labels made from texts asks of every order in turn.
    const Entry_List list = Order_Entries(order, {}, false);
    if (list.entries.empty())
        return 0;
    const Cell_Node* node = column->labels;
    for (int32_t i = 0; i < column->nlevels; ++i, node = node->next)
    {
        // Fewer labels than levels means no match, even when the labels present are all entries.
        if (i >= column->nlabels || !node)
            return 0;
        const std::string label = node->value.text ? node->value.text : "";
        const bool found = std::any_of(list.entries.begin(), list.entries.end(),
                                       [&](const std::string& entry)
                                       { return Same_Start(label, entry, list.length, true); });
        if (!found)
            return 0;
    }
    return 1;
}

int Reorder_By_Label_Order(Column* column, int32_t order, int32_t start, int16_t ascending, int32_t* out)
{
    if (!Is_Factor_Column(column) || order < 0 || order > ORDER_FREQUENCY)
        return 0;
    const int32_t n = column->nlevels;
    if (n < 1)
        return 0;
    std::vector<std::string> labels = Read_Labels(column);
    if (labels.empty() && order != ORDER_FREQUENCY)
        order = ORDER_LEVEL_VALUES;
    // Levels beyond the end of the label list get empty labels, so the loops below can index
    // labels up to n.
    labels.resize(static_cast<std::size_t>(n));

    std::vector<double> keys(static_cast<std::size_t>(n), 0.0);
    if (order == ORDER_NUMBERS || order == ORDER_LEVEL_VALUES || order == ORDER_FREQUENCY)
    {
        const std::vector<double> values = Read_Level_Values(column);
        std::vector<double> counts(static_cast<std::size_t>(n) + 1, 0.0);
        // Cells hold 1-based levels, so counts has n + 1 slots and slot 0 stays unused. Cells
        // outside 1..n, such as those of a margin level n + 1, are not counted.
        if (order == ORDER_FREQUENCY)
            for (const Cell_Node* node = column->value_first; node; node = node->next)
                if (node->value.number >= 1 && node->value.number <= n)
                    counts[static_cast<std::size_t>(node->value.number)] += 1;
        for (int32_t i = 0; i < n; ++i)
        {
            // For ORDER_LEVEL_VALUES, a level beyond the value list takes its 0-based index as
            // key; without any level values, an ascending sort therefore keeps the present order.
            const auto index = static_cast<std::size_t>(i);
            if (order == ORDER_NUMBERS)
                keys[index] = Text_To_Number(labels[index].c_str(), -HUGE_VAL, 4, nullptr, nullptr);
            else if (order == ORDER_LEVEL_VALUES)
                keys[index] = index < values.size() ? values[index] : static_cast<double>(index);
            else
                keys[index] = counts[index + 1];
        }
    }
    else
    {
        const Entry_List list = Order_Entries(order, labels, true);
        const auto entries = static_cast<int32_t>(list.entries.size());
        // The maximum with 1 lets an empty list still accept start 0.
        if (start < 0 || start >= std::max(entries, 1))
        {
            Show_Sheet_Message(
                "Internal Spreadsheet Error: Starting position out of range in Factor label sort",
                MESSAGE_ERROR);
            return 0;
        }
        // The entries were made from aligned labels, so the labels must be aligned the same way to
        // find themselves among them.
        if (order == ORDER_TRAILING_DIGITS || order == ORDER_LEADING_DIGITS)
            labels = Aligned_Labels(labels, order == ORDER_TRAILING_DIGITS);
        for (int32_t i = 0; i < n; ++i)
        {
            // A level that matches no entry gets a key past the list: with 4 entries, the level at
            // index 2 gets 6. Ascending puts such levels last in their present order, descending
            // puts them first.
            int32_t key = entries + i;
            for (int32_t e = 0; e < entries; ++e)
                if (Same_Start(labels[static_cast<std::size_t>(i)], list.entries[static_cast<std::size_t>(e)],
                               list.length, list.ignore_case))
                {
                    key = e;
                    break;
                }
            // Rotates the list so that entry start gets key 0: with 12 entries and start 3, key 3
            // becomes 0 and key 0 becomes 9. Unmatched levels keep their keys and stay behind the
            // list.
            if (start > 0 && key < entries)
                key = key >= start ? key - start : key + entries - start;
            keys[static_cast<std::size_t>(i)] = key;
        }
    }
    // The same records and comparison as a sort pass over rows: equal keys keep their order.
    std::vector<Sort_Number_Key> records(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        records[static_cast<std::size_t>(i)] = {keys[static_cast<std::size_t>(i)], i, i};
    Sort_Number_Keys(records.data(), records.size(), ascending != 0);
    std::vector<int32_t> result(static_cast<std::size_t>(n));
    // Record k's row is the old index of the level that moves to k: keys 2, 0, 1 ascending give 1,
    // 2, 0, the form Reorder_Factor_Levels takes.
    for (int32_t k = 0; k < n; ++k)
        result[static_cast<std::size_t>(k)] = records[static_cast<std::size_t>(k)].row;
    if (out)
    {
        std::copy(result.begin(), result.end(), out);
        return 1;
    }
    return Reorder_Factor_Levels(column, result.data());
}

/*
 * Builds factor and text columns for the tests, copies a column's contents into a comparable
 * value, and runs a change under simulated memory failure. A test usually makes a column, takes a
 * Snapshot, applies an operation and compares a second Snapshot with the first. Because snapshots
 * own copies of their data, they stay valid after the column's nodes and texts have been replaced.
 * The failure runner combines these steps, using a new sheet for each number of allocations
 * allowed.
 */
#include "factor_test_support.h"

#include "sheet/model/factors/level_lists.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_restore.h"

#include <cstring>

// Lets the test library print snapshots when a comparison fails. The label length, date settings,
// decimals, text limit and colours take part in the comparison but are not printed, so two
// snapshots may look alike here and still differ.
std::ostream& operator<<(std::ostream& out, const Column_Snapshot& s)
{
    out << "{type " << s.column_type << ", levels " << s.nlevels << ", display " << s.level_display
        << ", format " << s.format << "/" << s.level_format << ", ref " << s.reference_level << ", cells";
    for (const double v : s.numbers)
        out << " " << v;
    for (const std::string& t : s.texts)
        out << " '" << t << "'";
    out << ", values";
    for (const double v : s.level_values)
        out << " " << v;
    out << ", labels";
    for (const std::string& t : s.labels)
        out << " '" << t << "'";
    return out << "}";
}

Column_Snapshot Snapshot(const Column* column)
{
    Column_Snapshot s;
    s.column_type = column->column_type;
    s.nlevels = column->nlevels;
    s.level_display = column->level_display;
    s.format = column->format;
    s.level_format = column->level_format;
    s.reference_level = column->reference_level;
    s.max_label_length = column->max_label_length;
    s.date_format = column->date_format;
    s.date_base = column->date_base;
    s.decimals = column->decimals;
    s.text_limit = column->text_limit;
    const bool text = Is_Text_Column_Type(column->column_type) != 0;
    int32_t row = 0;
    // Stops at value_count even when the list has more nodes, so spare nodes do not count as
    // contents.
    for (const Cell_Node* node = column->value_first; node && row < column->value_count;
         node = node->next, ++row)
    {
        // The column type decides which member of the value is valid to read. A null text is
        // recorded as an empty one, so the two compare equal.
        if (text)
            s.texts.emplace_back(node->value.text ? node->value.text : "");
        else
            s.numbers.push_back(node->value.number);
    }
    if (!text)
    {
        s.level_values = Read_Level_Values(column);
        s.labels = Read_Labels(column);
        // The colour array holds one entry more than there are levels. Without an array the vector
        // stays empty.
        if (column->level_colours)
            s.colours.assign(column->level_colours, column->level_colours + column->nlevels + 1);
    }
    return s;
}

Column* Factor_Test::Make_Factor(Sheet* sheet, const std::vector<double>& cells, int32_t levels,
                                 const std::vector<double>& values, const std::vector<std::string>& labels)
{
    std::vector<double> numbers;
    // Ordinals start at 1, which leaves 0 free to stand for a missing cell in the test data.
    for (const double v : cells)
        numbers.push_back(v == 0 ? sheet->missing_value : v);
    Column* column = Add_Column(sheet, COLUMN_FACTOR, "F", static_cast<int32_t>(cells.size()), numbers);
    if (!column)
        return nullptr;
    column->nlevels = levels;
    if (!values.empty())
    {
        EXPECT_EQ(Install_Level_Values(column, values), 1);
        column->level_display = LEVELS_VALUES;
    }
    // Handled after the level values, so a factor given both ends up displaying its labels.
    if (!labels.empty())
    {
        EXPECT_EQ(Install_Labels(column, labels), 1);
        column->level_display = LEVELS_LABELS;
        column->format = FORMAT_TEXT;
    }
    return column;
}

Column* Factor_Test::Make_Texts(Sheet* sheet, const std::vector<std::string>& texts, int32_t type)
{
    Column* column = Add_Column(sheet, type, "T", static_cast<int32_t>(texts.size()));
    if (!column)
        return nullptr;
    Cell_Node* node = column->value_first;
    for (std::size_t i = 0; node && i < texts.size(); ++i, node = node->next)
    {
        const auto length = static_cast<int32_t>(texts[i].size());
        // A short text goes into the slot its node already has. A long-text column, or a text
        // longer than TEXT_CELL_LENGTH, needs storage allocated for its length.
        char* storage = type == COLUMN_LONG_TEXT || length > TEXT_CELL_LENGTH
                            ? Allocate_Cell_Text(column, node->value.text, length)
                            : node->value.text;
        // The extra byte copies the terminating zero.
        std::memcpy(storage, texts[i].c_str(), texts[i].size() + 1);
        node->value.text = storage;
    }
    return column;
}

std::vector<double> Factor_Test::Cells(const Column* column)
{
    std::vector<double> cells;
    // Numbers at or below the missing value count as missing. Unlike Snapshot, this walks the list
    // to its end without looking at value_count.
    for (const Cell_Node* node = column->value_first; node; node = node->next)
        cells.push_back(node->value.number <= column->sheet->missing_value ? 0 : node->value.number);
    return cells;
}

std::vector<std::string> Factor_Test::Labels(const Column* column)
{
    return Read_Labels(column);
}

std::vector<double> Factor_Test::Level_Values(const Column* column)
{
    return Read_Level_Values(column);
}

// With 60 attempts, the runs let 0 to 59 allocations succeed. Callers should check that the result
// is above 0, since a change that never failed has not tested anything.
int Factor_Test::Failures_Leave_The_Column_Alone(const std::function<Column*(Sheet*)>& make,
                                                 const std::function<int(Column*)>& change, long attempts,
                                                 bool done_changes)
{
    int failures = 0;
    for (long successes = 0; successes < attempts; ++successes)
    {
        Sheet* sheet = New_Sheet();
        Column* column = make(sheet);
        const Column_Snapshot before = Snapshot(column);
        // The limit covers only the change itself. It is lifted with -1 straight afterwards, so
        // that the second snapshot and the clean-up are not made to fail as well.
        platform::MemFailAfter(successes);
        const int done = change(column);
        platform::MemFailAfter(-1);
        if (!done)
        {
            ++failures;
            EXPECT_EQ(Snapshot(column), before) << "after " << successes << " allocations";
        }
        else if (done_changes)
        {
            EXPECT_NE(Snapshot(column), before);
        }
        Deallocate_Sheet(sheet, 1, 0);
    }
    return failures;
}
